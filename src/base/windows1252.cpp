/*
 * Converts between Windows-1252 bytes and UTF-8 by way of code points, using one table in both
 * directions: indexed by byte one way, searched by character the other. Reading accepts every
 * byte, while writing stops at the first character it cannot express and returns no partial text.
 */
#include "base/windows1252.h"

#include "base/utf8.h"

namespace mevrada {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; 0x81, 0x8D, 0x8F, 0x90 and 0x9D are
// unassigned and keep their Latin-1 (control character) meaning.
constexpr char16_t High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                               0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                               0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                               0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

} // namespace

char32_t Windows1252Character(unsigned char byte)
{
    // 0x80 gives High[0], U+20AC; 0xE9 lies outside the table and is its own code point.
    return (byte >= 0x80 && byte < 0xA0) ? High[byte - 0x80] : byte;
}

std::optional<unsigned char> Windows1252Byte(char32_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return static_cast<unsigned char>(character);
    // Controls U+0080..U+009F pass only if the table holds them: U+0081 gives 0x81, U+0085 gives
    // nullopt.
    for (unsigned i = 0; i < 32; ++i)
        if (High[i] == character)
            return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::string Windows1252ToUtf8(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char c : bytes)
        AppendUtf8(out, Windows1252Character(static_cast<unsigned char>(c)));
    return out;
}

std::optional<std::string> Utf8ToWindows1252(std::string_view text, std::string& bad)
{
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        const Utf8Character character = DecodeUtf8(text);
        if (character.Length == 0) {
            // Emptied so that text the caller left in `bad` is not taken for an unsupported
            // character.
            bad.clear();
            return std::nullopt;
        }
        const auto byte = Windows1252Byte(character.CodePoint);
        if (!byte) {
            bad = text.substr(0, character.Length);
            return std::nullopt;
        }
        out += static_cast<char>(*byte);
        text.remove_prefix(character.Length);
    }
    return out;
}

} // namespace mevrada
