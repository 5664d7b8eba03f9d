#pragma once
// ID3 tags: the 128-byte ID3 v1 tag at the end of a file, the size of a leading (ID3 v2
// style) tag, and the genre list shared by every genre box.

#include "base/windows1252.h" // tag texts are Windows-1252 bytes: the conversions

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace mevrada {

// ID3 v1: "TAG", title 30, artist 30, album 30, year 4, comment 30, genre 1.
inline constexpr std::size_t TagV1Size = 128;
inline constexpr std::size_t TagV1BodySize = 125; // everything after "TAG"
inline constexpr std::size_t TagTextWidth = 30;
inline constexpr std::size_t TagYearWidth = 4;

// Genre numbers 0..147 have names; 255 is written for "no genre".
inline constexpr int GenreCount = 148;
inline constexpr std::uint8_t NoGenre = 255;
extern const std::array<std::string_view, GenreCount> GenreNames;

// Name of genre number g, or "" when it has none.
std::string_view GenreName(int g);

// A leading tag starts with one of these three markers.
bool IsLeadingTagMarker(const std::uint8_t first3[3]);

// Total size of a leading tag from its header bytes 6..9: seven bits per byte, most
// significant first, plus the 10-byte header. The bytes are used as they are (not masked).
std::int64_t LeadingTagSize(std::uint8_t b6, std::uint8_t b7, std::uint8_t b8, std::uint8_t b9);

// The raw text of a tag field: its bytes up to the first zero byte.
std::string TagFieldText(std::span<const std::uint8_t> field);

// The text of a tag field as shown to the user: also without trailing spaces and control
// characters. Bytes stay raw (Windows-1252).
std::string TagDisplayText(std::span<const std::uint8_t> field);

} // namespace mevrada
