/*
 * Reads label files into lists of Label and writes such lists back. The reader brings the bytes to
 * UTF-8 once, then takes the text line by line and checks each label against itself and the one
 * before it. It stops at the first bad line, and Labels is set only when the whole file has
 * passed, so no partial list gets out.
 */
#include "editor/marker_sources/label_file.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/utf8.h"
#include "base/windows1252.h"

namespace mevrada {
namespace {

// The whole field must be a number: from_chars stops at the comma of "12,5", so end falls short
// and the field is refused, as is one with a leading space. It does accept "inf" and "nan", hence
// the isfinite test.
std::optional<double> Seconds(std::string_view text)
{
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        !std::isfinite(value) || value < 0)
        return std::nullopt;
    return value;
}

bool IsValidUtf8(std::string_view text)
{
    while (!text.empty()) {
        const std::size_t length = Utf8SequenceLength(text);
        if (length == 0)
            return false;
        text.remove_prefix(length);
    }
    return true;
}

} // namespace

LabelReadResult ParseLabelFile(std::string_view bytes)
{
    LabelReadResult result;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    // Owns the bytes that rest and line point into, so it must outlive the loop.
    const std::string text = IsValidUtf8(bytes) ? std::string(bytes) : Windows1252ToUtf8(bytes);
    std::vector<Label> labels;
    std::string_view rest = text;
    for (int number = 1; !rest.empty(); ++number) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        // The loop header still counts a skipped line, which keeps the numbers in error texts true
        // to the file.
        if (line.find_first_not_of(" \t") == std::string_view::npos)
            continue;
        const auto fail = [&](const std::string& what) {
            result.Error = "line " + std::to_string(number) + ": " + what;
            return result;
        };
        const std::size_t tab1 = line.find('\t');
        // Without a tab, tab1 is npos and substr takes the whole line.
        const auto start = Seconds(line.substr(0, tab1));
        if (!start)
            return fail("not a label (START<TAB>END<TAB>TEXT, seconds)");
        // Starts as a point label: "1.5" alone stays 1.5 to 1.5, while "1.5<TAB>3<TAB>Intro" goes
        // on to get End 3 and its text.
        Label label{*start, *start, {}};
        if (tab1 != std::string_view::npos) {
            const std::string_view after = line.substr(tab1 + 1);
            const std::size_t tab2 = after.find('\t');
            const auto stop = Seconds(after.substr(0, tab2));
            if (!stop)
                return fail("the end is not a time in seconds");
            label.End = *stop;
            // Everything after the second tab is text, further tabs included.
            if (tab2 != std::string_view::npos)
                label.Text = std::string(after.substr(tab2 + 1));
        }
        if (label.End < label.Start)
            return fail("the label ends before it starts");
        // Equal starts pass, and so do labels that overlap, since only starts are compared.
        if (!labels.empty() && label.Start < labels.back().Start)
            return fail("the label starts before the one above it");
        labels.push_back(std::move(label));
    }
    if (labels.empty()) {
        result.Error = "no label in the file";
        return result;
    }
    result.Labels = std::move(labels);
    return result;
}

std::string WriteLabelFile(const std::vector<Label>& labels)
{
    std::string out;
    char times[64];
    for (const Label& label : labels) {
        std::snprintf(times, sizeof times, "%.6f\t%.6f\t", label.Start, label.End);
        std::string text = label.Text;
        // These characters separate fields and lines, so they are dropped from the text: "A<TAB>B"
        // is written as "AB".
        std::erase_if(text, [](char c) { return c == '\t' || c == '\r' || c == '\n'; });
        out += times + text + "\n";
    }
    return out;
}

} // namespace mevrada
