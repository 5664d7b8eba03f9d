#pragma once
// The result of a command, stated once as named values, and written either as one line of JSON
// (--json) or as text. A text format names the values it shows as "{Key}"; a value may be kept
// to one of the two forms where they differ on purpose (a summary line of text, the grouped
// lists of JSON).

#include <cstdint>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace mevrada::cli {

// Where a value of a result appears.
enum class Shown
{
    Both,
    JsonOnly,
    TextOnly,
};

class Result
{
public:
    Result& Number(std::string_view key, std::int64_t value, Shown shown = Shown::Both);
    Result& Text(std::string_view key, std::string_view value, Shown shown = Shown::Both);
    // A number with `places` decimals (seconds, decibels): a JSON number, the same digits in text;
    // a value that is not finite is null in JSON and "-inf" or "inf" in text.
    Result& Decimal(std::string_view key, double value, int places, Shown shown = Shown::Both);
    // A list of small numbers: a JSON array, or the numbers separated by commas in text.
    Result& Numbers(std::string_view key, std::span<const std::uint8_t> values,
                    Shown shown = Shown::Both);
    // A list of records: a JSON array of objects, or one text line per item in lineFormat.
    Result& List(std::string_view key, std::vector<Result> items, std::string_view lineFormat,
                 Shown shown = Shown::Both);
    // A JSON true or false; "yes" or "no" in text.
    Result& Bool(std::string_view key, bool value, Shown shown = Shown::Both);
    // A record: a JSON object, or its text in lineFormat.
    Result& Object(std::string_view key, Result item, std::string_view lineFormat,
                   Shown shown = Shown::Both);

    // One JSON object, the values in the order stated, without a line end; valid UTF-8
    // whatever bytes the texts hold.
    std::string Json() const;
    // `format` with every "{Key}" replaced by that value (a list by its lines, each ended by a
    // line break). A key the result does not hold is left as it is.
    std::string Text(std::string_view format) const;

private:
    enum class Kind
    {
        Number,
        Decimal,
        Text,
        Numbers,
        List,
        Object,
        Bool,
    };
    struct Field
    {
        std::string Key;
        Shown Where = Shown::Both;
        Kind Type = Kind::Number;
        std::int64_t Value = 0;
        std::string Words;                // a text, a list's line format, a decimal's digits
        std::vector<std::uint8_t> Values; // Numbers
        std::vector<Result> Items;        // List; Object: its one item
    };
    static Field NewField(std::string_view key, Shown shown, Kind type);
    Result& Add(Field field);

    std::vector<Field> m_fields;
};

// Writes `result` to out followed by a line end: its JSON with json, else its text in
// textFormat (which brings its own line ends).
void WriteResult(std::ostream& out, bool json, const Result& result, std::string_view textFormat);

// Writes results that stand alone: one JSON array of objects on one line with json, else one
// line per result in lineFormat.
void WriteResults(std::ostream& out, bool json, const std::vector<Result>& results,
                  std::string_view lineFormat);

} // namespace mevrada::cli
