#include <gtest/gtest.h>

#include <iconv.h>
#include <random>
#include <sstream>

#include "cli/json_text.h"

namespace mevrada {
namespace {

std::string Json(std::string_view text)
{
    std::ostringstream out;
    cli::WriteJsonString(out, text);
    return out.str();
}

// glibc's converter, which refuses every ill-formed UTF-8 sequence, as an independent judge.
bool IsValidUtf8(const std::string& text)
{
    iconv_t cd = iconv_open("UTF-32LE", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string in = text;
    std::vector<char> out(text.size() * 4 + 4);
    char* inPtr = in.data();
    char* outPtr = out.data();
    std::size_t inLeft = in.size();
    std::size_t outLeft = out.size();
    const std::size_t done = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    return done != static_cast<std::size_t>(-1) && inLeft == 0;
}

TEST(JsonText, WellFormedUtf8PassesAndEverythingElseIsReplaced)
{
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"plain", "\"plain\""},
        {"say \"hi\" \\ bye", R"("say \"hi\" \\ bye")"},
        {"\x01\n\x1F", R"("\u0001\u000a\u001f")"},
        {"caf\xC3\xA9", "\"caf\xC3\xA9\""},                    // U+00E9
        {"\xED\x9F\xBF", "\"\xED\x9F\xBF\""},                  // U+D7FF, just below the surrogates
        {"\xEE\x80\x80", "\"\xEE\x80\x80\""},                  // U+E000, just above them
        {"\xF0\x9F\x8E\xB5", "\"\xF0\x9F\x8E\xB5\""},          // U+1F3B5
        {"\xF4\x8F\xBF\xBF", "\"\xF4\x8F\xBF\xBF\""},          // U+10FFFF, the last code point
        {"\xC0\xAF", R"("\ufffd\ufffd")"},                     // overlong "/"
        {"\xC1\xBF", R"("\ufffd\ufffd")"},                     // overlong U+007F
        {"\xE0\x80\xAF", R"("\ufffd\ufffd\ufffd")"},           // overlong three-byte "/"
        {"\xF0\x80\x80\xAF", R"("\ufffd\ufffd\ufffd\ufffd")"}, // overlong four-byte "/"
        {"\xED\xA0\x80", R"("\ufffd\ufffd\ufffd")"},           // surrogate U+D800
        {"\xED\xBF\xBF", R"("\ufffd\ufffd\ufffd")"},           // surrogate U+DFFF
        {"\xF4\x90\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"}, // U+110000
        {"\xF5\x80\x80\x80", R"("\ufffd\ufffd\ufffd\ufffd")"},
        {"\xFF", R"("\ufffd")"},
        {"\x80x", R"("\ufffdx")"},         // a stray continuation byte
        {"\xE2\x82", R"("\ufffd\ufffd")"}, // cut short at the end
        {"\xE2\x82x", R"("\ufffd\ufffdx")"},
    };
    for (const auto& [text, json] : cases) {
        EXPECT_EQ(Json(text), json) << testing::PrintToString(std::string(text));
        EXPECT_TRUE(IsValidUtf8(Json(text)));
        // The judge itself refuses the raw input exactly when something had to be replaced.
        EXPECT_EQ(IsValidUtf8(std::string(text)), json.find("ufffd") == std::string::npos)
            << testing::PrintToString(std::string(text));
    }
}

TEST(JsonText, OutputOfAnyBytesIsValidUtf8)
{
    // Random strings biased towards the bytes that begin and continue multi-byte sequences.
    std::mt19937 random(12345);
    const std::uint8_t interesting[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                        0xDF, 0xE0, 0xED, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 'a'};
    for (int round = 0; round < 20000; ++round) {
        std::string text(random() % 8, '\0');
        for (auto& c : text)
            c = static_cast<char>(random() % 2 ? interesting[random() % std::size(interesting)]
                                               : random() % 256);
        ASSERT_TRUE(IsValidUtf8(Json(text))) << testing::PrintToString(text);
    }
}

} // namespace
} // namespace mevrada
