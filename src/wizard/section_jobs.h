#pragma once
// The job of one section of a file: its byte range between two markers (exact cuts inside
// frames included), its header frame, tags, gain and fades.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "editor/time_text.h" // fades are times, converted with the stream's frame duration
#include "jobs/job_list.h"
#include "wizard/section_options.h"

namespace mevrada {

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

// Appends the job for section s (1-based) of `data`'s file as cut by `markers`, with its byte
// range, VBR header, tags, gain and fades; appends nothing for an empty section. Returns true
// when a job was appended. Throws FileError naming the section when it holds frames whose bytes
// cannot be found. CloseSource is set; a split clears it on all jobs but its last.
bool AddSectionJob(JobList& jobs, AnalysisFile& file, const MPEGData& data,
                   const std::vector<std::int32_t>& markers, const std::string& tempFile,
                   const std::string& destFile, int s, const SectionTagOptions& tags,
                   const SectionVolumeOptions& volume, bool exact = false,
                   const MarkerSamples* inside = nullptr);

// The volume fields of a section job of n frames (AudioLength already set).
void TakeSectionGain(JobStacker& job, const MPEGData& data, std::int32_t n,
                     const SectionVolumeOptions& volume);

// The fade fields for a span of n frames of a stream whose frames last `duration`: fade-in
// and fade-out limited to n, dropped both when they would overlap. Sets Fade, FadeInFrames,
// FadeOutStart, FadeOutFrames (not GainSpan).
void TakeFades(JobStacker& job, std::int32_t n, FrameDuration duration, const FadeOption& fadeIn,
               const FadeOption& fadeOut);

} // namespace mevrada
