// Windows-1252: the characters of the bytes that differ from Latin-1, the bytes of characters,
// and the round trip through UTF-8.

#include <gtest/gtest.h>

#include "base/utf8.h"
#include "base/windows1252.h"

#include <string>

namespace mevrada {
namespace {

TEST(Windows1252, CharactersAndBytes)
{
    const struct
    {
        unsigned char Byte;
        char32_t Character;
    } cases[] = {
        {0x41, U'A'},      {0x80, U'\u20AC'}, {0x81, 0x0081}, // unassigned: Latin-1 control
        {0x8A, U'\u0160'}, {0x8D, 0x008D},    {0x8F, 0x008F},    {0x90, 0x0090},
        {0x92, U'\u2019'}, {0x99, U'\u2122'}, {0x9D, 0x009D},    {0x9F, U'\u0178'},
        {0xA0, U'\u00A0'}, {0xE9, U'\u00E9'}, {0xFF, U'\u00FF'},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.Byte));
        EXPECT_EQ(Windows1252Character(c.Byte), c.Character);
        EXPECT_EQ(Windows1252Byte(c.Character), c.Byte);
    }
    // Every byte has a character of its own: the table maps back to the byte it came from.
    for (unsigned b = 0; b < 256; ++b)
        EXPECT_EQ(Windows1252Byte(Windows1252Character(static_cast<unsigned char>(b))), b) << b;
    // Characters without a byte: the Latin-1 codes that Windows-1252 gave to other characters,
    // and everything beyond.
    for (const char32_t none :
         {char32_t{0x80}, char32_t{0x9F}, char32_t{0x100}, U'\u2713', char32_t{0x1F3B5}})
        EXPECT_FALSE(Windows1252Byte(none).has_value()) << static_cast<unsigned>(none);
}

TEST(Windows1252, ToUtf8WritesEachCharactersSequence)
{
    std::string all;
    for (unsigned b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = Windows1252ToUtf8(all);
    std::string_view rest = utf8;
    for (unsigned b = 0; b < 256; ++b) {
        const Utf8Character read = DecodeUtf8(rest);
        ASSERT_GT(read.Length, 0u) << b;
        EXPECT_EQ(read.CodePoint, Windows1252Character(static_cast<unsigned char>(b))) << b;
        rest.remove_prefix(read.Length);
    }
    EXPECT_TRUE(rest.empty());
    EXPECT_EQ(ValidUtf8(utf8), utf8);
}

} // namespace
} // namespace mevrada
