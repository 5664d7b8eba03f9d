#pragma once
// Plain-text output of mevrada-cli: one "Label:  value" row per line, values in one column.

#include <iomanip>
#include <ostream>
#include <string_view>

namespace mevrada::cli {

inline void WriteRow(std::ostream& out, std::string_view label, std::string_view value)
{
    out << "  " << std::left << std::setw(17) << label << value << '\n';
}

} // namespace mevrada::cli
