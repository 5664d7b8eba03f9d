#pragma once
// JSON output of mevrada-cli: always valid UTF-8, whatever bytes a file name or tag holds.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>

namespace mevrada::cli {

// Writes `text` as a JSON string, quotes included. Well-formed UTF-8 passes through; every
// byte that does not begin a well-formed sequence (a stray continuation byte, an overlong
// form, a surrogate, a code point above U+10FFFF, a sequence cut short) is written as
// \ufffd, so the output is always valid UTF-8. Quote, backslash and control characters are
// escaped.
void WriteJsonString(std::ostream& out, std::string_view text);

// Writes one JSON object, field by field, and closes it with "}\n" when it goes out of scope
// ("}" alone with lineEnd false, for an element of a JsonArray).
class JsonObject
{
public:
    explicit JsonObject(std::ostream& out, bool lineEnd = true);
    ~JsonObject();
    JsonObject(const JsonObject&) = delete;
    JsonObject& operator=(const JsonObject&) = delete;

    JsonObject& Number(std::string_view key, std::int64_t value);
    JsonObject& Text(std::string_view key, std::string_view value);
    JsonObject& Numbers(std::string_view key, std::span<const std::uint8_t> values);
    // A value that is already JSON text (an array or object built by the caller).
    JsonObject& Raw(std::string_view key, std::string_view json);

private:
    void Key(std::string_view key);

    std::ostream& m_out;
    bool m_lineEnd = true;
    bool m_first = true;
};

// Writes one JSON array on one line, closed with "]\n" when it goes out of scope. Each element
// is written to the stream that Next() returns: JsonObject(array.Next(), false).Number(...).
class JsonArray
{
public:
    explicit JsonArray(std::ostream& out);
    ~JsonArray();
    JsonArray(const JsonArray&) = delete;
    JsonArray& operator=(const JsonArray&) = delete;

    // Writes the separator before every element but the first.
    std::ostream& Next();

private:
    std::ostream& m_out;
    bool m_first = true;
};

} // namespace mevrada::cli
