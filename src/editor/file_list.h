#pragma once
// The file lists of the MP3 Joiner and the MP3 -> WAV tool: the analysed files in the order the
// user gave them, with the texts of their rows and the totals the tools show.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"

namespace mevrada {

// Results of FileList::AddFile besides the analyser's own codes.
inline constexpr int AddedToList = 100;
inline constexpr int MixedVersionOrLayer = 99;

class FileList
{
public:
    enum class Kind
    {
        Joiner, // every file must have the MPEG version and layer of the first
        Wav,    // any valid MPEG audio file
    };

    explicit FileList(Kind kind) : m_kind(kind) {}

    Kind ListKind() const { return m_kind; }
    int Count() const { return static_cast<int>(m_records.size()) - 1; }
    // The record of row (0-based); the blank record (FileSize 0) for -1.
    const MPEGData& Record(int row) const
    {
        return m_records.at(static_cast<std::size_t>(row + 1));
    }

    // Analyses path through `file` and appends it: AddedToList, MixedVersionOrLayer (a Joiner
    // file whose version or layer differs from the first row's; nothing added), or the
    // analyser's result for a file that is not valid MPEG audio. A path may be added repeatedly.
    int AddFile(AnalysisFile& file, const std::string& path);
    // The same for a record analysed already (it must be valid).
    int Add(const MPEGData& record);

    // Row edits; each returns false (and changes nothing) when the row cannot move or does not
    // exist. Moving swaps the row with its neighbour.
    bool MoveUp(int row);
    bool MoveDown(int row);
    bool Delete(int row);
    void Clear();

    // The texts of a row: number (1-based), "'name'" (the file name part, shortened to 50
    // characters), bitrate ("128kbps" or "VBR"), length "HH:MM:SS" and size "12,345Kb".
    std::array<std::string, 5> RowTexts(int row, std::string_view thousandsSeparator = ",") const;

    // Sum of the rows' lengths in hundredths of a second (each row's length truncated first).
    std::int64_t TotalHundredths() const;
    // Sum of the rows' audio bytes (AudioEnd - AudioStart).
    std::int64_t TotalAudioBytes() const;

private:
    Kind m_kind;
    // Element 0 is a blank record that stands for "no row".
    std::vector<MPEGData> m_records{MPEGData{}};
};

} // namespace mevrada
