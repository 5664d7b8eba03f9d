#pragma once
// The Xing VBR header that an encoder puts in the first frame of a stream, in place of audio:
// "Xing" (or "Info" for a constant-bitrate stream), 32-bit big-endian flags, then the frame
// count (flag 1), the byte count (flag 2), a 100-byte seek table (flag 4) and a quality value
// (flag 8). Every field is read and written at the place it has when all four flags are set,
// as encoders write them, so one layout serves both directions.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

namespace mevrada {

// Field offsets from the marker.
namespace xing {
inline constexpr std::size_t Marker = 0;
inline constexpr std::size_t Flags = 4;
inline constexpr std::size_t Frames = 8;
inline constexpr std::size_t Bytes = 12;
inline constexpr std::size_t Toc = 16;
inline constexpr std::size_t Quality = 116;
inline constexpr std::size_t Size = 120;

// The flag bits that say which fields are present.
enum Flag : std::uint32_t
{
    FramesFlag = 1,
    BytesFlag = 2,
    TocFlag = 4,
    QualityFlag = 8,
    AllFlags = FramesFlag | BytesFlag | TocFlag | QualityFlag,
};
} // namespace xing

struct XingHeader
{
    bool Info = false; // the marker is "Info", not "Xing"
    std::uint32_t Flags = 0;
    std::uint32_t Frames = 0;
    std::uint32_t Bytes = 0;
    std::array<std::uint8_t, 100> Toc{};
    std::uint32_t Quality = 0;
};

// Which marker the first four bytes hold.
enum class XingMarker
{
    None,
    Xing, // a variable-bitrate stream
    Info, // a constant-bitrate stream
};
XingMarker MarkerOf(std::span<const std::uint8_t> bytes);

// How many bytes from the marker on the fields that `flags` announce reach (at least the marker
// and the flags).
std::size_t XingBytesNeeded(std::uint32_t flags);

// The header whose marker starts `bytes`; nullopt without a marker and flags. Fields without
// their flag stay zero; a flagged field that `bytes` does not reach counts as absent (its flag
// is cleared), so a caller may pass only as many bytes as the fields it uses need.
std::optional<XingHeader> ParseXingHeader(std::span<const std::uint8_t> bytes);

// Writes the whole layout (xing::Size bytes) into `out`: marker, flags and every field, flagged
// or not.
void WriteXingHeader(const XingHeader& header, std::span<std::uint8_t, xing::Size> out);

// A byte count kept in the header's 32-bit field: a count that does not fit (an output over
// 4 GiB) is held at the largest value instead of wrapping round to a small one.
std::uint32_t XingByteCount(std::int64_t bytes);

} // namespace mevrada
