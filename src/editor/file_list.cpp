/*
 * Keeps analysed files in a vector whose first element is a blank placeholder, so a 0-based row r
 * lives at index r + 1. AddFile analyses a path and hands a valid record to Add, which applies the
 * Joiner's check before appending. The row edits test the row first and change nothing on a bad
 * one.
 */
#include "editor/file_list.h"

#include <utility>

#include "analysis/analyser.h"
#include "base/file_names.h"
#include "editor/time_text.h"

namespace mevrada {

int FileList::AddFile(AnalysisFile& file, const std::string& path)
{
    MPEGData record;
    const std::int32_t result = AnalyseFile(file, path, record);
    if (result != ValidMpegFile)
        return result;
    return Add(record);
}

int FileList::Add(const MPEGData& record)
{
    // Only the first row is compared: a join needs one MPEG version and layer throughout, while
    // channel mode, sample rate and bitrate may differ.
    if (m_kind == Kind::Joiner && Count() > 0 &&
        (m_records[1].VersionCode != record.VersionCode ||
         m_records[1].LayerCode != record.LayerCode))
        return MixedVersionOrLayer;
    m_records.push_back(record);
    return AddedToList;
}

bool FileList::MoveUp(int row)
{
    if (row < 1 || row >= Count())
        return false;
    // The row above sits at index row: row 1 swaps elements 1 and 2. Row 0 is refused above
    // because it would swap with the placeholder.
    std::swap(m_records[row], m_records[row + 1]);
    return true;
}

bool FileList::MoveDown(int row)
{
    if (row < 0 || row >= Count() - 1)
        return false;
    std::swap(m_records[row + 1], m_records[row + 2]);
    return true;
}

bool FileList::Delete(int row)
{
    if (row < 0 || row >= Count())
        return false;
    m_records.erase(m_records.begin() + row + 1);
    return true;
}

void FileList::Clear()
{
    // One blank record must remain, or Count() would give -1.
    m_records.assign(1, MPEGData{});
}

std::array<std::string, 5> FileList::RowTexts(int row, std::string_view thousandsSeparator) const
{
    // Row -1 gives the blank record's texts; a row past the end throws std::out_of_range from
    // at().
    const MPEGData& data = m_records.at(static_cast<std::size_t>(row + 1));
    return {
        std::to_string(row + 1),
        "'" + ShortenName(FileNamePart(data.FileName), NameForm::Long) + "'",
        data.BitrateText == "VBR" ? std::string("VBR") : data.BitrateText + "kbps",
        ShortTimeText(FramesToHundredths(data.FrameCount, FrameDurationOf(data))),
        KbText(data.FileSize, thousandsSeparator),
    };
}

std::int64_t FileList::TotalHundredths() const
{
    std::int64_t hundredths = 0;
    // Starts past the placeholder. Each file uses its own frame duration, since sample rates may
    // differ between rows.
    for (std::size_t i = 1; i < m_records.size(); ++i)
        hundredths += FramesToHundredths(m_records[i].FrameCount, FrameDurationOf(m_records[i]));
    return hundredths;
}

std::int64_t FileList::TotalAudioBytes() const
{
    std::int64_t bytes = 0;
    for (std::size_t i = 1; i < m_records.size(); ++i)
        bytes += m_records[i].AudioEnd - m_records[i].AudioStart;
    return bytes;
}

} // namespace mevrada
