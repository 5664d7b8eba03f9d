// The result writer: one statement of a command's values, written as JSON or through a text
// format.

#include <gtest/gtest.h>

#include <sstream>

#include "cli/result.h"

namespace mevrada {
namespace {

using cli::Result;
using cli::Shown;

Result Example()
{
    // Bytes are a character type to a stream, so 64 sent as it stands would appear as "@". The
    // expected "64,7" holds the writer to digits.
    const std::uint8_t levels[] = {64, 7};
    return Result()
        .Text("File", "a \"b\".mp3")
        .Number("Frames", -3)
        .Numbers("Levels", levels)
        .Number("Hidden", 9, Shown::TextOnly)
        .Text("Secret", "x", Shown::JsonOnly)
        .List("Parts", {Result().Number("N", 1), Result().Number("N", 2)}, "part {N}");
}

// Hidden is dropped and Secret kept, the reverse of the text form. A result without values is
// still an object, "{}".
TEST(Result, JsonHoldsTheValuesInOrderWithoutTheTextOnlyOnes)
{
    EXPECT_EQ(Example().Json(), R"({"File":"a \"b\".mp3","Frames":-3,"Levels":[64,7],)"
                                R"("Secret":"x","Parts":[{"N":1},{"N":2}]})");
    EXPECT_EQ(Result().Json(), "{}");
}

TEST(Result, TextFillsTheFormatsPlaceholders)
{
    // Each item of a list ends its own line, so "{Parts}end" leaves "end" on a third line. A brace
    // that is never closed is copied through.
    const std::pair<const char*, const char*> cases[] = {
        {"{File}: {Frames}", "a \"b\".mp3: -3"},
        {"{Levels}|{Hidden}", "64,7|9"},
        {"{Parts}end", "part 1\npart 2\nend"},
        {"{Secret} {Unknown} {", "{Secret} {Unknown} {"}, // JSON-only and unknown keys stay
        {"no keys", "no keys"},
        {"{File}{File}", "a \"b\".mp3a \"b\".mp3"},
    };
    for (const auto& [format, text] : cases)
        EXPECT_EQ(Example().Text(format), text) << format;
}

TEST(Result, WritersEndTheirLines)
{
    std::ostringstream json, text, list, lines;
    // In text mode WriteResult takes its newline from the format, while JSON gets one added.
    // WriteResults ends each text line itself, so "{A}" carries none.
    cli::WriteResult(json, true, Result().Number("A", 1), "A is {A}\n");
    cli::WriteResult(text, false, Result().Number("A", 1), "A is {A}\n");
    cli::WriteResults(list, true, {Result().Number("A", 1), Result().Number("A", 2)}, "{A}");
    cli::WriteResults(lines, false, {Result().Number("A", 1), Result().Number("A", 2)}, "{A}");
    EXPECT_EQ(json.str(), "{\"A\":1}\n");
    EXPECT_EQ(text.str(), "A is 1\n");
    EXPECT_EQ(list.str(), "[{\"A\":1},{\"A\":2}]\n");
    EXPECT_EQ(lines.str(), "1\n2\n");
}

} // namespace
} // namespace mevrada
