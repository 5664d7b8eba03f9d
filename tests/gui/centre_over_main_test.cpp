// The Qt-free rule of the GUI base: where a modal window is placed.

#include "gui/centre_over_main.h"

#include <gtest/gtest.h>

namespace mevrada {
namespace {

TEST(CentreOverMainTest, CentresOverTheMainWindowOrTheScreen)
{
    const QRect screen(0, 0, 1280, 1024);
    const struct
    {
        const char* name;
        QPoint mainPos;
        QSize mainClient;
        QSize form;
        QPoint expected;
    } cases[] = {
        {"over the main window",
         {100, 50},
         {780, 480},
         {218, 94},
         {100 + 390 - 109, 50 + 240 - 47}},
        {"odd sizes truncate", {0, 0}, {101, 51}, {11, 5}, {50 - 5, 25 - 2}},
        {"past the right edge", {1000, 100}, {780, 480}, {402, 246}, {640 - 201, 512 - 123}},
        {"past the bottom edge", {100, 900}, {780, 480}, {218, 94}, {640 - 109, 512 - 47}},
        // Never past the top or the left: the title bar stays reachable.
        {"right edge exactly on the screen edge, kept below the top",
         {1171, 0},
         {0, 0},
         {218, 94},
         {1062, 0}},
        {"left of the screen", {-300, 400}, {100, 100}, {218, 94}, {0, 403}},
        {"larger than the screen: its top-left corner on it",
         {0, 0},
         {780, 480},
         {1560, 1100},
         {0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CentredPosition(c.mainPos, c.mainClient, c.form, screen), c.expected);
    }
}

// A window of the program at twice the scale on a small screen, or on a second screen, or below
// a panel, stands inside the screen's free area.
TEST(CentreOverMainTest, KeepsWindowsInsideTheScreen)
{
    const struct
    {
        const char* name;
        QRect screen;
        QPoint pos;
        QSize size;
        QPoint expected;
    } cases[] = {
        {"2x scale on 1280x900: centred would be at -139",
         {0, 0, 1280, 900},
         {-139, -2},
         {1558, 904},
         {0, 0}},
        {"inside already", {0, 0, 1280, 900}, {100, 100}, {780, 453}, {100, 100}},
        {"below a top panel", {0, 30, 1280, 870}, {100, 10}, {780, 453}, {100, 30}},
        {"second screen, past its right edge",
         {1280, 0, 1024, 768},
         {2000, 100},
         {780, 453},
         {1280 + 1024 - 780, 100}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KeptInside(c.pos, c.size, c.screen), c.expected);
    }
}

} // namespace
} // namespace mevrada
