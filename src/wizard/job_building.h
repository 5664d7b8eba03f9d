#pragma once
// Job building: the jobs of one run of the save wizard for the open file's sections (split,
// export), from the wizard's options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "analysis/tags/taglib_adaptor.h"
#include "base/ask_user.h"
#include "editor/marker_sources/marker_rules.h"
#include "jobs/job_list.h"
#include "wizard/planned_output.h"
#include "wizard/save_options.h"
#include "wizard/section_jobs.h" // MarkerSamples

namespace mevrada {

// The open file and how its markers cut it: marker frame positions in ascending order (the
// editor's MarkerList; the first may be above 0 and the last below FrameCount).
struct SectionSource
{
    const MPEGData& Data;
    const std::vector<std::int32_t>& Markers;
    // Exact cuts inside frames (see MarkerSamples), or none.
    const MarkerSamples* Inside = nullptr;
    // Texts of the sections from a source of markers (a cue sheet's titles and performers),
    // by the frame of the marker that opens each section, or none. A section with a title or
    // performer gets an ID3 v1 tag with them (unless the tag options leave out the tag or set those
    // fields), whether the source file has a tag or not.
    const std::vector<SourceMarker>* Texts = nullptr;
};

// Export of section `section` into exportFileName: one job, or none when the section is empty
// (its temporary file is then removed). With options.Chapters.Write, the output's leading tag
// gets the chapters (after the frames the tag options give it). The jobs list is emptied first.
// Returns the output planned (none for an empty section). Throws FileError when the temporary file
// cannot be made.
std::vector<PlannedOutput> BuildExportJobs(JobList& jobs, AnalysisFile& file,
                                           const SectionSource& source, int section,
                                           const std::string& exportFileName,
                                           const SaveOptions& options);

// The chapters an export of the frames [first, end) gets from `options` (its Starts inside,
// after one at `first`): their starts, and their titles as written.
std::vector<SourceMarker> ExportChapterStarts(const ChapterOptions& options, std::int32_t first,
                                              std::int32_t end);

// An export job whose output is its own source, once the user has agreed to replace that file
// (the save dialog asks): the job then replaces it when it finishes. Without this call the
// runner refuses such a run before writing anything.
void AllowExportOverSource(JobList& jobs);

// The loudness normalisation of the outputs, for a Layer III stream (its frames carry the
// global_gain it moves); `album` where the outputs may form one.
void TakeLoudness(JobList& jobs, const MPEGData& data, const LoudnessNormalisation& loudness,
                  bool album);

// What trimming a file in place to its frames [first, end) takes away for good, in words:
// "00:03:12 of its 00:04:05 of audio (7,331Kb of its 9,600Kb)".
std::string TrimLossText(const MPEGData& data, std::int64_t first, std::int64_t end);

// Split into one file per chosen section in outputDir. When a file of an output name exists
// and is not empty, `ask` is asked the overwrite question; on Cancel the list is emptied. All
// jobs share one temporary file; only the last closes the source. Returns the outputs planned,
// one per job in order, or nullopt when the user refused the overwrite. Throws FileError when
// the temporary file cannot be made.
std::optional<std::vector<PlannedOutput>> BuildSplitJobs(JobList& jobs, AnalysisFile& file,
                                                         const SectionSource& source,
                                                         const std::string& outputDir,
                                                         const SaveOptions& options, AskUser& ask);

} // namespace mevrada
