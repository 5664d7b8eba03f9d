#pragma once
// Strict UTF-8 (RFC 3629) for every text the program writes out of bytes it was given: file
// names and tag texts in the catalogue and in the command-line tool's JSON.

#include <cstddef>
#include <string>
#include <string_view>

namespace mevrada {

// One character read from UTF-8: its code point and the length of its sequence in bytes.
struct Utf8Character
{
    char32_t CodePoint = 0;
    std::size_t Length = 0; // 0: no well-formed sequence (CodePoint is then 0)
};

// The character of the well-formed UTF-8 sequence that `text` starts with (RFC 3629: no
// overlong forms, no surrogates, nothing above U+10FFFF), or a Length of 0 when it starts with
// none: a stray continuation byte, such a form, a sequence cut short, or an empty text.
Utf8Character DecodeUtf8(std::string_view text);

// Appends the UTF-8 sequence of `codePoint`, a Unicode scalar value (not a surrogate, at most
// U+10FFFF).
void AppendUtf8(std::string& text, char32_t codePoint);

// Length in bytes (1..4) of the well-formed UTF-8 sequence that `text` starts with, or 0 when
// it starts with none: a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF, a sequence cut short, or an empty text.
std::size_t Utf8SequenceLength(std::string_view text);

// `bytes` as valid UTF-8: well-formed sequences kept, every other byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

} // namespace mevrada
