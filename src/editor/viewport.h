#pragma once
// Where the frames of the open file stand on the level display, at any zoom. The display shows
// a window of Visible pixel columns onto a strip of the whole file that is Span pixels wide;
// Offset is the strip's pixel at the display's column 0 (the scroll position). Frame f stands at
// column Trunc(f / T * Span) - Offset, and column x shows frame Trunc((x + Offset) / Span * T):
// with Span = DisplayWidthFor(T) and Offset 0 these are the editor's own conversions of
// positions.h, bit for bit (the same long double operations in the same order).
//
// "Whole file" makes the strip as wide as the display (Span = Visible + 1, the last frame's end
// on the column just right of the picture, where a marker at T stands): on the 459-column
// display of the designed window that is the 460 of every file of 4580 frames or more, and a
// shorter file is stretched over the same width instead of keeping one column per ten frames.
// Zooming in widens the strip up to MaxPixelsPerFrame columns per frame; scrolling moves Offset
// within 0 .. Span + 1 - Visible.

#include <cstdint>

namespace mevrada {

struct DisplayMapping
{
    std::int64_t FrameCount = 0; // T
    std::int64_t Span = 0;       // pixels of the whole file
    std::int64_t Offset = 0;     // the strip's pixel at column 0
    std::int32_t Visible = 0;    // columns of the display

    friend bool operator==(const DisplayMapping&, const DisplayMapping&) = default;
};

inline constexpr std::int64_t MaxPixelsPerFrame = 16;
// The columns of the display in the designed window.
inline constexpr std::int32_t DesignedDisplayColumns = 459;

// The column of frame f (may lie outside 0..Visible - 1 when f is scrolled out of view).
std::int64_t MappedPixel(const DisplayMapping& view, std::int64_t frame);
// The frame shown at column x (clamped to 0..T).
std::int64_t MappedFrame(const DisplayMapping& view, std::int64_t x);
// The column of T: the right end of the file on the display (may lie beyond the display).
inline std::int64_t EndPixel(const DisplayMapping& view)
{
    return MappedPixel(view, view.FrameCount);
}
// Pixels per frame at this zoom (Span / T; 0 without frames).
double PixelsPerFrame(const DisplayMapping& view);
// The first frame and the frame after the last one any column 0..Visible - 1 shows.
std::int64_t FirstVisibleFrame(const DisplayMapping& view);
std::int64_t EndVisibleFrame(const DisplayMapping& view);

// The designed strip the editor starts with: Span = DisplayWidthFor(T), Offset 0.
DisplayMapping DesignedMapping(std::int64_t frameCount, std::int32_t visible);
// "Whole file": the file over the whole display (see above).
DisplayMapping WholeFileMapping(std::int64_t frameCount, std::int32_t visible);
bool IsWholeFile(const DisplayMapping& view);
// The least and the greatest strip for this file and display width.
std::int64_t MinSpan(std::int64_t frameCount, std::int32_t visible);
std::int64_t MaxSpan(std::int64_t frameCount, std::int32_t visible);
// Offset kept within 0 .. Span + 1 - Visible (0 when the strip is no wider than the display).
DisplayMapping ClampedMapping(DisplayMapping view);
// The strip `factor` times as wide (clamped to MinSpan..MaxSpan), the point under column x
// staying under column x: the frame there before is the frame there after.
DisplayMapping ZoomAround(const DisplayMapping& view, std::int32_t x, double factor);
// The same zoom at a new display width (the window was resized): whole file stays whole file,
// otherwise the pixels per frame and the first visible frame stay.
DisplayMapping ResizedMapping(const DisplayMapping& view, std::int32_t visible);
// The frames first <= f < end over the display (the narrowest strip that shows them all,
// within MinSpan..MaxSpan), the first at column 0.
DisplayMapping ZoomToFrames(const DisplayMapping& view, std::int64_t first, std::int64_t end);
// Scrolled so that column 0 is strip pixel `offset` (clamped).
DisplayMapping ScrolledTo(const DisplayMapping& view, std::int64_t offset);
// Scrolled as little as possible so that frame f stands on a column of the display.
DisplayMapping ScrolledToShow(const DisplayMapping& view, std::int64_t frame);

} // namespace mevrada
