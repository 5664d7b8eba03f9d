#pragma once
// JSON output of mevrada-cli: always valid UTF-8, whatever bytes a file name or tag holds.

#include <iosfwd>
#include <string_view>

namespace mevrada::cli {

// Writes `text` as a JSON string, quotes included. Well-formed UTF-8 passes through; every
// byte that does not begin a well-formed sequence (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, a sequence cut short) is written as
// \ufffd, so the output is always valid UTF-8. Quote, backslash and control characters are
// escaped.
void WriteJsonString(std::ostream& out, std::string_view text);

} // namespace mevrada::cli
