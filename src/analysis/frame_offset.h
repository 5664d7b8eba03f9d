#pragma once
// Where a frame of an analysed file begins, without walking the file up to it.

#include <cstdint>
#include <memory>

#include "analysis/analysis_file.h"
#include "analysis/frame_index.h"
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

// The frames of the whole audio as CountFrames counts them, and, when the walk found them back
// to back from the start of the audio to its end, an index of their starts (null otherwise): a
// copy of the audio then needs no walk of its own to know where its frames begin. Throws as
// CountFrames does.
struct CountedFrames
{
    std::int64_t Count = 0;
    std::shared_ptr<const FrameIndex> Index;
};
CountedFrames CountAudioFrames(AnalysisFile& file, const MPEGData& data);

} // namespace mevrada
