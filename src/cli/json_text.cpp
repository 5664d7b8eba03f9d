/*
 * Writes a text as a JSON string in one pass, a byte at a time for ASCII and a whole sequence at a
 * time for other UTF-8.
 */
#include "cli/json_text.h"

#include <cstddef>
#include <ostream>

#include "base/utf8.h"

namespace mevrada::cli {

void WriteJsonString(std::ostream& out, std::string_view text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    out << '"';
    for (std::size_t i = 0; i < text.size();) {
        // Where char is signed, a byte from 0x80 up would be negative and would be taken for a
        // control character below.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out << '\\' << static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            out << "\\u00" << Hex[c >> 4] << Hex[c & 15];
            ++i;
        } else if (c < 0x80) {
            out << static_cast<char>(c);
            ++i;
        } else if (const std::size_t length = Utf8SequenceLength(text.substr(i)); length > 0) {
            out << text.substr(i, length);
            i += length;
        } else {
            // Moves on by one byte only, so that a good character right after the bad byte is
            // still read.
            out << "\\ufffd";
            ++i;
        }
    }
    out << '"';
}

} // namespace mevrada::cli
