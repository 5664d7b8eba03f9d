/*
 * Collects named values in the order they are added and renders them as JSON or through a text
 * format. Each adding method builds a Field, whose Kind decides which of its members the two
 * writers read, and returns the result itself so that calls can be chained. Lists and objects hold
 * further results, which Json and Text render by recursion.
 */
#include "cli/result.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <sstream>

#include "cli/json_text.h"

namespace mevrada::cli {

Result::Field Result::NewField(std::string_view key, Shown shown, Kind type)
{
    Field field;
    field.Key = key;
    field.Where = shown;
    field.Type = type;
    return field;
}

// Keys are not checked for duplicates. One key can thus be added twice, JsonOnly and TextOnly, to
// give each form its own value.
Result& Result::Add(Field field)
{
    m_fields.push_back(std::move(field));
    return *this;
}

Result& Result::Number(std::string_view key, std::int64_t value, Shown shown)
{
    Field field = NewField(key, shown, Kind::Number);
    field.Value = value;
    return Add(std::move(field));
}

Result& Result::Text(std::string_view key, std::string_view value, Shown shown)
{
    Field field = NewField(key, shown, Kind::Text);
    field.Words = value;
    return Add(std::move(field));
}

// The digits are fixed here, so both forms show the same rounding: 3 with 2 places is stored as
// "3.00". For a NaN, Words stays empty, which Json writes as null and Text as nothing.
Result& Result::Decimal(std::string_view key, double value, int places, Shown shown)
{
    Field field = NewField(key, shown, Kind::Decimal);
    if (std::isfinite(value)) {
        std::ostringstream digits;
        digits.setf(std::ios::fixed);
        digits.precision(places);
        digits << value;
        field.Words = digits.str();
    } else if (!std::isnan(value)) {
        field.Words = value < 0 ? "-inf" : "inf";
    }
    return Add(std::move(field));
}

// The values are copied, so the caller's buffer may go away afterwards.
Result& Result::Numbers(std::string_view key, std::span<const std::uint8_t> values, Shown shown)
{
    Field field = NewField(key, shown, Kind::Numbers);
    field.Values.assign(values.begin(), values.end());
    return Add(std::move(field));
}

Result& Result::List(std::string_view key, std::vector<Result> items, std::string_view lineFormat,
                     Shown shown)
{
    Field field = NewField(key, shown, Kind::List);
    field.Items = std::move(items);
    field.Words = lineFormat;
    return Add(std::move(field));
}

// Exactly one item is stored, which is what lets the writers call front() without a test.
Result& Result::Object(std::string_view key, Result item, std::string_view lineFormat, Shown shown)
{
    Field field = NewField(key, shown, Kind::Object);
    field.Items.push_back(std::move(item));
    field.Words = lineFormat;
    return Add(std::move(field));
}

// Both forms are prepared at once: Json reads Value, Text reads Words.
Result& Result::Bool(std::string_view key, bool value, Shown shown)
{
    Field field = NewField(key, shown, Kind::Bool);
    field.Value = value ? 1 : 0;
    field.Words = value ? "yes" : "no";
    return Add(std::move(field));
}

std::string Result::Json() const
{
    std::ostringstream out;
    out << '{';
    // Commas cannot depend on the field's index, because a skipped TextOnly field at the front
    // would leave a leading comma.
    bool first = true;
    for (const Field& field : m_fields) {
        if (field.Where == Shown::TextOnly)
            continue;
        out << (first ? "" : ",");
        first = false;
        WriteJsonString(out, field.Key);
        out << ':';
        switch (field.Type) {
        case Kind::Number:
            out << field.Value;
            break;
        case Kind::Text:
            WriteJsonString(out, field.Words);
            break;
        // The test for empty comes first, as back() needs a character. A final 'f' marks "inf" and
        // "-inf", since stored digits cannot end in one.
        case Kind::Decimal:
            // JSON has no infinity: a value that is not finite is null.
            out << (field.Words.empty() || field.Words.back() == 'f' ? "null" : field.Words);
            break;
        case Kind::Numbers:
            out << '[';
            // Without the conversion to int the stream would print each uint8_t as a character.
            for (std::size_t i = 0; i < field.Values.size(); ++i)
                out << (i ? "," : "") << int{field.Values[i]};
            out << ']';
            break;
        case Kind::List:
            out << '[';
            for (std::size_t i = 0; i < field.Items.size(); ++i)
                out << (i ? "," : "") << field.Items[i].Json();
            out << ']';
            break;
        case Kind::Object:
            out << field.Items.front().Json();
            break;
        case Kind::Bool:
            out << (field.Value != 0 ? "true" : "false");
            break;
        }
    }
    out << '}';
    return out.str();
}

// Scans the format once from left to right and never rescans what it inserts, so a value that
// itself contains "{Key}" appears literally.
std::string Result::Text(std::string_view format) const
{
    std::string text;
    std::size_t at = 0;
    while (at < format.size()) {
        const std::size_t open = format.find('{', at);
        const std::size_t close =
            open == std::string_view::npos ? open : format.find('}', open + 1);
        // A brace that is never closed is ordinary text: with A being 3, "{A}: {B" becomes "3:
        // {B".
        if (close == std::string_view::npos) {
            text += format.substr(at);
            break;
        }
        text += format.substr(at, open - at);
        const std::string_view key = format.substr(open + 1, close - open - 1);
        const Field* found = nullptr;
        // The loop runs on after a match, so the last field with the key wins. A JsonOnly field is
        // passed over, and if no other field matches, the placeholder stays in the output.
        for (const Field& field : m_fields)
            if (field.Key == key && field.Where != Shown::JsonOnly)
                found = &field;
        if (found == nullptr) {
            text += format.substr(open, close + 1 - open);
        } else if (found->Type == Kind::Number) {
            text += std::to_string(found->Value);
        } else if (found->Type == Kind::Text || found->Type == Kind::Decimal ||
                   found->Type == Kind::Bool) {
            text += found->Words;
        } else if (found->Type == Kind::Numbers) {
            for (std::size_t i = 0; i < found->Values.size(); ++i)
                text += (i ? "," : "") + std::to_string(int{found->Values[i]});
        } else if (found->Type == Kind::Object) {
            // The nested format is looked up in the item's own fields, so it cannot name keys of
            // the enclosing result.
            text += found->Items.front().Text(found->Words);
        } else {
            for (const Result& item : found->Items)
                text += item.Text(found->Words) + '\n';
        }
        at = close + 1;
    }
    return text;
}

void WriteResult(std::ostream& out, bool json, const Result& result, std::string_view textFormat)
{
    if (json)
        out << result.Json() << '\n';
    else
        out << result.Text(textFormat);
}

// No results give "[]" in JSON, which still parses, and no output at all in text.
void WriteResults(std::ostream& out, bool json, const std::vector<Result>& results,
                  std::string_view lineFormat)
{
    if (json) {
        out << '[';
        for (std::size_t i = 0; i < results.size(); ++i)
            out << (i ? "," : "") << results[i].Json();
        out << "]\n";
        return;
    }
    for (const Result& result : results)
        out << result.Text(lineFormat) << '\n';
}

} // namespace mevrada::cli
