#pragma once
// The tag and volume pages of section output (split, export) and of Batch Mode: what the user
// chose, as the job building reads it.

#include <string>
#include <vector>

namespace mevrada {

// The tag page of section output (split, export): which ID3 tags the files get.
struct SectionTagOptions
{
    bool CreateTagV1 = true; // copy the source's ID3 v1 tag (only a source that has one)
    bool SaveTagV2 = true;   // copy the source's leading tag
    // Fields that replace the source tag's values when their box is ticked.
    bool SetTitle = false, SetArtist = false, SetAlbum = false, SetYear = false, SetComment = false,
         SetGenre = false;
    // Only what the user typed: a ticked field with nothing typed empties that field.
    std::string Title, Artist, Album, Year, Comment;
    int GenreItem = 0; // genre box entry: 0 (or -1, no selection) = none, i >= 1 = genre i - 1
    // The ID3 v2 tag takes the ticked fields in UTF-8: these texts, or where one is empty the
    // Windows-1252 text above.
    std::string TitleV2, ArtistV2, AlbumV2, YearV2, CommentV2;
    int TagV2Version = 0; // 3 or 4; 0: the source tag's (2.3 or 2.4), 2.4 for a new tag
    // A split's parts' titles (UTF-8), one per chosen section in order; none: as above.
    std::vector<std::string> PartTitles;
};

enum class Normalisation
{
    None,
    Automatic, // towards an average global_gain of TargetGain
    Fixed,     // SliderPosition - 8 steps
};

// One fade check box with its length in whole seconds.
struct FadeOption
{
    bool Enabled = false;
    int Seconds = 5;
};

// The volume page of section output.
struct SectionVolumeOptions
{
    Normalisation Mode = Normalisation::None;
    int SliderPosition = 8; // 0..16
    FadeOption FadeIn, FadeOut;
};

} // namespace mevrada
