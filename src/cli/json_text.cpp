#include "cli/json_text.h"

#include <iomanip>
#include <ostream>

namespace mevrada::cli {

void WriteJsonString(std::ostream& out, std::string_view text)
{
    out << '"';
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out << '\\' << static_cast<char>(c);
            ++i;
        } else if (c < 0x20) {
            out << "\\u" << std::hex << std::setw(4) << std::setfill('0') << int{c} << std::dec;
            ++i;
        } else if (c < 0x80) {
            out << static_cast<char>(c);
            ++i;
        } else {
            const std::size_t length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 0;
            bool valid = length > 0 && c < 0xF5 && i + length <= text.size();
            for (std::size_t k = 1; valid && k < length; ++k)
                valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
            if (valid) {
                out << text.substr(i, length);
                i += length;
            } else {
                out << "\\ufffd";
                ++i;
            }
        }
    }
    out << '"';
}

JsonObject::JsonObject(std::ostream& out) : m_out(out)
{
    m_out << '{';
}

JsonObject::~JsonObject()
{
    m_out << "}\n";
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
