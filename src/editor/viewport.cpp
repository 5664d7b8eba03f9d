#include "editor/viewport.h"

#include "editor/positions.h"

#include <algorithm>
#include <cmath>

namespace mevrada {

namespace {

std::int64_t Trunc(long double v)
{
    return static_cast<std::int64_t>(v);
}

} // namespace

std::int64_t MappedPixel(const DisplayMapping& view, std::int64_t frame)
{
    if (view.FrameCount <= 0)
        return -view.Offset;
    // A frame a pixel wide or wider starts on the first column whose left edge lies in it, so
    // that this column shows it (MappedFrame below) and a glyph put there names it. The products
    // stay below 2^63 for every file of fewer than 2^31 frames at up to 16 pixels per frame.
    if (view.Span >= view.FrameCount) {
        const std::int64_t scaled = frame * view.Span;
        return (scaled + view.FrameCount - 1) / view.FrameCount - view.Offset;
    }
    // Narrower frames: the operations of FrameToPixel, frames / T * width.
    return Trunc(static_cast<long double>(frame) / view.FrameCount * view.Span) - view.Offset;
}

std::int64_t MappedFrame(const DisplayMapping& view, std::int64_t x)
{
    if (view.Span <= 0)
        return 0;
    // The operations of PixelToFrame: x / width * T (exact in integers at a pixel or more per
    // frame, where the columns are counted exactly).
    const std::int64_t strip = x + view.Offset;
    const std::int64_t f =
        view.Span >= view.FrameCount && strip >= 0
            ? strip * view.FrameCount / view.Span
            : Trunc(static_cast<long double>(strip) / view.Span * view.FrameCount);
    return std::clamp<std::int64_t>(f, 0, view.FrameCount);
}

double PixelsPerFrame(const DisplayMapping& view)
{
    return view.FrameCount <= 0
               ? 0.0
               : static_cast<double>(view.Span) / static_cast<double>(view.FrameCount);
}

std::int64_t FirstVisibleFrame(const DisplayMapping& view)
{
    return MappedFrame(view, 0);
}

std::int64_t EndVisibleFrame(const DisplayMapping& view)
{
    return std::min(view.FrameCount, MappedFrame(view, view.Visible) + 1);
}

DisplayMapping DesignedMapping(std::int64_t frameCount, std::int32_t visible)
{
    return {frameCount, DisplayWidthFor(frameCount), 0, visible};
}

std::int64_t MinSpan(std::int64_t frameCount, std::int32_t visible)
{
    (void)frameCount;
    return std::int64_t{std::max(visible, 1)} + 1;
}

namespace {

// Where a frame is a pixel or wider, every frame is the same whole number of pixels wide, so
// that a column shows one frame and a frame's first column shows it again. `grow` says which
// way a zoom went: a step never rounds back to the width it started from.
std::int64_t SnappedSpan(const DisplayMapping& view, std::int64_t span, int grow)
{
    const std::int64_t t = view.FrameCount;
    span = std::clamp(span, MinSpan(t, view.Visible), MaxSpan(t, view.Visible));
    if (t <= 0 || span < t || span == MinSpan(t, view.Visible))
        return span;
    std::int64_t perFrame = (span + t / 2) / t;
    const std::int64_t before = view.Span / t;
    if (grow > 0 && view.Span >= t && perFrame <= before)
        perFrame = before + 1;
    if (grow < 0 && view.Span >= t && perFrame >= before)
        perFrame = before - 1;
    if (perFrame < 1)
        return std::max(MinSpan(t, view.Visible), t - 1);
    return std::clamp(perFrame * t, MinSpan(t, view.Visible), MaxSpan(t, view.Visible));
}

} // namespace

std::int64_t MaxSpan(std::int64_t frameCount, std::int32_t visible)
{
    return std::max(MinSpan(frameCount, visible), frameCount * MaxPixelsPerFrame);
}

DisplayMapping WholeFileMapping(std::int64_t frameCount, std::int32_t visible)
{
    return {frameCount, MinSpan(frameCount, visible), 0, visible};
}

bool IsWholeFile(const DisplayMapping& view)
{
    return view.Offset == 0 && view.Span <= MinSpan(view.FrameCount, view.Visible);
}

DisplayMapping ClampedMapping(DisplayMapping view)
{
    // The whole file does not scroll (its end stands just right of the picture).
    const std::int64_t last = view.Span <= MinSpan(view.FrameCount, view.Visible)
                                  ? 0
                                  : std::max<std::int64_t>(0, view.Span + 1 - view.Visible);
    view.Offset = std::clamp<std::int64_t>(view.Offset, 0, last);
    return view;
}

DisplayMapping ZoomAround(const DisplayMapping& view, std::int32_t x, double factor)
{
    if (view.FrameCount <= 0)
        return view;
    const std::int64_t span = SnappedSpan(
        view, std::llround(static_cast<double>(view.Span) * factor), factor > 1 ? 1 : -1);
    if (span == view.Span)
        return view;
    // The point under x, as a fraction of the file, stays under x. Taking the middle of the
    // column keeps the frame there the same at every zoom, not just the nearest one.
    const long double at = (static_cast<long double>(x + view.Offset) + 0.5L) / view.Span;
    DisplayMapping zoomed = view;
    zoomed.Span = span;
    zoomed.Offset = Trunc(at * span) - x;
    // Where one column shows one frame or less, column x goes on showing the frame it showed
    // (the middle of a wide column may already lie in the next frame).
    const std::int64_t before = MappedFrame(view, x);
    if (span >= view.FrameCount) {
        while (MappedFrame(zoomed, x) > before)
            --zoomed.Offset;
        while (MappedFrame(zoomed, x) < before)
            ++zoomed.Offset;
    }
    return ClampedMapping(zoomed);
}

DisplayMapping ResizedMapping(const DisplayMapping& view, std::int32_t visible)
{
    if (IsWholeFile(view) || view.FrameCount <= 0)
        return WholeFileMapping(view.FrameCount, visible);
    DisplayMapping resized = view;
    resized.Visible = visible;
    resized.Span = SnappedSpan(resized, std::max(view.Span, MinSpan(view.FrameCount, visible)), 0);
    if (resized.Span != view.Span)
        resized.Offset = 0;
    return ClampedMapping(resized);
}

DisplayMapping ZoomToFrames(const DisplayMapping& view, std::int64_t first, std::int64_t end)
{
    if (view.FrameCount <= 0)
        return view;
    first = std::clamp<std::int64_t>(first, 0, view.FrameCount);
    end = std::clamp<std::int64_t>(end, first + 1, std::max<std::int64_t>(view.FrameCount, 1));
    // Span * (end - first) / T columns must fit the display.
    const long double wanted =
        static_cast<long double>(view.Visible) * view.FrameCount / (end - first);
    DisplayMapping zoomed = view;
    zoomed.Span = Trunc(wanted);
    // Whole pixels per frame, rounded down so that the frames still fit.
    if (zoomed.Span >= view.FrameCount)
        zoomed.Span -= zoomed.Span % view.FrameCount;
    zoomed.Span = std::clamp(zoomed.Span, MinSpan(view.FrameCount, view.Visible),
                             MaxSpan(view.FrameCount, view.Visible));
    zoomed.Offset = 0;
    zoomed.Offset = MappedPixel(zoomed, first);
    return ClampedMapping(zoomed);
}

DisplayMapping ScrolledTo(const DisplayMapping& view, std::int64_t offset)
{
    DisplayMapping scrolled = view;
    scrolled.Offset = offset;
    return ClampedMapping(scrolled);
}

DisplayMapping ScrolledToShow(const DisplayMapping& view, std::int64_t frame)
{
    const std::int64_t x = MappedPixel(view, frame);
    if (x >= 0 && x < view.Visible)
        return view;
    const std::int64_t strip = x + view.Offset;
    return ScrolledTo(view, x < 0 ? strip : strip - view.Visible + 1);
}

} // namespace mevrada
