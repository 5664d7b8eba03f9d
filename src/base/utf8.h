#pragma once
// Strict UTF-8 (RFC 3629) for every text the program writes out of bytes it was given: file
// names and tag texts in the catalogue and in the command-line tool's JSON.

#include <cstddef>
#include <string>
#include <string_view>

namespace mevrada {

// Length in bytes (1..4) of the well-formed UTF-8 sequence that `text` starts with, or 0 when
// it starts with none: a stray continuation byte, an overlong form, a surrogate, a code point
// above U+10FFFF, a sequence cut short, or an empty text.
std::size_t Utf8SequenceLength(std::string_view text);

// `bytes` as valid UTF-8: well-formed sequences kept, every other byte replaced by U+FFFD.
std::string ValidUtf8(std::string_view bytes);

} // namespace mevrada
