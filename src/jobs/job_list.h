#pragma once
// Jobs: one JobStacker per piece of work of a run (a section file, one file of a join, the
// closing job of a join), kept in order in a JobList. Consecutive jobs may write one output
// file; the flags say which steps the runner performs and when files are closed.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/frame_header.h"
#include "analysis/lame_tag.h"
#include "analysis/mpeg_data.h"
#include "analysis/tags/id3v2_tag.h"
#include "editor/time_text.h" // fades are times, converted with the stream's frame duration

namespace mevrada {

struct JobStacker
{
    std::string SourceFile;
    std::string TempFile;       // what the job writes: a temporary name in the destination's folder
    std::string DestFile;       // TempFile takes this name when FinishOutput is set
    std::int64_t TagV2Size = 0; // bytes of leading tag copied from offset 0 of the source
    // With CopyTagV2: the leading tag to write instead of the source's bytes (the source's tag
    // with the texts the user set, or a new tag), rendered when the job was built.
    std::shared_ptr<const std::vector<std::uint8_t>> TagV2;
    std::int64_t AudioOffset = 0; // first source byte of the frame data copied
    std::int64_t AudioLength = 0; // bytes of frame data copied
    // APEv2 / Lyrics3 v2 tags copied after the frames, before an ID3 v1 tag (0 bytes: none).
    std::int64_t TrailingTagsOffset = 0;
    std::int64_t TrailingTagsLength = 0;
    std::string Title, Artist, Album, Year, Comment; // ID3 v1 texts (30, 30, 30, 4, 30 bytes)
    std::uint8_t Genre = 0;                          // ID3 v1 genre, 255 = none
    // The source's first frame header: the VBR header frame copies its version, layer, channel
    // mode, mode extension, copyright, original and emphasis fields and names its sample rate.
    FrameHeader VbrFrame;
    std::int64_t GainSpan = 0;      // bytes at the end of the output the gain step covers; -1 all
    std::int32_t GainChange = 0;    // global_gain steps of 1.5 dB, -8..+8
    std::uint8_t MeasureGain = 0;   // measure the span's average gain before adjusting
    std::int32_t FadeInFrames = 0;  // 0 = no fade-in
    std::int32_t FadeOutStart = 0;  // frame of the span where the fade-out begins
    std::int32_t FadeOutFrames = 0; // 0 = no fade-out
    std::uint8_t CatalogRow = 0;
    std::uint8_t FinishOutput = 0;
    std::uint8_t CopyTagV2 = 0;
    std::uint8_t CopyAudio = 0;
    std::uint8_t CloseSource = 0;
    std::uint8_t CloseOutput = 0;
    std::uint8_t WriteTagV1 = 0;
    std::uint8_t VbrHeader = 0;
    std::uint8_t VbrSeekInfo = 0;
    std::uint8_t Normalise = 0;
    std::uint8_t Fade = 0;
    std::uint8_t WavJob = 0;
    // Additions of this implementation:
    std::uint8_t CatalogTags = 0;    // the catalogue row carries the six ID3 v1 columns
    std::uint8_t ReplacesSource = 0; // Batch Mode: DestFile is this job's own SourceFile
    // The header frame carries a LAME tag with Lame's fields (its delay and padding tell a
    // gapless decoder which samples to drop); its marker is "Info" when InfoHeader is set.
    std::uint8_t WriteLame = 0;
    std::uint8_t InfoHeader = 0;
    LameTag Lame;
    // Exact cuts: before the section, a silent frame carrying the bit reservoir (LeadFiller, may
    // be empty) and the LeadFrames source frames from LeadOffset to AudioOffset that the
    // section's first frames depend on.
    std::uint8_t Exact = 0;
    std::int64_t LeadOffset = 0;
    std::int32_t LeadFrames = 0;
    std::vector<std::uint8_t> LeadFiller;
    // The bytes from LeadOffset (or AudioOffset) to the end of the audio copied are known to be
    // whole frames back to back, as a completed scan found them: the copy need not look at them.
    std::uint8_t WholeFrames = 0;
    // With WholeFrames: the scan's frame index of the source, the number of the frame at
    // AudioOffset and the frames from there to the end of the copy, so that a header frame's
    // seek table can find frame starts without reading the frames between.
    std::shared_ptr<const FrameIndex> SourceFrames;
    std::int32_t FirstFrame = 0;
    std::int32_t SectionFrames = 0;
    // A WAV job once run: the audio frames the decoder gave (-1 before).
    std::int64_t FramesDecoded = -1;
};

// The jobs of a run, in order, and the temporary files made for them. A temporary file the list
// made is removed when the last copy of the list goes (or is cleared), unless a run gave it its
// final name first: a list built and never run leaves nothing behind.
class JobList : public std::vector<JobStacker>
{
public:
    using std::vector<JobStacker>::vector;

    // Creates a new empty temporary file in `folder` (see MakeTempFileName) that the list owns.
    // Throws FileError when the folder is missing or not writable.
    std::string MakeTempFile(const std::string& folder, const std::string& prefix);
    // The temporary file has its final name now: the list no longer removes anything by it.
    void Renamed(const std::string& tempFile);
    // Removes the temporary file at once, whether the list made it or not.
    void RemoveTempFile(const std::string& tempFile);
    // Drops every job and every temporary file the list made, and the notes.
    void clear();
    // Temporary files of processes that no longer exist, removed from the folders where this
    // list made its own (each folder is swept before the list's first file there).
    std::vector<std::string> RemovedLeftovers() const;

    // What job building has to tell about the run it planned (a tag copied unchanged because
    // it cannot be edited), one sentence each.
    std::vector<std::string> Notes;

private:
    class OwnedFiles;
    std::shared_ptr<OwnedFiles> m_owned;
};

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

// Appends a job with the three names set and every other field zero; returns it.
JobStacker& AddJob(JobList& jobs, const std::string& tempFile, const std::string& destFile,
                   const std::string& sourceFile);

// For a source whose BitrateText is "VBR": VbrHeader and VbrSeekInfo set and the header fields
// taken from it; otherwise both flags cleared.
void TakeVbrFields(JobStacker& job, const MPEGData& data);
// The VBR header fields of `data`'s first frame, without touching the flags.
void CopyVbrHeaderFields(JobStacker& job, const MPEGData& data);

// The source's APEv2 and Lyrics3 v2 tags for a job that writes the whole audio of `data`'s
// file (Batch Mode, a whole-file export); nothing for a part of it.
void TakeTrailingTags(JobStacker& job, const MPEGData& data);

// CopyTagV2 and TagV2Size from a source with a leading tag when saveTagV2; else CopyTagV2 0.
void TakeTagV2(JobStacker& job, const MPEGData& data, bool saveTagV2);

// The ID3 v2 frames the ticked fields of the tag page set (UTF-8), and the version asked for.
TagV2Edit SectionTagV2Edit(const SectionTagOptions& options);

// The leading tag of `data`'s file (its bytes), or nothing when it has none.
std::vector<std::uint8_t> ReadLeadingTag(const std::string& path, const MPEGData& data);

// The leading tag of a job whose source is `data`'s file (its tag's bytes `sourceTag`) when the
// source's tag is kept (keep): the source's tag with the edit made, or as it is when the edit
// changes nothing or TagLib cannot edit it (a note in `notes` then says why); a source without
// a tag gets a new tag when the edit sets any text. Sets CopyTagV2, TagV2Size and TagV2.
void TakeTagV2Edit(JobStacker& job, const MPEGData& data, std::span<const std::uint8_t> sourceTag,
                   const TagV2Edit& edit, bool keep, std::vector<std::string>& notes);

// WriteTagV1 and the six tag values for a section of `data`: only for a source that has an
// ID3 v1 tag and when the options create one; ticked fields come from the options.
void TakeSectionTagV1(JobStacker& job, const MPEGData& data, const SectionTagOptions& options);

// Genre byte of a genre box entry: the empty entry (0) or none (-1) gives 255, i gives i - 1.
std::uint8_t GenreFromItem(int item);

// Frames of a fade length in seconds: HundredthsToFrames(seconds * 100) for the stream's
// frame duration (5 s at 44100 Hz are 191 frames).
std::int32_t FadeFramesFromSeconds(int seconds, FrameDuration duration);

// Exact cuts inside frames, one entry per marker (index for index): the samples of the marker's
// frame f that belong to the section before it (1 .. samples per frame - 1), 0 for a cut at the
// frame's start. That section then ends with frame f, its padding dropping the rest, and the
// section after it starts with frame f, its delay dropping those samples. Two markers may then
// share a frame (in ascending order of their samples): the section between them is that one
// frame, trimmed at both ends; a marker at frame 0 with samples > 0 makes the section before
// it from the start of the file.
using MarkerSamples = std::vector<std::int32_t>;

// The frame of `data`'s audio that holds the decoded sample at `seconds` (as a gapless decoder
// counts, from its first sample) and the samples of that frame before it.
// Layers I and II have no encoder delay that decoders honour, so no output can start or end
// inside one of their frames: there the sample names the nearest frame start (Inside 0), and
// Moved tells that it is not the sample asked for.
struct FrameSample
{
    std::int64_t Frame = 0;
    std::int32_t Inside = 0;
    bool Moved = false;
};
FrameSample FrameOfSecond(AnalysisFile& file, const MPEGData& data, double seconds);

// The samples a gapless decoder gives of `data`'s audio: its frames' samples without the
// source's encoder delay and padding (and the decoder's delay behind a header frame).
std::int64_t DecodedSamples(AnalysisFile& file, const MPEGData& data);

// Appends the job for section s (1-based) of `data`'s file as cut by `markers`, with its byte
// range, VBR header, tags, gain and fades; appends nothing for an empty section. Returns true
// when a job was appended. Throws FileError naming the section when it holds frames whose bytes
// cannot be found. CloseSource is set; a split clears it on all jobs but its last.
bool AddSectionJob(JobList& jobs, AnalysisFile& file, const MPEGData& data,
                   const std::vector<std::int32_t>& markers, const std::string& tempFile,
                   const std::string& destFile, int s, const SectionTagOptions& tags,
                   const SectionVolumeOptions& volume, bool exact = false,
                   const MarkerSamples* inside = nullptr);

// A LAME tag for frames of no known encoder: everything zero, the encoder string "LAME".
LameTag BlankLameTag();

// The LAME tag of `data`'s header frame (the Xing or Info frame before its audio), or nullopt.
std::optional<LameTag> SourceLameTag(AnalysisFile& file, const MPEGData& data);

// The LAME tag of a job (its byte range set) whose output holds frames from `from` on of a
// source whose tag is `source` (nullopt: none), after `lead` frames that only feed the decoder
// (silent ones included). Without exactness only a source tag's delay (for an output from the
// first frame) and padding (to the last) are kept. Exact, the delay also drops the lead, so a
// gapless decoder gives exactly the source's samples of the stretch. Sets WriteLame, Lame,
// VbrHeader and VbrSeekInfo (and InfoHeader for a constant-bitrate source) when a tag is
// written.
// startSkip and endTrim: samples of the first frame (of the section, after the lead) and of the
// last frame that the output leaves out (exact cuts inside frames).
void TakeLameTag(JobStacker& job, const MPEGData& data, const std::optional<LameTag>& source,
                 std::int32_t from, std::int32_t lead, bool exact, std::int32_t startSkip = 0,
                 std::int32_t endTrim = 0);

// The volume fields of a section job of n frames (AudioLength already set).
void TakeSectionGain(JobStacker& job, const MPEGData& data, std::int32_t n,
                     const SectionVolumeOptions& volume);

// The fade fields for a span of n frames of a stream whose frames last `duration`: fade-in
// and fade-out limited to n, dropped both when they would overlap. Sets Fade, FadeInFrames,
// FadeOutStart, FadeOutFrames (not GainSpan).
void TakeFades(JobStacker& job, std::int32_t n, FrameDuration duration, const FadeOption& fadeIn,
               const FadeOption& fadeOut);

} // namespace mevrada
