#pragma once
// Jobs: one JobStacker per piece of work of a run (a section file, one file of a join, the
// closing job of a join), kept in order in a JobList. Consecutive jobs may write one output
// file; the flags say which steps the runner performs and when files are closed.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/frame_header.h"
#include "analysis/frame_index.h"
#include "analysis/lame_tag.h"
#include "analysis/level/loudness.h"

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
    // Exact cuts: before the section, silent frames (LeadFiller, may be empty: one carrying the
    // bit reservoir, or the ones before a first frame) and the LeadFrames source frames from
    // LeadOffset to AudioOffset that the section's first frames depend on.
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
    // The loudness normalisation of the outputs once the run has written them (see
    // NormaliseOutputs in jobs/loudness_gain.h); copied from the save options by job building.
    LoudnessNormalisation Loudness;

private:
    class OwnedFiles;
    std::shared_ptr<OwnedFiles> m_owned;
};

// Appends a job with the three names set and every other field zero; returns it.
JobStacker& AddJob(JobList& jobs, const std::string& tempFile, const std::string& destFile,
                   const std::string& sourceFile);

} // namespace mevrada
