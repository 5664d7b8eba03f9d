#include "analysis/tags/trailing_tags.h"

#include <cstring>

namespace mevrada {
namespace {

// An APEv2 (or v1) tag ends in a 32-byte footer: "APETAGEX", version, the tag's size with the
// footer but without the optional 32-byte header, item count, flags (bit 31: a header precedes
// the items), 8 reserved bytes; numbers little-endian. Returns the whole tag's bytes, or 0.
constexpr std::int64_t ApeFooterBytes = 32;
constexpr std::uint32_t ApeHasHeader = 0x80000000u;

std::uint32_t LittleEndian32(const std::uint8_t* b)
{
    return static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
           static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24;
}

std::int64_t ApeTagEndingAt(AnalysisFile& file, std::int64_t end, std::int64_t floor)
{
    if (end - floor < ApeFooterBytes)
        return 0;
    std::uint8_t footer[ApeFooterBytes];
    file.Read(end - ApeFooterBytes, footer, sizeof footer);
    if (std::memcmp(footer, "APETAGEX", 8) != 0)
        return 0;
    const std::int64_t size = LittleEndian32(footer + 12);
    const std::int64_t bytes =
        size + ((LittleEndian32(footer + 20) & ApeHasHeader) != 0 ? ApeFooterBytes : 0);
    if (size < ApeFooterBytes || bytes > end - floor)
        return 0;
    return bytes;
}

// A Lyrics3 v2 tag: "LYRICSBEGIN", fields, then six decimal digits giving the bytes from
// "LYRICSBEGIN" up to them, and "LYRICS200". Returns the whole tag's bytes, or 0.
constexpr std::int64_t LyricsTrailerBytes = 15;
constexpr std::int64_t LyricsBeginBytes = 11;

std::int64_t LyricsTagEndingAt(AnalysisFile& file, std::int64_t end, std::int64_t floor)
{
    if (end - floor < LyricsTrailerBytes + LyricsBeginBytes)
        return 0;
    std::uint8_t trailer[LyricsTrailerBytes];
    file.Read(end - LyricsTrailerBytes, trailer, sizeof trailer);
    if (std::memcmp(trailer + 6, "LYRICS200", 9) != 0)
        return 0;
    std::int64_t size = 0;
    for (int i = 0; i < 6; ++i) {
        if (trailer[i] < '0' || trailer[i] > '9')
            return 0;
        size = size * 10 + (trailer[i] - '0');
    }
    const std::int64_t bytes = size + LyricsTrailerBytes;
    if (size < LyricsBeginBytes || bytes > end - floor)
        return 0;
    std::uint8_t begin[LyricsBeginBytes];
    file.Read(end - bytes, begin, sizeof begin);
    return std::memcmp(begin, "LYRICSBEGIN", LyricsBeginBytes) == 0 ? bytes : 0;
}

} // namespace

std::int64_t TrailingTagsBefore(AnalysisFile& file, std::int64_t end, std::int64_t floor)
{
    std::int64_t total = 0;
    // Each tag is looked for where the one after it starts; writers put them in either order.
    for (;;) {
        std::int64_t bytes = ApeTagEndingAt(file, end - total, floor);
        if (bytes == 0)
            bytes = LyricsTagEndingAt(file, end - total, floor);
        if (bytes == 0)
            return total;
        total += bytes;
    }
}

} // namespace mevrada
