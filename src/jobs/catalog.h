#pragma once
// The catalogue CSV: the header line and one row per valid MPEG file. A double quote inside a
// value is doubled (RFC 4180), so spreadsheet programs keep the columns, and the text is UTF-8
// (file names with invalid bytes replaced by U+FFFD, tag texts converted from Windows-1252).
// A row cell that a spreadsheet would run as a formula starts with an apostrophe.

#include <string>
#include <string_view>

#include "analysis/mpeg_data.h"

namespace mevrada {

// `text` enclosed in double quotes with every double quote inside doubled.
std::string CsvValue(std::string_view text);

// `text` made safe for a spreadsheet: a leading ' before a first character that would start a
// formula (=, +, -, @, tab, CR); any other text unchanged.
std::string SpreadsheetText(std::string_view text);

// The header line, CR LF included: the 17 columns, and the six tag columns when tagColumns.
std::string CatalogHeaderLine(bool tagColumns);

// The row of one analysed file (its FileName, FileSize and stream fields), CR LF included.
std::string CatalogRowLine(const MPEGData& data, bool tagColumns);

// The row of the file at `path`, from an analysis of its own: false when the analyser does not
// take the file (it gets no row). `unreadable` is set to "<path>: <system's reason>" when the
// file could not be read, and left alone otherwise.
bool CatalogRowOf(const std::string& path, bool tagColumns, std::string& row,
                  std::string& unreadable);

} // namespace mevrada
