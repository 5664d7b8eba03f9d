/*
 * Turns a file's analysed record into the texts and selection shown to the user. The stream rows,
 * the tag texts and the genre entry are worked out separately: each function reads only the record
 * it is given and keeps no state, so they can be called in any order.
 */
#include "editor/stream_info.h"

#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "editor/time_text.h"

namespace mevrada {
namespace {
std::string YesNo(bool yes)
{
    return yes ? "Yes" : "No";
}
} // namespace

std::array<InfoRow, 9> StreamInfoRows(const MPEGData& data, std::string_view thousandsSeparator)
{
    std::array<InfoRow, 9> rows{{{"Size:", {}},
                                 {"Length of Song:", {}},
                                 {"Type:", {}},
                                 {"Bit Rate:", {}},
                                 {"Sampling Rate:", {}},
                                 {"Check Sum:", {}},
                                 {"Copyrighted:", {}},
                                 {"Original:", {}},
                                 {"Emphasis:", {}}}};
    // The codes of a record without a file are not looked up at all, so their initial values
    // cannot appear as a real version, bit rate or sampling rate.
    if (data.FileSize <= 0) {
        for (auto& row : rows)
            row.Value = "None";
        return rows;
    }
    rows[0].Value = FormatThousands(data.FileSize, thousandsSeparator) + " bytes";
    rows[1].Value = ShortTimeText(FramesToHundredths(data.FrameCount, FrameDurationOf(data)));
    // The masks keep each table index within 0..3 whatever the record holds.
    rows[2].Value = std::string(VersionNames[data.VersionCode & 3]) + " " +
                    std::string(LayerNames[data.LayerCode & 3]);
    rows[3].Value = data.BitrateText == "VBR" ? "VBR" : data.BitrateText + " kbps";
    rows[4].Value = std::to_string(SampleRateHz(data.VersionCode, data.SampleRateIndex)) + " Hz";
    // The MPEG header bit is inverted: 0 means that a checksum follows the header.
    rows[5].Value = YesNo(data.ProtectionBit == 0);
    rows[6].Value = YesNo(data.CopyrightBit != 0);
    rows[7].Value = YesNo(data.OriginalBit != 0);
    rows[8].Value = std::string(EmphasisNames[data.Emphasis & 3]);
    return rows;
}

std::array<std::string, 5> TagDisplayTexts(const MPEGData& data)
{
    return {TagDisplayText(data.TagTitle), TagDisplayText(data.TagArtist),
            TagDisplayText(data.TagAlbum), TagDisplayText(data.TagYear),
            TagDisplayText(data.TagComment)};
}

int GenreBoxIndex(const MPEGData& data)
{
    if (!data.HasTagV1)
        return 0;
    // Entry 0 is the empty one, so genre 0 selects entry 1 and genre GenreCount - 1 selects entry
    // GenreCount.
    return data.TagGenre < GenreCount ? data.TagGenre + 1 : -1;
}

} // namespace mevrada
