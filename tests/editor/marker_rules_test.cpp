// The rules every source of markers obeys: the file's own first and last markers, ascending,
// none twice on a frame, at most 1000.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/editor_model.h"
#include "editor/marker_sources/marker_rules.h"

namespace mevrada {
namespace {

// Each row goes through ApplyMarkerRules for a file of 100 frames, and only the resulting
// positions and the number of notes are compared.
TEST(MarkerRules, EndsOrderDuplicatesAndOutsideTable)
{
    struct Case
    {
        const char* Name;
        std::vector<std::int32_t> Proposed;
        std::vector<std::int32_t> Markers; // for a file of 100 frames
        // Counts the kinds of dropped proposals, not the proposals: {30, 30, 60, 30} loses two of
        // them and {-5, 40, 101, 500} three, yet each gives one note. A proposal on frame 0 or 100
        // coincides with the file's own marker and gives none.
        std::size_t Notes;
    };
    const Case cases[] = {
        {"none: the whole file", {}, {0, 100}, 0},
        {"inner, out of order", {70, 20, 45}, {0, 20, 45, 70, 100}, 0},
        {"at the ends", {0, 50, 100}, {0, 50, 100}, 0},
        {"on one frame", {30, 30, 60, 30}, {0, 30, 60, 100}, 1},
        {"outside the frames", {-5, 40, 101, 500}, {0, 40, 100}, 1},
        {"both kinds", {-1, 10, 10, 200}, {0, 10, 100}, 2},
    };
    for (const Case& c : cases) {
        std::vector<SourceMarker> proposals;
        for (const std::int32_t p : c.Proposed)
            proposals.push_back({p, "t" + std::to_string(p), {}});
        std::vector<std::string> notes;
        const auto markers = ApplyMarkerRules(proposals, 100, notes);
        EXPECT_EQ(MarkerPositions(markers), c.Markers) << c.Name;
        EXPECT_EQ(notes.size(), c.Notes) << c.Name;
    }
}

TEST(MarkerRules, TextsStayWithTheirFrameAndTheFirstOfEqualsWins)
{
    std::vector<std::string> notes;
    // The proposal at 0 comes second in the list, yet its texts must end up on the file's first
    // marker.
    const auto markers =
        ApplyMarkerRules({{50, "second", "B"}, {0, "first", "A"}, {50, "again", "C"}}, 100, notes);
    // Frames 0, 50 and 100. Fatal on failure, because the checks below index up to markers[2].
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0].Title, "first");
    EXPECT_EQ(markers[0].Performer, "A");
    EXPECT_EQ(markers[1].Title, "second");
    EXPECT_EQ(markers[2].Title, ""); // the end of the file opens no section
}

TEST(MarkerRules, AtMostAThousandKeepingTheEnd)
{
    std::vector<SourceMarker> proposals;
    for (std::int32_t p = 1; p <= 1500; ++p)
        proposals.push_back({p, {}, {}});
    std::vector<std::string> notes;
    const auto markers = ApplyMarkerRules(proposals, 2000, notes);
    ASSERT_EQ(markers.size(), static_cast<std::size_t>(MaxMarkers));
    EXPECT_EQ(markers.front().Position, 0);
    // Frame 0, proposals 1 to 998 and the end at 2000 make up the 1000, so 999 to 1500 are
    // dropped.
    EXPECT_EQ(markers[markers.size() - 2].Position, 998);
    EXPECT_EQ(markers.back().Position, 2000);
    // One note covers all 502 dropped proposals.
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("1000"), std::string::npos) << notes[0];
}

} // namespace
} // namespace mevrada
