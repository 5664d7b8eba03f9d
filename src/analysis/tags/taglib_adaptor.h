#pragma once
// The ID3 v2 and APEv2 tags of MPEG audio, read and written through TagLib on bytes in memory
// (a file is written by the caller, once, front to back):
// - the leading ID3 v2 tag of an output: the source's tag parsed from its bytes, the text
//   frames the user set replaced or added, every other frame kept (their order too), and the tag
//   rendered back to bytes that the writer puts at the start of the output; the texts of a tag,
//   for the information panel and `info --json`;
// - the tags a loudness gain change reads and writes in a whole file (every other frame and item
//   kept as it is): ReplayGain 2.0 in the ID3 v2 tag, TXXX frames REPLAYGAIN_TRACK_GAIN
//   ("-0.53 dB"), REPLAYGAIN_TRACK_PEAK ("0.912345", linear) and the _ALBUM_ pair, holding what
//   is left to a player after the change made in the frames; and mp3gain's undo record in the
//   APEv2 tag, MP3GAIN_UNDO ("+003,+003,N": the steps that undo the change, left and right
//   channel, W when the values wrapped around 0..255) and MP3GAIN_MINMAX ("062,203": the
//   smallest and largest global_gain of the file as it now is).

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace mevrada {

// The frames an edit sets, in UTF-8. A field left empty (nullopt) keeps the source's frame; a
// field set to "" removes it.
struct TagV2Edit
{
    std::optional<std::string> Title;   // TIT2
    std::optional<std::string> Artist;  // TPE1
    std::optional<std::string> Album;   // TALB
    std::optional<std::string> Year;    // TDRC in ID3 v2.4, TYER in ID3 v2.3
    std::optional<std::string> Comment; // COMM with an empty description
    std::optional<std::string> Genre;   // TCON
    std::optional<std::string> Track;   // TRCK, "n/N"
    // 3 or 4 for ID3 v2.3 or v2.4; 0: the source tag's version (2.3 or 2.4; a v2.2 tag, which
    // cannot be written any more, becomes 2.4), 2.4 for a new tag.
    int Version = 0;

    // Whether the edit sets any frame or asks for a version.
    bool Changes() const;
    // Whether the edit sets a frame to a non-empty text (what makes a new tag worth writing).
    bool HasTexts() const;
};

// The result of an edit.
struct TagV2Rendered
{
    std::vector<std::uint8_t> Bytes; // the whole tag, header included; empty when Problem is set
    int Version = 0;                 // the version written (3 or 4)
    // Why the source tag could not be edited (TagLib does not read it, or it would lose some of
    // its frames); the caller then copies the tag unchanged.
    std::string Problem;
};

// The tag `source` (a leading tag's bytes, header included; empty for none: a new tag) with the
// edit made.
TagV2Rendered EditTagV2(std::span<const std::uint8_t> source, const TagV2Edit& edit);

// The texts of a tag, as TagLib reads them (UTF-8).
struct TagV2Texts
{
    int Version = 0; // 2, 3 or 4
    std::string Title, Artist, Album, Year, Track, Genre, Comment;
    bool Cover = false; // an attached picture (APIC, PIC in v2.2)
};

// The texts of the leading tag `tag` (its bytes), or nullopt when TagLib does not read it.
std::optional<TagV2Texts> ReadTagV2(std::span<const std::uint8_t> tag);

// The loudness gain change's tags.
// The steps that undo a change, per channel, as mp3gain records them.
struct GainUndo
{
    int Left = 0;
    int Right = 0;
    bool Wrapped = false;
};

// "+003,+003,N" and back; nullopt for a text of another form.
std::string GainUndoText(const GainUndo& undo);
std::optional<GainUndo> ParseGainUndo(const std::string& text);

// The ReplayGain 2.0 values to write; a value left empty removes its frame.
struct ReplayGainValues
{
    std::optional<double> TrackGainDb;
    std::optional<double> TrackPeak;
    std::optional<double> AlbumGainDb;
    std::optional<double> AlbumPeak;
};

// What to change in a file's tags.
struct GainTagEdit
{
    ReplayGainValues ReplayGain;
    // The APEv2 items: set to the given values, or removed when empty. The APEv2 tag goes when
    // it holds nothing else.
    std::optional<GainUndo> Undo;
    std::optional<std::pair<int, int>> MinMax;
};

// The whole file's bytes with the edit made. Throws std::runtime_error when TagLib cannot
// write the tags.
std::vector<std::uint8_t> WithGainTags(const std::vector<std::uint8_t>& file,
                                       const GainTagEdit& edit);

// The undo record in the APEv2 tag of the file's bytes, if any (an unreadable one counts as
// none).
std::optional<GainUndo> ReadGainUndo(const std::vector<std::uint8_t>& file);

// The ReplayGain 2.0 values of the ID3 v2 tag of the file's bytes (those it has).
ReplayGainValues ReadReplayGain(const std::vector<std::uint8_t>& file);

} // namespace mevrada
