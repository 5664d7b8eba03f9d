// The Qt-free rule of the shell: the recent-file order.

#include "shell/recent_files.h"

#include <gtest/gtest.h>

#include <string>

namespace mevrada {
namespace {

TEST(RecentListTest, OrderRules)
{
    const RecentList start{"A", "B", "C", "D"};
    const struct
    {
        const char* path;
        RecentList expected;
    } cases[] = {
        {"A", {"A", "B", "C", "D"}}, // entry 1 changes nothing
        {"B", {"B", "A", "C", "D"}},
        {"C", {"C", "A", "B", "D"}}, // entry 3 to the top, 1 and 2 move down
        {"D", {"D", "A", "B", "C"}}, // entry 4 moves up as a new path would
        {"E", {"E", "A", "B", "C"}}, // the oldest falls out
        {"a", {"a", "A", "B", "C"}}, // compared case-sensitively
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        RecentList list = start;
        UpdateRecentList(list, c.path);
        EXPECT_EQ(list, c.expected);
    }
}

TEST(RecentListTest, FillsAnEmptyListFromTheTop)
{
    RecentList list;
    for (const char* path : {"one", "two", "three"})
        UpdateRecentList(list, path);
    EXPECT_EQ(list, (RecentList{"three", "two", "one", ""}));
}

} // namespace
} // namespace mevrada
