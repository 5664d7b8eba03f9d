#pragma once
// Job building of the MP3 Joiner: which files can be joined, and the jobs that join them.

#include <string>
#include <vector>

#include "analysis/mpeg_data.h"
#include "jobs/job_list.h"
#include "wizard/planned_output.h"
#include "wizard/save_options.h"

namespace mevrada {

inline constexpr const char* MixedStreamsMessage = "You Cannot Mix MPEG Versions or Layers.";

// True when every file has the first file's version and layer codes.
bool SameVersionAndLayer(const std::vector<MPEGData>& files);

// Why the files cannot be joined into one playable stream: the first file whose sample rate or
// channel count differs from the first file's, named with both formats (a decoder cannot follow
// such a change in the middle of a stream); empty when every file matches.
std::string JoinFormatMismatch(const std::vector<MPEGData>& files);

// The Joiner's jobs for files (at least one, analysed) into joinedFileName: one per file, and a
// final job that fills in the VBR header and writes the tag. A VBR header is written when the
// first file is VBR or the files' bitrates differ. Returns the joined file planned, with the
// frames of every file's audio (the analysed FrameCount of a file that cannot be opened now).
// Throws FileError when the temporary file cannot be made.
std::vector<PlannedOutput> BuildJoinJobs(JobList& jobs, const std::vector<MPEGData>& files,
                                         const std::string& joinedFileName,
                                         const SaveOptions& options);

} // namespace mevrada
