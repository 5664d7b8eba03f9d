#pragma once
// The texts under which a file's stream description and tag are shown to the user (the
// information panel, `mevrada-cli info`).

#include <array>
#include <string>
#include <string_view>

#include "analysis/mpeg_data.h"

namespace mevrada {

struct InfoRow
{
    std::string_view Label; // "Size:", "Length of Song:", ...
    std::string Value;      // "None" for a record without a file
};

// The nine rows of the stream description. thousandsSeparator groups the byte count.
std::array<InfoRow, 9> StreamInfoRows(const MPEGData& data,
                                      std::string_view thousandsSeparator = ",");

// The five tag texts as shown (title, artist, album, year, comment): raw Windows-1252 bytes up
// to the first zero, without trailing spaces and control characters.
std::array<std::string, 5> TagDisplayTexts(const MPEGData& data);

inline constexpr std::array<std::string_view, 5> TagLabels{
    "Title:", "Artist:", "Album:", "Year:", "Comment:"};

// Genre box entry to select: genre + 1 when the file has a tag and the genre has a name,
// 0 (the empty entry) when it has no tag, -1 (nothing selected) for a genre beyond the list.
int GenreBoxIndex(const MPEGData& data);

} // namespace mevrada
