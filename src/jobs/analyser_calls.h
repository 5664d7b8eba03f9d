#pragma once
// The job engine's only calls into the analyser: one walk step and one backward boundary
// search. Kept together so that a change of the analyser's calling convention touches one file.

#include <cstdint>
#include <string>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"

namespace mevrada {

// One frame of a walk through the open `file` of `fileSize` bytes from `position`. Returns true
// and the frame's start in frameStart when a frame was reported; `position` then holds the next
// frame's start, or -1 after the last frame (the one that ends at the end of the audio), and
// the next call returns false.
// `frame` receives the reported frame's header fields; frame.FileName must name the file.
bool WalkStep(AnalysisFile& file, MPEGData& frame, std::int64_t& position, std::int64_t fileSize,
              std::int64_t& frameStart);

// Start of the frame of the given codes at or before byte `startPos` of the file at `path`
// (opened and closed here), by the analyser's backward search; -1 when there is none.
std::int64_t FrameBoundaryBefore(AnalysisFile& file, const std::string& path, std::int64_t startPos,
                                 std::uint8_t versionCode, std::uint8_t layerCode);

} // namespace mevrada
