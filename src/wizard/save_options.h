#pragma once
// The options of the save wizard's pages as one plain record, with the pages' defaults. The
// wizard's controls fill it; job building reads it.

#include <string>
#include <vector>

#include "analysis/level/loudness.h"
#include "editor/marker_sources/marker_rules.h"
#include "editor/sections.h"
#include "wizard/section_options.h"

namespace mevrada {

// Sections and file names of a split.
struct SplitFileOptions
{
    SectionChoice Sections = SectionChoice::All;
    std::string PreText = "Part ";
    // The wizard proposes " - " and the open file's name on every opening for a split.
    std::string PostText;
    bool Zeros = true; // "0" before the file number
    // Names from a template instead (see NameFromTemplate); empty: pre text, number, post text.
    std::string NameTemplate;
};

// The ID3 v1 tag of a joined file.
struct JoinTagOptions
{
    bool Add = true;
    std::string Title, Artist, Album, Year, Comment;
    int GenreItem = -1; // genre box entry; -1 (no selection) and 0 (empty entry) = none
    // The joined file's ID3 v2 tag (written when a text is typed): these texts in UTF-8, or
    // where one is empty the Windows-1252 text above; the version (0 = 2.4).
    std::string TitleV2, ArtistV2, AlbumV2, YearV2, CommentV2;
    int TagV2Version = 0;
    bool TagV2 = true;
};

enum class JoinFade
{
    Final, // fade the beginning and end of the whole joined file
    Each,  // fade every file within its own frames
};

// Volume of a join. FixedChange is a command-line addition: steps added to every file.
struct JoinVolumeOptions
{
    bool AutoNormalise = false;
    int FixedChange = 0; // -8..+8, used when AutoNormalise is off
    JoinFade FadeTarget = JoinFade::Final;
    FadeOption FadeIn, FadeOut;
};

// ID3 v2 chapters of an export, the form audiobook and podcast players read (a CHAP frame per
// chapter and a top-level ordered CTOC): one from the exported section's first frame and one
// from every start inside the section.
struct ChapterOptions
{
    bool Write = false;
    // Chapter starts (source frames) with their titles, such as the markers with a cue sheet's
    // texts; those inside the section count, one at its first frame gives the first title.
    std::vector<SourceMarker> Starts;
    // Titles for the chapters in order, before the starts' own; a missing or empty one gives
    // "Chapter n".
    std::vector<std::string> Titles;
};

struct SaveOptions
{
    SplitFileOptions SplitFile;
    SectionTagOptions SplitTag;
    SectionVolumeOptions SplitNorm;
    JoinTagOptions JoinTag;
    JoinVolumeOptions JoinNorm;
    // Section outputs (split, export) start with the frames their first frames depend on and a
    // LAME tag that makes a gapless decoder give exactly the source's samples.
    bool Exact = false;
    // Loudness normalisation of the outputs (ReplayGain 2.0, EBU R128), after they are written;
    // Album applies to a split's parts and a join's output, not to an export.
    LoudnessNormalisation Loudness;
    // Export: the chapters written into the output's ID3 v2 tag. Join: with Write, a chapter
    // per file joined.
    ChapterOptions Chapters;
};

// Seconds typed in a fade length box: its decimal value, 0 for an empty or non-numeric text.
int FadeSecondsFromText(const std::string& text);

// What the example label of the file-name page shows: pre text, "01" or "1", post text.
std::string ExampleFileName(const SplitFileOptions& options);

} // namespace mevrada
