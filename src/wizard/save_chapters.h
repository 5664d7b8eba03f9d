#pragma once
// ID3 v2 chapters of a join: a chapter per file, written as the joined file's leading tag.

#include <cstdint>
#include <string>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "analysis/tags/chapters.h"
#include "editor/marker_sources/marker_rules.h"
#include "jobs/job_list.h"

namespace mevrada {

// A chapter per file joined, each as long as its frames play, titled with its ID3 v1 title or
// else its file name without the extension.
std::vector<Chapter> FileChapters(const std::vector<MPEGData>& files);

// The job's output starts with an ID3 v2 tag holding `chapters`, after the other frames of the
// leading tag of `keepFramesOf` (a file name; "" for none).
void WriteChapterTag(JobStacker& job, const std::vector<Chapter>& chapters,
                     const std::string& keepFramesOf = {});

} // namespace mevrada
