#pragma once
// Where a frame of an analysed file begins, without walking the file up to it.

#include <cstdint>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"

namespace mevrada {

// Byte offset where frame `frame` of `data`'s file begins. After a completed gain scan
// (data.Frames set) it is exact: the start of the frame the scan counted as that number, found
// from the nearest frame start the scan kept and a walk of at most 31 frame steps; frame 0 and
// below is AudioStart, FrameCount and above AudioEnd. Without one it is an estimate: from the
// Xing seek table of a VBR file, else from the average frame size; either estimate is moved
// back to the start of a frame by the analyser's boundary search. Never before AudioStart; -1
// when no frame is found. Opens and closes `file` itself.
std::int64_t FrameToOffset(AnalysisFile& file, const MPEGData& data, std::int32_t frame);

// The frames that begin in bytes [from, to) of `data`'s audio, from a frame start `from`: a walk
// of the analyser's frame steps, the last frame of the audio included: what a copy of those
// bytes holds. Opens and closes `file` itself; throws FileError when the file cannot be opened
// (a read that fails later ends the count there).
std::int64_t CountFrames(AnalysisFile& file, const MPEGData& data, std::int64_t from,
                         std::int64_t to);

} // namespace mevrada
