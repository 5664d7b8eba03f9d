// Name shortening and the simple tests on paths.

#include "base/file_names.h"
#include "frame_synth.h"

#include <gtest/gtest.h>

#include <filesystem>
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

TEST(FileExistsAndNotEmptyTest, OnlyRegularFilesWithBytes)
{
    test::TempDir temp;
    test::WriteFile(temp.File("one.mp3"), {0x00});
    test::WriteFile(temp.File("empty.mp3"), {});
    EXPECT_TRUE(FileExistsAndNotEmpty(temp.File("one.mp3").string()));
    EXPECT_FALSE(FileExistsAndNotEmpty(temp.File("empty.mp3").string()));
    EXPECT_FALSE(FileExistsAndNotEmpty(temp.File("missing.mp3").string()));
    EXPECT_FALSE(FileExistsAndNotEmpty(temp.Path.string()));
    EXPECT_FALSE(FileExistsAndNotEmpty(""));
}

} // namespace
} // namespace mevrada
