#pragma once
// Label files: one label a line, "START<TAB>END<TAB>TEXT", times in seconds with a decimal point
// (the text format of a common audio editor's label track).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mevrada {

struct Label
{
    double Start = 0, End = 0; // seconds
    std::string Text;          // UTF-8
};

struct LabelReadResult
{
    std::optional<std::vector<Label>> Labels;
    std::string Error; // why there are none: the line and what is wrong with it
};

// The labels of a label file's bytes (UTF-8, a byte order mark allowed; other bytes are read as
// Windows-1252). Lines may end in CRLF; empty lines are skipped; a line whose second tab is
// missing is a point label (END = START). Errors: a line that does not start with a time, an
// end before its start, starts that go back, no label at all.
LabelReadResult ParseLabelFile(std::string_view bytes);

// A label file of the labels, "%.6f\t%.6f\t%s\n" a line.
std::string WriteLabelFile(const std::vector<Label>& labels);

} // namespace mevrada
