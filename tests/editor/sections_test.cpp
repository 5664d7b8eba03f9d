// Sections from markers: the leading and trailing sections, numbering, and the odd/even choice.

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "editor/sections.h"

namespace mevrada {
namespace {

// Three calls are held to the same table: SectionCount, AllSections and SectionOf must agree on
// how many sections there are and where they lie. A section begins at every marker before the end
// of the file, and one more begins at frame 0 when the first marker lies beyond it.
TEST(Sections, LeadingInnerAndTrailingSectionsInFrameOrder)
{
    struct Case
    {
        std::vector<std::int32_t> Markers;
        std::int32_t FrameCount;
        // OpenMarker, Start, End of each section in order.
        std::vector<std::array<std::int32_t, 3>> Sections;
    };
    // OpenMarker counts markers from 1, and 0 marks the leading section, which no marker opens.
    // With {30, 70} the leading section is 0 to 30, marker 1 opens 30 to 70 and marker 2 opens 70
    // to 100.
    const Case cases[] = {
        {{0, 100}, 100, {{1, 0, 100}}},
        {{0, 40, 100}, 100, {{1, 0, 40}, {2, 40, 100}}},
        {{30, 100}, 100, {{0, 0, 30}, {1, 30, 100}}},             // leading
        {{0, 70}, 100, {{1, 0, 70}, {2, 70, 100}}},               // trailing
        {{30, 70}, 100, {{0, 0, 30}, {1, 30, 70}, {2, 70, 100}}}, // both
        {{50}, 100, {{0, 0, 50}, {1, 50, 100}}},                  // one marker inside
        {{0}, 100, {{1, 0, 100}}},                                // one marker at 0
        {{100}, 100, {{0, 0, 100}}},                              // one marker at the end
        {{0, 0, 100}, 100, {{1, 0, 0}, {2, 0, 100}}},             // an empty section counts
        {{}, 100, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.Markers));
        ASSERT_EQ(SectionCount(c.Markers, c.FrameCount), static_cast<int>(c.Sections.size()));
        const auto all = AllSections(c.Markers, c.FrameCount);
        // Must stop the test on a mismatch, because the loop below indexes c.Sections by the size
        // of all.
        ASSERT_EQ(all.size(), c.Sections.size());
        for (std::size_t i = 0; i < all.size(); ++i) {
            const auto one = SectionOf(c.Markers, c.FrameCount, static_cast<int>(i) + 1);
            ASSERT_TRUE(one.has_value());
            for (const SectionRange& range : {all[i], *one}) {
                EXPECT_EQ(range.OpenMarker, c.Sections[i][0]) << i + 1;
                EXPECT_EQ(range.Start, c.Sections[i][1]) << i + 1;
                EXPECT_EQ(range.End, c.Sections[i][2]) << i + 1;
                EXPECT_EQ(range.Frames(), c.Sections[i][2] - c.Sections[i][1]);
            }
        }
        // Section numbers run from 1 to the count, so both neighbours of that range give no value.
        // With no markers even section 1 is refused.
        EXPECT_FALSE(SectionOf(c.Markers, c.FrameCount, 0));
        EXPECT_FALSE(SectionOf(c.Markers, c.FrameCount, static_cast<int>(c.Sections.size()) + 1));
    }
}

TEST(Sections, OddAndEvenChoices)
{
    const std::pair<SectionChoice, std::vector<int>> cases[] = {
        {SectionChoice::All, {1, 2, 3, 4, 5}},
        {SectionChoice::Odd, {1, 3, 5}},
        {SectionChoice::Even, {2, 4}},
    };
    for (const auto& [choice, chosen] : cases) {
        std::vector<int> taken;
        for (int s = 1; s <= 5; ++s)
            if (SectionChosen(choice, s))
                taken.push_back(s);
        EXPECT_EQ(taken, chosen);
    }
}

} // namespace
} // namespace mevrada
