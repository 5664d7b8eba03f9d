// The Qt-free rules of the shell: name shortening, the recent-file order, which recent entries
// count, and where a modal window is placed.

#include "frame_synth.h"
#include "shell/centre_over_main.h"
#include "shell/shorten_name.h"

#include <gtest/gtest.h>

#include <string>

namespace mevrada {
namespace {

// A name of n characters whose every position can be told apart: "a".."z" repeated, ".mp3".
std::string NameOfLength(std::size_t n)
{
    std::string name;
    for (std::size_t i = 0; name.size() + 4 < n; ++i)
        name += static_cast<char>('a' + i % 26);
    return name + ".mp3";
}

TEST(ShortenNameTest, KeepsHeadAndTailAroundDots)
{
    const struct
    {
        std::size_t length;
        NameForm form;
        std::size_t expectedLength;
        std::size_t tail;
    } cases[] = {
        {32, NameForm::Short, 32, 0}, // exactly at the limit: whole
        {33, NameForm::Short, 32, 23}, {200, NameForm::Short, 32, 23}, {50, NameForm::Long, 50, 0},
        {51, NameForm::Long, 50, 41},  {5, NameForm::Long, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::string name = NameOfLength(c.length);
        const std::string shortened = ShortenName(name, c.form);
        ASSERT_EQ(shortened.size(), c.expectedLength);
        if (c.tail == 0) {
            EXPECT_EQ(shortened, name);
        } else {
            EXPECT_EQ(shortened, name.substr(0, 6) + "..." + name.substr(name.size() - c.tail));
        }
    }
}

TEST(ShortenNameTest, CountsCharactersNotBytes)
{
    // 33 characters, two of them two bytes long in UTF-8: shortened like any 33-character name
    // and cut between characters, never inside one.
    const std::string name = "\xC3\xA4"
                             "bcdefghijklmnopqrstuvwxyz\xC3\xB6"
                             "12.mp3";
    ASSERT_EQ(name.size(), 35u);
    EXPECT_EQ(ShortenName(name, NameForm::Short), "\xC3\xA4"
                                                  "bcdef...klmnopqrstuvwxyz\xC3\xB6"
                                                  "12.mp3");
    EXPECT_EQ(ShortenName(name, NameForm::Long), name);
}

TEST(ShortenNameTest, FileNamePartDropsTheFolder)
{
    EXPECT_EQ(FileNamePart("/music/live/a.mp3"), "a.mp3");
    EXPECT_EQ(FileNamePart("a.mp3"), "a.mp3");
}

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

TEST(RecentListTest, OnlyFilesWithBytesAreUsable)
{
    test::TempDir temp;
    test::WriteFile(temp.File("one.mp3"), {0x00});
    test::WriteFile(temp.File("empty.mp3"), {});
    EXPECT_TRUE(RecentEntryUsable(temp.File("one.mp3").string()));
    EXPECT_FALSE(RecentEntryUsable(temp.File("empty.mp3").string()));
    EXPECT_FALSE(RecentEntryUsable(temp.File("missing.mp3").string()));
    EXPECT_FALSE(RecentEntryUsable(temp.Path.string()));
    EXPECT_FALSE(RecentEntryUsable(""));
}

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
        {"right edge exactly on the screen edge", {1171, 0}, {0, 0}, {218, 94}, {1062, -47}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CentredPosition(c.mainPos, c.mainClient, c.form, screen), c.expected);
    }
}

} // namespace
} // namespace mevrada
