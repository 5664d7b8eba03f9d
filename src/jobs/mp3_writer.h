#pragma once
// The pieces of an MP3 file the program writes besides copied frames: the Xing VBR header
// frame, its seek table, and the ID3 v1 tag.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "jobs/job_list.h"

namespace mevrada {

// Quality value of the VBR header the program writes.
inline constexpr std::uint32_t VbrHeaderQuality = 50;

// The VBR header frame for a job's VbrFrame, with zero counts and seek table: header, empty
// side information, "Xing", flags 0x0F, frame count, byte count, 100-byte table, quality 50,
// zero padding; for a job with WriteLame the LAME tag follows (its tag CRC set; the runner
// refreshes it once the counts are known), and the marker is "Info" for InfoHeader. Without a
// LAME tag, MPEG 1 Layer III at 44100 Hz gets the classic 156-byte frame (header
// FF FB 30 ..); every other stream gets its own sample-rate index and the smallest bitrate
// whose unpadded frame holds the content, and exactly that frame's length.
std::vector<std::uint8_t> MakeVbrHeaderFrame(const JobStacker& job);

// Offset of the "Xing" marker from the start of the VBR header frame: after the 4-byte header
// and the side information (32, 17 or 9 bytes).
int VbrXingOffset(const JobStacker& job);

// Offset of the LAME tag from the start of the header frame of a job that writes one: right
// after the Xing fields.
int LameTagOffsetIn(const JobStacker& job);

// The bytes of a header frame that its counts fill in, for its "Xing" marker at xingAt: up to
// the end of the Xing fields, or of the LAME tag for a job that writes one.
std::size_t VbrHeaderCountBytes(const JobStacker& job, std::size_t xingAt);

// Fills in the counts of a header frame made by MakeVbrHeaderFrame, whose first
// VbrHeaderCountBytes(job, xingAt) bytes `head` holds: n frames follow it, the last one ending
// `bytes` bytes after its start, and offsetOf(j) gives the start of frame j (j in
// SeekTableFrames(n)) from the header frame's start. The Xing frame and byte counts and seek
// table at xingAt, and for a job with WriteLame the LAME tag's music length and its CRC.
void FillVbrHeaderCounts(const JobStacker& job, std::span<std::uint8_t> head, std::size_t xingAt,
                         std::int64_t n, std::int64_t bytes,
                         const std::function<std::int64_t(std::int64_t)>& offsetOf);

// The 100 seek-table bytes for a stream of n frames whose starts (file offsets) the caller
// gives through offsetOf(j) for j = 0..n-1, in a file of `size` bytes: entry i is the position
// i % of the way through the frames, interpolated inside a frame, as a fraction of the size in
// 1/256. The position after the last frame is the file size.
template <typename OffsetOf>
std::array<std::uint8_t, 100> SeekTable(std::int64_t n, std::int64_t size, OffsetOf&& offsetOf);

// The frame indices SeekTable reads for a stream of n frames (each j and j + 1 below n),
// ascending and without repeats.
std::vector<std::int64_t> SeekTableFrames(std::int64_t n);

// The 128-byte ID3 v1 tag of a job: "TAG", its five texts zero-filled to 30, 30, 30, 4 and 30
// bytes (longer texts are cut), the genre byte.
std::array<std::uint8_t, 128> MakeTagV1(const JobStacker& job);

// True when a job's tag has something to say: a text that is not empty or a genre.
bool TagV1HasContent(const JobStacker& job);

template <typename OffsetOf>
std::array<std::uint8_t, 100> SeekTable(std::int64_t n, std::int64_t size, OffsetOf&& offsetOf)
{
    std::array<std::uint8_t, 100> table{};
    if (n <= 0 || size <= 0)
        return table;
    const auto at = [&](std::int64_t j) { return j < n ? offsetOf(j) : size; };
    for (int i = 0; i < 100; ++i) {
        const double f = static_cast<double>(n) * (i / 100.0);
        const auto j = static_cast<std::int64_t>(f);
        const std::int64_t d = at(j + 1) - at(j);
        const std::int64_t p = static_cast<std::int64_t>((f - static_cast<double>(j)) * d) + at(j);
        const auto entry = static_cast<std::int64_t>(static_cast<double>(p) / size * 256);
        table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
            std::min<std::int64_t>(255, std::max<std::int64_t>(0, entry)));
    }
    return table;
}

} // namespace mevrada
