#include <gtest/gtest.h>

#include "editor/positions.h"
#include "editor/viewport.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace mevrada {
namespace {

// The designed display (459 columns) at "whole file" maps pixels and frames exactly as the
// editor's own conversions do, for every column and every marker position of files long
// enough to fill it.
TEST(Viewport, WholeFileOnTheDesignedDisplayIsTheEditorsArithmetic)
{
    for (const std::int64_t t : {4580LL, 4581LL, 10000LL, 23077LL, 276923LL, 1000003LL}) {
        const DisplayMapping view = WholeFileMapping(t, DesignedDisplayColumns);
        ASSERT_EQ(view, DesignedMapping(t, DesignedDisplayColumns)) << t;
        ASSERT_EQ(EndPixel(view), 460) << t;
        for (std::int64_t x = 0; x <= 460; ++x)
            ASSERT_EQ(MappedFrame(view, x), PixelToFrame(x, t, DisplayWidthFor(t)))
                << t << " " << x;
        for (std::int64_t f = 0; f <= t; f += 1 + t / 5000)
            ASSERT_EQ(MappedPixel(view, f), FrameToPixel(f, t, DisplayWidthFor(t)))
                << t << " " << f;
    }
}

// A short file fills the display at "whole file"; the designed mapping keeps its width of one
// column per ten frames, which whole file never undercuts.
TEST(Viewport, ShortFilesFillTheDisplay)
{
    struct Case
    {
        std::int64_t Frames;
        std::int32_t Columns;
        std::int64_t DesignedEnd; // DisplayWidthFor(T)
    };
    for (const Case c : {Case{1154, 459, 117}, Case{4579, 459, 459}, Case{10, 459, 3},
                         Case{1154, 1300, 117}, Case{460, 459, 48}, Case{459, 459, 47}}) {
        const DisplayMapping whole = WholeFileMapping(c.Frames, c.Columns);
        EXPECT_EQ(EndPixel(DesignedMapping(c.Frames, c.Columns)), c.DesignedEnd);
        EXPECT_EQ(EndPixel(whole), c.Columns + 1) << c.Frames;
        EXPECT_GE(EndPixel(whole), c.DesignedEnd);
        EXPECT_EQ(MappedFrame(whole, EndPixel(whole)), c.Frames);
        EXPECT_EQ(MappedFrame(whole, 0), 0);
        // Every frame has its own columns once frames are wider than a pixel, and its first
        // column shows it.
        if (whole.Span >= c.Frames) {
            for (std::int64_t f = 0; f < c.Frames; ++f) {
                ASSERT_LT(MappedPixel(whole, f), MappedPixel(whole, f + 1));
                ASSERT_EQ(MappedFrame(whole, MappedPixel(whole, f)), f);
            }
        }
    }
}

// Pixel <-> frame at several zooms, widths and scroll positions: a column shows the frame whose
// pixel range holds it, and a frame's pixel shows that frame again once frames are at least a
// pixel wide.
TEST(Viewport, PixelsAndFramesAtEveryZoom)
{
    struct Case
    {
        std::int64_t Frames;
        std::int32_t Columns;
        double Zoom; // times the whole file
        std::int64_t Offset;
    };
    for (const Case c :
         {Case{276923, 459, 1, 0}, Case{276923, 459, 40, 9000}, Case{276923, 1500, 300, 300000},
          Case{276923, 459, 1e9, 2'000'000}, Case{1154, 459, 4, 500}, Case{1154, 800, 30, 17000}}) {
        DisplayMapping view = WholeFileMapping(c.Frames, c.Columns);
        view = ScrolledTo(ZoomAround(view, 0, c.Zoom), c.Offset);
        EXPECT_LE(view.Span, c.Frames * MaxPixelsPerFrame);
        for (std::int64_t x = 0; x < c.Columns; ++x) {
            const std::int64_t f = MappedFrame(view, x);
            ASSERT_LE(MappedPixel(view, f), x);
            if (f < c.Frames) {
                ASSERT_GE(MappedPixel(view, f + 1), x);
            }
            if (PixelsPerFrame(view) >= 1) {
                ASSERT_EQ(MappedFrame(view, MappedPixel(view, f)), f);
                if (f < c.Frames) {
                    ASSERT_GT(MappedPixel(view, f + 1), x);
                }
            }
        }
        EXPECT_EQ(FirstVisibleFrame(view), MappedFrame(view, 0));
    }
    // The deepest zoom of a two-hour file: 16 columns per frame.
    const DisplayMapping deepest = ZoomAround(WholeFileMapping(276923, 459), 100, 1e12);
    EXPECT_EQ(deepest.Span, 276923 * 16);
    EXPECT_EQ(MappedPixel(deepest, 1001) - MappedPixel(deepest, 1000), 16);
}

// Zooming in and out around a column keeps the frame under it there.
TEST(Viewport, ZoomKeepsTheFrameUnderThePointer)
{
    for (const std::int64_t t : {276923LL, 1154LL, 4580LL}) {
        for (const std::int32_t x : {0, 1, 137, 229, 458}) {
            DisplayMapping view = WholeFileMapping(t, 459);
            for (int step = 0; step < 100; ++step) {
                const bool in = step < 30;
                const DisplayMapping next = ZoomAround(view, x, in ? 1.5 : 1 / 1.5);
                const std::int64_t before = MappedFrame(view, x), after = MappedFrame(next, x);
                if (next.Span >= t && view.Span >= t) {
                    ASSERT_EQ(after, before) << t << " x " << x << " step " << step;
                } else {
                    // A column of many frames: the frame shown stays within one column's frames.
                    const double perColumn = static_cast<double>(t) /
                                             static_cast<double>(std::min(next.Span, view.Span));
                    ASSERT_LE(std::llabs(after - before), static_cast<long long>(perColumn) + 1)
                        << t << " x " << x << " step " << step;
                }
                // The pointer's place keeps the file in view where it can.
                ASSERT_GE(next.Offset, 0);
                ASSERT_LE(next.Offset, std::max<std::int64_t>(0, next.Span + 1 - 459));
                view = next;
            }
            // Out again as far as it goes: whole file.
            EXPECT_TRUE(IsWholeFile(view)) << t << " " << x;
        }
    }
}

TEST(Viewport, ZoomToFramesAndScrolling)
{
    const std::int64_t t = 276923;
    const DisplayMapping whole = WholeFileMapping(t, 459);
    // A section of 2000 frames fills the display from its first frame.
    const DisplayMapping section = ZoomToFrames(whole, 100000, 102000);
    // Column 0 holds the section's first frame (with the few before it in the same column).
    EXPECT_EQ(MappedPixel(section, 100000), 0);
    EXPECT_GE(EndVisibleFrame(section), 102000 - 5);
    EXPECT_LE(EndVisibleFrame(section), 102000 + 10);
    // Ten frames cannot be wider than 16 pixels each.
    const DisplayMapping tiny = ZoomToFrames(whole, 5000, 5010);
    EXPECT_EQ(tiny.Span, t * MaxPixelsPerFrame);
    EXPECT_EQ(FirstVisibleFrame(tiny), 5000);
    // The end of the file: the scroll stops where the last frame's end is on the display.
    const DisplayMapping last = ZoomToFrames(whole, t - 10, t);
    EXPECT_EQ(MappedPixel(last, t), 458);
    const DisplayMapping far = ScrolledTo(section, 1LL << 40);
    EXPECT_EQ(far.Offset, far.Span + 1 - 459);
    EXPECT_EQ(ScrolledTo(section, -5).Offset, 0);
    // Showing a frame out of view scrolls just far enough.
    const DisplayMapping shown = ScrolledToShow(section, 150000);
    EXPECT_EQ(MappedPixel(shown, 150000), 458);
    EXPECT_EQ(ScrolledToShow(shown, 149999), shown);
    EXPECT_EQ(MappedPixel(ScrolledToShow(shown, 1000), 1000), 0);
    // A wider window keeps the zoom and the first frame; whole file stays whole file.
    const DisplayMapping wider = ResizedMapping(section, 1400);
    EXPECT_EQ(wider.Span, section.Span);
    EXPECT_EQ(FirstVisibleFrame(wider), FirstVisibleFrame(section));
    EXPECT_EQ(ResizedMapping(whole, 1400), WholeFileMapping(t, 1400));
}

} // namespace
} // namespace mevrada
