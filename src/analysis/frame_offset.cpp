#include "analysis/frame_offset.h"

#include <algorithm>

#include "analysis/analyser.h"
#include "analysis/frame_walk.h"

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

// From the kept frame `kept`, the same frame steps the completed walk took, so that frame numbers
// are the walk's own: the first frame, at most up to the next kept one, for which
// `done(number, start)` holds. Start -1 when none does or the file no longer reads.
template <typename Done>
FrameIndex::Entry StepFromKept(AnalysisFile& file, const MPEGData& data, const FrameIndex& index,
                               FrameIndex::Entry kept, Done done)
{
    if (kept.Start < 0)
        return {};
    FrameIndex::Entry found;
    try {
        file.Open(data.FileName);
        MPEGData walk = data;
        walk.Frames.reset();
        // The walk steps from where the previous frame ended; the frame found there may begin
        // later when bytes that are no frame lie between.
        FrameSteps steps(file, std::move(walk), kept.Start, data.FileSize, data.HasTagV1 != 0);
        FrameStep step;
        for (std::int32_t at = kept.Frame;
             at < index.Frames() && at < kept.Frame + FrameIndex::Stride && steps.Next(step);
             ++at) {
            if (done(at, step.Start)) {
                found = {at, step.Start};
                break;
            }
        }
        file.Close();
    } catch (const std::exception&) {
        file.Close();
        return {};
    }
    return found;
}

// The start of frame `frame` (0 <= frame < the frames counted) from the starts a completed walk
// kept: the frame the walk counted as number `frame`. -1 when the file no longer holds it.
std::int64_t IndexedFrameStart(AnalysisFile& file, const MPEGData& data, const FrameIndex& index,
                               std::int32_t frame)
{
    const FrameIndex::Entry kept = index.Before(frame);
    if (kept.Frame == frame)
        return kept.Start;
    return StepFromKept(file, data, index, kept,
                        [frame](std::int32_t at, std::int64_t) { return at == frame; })
        .Start;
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

namespace {

// The number the completed walk gave the frame that begins at byte `offset`: from the nearest
// kept start at or before it, at most Stride - 1 of the walk's own steps. -1 when no frame it
// counted begins exactly there.
std::int64_t IndexedFrameNumber(AnalysisFile& file, const MPEGData& data, const FrameIndex& index,
                                std::int64_t offset)
{
    const FrameIndex::Entry kept = index.BeforeOffset(offset);
    if (kept.Start == offset)
        return kept.Frame;
    const FrameIndex::Entry found =
        StepFromKept(file, data, index, kept,
                     [offset](std::int32_t, std::int64_t start) { return start >= offset; });
    return found.Start == offset ? found.Frame : -1;
}

// The frames of [from, to) from the numbers a completed walk gave them, without reading the
// frames between: -1 when the index cannot tell (no completed walk, or an end that is not the
// start of a frame it counted).
std::int64_t IndexedCount(AnalysisFile& file, const MPEGData& data, std::int64_t from,
                          std::int64_t to)
{
    if (!data.Frames || data.Frames->Frames() != data.FrameCount || data.FrameCount <= 0)
        return -1;
    const std::int64_t first = IndexedFrameNumber(file, data, *data.Frames, from);
    if (first < 0)
        return -1;
    if (to < data.AudioEnd) {
        const std::int64_t end = IndexedFrameNumber(file, data, *data.Frames, to);
        return end < 0 ? -1 : end - first;
    }
    // Up to the end of the audio: every frame from `first` on, when the last frame the walk
    // counted begins inside the audio (a walk may have gone on into bytes past it).
    const std::int64_t lastStart = FrameToOffset(file, data, data.FrameCount - 1);
    if (lastStart < 0 || lastStart >= data.AudioEnd)
        return -1;
    return data.FrameCount - first;
}

// The walk of CountFrames; `index`, when given, gets the start of every frame counted, and a
// gap mark where one does not begin where the frame before it ended.
std::int64_t WalkedCount(AnalysisFile& file, const MPEGData& data, std::int64_t from,
                         std::int64_t to, FrameIndex* index = nullptr)
{
    file.Open(data.FileName);
    std::int64_t count = 0;
    std::int64_t expected = from;
    const auto counted = [&](std::int64_t start) {
        ++count;
        if (index == nullptr)
            return;
        index->Add(start);
        const std::uint8_t* bytes = file.View(start, 4);
        const FrameHeader h = FrameHeader::Decode(bytes);
        if (start != expected || !h.IsValid())
            index->MarkGap();
        expected = start + (h.IsValid() ? h.Length() : 0);
    };
    try {
        FrameSteps steps(file, data, from, data.FileSize, data.HasTagV1 != 0);
        FrameStep step;
        while (steps.Position() < to && steps.Next(step)) {
            if (step.Next <= 0) {
                // The frame at `position` ends exactly at the end of the audio: the walk reports
                // that end instead of the frame, which the copy holds all the same.
                if (step.Frame == data.AudioEnd)
                    counted(step.Start);
                break;
            }
            if (step.Frame >= to)
                break;
            counted(step.Start);
        }
    } catch (...) {
        file.Close();
        throw;
    }
    if (index != nullptr && expected != to)
        index->MarkGap();
    file.Close();
    return count;
}

} // namespace

std::int64_t CountFrames(AnalysisFile& file, const MPEGData& data, std::int64_t from,
                         std::int64_t to)
{
    to = std::min(to, data.AudioEnd);
    if (from < data.AudioStart || from >= to)
        return 0;
    // After a completed scan the frame numbers at both ends give the count; a walk over the
    // bytes between is needed only where the index cannot tell.
    if (const std::int64_t counted = IndexedCount(file, data, from, to); counted >= 0)
        return counted;
    return WalkedCount(file, data, from, to);
}

CountedFrames CountAudioFrames(AnalysisFile& file, const MPEGData& data)
{
    CountedFrames counted;
    if (data.AudioStart >= data.AudioEnd)
        return counted;
    // A completed scan knows the frames already.
    if (const std::int64_t indexed = IndexedCount(file, data, data.AudioStart, data.AudioEnd);
        indexed >= 0) {
        counted.Count = indexed;
        if (data.Frames->BackToBack() && indexed == data.Frames->Frames())
            counted.Index = data.Frames;
        return counted;
    }
    auto index = std::make_shared<FrameIndex>();
    counted.Count = WalkedCount(file, data, data.AudioStart, data.AudioEnd, index.get());
    if (index->BackToBack() && index->Frames() == counted.Count && counted.Count > 0)
        counted.Index = std::move(index);
    return counted;
}

} // namespace mevrada
