// Strict UTF-8: what is kept and what becomes U+FFFD.

#include <gtest/gtest.h>

#include "base/utf8.h"

namespace mevrada {
namespace {

TEST(Utf8, ValidUtf8ReplacesOnlyBadBytes)
{
    EXPECT_EQ(ValidUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(ValidUtf8("a\xFF"
                        "b"),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(ValidUtf8("\xC3"), "\xEF\xBF\xBD");                                 // cut short
    EXPECT_EQ(ValidUtf8("\xED\xA0\x80"), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"); // surrogate
    EXPECT_EQ(ValidUtf8("\xF0\x9F\x8E\xB5"), "\xF0\x9F\x8E\xB5");
}

// Each length's first and last code point, and those beside the gaps (surrogates, above
// U+10FFFF), read back from the bytes written for them.
TEST(Utf8, DecodeReadsBackWhatAppendWrote)
{
    const char32_t points[] = {0x00,   0x7F,   0x80,   0x7FF,   0x800,   0xD7FF,
                               0xE000, 0xFFFD, 0xFFFF, 0x10000, 0x1F3B5, 0x10FFFF};
    for (const char32_t point : points) {
        SCOPED_TRACE(static_cast<unsigned>(point));
        std::string bytes;
        AppendUtf8(bytes, point);
        EXPECT_EQ(bytes.size(), point < 0x80 ? 1u : point < 0x800 ? 2u : point < 0x10000 ? 3u : 4u);
        const Utf8Character read = DecodeUtf8(bytes + "x");
        EXPECT_EQ(read.CodePoint, point);
        EXPECT_EQ(read.Length, bytes.size());
    }
    EXPECT_EQ(DecodeUtf8("\xE2\x82\xAC").CodePoint, U'\u20AC');
}

TEST(Utf8, DecodeRefusesBrokenSequences)
{
    const char* broken[] = {
        "",                 // nothing
        "\x80",             // a continuation byte alone
        "\xC0\xAF",         // overlong '/'
        "\xE0\x80\xAF",     // overlong three-byte form
        "\xF0\x80\x80\xAF", // overlong four-byte form
        "\xED\xA0\x80",     // a surrogate
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xF5\x80\x80\x80", // no such lead byte
        "\xE2\x82",         // cut short
        "\xE2\x28\xA1",     // a second byte that does not continue
    };
    for (const char* text : broken) {
        SCOPED_TRACE(text);
        const Utf8Character read = DecodeUtf8(text);
        EXPECT_EQ(read.Length, 0u);
        EXPECT_EQ(read.CodePoint, 0u);
        EXPECT_EQ(Utf8SequenceLength(text), 0u);
    }
}

} // namespace
} // namespace mevrada
