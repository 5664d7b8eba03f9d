/*
 * Turns the analysis of an MPEG file into one line of CSV text. CatalogRowOf runs the analysis and
 * hands the filled MPEGData to CatalogRowLine, which collects the cell texts in arrays and lets
 * AppendLine escape and join them. The header line is built separately from two column tables, so
 * header and rows agree only while both keep the same order. Nothing is kept between calls.
 */
#include "jobs/catalog.h"

#include <array>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "base/utf8.h"
#include "editor/positions.h"

namespace mevrada {
namespace {

// The order must match the stream array in CatalogRowLine. The compiler rejects an eighteenth
// entry, but not a swapped pair or a missing one, which would leave an empty heading.
constexpr std::array<std::string_view, 17> StreamColumns{
    "File Name",     "File Path",     "File Size",         "MPEG Version",
    "MPEG Layer",    "MPEG Bit Rate", "MPEG Frames Total", "Play Length (HH:MM:SS)",
    "Sampling Rate", "Channel Mode",  "Mode Extension",    "Emphasis",
    "Copyrighted",   "Original",      "Check Sum",         "ID3 v1 Tag",
    "ID3 v2 Tag"};
constexpr std::array<std::string_view, 6> TagColumns{"ID3 Title", "ID3 Artist", "ID3 Album",
                                                     "ID3 Year",  "ID3 Genre",  "ID3 Comment"};

template <std::size_t N> std::string TagText(const std::array<std::uint8_t, N>& field)
{
    return Windows1252ToUtf8(TagFieldText(field));
}

template <std::size_t N>
void AppendLine(std::string& line, const std::array<std::string, N>& values)
{
    for (std::size_t i = 0; i < N; ++i) {
        if (i > 0)
            line += ',';
        // The apostrophe has to go in before the quoting: afterwards the first character would be
        // a quote and the formula test would never match. For example, =1"2 becomes '=1"2 and then
        // "'=1""2".
        line += CsvValue(SpreadsheetText(values[i]));
    }
}

} // namespace

std::string CsvValue(std::string_view text)
{
    std::string quoted = "\"";
    // Commas and line breaks pass through unchanged because the enclosing quotes keep them inside
    // the cell; an empty text gives just the two quotes.
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string SpreadsheetText(std::string_view text)
{
    // A spreadsheet takes a cell that starts with one of these as a formula, even inside
    // quotes; a leading apostrophe makes it plain text (the usual defence against CSV
    // injection). Tag texts and file names come from outside, so every row cell goes through.
    constexpr std::string_view FormulaStarts = "=+-@\t\r";
    // The empty test comes first because front() must not be called on an empty view.
    if (!text.empty() && FormulaStarts.find(text.front()) != std::string_view::npos)
        return "'" + std::string(text);
    return std::string(text);
}

std::string CatalogHeaderLine(bool tagColumns)
{
    std::string line;
    for (std::size_t i = 0; i < StreamColumns.size(); ++i)
        line += (i > 0 ? "," : "") + CsvValue(StreamColumns[i]);
    if (tagColumns)
        for (const std::string_view column : TagColumns)
            line += "," + CsvValue(column);
    return line + "\r\n";
}

std::string CatalogRowLine(const MPEGData& data, bool tagColumns)
{
    // Splits at the last slash, which stays with the folder: /music/a.mp3 gives a.mp3 and /music/.
    // Without a slash the whole text is the name and the folder cell is empty.
    const auto slash = data.FileName.rfind('/');
    const std::string name =
        slash == std::string::npos ? data.FileName : data.FileName.substr(slash + 1);
    const std::string folder =
        slash == std::string::npos ? std::string() : data.FileName.substr(0, slash + 1);
    // The remainder keeps the index inside the table whatever the code is: code 5 in a table of
    // four picks entry 1 instead of reading past the end.
    const auto names = [](const auto& table, int code) {
        return std::string(table[static_cast<std::size_t>(code) % table.size()]);
    };
    // The frames times the stream's frame duration, truncated to hundredths, shown as HH:MM:SS.
    const std::string length =
        ShortTimeText(FramesToHundredths(data.FrameCount, FrameDurationOf(data)));
    // One cell per entry of StreamColumns, in that order. The protection bit uses the reversed
    // name table because in an MPEG header 0 means that a checksum is present.
    const std::array<std::string, 17> stream{
        ValidUtf8(name),
        ValidUtf8(folder),
        std::to_string(data.FileSize),
        names(VersionNames, data.VersionCode),
        names(LayerNames, data.LayerCode),
        data.BitrateText,
        std::to_string(data.FrameCount),
        length,
        std::to_string(SampleRateHz(data.VersionCode, data.SampleRateIndex)),
        names(ChannelModeNames, data.ChannelMode),
        names(ModeExtensionNames, data.ModeExtension),
        names(EmphasisNames, data.Emphasis),
        names(FalseTrueNames, data.CopyrightBit & 1),
        names(FalseTrueNames, data.OriginalBit & 1),
        names(TrueFalseNames, data.ProtectionBit & 1),
        names(FalseTrueNames, data.HasTagV1 & 1),
        names(FalseTrueNames, data.HasTagV2 & 1),
    };
    std::string line;
    AppendLine(line, stream);
    if (tagColumns) {
        // Without an ID3 v1 tag these stay empty and still produce six quoted cells, so each row
        // has as many columns as the header.
        std::array<std::string, 6> tag;
        if (data.HasTagV1 == 1) {
            // Entry TagGenre + 1 of the genre box: a number beyond the list gives "".
            tag = {TagText(data.TagTitle),
                   TagText(data.TagArtist),
                   TagText(data.TagAlbum),
                   TagText(data.TagYear),
                   std::string(GenreName(data.TagGenre)),
                   TagText(data.TagComment)};
        }
        // AppendLine puts commas only between its own values, so the one joining the two groups is
        // added here.
        line += ',';
        AppendLine(line, tag);
    }
    return line + "\r\n";
}

bool CatalogRowOf(const std::string& path, bool tagColumns, std::string& row,
                  std::string& unreadable)
{
    AnalysisFile file;
    MPEGData data;
    AnalysisProblem problem;
    const std::int32_t found = AnalyseFile(file, path, data, problem);
    // Checked apart from the verdict below, so a read error reaches the caller whether or not a
    // row is made.
    if (problem.SystemError != 0)
        unreadable = path + ": " + problem.Reason;
    // On this path row keeps its old content, so the caller must go by the return value.
    if (found != ValidMpegFile)
        return false;
    row = CatalogRowLine(data, tagColumns);
    return true;
}

} // namespace mevrada
