#include "cli/json_text.h"

#include <cstddef>
#include <ostream>

namespace mevrada::cli {
namespace {

// Length of the well-formed UTF-8 sequence at text[i], or 0 when there is none. The ranges
// of the second byte are those of RFC 3629: E0 needs A0..BF (no overlong three-byte forms),
// ED needs 80..9F (no surrogates D800..DFFF), F0 needs 90..BF (no overlong four-byte forms),
// F4 needs 80..8F (nothing above U+10FFFF); C0, C1 and F5..FF never begin a sequence.
std::size_t SequenceLength(std::string_view text, std::size_t i)
{
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[i + k]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    if (byte(1) < low || byte(1) > high)
        return 0;
    for (std::size_t k = 2; k < length; ++k)
        if (byte(k) < 0x80 || byte(k) > 0xBF)
            return 0;
    return length;
}

} // namespace

void WriteJsonString(std::ostream& out, std::string_view text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    out << '"';
    for (std::size_t i = 0; i < text.size();) {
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
        } else if (const std::size_t length = SequenceLength(text, i); length > 0) {
            out << text.substr(i, length);
            i += length;
        } else {
            out << "\\ufffd";
            ++i;
        }
    }
    out << '"';
}

JsonObject::JsonObject(std::ostream& out, bool lineEnd) : m_out(out), m_lineEnd(lineEnd)
{
    m_out << '{';
}

JsonObject::~JsonObject()
{
    m_out << (m_lineEnd ? "}\n" : "}");
}

JsonArray::JsonArray(std::ostream& out) : m_out(out)
{
    m_out << '[';
}

JsonArray::~JsonArray()
{
    m_out << "]\n";
}

std::ostream& JsonArray::Next()
{
    if (!m_first)
        m_out << ',';
    m_first = false;
    return m_out;
}

void JsonObject::Key(std::string_view key)
{
    if (!m_first)
        m_out << ',';
    m_first = false;
    WriteJsonString(m_out, key);
    m_out << ':';
}

JsonObject& JsonObject::Number(std::string_view key, std::int64_t value)
{
    Key(key);
    m_out << value;
    return *this;
}

JsonObject& JsonObject::Text(std::string_view key, std::string_view value)
{
    Key(key);
    WriteJsonString(m_out, value);
    return *this;
}

JsonObject& JsonObject::Numbers(std::string_view key, std::span<const std::uint8_t> values)
{
    Key(key);
    m_out << '[';
    for (std::size_t i = 0; i < values.size(); ++i)
        m_out << (i ? "," : "") << int{values[i]};
    m_out << ']';
    return *this;
}

JsonObject& JsonObject::Raw(std::string_view key, std::string_view json)
{
    Key(key);
    m_out << json;
    return *this;
}

} // namespace mevrada::cli
