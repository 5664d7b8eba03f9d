#pragma once
// The tags some writers put after the audio frames, before an ID3 v1 tag: APEv2 and Lyrics3 v2.

#include <cstdint>

#include "analysis/analysis_file.h"

namespace mevrada {

// Bytes of the APEv2 and Lyrics3 v2 tags (in any order) that end at byte `end` of the open
// `file`, never reaching before `floor`; 0 when none end there. Throws FileError when a read
// fails.
std::int64_t TrailingTagsBefore(AnalysisFile& file, std::int64_t end, std::int64_t floor);

} // namespace mevrada
