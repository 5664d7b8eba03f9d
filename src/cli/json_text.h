#pragma once
// JSON output of mevrada-cli: always valid UTF-8, whatever bytes a file name or tag holds.

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string_view>

namespace mevrada::cli {

// Writes text as a JSON string, quotes included. Valid UTF-8 passes through; bytes that are not
// part of a valid sequence become U+FFFD; quotes, backslashes and control characters are escaped.
void WriteJsonString(std::ostream& out, std::string_view text);

// Writes one JSON object, field by field, and closes it with "}\n" when it goes out of scope.
class JsonObject
{
public:
    explicit JsonObject(std::ostream& out);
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
    bool m_first = true;
};

} // namespace mevrada::cli
