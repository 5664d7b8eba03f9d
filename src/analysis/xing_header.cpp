/*
 * Translates between the bytes of a Xing or Info header and XingHeader, with each field at a fixed
 * offset. ParseXingHeader accepts input through MarkerOf and uses XingBytesNeeded to decide which
 * flagged fields it can read.
 */
#include "analysis/xing_header.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace mevrada {
namespace {

std::uint32_t GetBigEndian32(const std::uint8_t* at)
{
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

void PutBigEndian32(std::uint8_t* at, std::uint32_t v)
{
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

} // namespace

XingMarker MarkerOf(std::span<const std::uint8_t> bytes)
{
    // Makes the four-byte compares valid for short or empty input.
    if (bytes.size() < 4)
        return XingMarker::None;
    if (std::memcmp(bytes.data(), "Xing", 4) == 0)
        return XingMarker::Xing;
    if (std::memcmp(bytes.data(), "Info", 4) == 0)
        return XingMarker::Info;
    return XingMarker::None;
}

// The highest flag set decides, because absent fields still occupy their place: flags 5 need 116
// bytes although the byte count is missing.
std::size_t XingBytesNeeded(std::uint32_t flags)
{
    if (flags & xing::QualityFlag)
        return xing::Size;
    if (flags & xing::TocFlag)
        return xing::Quality;
    if (flags & xing::BytesFlag)
        return xing::Toc;
    if (flags & xing::FramesFlag)
        return xing::Bytes;
    return xing::Frames;
}

std::optional<XingHeader> ParseXingHeader(std::span<const std::uint8_t> bytes)
{
    const XingMarker marker = MarkerOf(bytes);
    if (bytes.size() < xing::Frames || marker == XingMarker::None)
        return std::nullopt;
    XingHeader header;
    header.Info = marker == XingMarker::Info;
    header.Flags = GetBigEndian32(&bytes[xing::Flags]);
    // Each flag is tested alone, so a short span loses just the fields it cuts off. With 100 bytes
    // and flags 15, the seek table (116) and quality (120) go and flags 3 remain. The reads below
    // rely on this and check no sizes.
    for (const std::uint32_t flag :
         {xing::FramesFlag, xing::BytesFlag, xing::TocFlag, xing::QualityFlag})
        if (bytes.size() < XingBytesNeeded(flag))
            header.Flags &= ~flag;
    if (header.Flags & xing::FramesFlag)
        header.Frames = GetBigEndian32(&bytes[xing::Frames]);
    if (header.Flags & xing::BytesFlag)
        header.Bytes = GetBigEndian32(&bytes[xing::Bytes]);
    if (header.Flags & xing::TocFlag)
        std::copy_n(&bytes[xing::Toc], header.Toc.size(), header.Toc.begin());
    if (header.Flags & xing::QualityFlag)
        header.Quality = GetBigEndian32(&bytes[xing::Quality]);
    return header;
}

void WriteXingHeader(const XingHeader& header, std::span<std::uint8_t, xing::Size> out)
{
    // Copies four characters without the terminating zero. Flags are written as given, so a field
    // set without its flag reads back as zero.
    std::memcpy(&out[xing::Marker], header.Info ? "Info" : "Xing", 4);
    PutBigEndian32(&out[xing::Flags], header.Flags);
    PutBigEndian32(&out[xing::Frames], header.Frames);
    PutBigEndian32(&out[xing::Bytes], header.Bytes);
    std::copy(header.Toc.begin(), header.Toc.end(), &out[xing::Toc]);
    PutBigEndian32(&out[xing::Quality], header.Quality);
}

std::uint32_t XingByteCount(std::int64_t bytes)
{
    // 5000000000 becomes 4294967295, where a plain cast would give 705032704; a negative count
    // becomes 0.
    return static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(bytes, 0, std::numeric_limits<std::uint32_t>::max()));
}

} // namespace mevrada
