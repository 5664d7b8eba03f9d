#pragma once
// Cue sheets (the text that describes the tracks of a disc image): read with libcue, written
// here. Times in a sheet are cue frames, 75 to the second.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mevrada {

inline constexpr int CueFramesPerSecond = 75;

struct CueTrack
{
    int Number = 0;         // the TRACK number
    std::int64_t Start = 0; // INDEX 01, cue frames from the start of the file
    std::string Title;      // UTF-8; "" when the sheet gives none
    std::string Performer;  // UTF-8; the sheet's PERFORMER when the track has none
    std::string File;       // the FILE line the track belongs to
};

struct CueSheet
{
    std::string Title, Performer; // of the disc, UTF-8
    std::vector<CueTrack> Tracks; // in sheet order, starts ascending
};

struct CueReadResult
{
    std::optional<CueSheet> Sheet;
    std::string Error; // why there is no sheet
};

// The sheet in `bytes`. encoding "" reads UTF-8 with or without a byte order mark, and any
// text that is not valid UTF-8 as Windows-1252; another name is an iconv character set
// ("ISO-8859-2", "CP1251"). Errors: a line that is no cue command, a sheet without tracks or
// without an INDEX 01, tracks whose starts do not ascend, an unknown character set, bytes
// that are not text in the one named.
CueReadResult ParseCueSheet(std::string_view bytes, const std::string& encoding = {});

// Text as `encoding` reads it (see ParseCueSheet), as UTF-8; nullopt with `error` set when it
// cannot be read so.
std::optional<std::string> CueTextAsUtf8(std::string_view bytes, const std::string& encoding,
                                         std::string& error);

// "MM:SS:FF" of a time in cue frames (minutes may pass 99).
std::string CueTimeText(std::int64_t cueFrames);

// A sheet for the audio file `fileName` (written as given) with one track per entry: UTF-8
// with CRLF line ends, as players on every system read it. A track's texts are left out when
// empty; quotes in texts become apostrophes (a cue text cannot hold a quote).
std::string WriteCueSheet(const std::string& fileName, const CueSheet& sheet);

} // namespace mevrada
