#include "jobs/mp3_writer.h"

#include <algorithm>
#include <cstring>

#include "analysis/mpeg_tables.h"

namespace mevrada {
namespace {

// Layer III side information is 32 bytes for MPEG 1 with two channels, 17 for MPEG 1 mono and
// MPEG 2/2.5 with two channels, 9 for MPEG 2/2.5 mono. The Xing data follows it.
int SideInfoBytes(const JobStacker& job)
{
    const bool mono = job.VbrChannelMode == 3;
    if (job.VbrVersion == 3)
        return mono ? 17 : 32;
    return mono ? 9 : 17;
}

// Header, side information, "Xing", flags, frames, bytes, table, quality.
int ContentBytes(const JobStacker& job)
{
    return 124 + SideInfoBytes(job);
}

constexpr int ClassicLength = 156;

} // namespace

int VbrFramesFieldOffset(const JobStacker& job)
{
    return 4 + SideInfoBytes(job) + 8;
}

std::vector<std::uint8_t> MakeVbrHeaderFrame(const JobStacker& job)
{
    // Byte 2: EEEEFFGH = bitrate index, sample-rate index, padding 0, private 0.
    int bitrateIndex = 3;
    int sampleRateIndex = 0;
    int length = ClassicLength;
    const bool classic = job.VbrVersion == 3 && job.VbrLayer == 1 && job.VbrSampleRateIndex == 0;
    if (!classic) {
        // The header must describe the frame really written, or a decoder does not recognise
        // it and loses sync: the stream's own rate and a bitrate whose frame holds the content.
        sampleRateIndex = job.VbrSampleRateIndex > 2 ? 0 : job.VbrSampleRateIndex;
        bitrateIndex = 14;
        for (int index = 1; index <= 14; ++index) {
            const int kbps = BitrateKbps(job.VbrVersion, job.VbrLayer, index);
            const auto bytes = static_cast<int>(
                FrameLength(job.VbrVersion, job.VbrLayer, kbps, sampleRateIndex, 0));
            if (kbps > 0 && bytes >= ContentBytes(job)) {
                bitrateIndex = index;
                break;
            }
        }
        const int kbps = BitrateKbps(job.VbrVersion, job.VbrLayer, bitrateIndex);
        length = std::max(
            ContentBytes(job),
            static_cast<int>(FrameLength(job.VbrVersion, job.VbrLayer, kbps, sampleRateIndex, 0)));
    }
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(length), 0);
    frame[0] = 0xFF;
    // 111BBCCD: the rest of the sync, version, layer, protection bit 1 (no CRC).
    frame[1] =
        static_cast<std::uint8_t>(0xE1 + ((job.VbrVersion & 3) << 3) + ((job.VbrLayer & 3) << 1));
    frame[2] = static_cast<std::uint8_t>(bitrateIndex << 4 | sampleRateIndex << 2);
    frame[3] = static_cast<std::uint8_t>((job.VbrChannelMode & 3) << 6 | (job.VbrModeExt & 3) << 4 |
                                         (job.VbrCopyright & 1) << 3 | (job.VbrOriginal & 1) << 2 |
                                         (job.VbrEmphasis & 3));
    const std::size_t x = 4 + static_cast<std::size_t>(SideInfoBytes(job));
    std::memcpy(&frame[x], "Xing", 4);
    frame[x + 7] = 0x0F; // frame count, byte count, seek table and quality present
    frame[x + 119] = 50; // quality, big-endian 32 bits at x + 116
    return frame;
}

std::vector<std::int64_t> SeekTableFrames(std::int64_t n)
{
    std::vector<std::int64_t> frames;
    for (int i = 0; i < 100 && n > 0; ++i) {
        const auto j = static_cast<std::int64_t>(static_cast<double>(n) * (i / 100.0));
        for (std::int64_t k : {j, j + 1})
            if (k < n && (frames.empty() || frames.back() < k))
                frames.push_back(k);
    }
    return frames;
}

std::array<std::uint8_t, 128> MakeTagV1(const JobStacker& job)
{
    std::array<std::uint8_t, 128> tag{};
    std::memcpy(tag.data(), "TAG", 3);
    std::size_t at = 3;
    const auto put = [&](const std::string& text, std::size_t width) {
        std::memcpy(&tag[at], text.data(), std::min(text.size(), width));
        at += width;
    };
    put(job.Title, 30);
    put(job.Artist, 30);
    put(job.Album, 30);
    put(job.Year, 4);
    put(job.Comment, 30);
    tag[127] = job.Genre;
    return tag;
}

bool TagV1HasContent(const JobStacker& job)
{
    return !job.Title.empty() || !job.Artist.empty() || !job.Album.empty() || !job.Year.empty() ||
           !job.Comment.empty() || job.Genre != 255;
}

} // namespace mevrada
