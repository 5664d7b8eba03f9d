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
