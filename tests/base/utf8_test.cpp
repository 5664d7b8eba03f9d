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

} // namespace
} // namespace mevrada
