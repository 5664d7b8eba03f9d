#include "analysis/frame_offset.h"

#include <algorithm>

#include "analysis/analyser.h"

namespace mevrada {
namespace {

// The backward search confirms a boundary by the frame that ends there, and it never looks at
// the first byte of its window: a position inside the first audio frame, whose start follows a
// tag or a Xing frame, has no boundary it can find. That boundary is the start of the audio.
bool InsideFirstFrame(AnalysisFile& file, const MPEGData& data, std::int64_t estimate)
{
    try {
        file.Open(data.FileName);
        MPEGData frame;
        frame.FileName = data.FileName;
        const FrameStep step = StepFrame(file, frame, data.AudioStart, file.Size(), false);
        file.Close();
        // A step that ends at 0 or below reports no frame.
        return step.Next > 0 && step.Frame == data.AudioStart && estimate - 4 < step.Next;
    } catch (const std::exception&) {
        file.Close();
        return false;
    }
}

// The start of frame `frame` (0 <= frame < the frames counted) from the starts a completed walk
// kept: from the nearest kept frame at or before it, the same frame steps the walk took, so the
// frame is the one the walk counted as number `frame`. -1 when the file no longer holds it.
std::int64_t IndexedFrameStart(AnalysisFile& file, const MPEGData& data, const FrameIndex& index,
                               std::int32_t frame)
{
    const FrameIndex::Entry kept = index.Before(frame);
    if (kept.Start < 0)
        return -1;
    if (kept.Frame == frame)
        return kept.Start;
    std::int64_t start = -1;
    try {
        file.Open(data.FileName);
        MPEGData walk = data;
        walk.Frames.reset();
        // The walk steps from where the previous frame ended; the frame found there may begin
        // later when bytes that are no frame lie between.
        std::int64_t position = kept.Start;
        for (std::int32_t at = kept.Frame;; ++at) {
            const FrameStep step =
                StepFrame(file, walk, position, data.FileSize, data.HasTagV1 != 0);
            if (at == frame) {
                start = step.Start;
                break;
            }
            position = step.Next;
            if (position <= 0)
                break;
        }
        file.Close();
    } catch (const std::exception&) {
        file.Close();
        return -1;
    }
    return start;
}

} // namespace

std::int64_t FrameToOffset(AnalysisFile& file, const MPEGData& data, std::int32_t frame)
{
    // After a completed walk the frame numbers are the walk's own: exact starts.
    if (data.Frames && data.Frames->Frames() == data.FrameCount) {
        if (frame <= 0)
            return data.AudioStart;
        if (frame >= data.FrameCount)
            return data.AudioEnd;
        // A walk that went on past the end the analysis found (bytes it took for frames
        // there) does not move a cut beyond the audio.
        return std::min(IndexedFrameStart(file, data, *data.Frames, frame), data.AudioEnd);
    }
    const std::int64_t audioBytes = data.AudioEnd - data.AudioStart;
    if (data.FrameCount <= 0 || frame <= 0)
        return data.AudioStart;
    const double part = static_cast<double>(frame) / data.FrameCount;
    std::int64_t estimate;
    if (data.BitrateText == "VBR" && data.XingTocValid == 1) {
        const int i = std::clamp(static_cast<int>(part * 100), 0, 99);
        estimate = static_cast<std::int64_t>(data.XingToc[static_cast<std::size_t>(i)] / 256.0 *
                                             static_cast<double>(audioBytes)) +
                   data.AudioStart;
    } else {
        estimate =
            static_cast<std::int64_t>(part * static_cast<double>(audioBytes)) + data.AudioStart;
    }
    // The estimate is only near a frame start (the seek table has a resolution of 1/256 of the
    // file); the backward search moves it to the start of the frame that holds it, so that
    // neighbouring sections meet at one frame boundary.
    if (estimate <= data.AudioStart)
        return data.AudioStart;
    MPEGData scratch;
    const std::int64_t boundary =
        FindFrameBoundary(file, data.FileName, scratch, estimate, data.VersionCode, data.LayerCode)
            .Position;
    if (boundary == -1)
        return InsideFirstFrame(file, data, estimate) ? data.AudioStart : -1;
    // Before the audio lie only a Xing frame or a tag: the first section starts at the audio.
    return std::max(boundary, data.AudioStart);
}

std::int64_t CountFrames(AnalysisFile& file, const MPEGData& data, std::int64_t from,
                         std::int64_t to)
{
    to = std::min(to, data.AudioEnd);
    if (from < data.AudioStart || from >= to)
        return 0;
    file.Open(data.FileName);
    MPEGData frame = data;
    std::int64_t count = 0;
    std::int64_t position = from;
    try {
        while (position < to) {
            const FrameStep step =
                StepFrame(file, frame, position, data.FileSize, data.HasTagV1 != 0);
            if (step.Next <= 0) {
                // The frame at `position` ends exactly at the end of the audio: the walk reports
                // that end instead of the frame, which the copy holds all the same.
                if (step.Frame == data.AudioEnd)
                    ++count;
                break;
            }
            if (step.Frame >= to)
                break;
            ++count;
            position = step.Next;
        }
    } catch (...) {
        file.Close();
        throw;
    }
    file.Close();
    return count;
}

} // namespace mevrada
