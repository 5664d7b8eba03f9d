#include "jobs/mp3_writer.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "analysis/frame_gains.h"
#include "analysis/frame_header.h"
#include "analysis/lame_tag.h"
#include "analysis/xing_header.h"

namespace mevrada {
namespace {

// The header of the VBR header frame before its bitrate is chosen: the source's fields (its
// protection bit too: a parser takes a frame without the CRC of a protected stream for a change
// of stream, and GStreamer's then drops it and its LAME tag; Layers I and II get none, as their
// CRC would cover a bit allocation), no padding, no private bit.
FrameHeader VbrHeaderBase(const JobStacker& job)
{
    FrameHeader h = job.VbrFrame;
    h.Sync = 0xFF;
    if (h.LayerCode != 1)
        h.ProtectionBit = 1;
    h.Padding = 0;
    h.PrivateBit = 0;
    return h;
}

// Header, side information, the whole Xing layout and, when the job asks for one, the LAME tag.
int ContentBytes(const FrameHeader& h, const JobStacker& job)
{
    return h.XingOffset() + static_cast<int>(xing::Size) +
           (job.WriteLame == 1 ? static_cast<int>(lame::Size) : 0);
}

constexpr int ClassicLength = 156;
constexpr int ClassicBitrateIndex = 3; // 48 kbit/s: 156 bytes at 44100 Hz

} // namespace

int VbrXingOffset(const JobStacker& job)
{
    return VbrHeaderBase(job).XingOffset();
}

int LameTagOffsetIn(const JobStacker& job)
{
    return VbrXingOffset(job) + static_cast<int>(xing::Size);
}

std::size_t VbrHeaderCountBytes(const JobStacker& job, std::size_t xingAt)
{
    const std::size_t xingEnd = xingAt + xing::Size;
    return job.WriteLame == 1
               ? std::max(xingEnd, static_cast<std::size_t>(LameTagOffsetIn(job)) + lame::Size)
               : xingEnd;
}

void FillVbrHeaderCounts(const JobStacker& job, std::span<std::uint8_t> head, std::size_t xingAt,
                         std::int64_t n, std::int64_t bytes,
                         const std::function<std::int64_t(std::int64_t)>& offsetOf)
{
    XingHeader xing;
    xing.Info = job.InfoHeader == 1;
    xing.Flags = xing::AllFlags;
    xing.Frames = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::uint32_t>::max()));
    xing.Bytes = XingByteCount(bytes);
    xing.Toc = SeekTable(n, bytes, offsetOf);
    xing.Quality = VbrHeaderQuality;
    WriteXingHeader(xing, std::span<std::uint8_t, xing::Size>(&head[xingAt], xing::Size));
    if (job.WriteLame == 1) {
        // The tag CRC covers the header frame up to it, the counts just written included.
        LameTag tag = job.Lame;
        tag.MusicLength = xing.Bytes;
        const auto at = static_cast<std::size_t>(LameTagOffsetIn(job));
        WriteLameTag(tag, std::span<std::uint8_t, lame::Size>(&head[at], lame::Size));
        SealLameTag(head.first(at + lame::Size), at);
    }
}

std::vector<std::uint8_t> MakeVbrHeaderFrame(const JobStacker& job)
{
    FrameHeader h = VbrHeaderBase(job);
    int length = ClassicLength;
    FrameHeader own = h;
    if (job.InfoHeader == 1 && own.BitrateIndex >= 1 && own.BitrateIndex <= 14 &&
        own.Length() >= ContentBytes(own, job)) {
        // The Info frame of a constant-bitrate stream has the stream's bitrate, as encoders
        // write it: readers that compare it with the frames after it see one bitrate.
        h = own;
        length = static_cast<int>(h.Length());
    } else if (h.IsMpeg1Layer3() && h.SampleRateIndex == 0 && job.WriteLame == 0) {
        h.BitrateIndex = ClassicBitrateIndex;
    } else {
        // The header must describe the frame really written, or a decoder does not recognise
        // it and loses sync: the stream's own rate and a bitrate whose frame holds the content.
        if (h.SampleRateIndex > 2)
            h.SampleRateIndex = 0;
        h.BitrateIndex = 14;
        for (int index = 1; index <= 14; ++index) {
            FrameHeader candidate = h;
            candidate.BitrateIndex = static_cast<std::uint8_t>(index);
            if (candidate.Kbps() > 0 && candidate.Length() >= ContentBytes(h, job)) {
                h.BitrateIndex = static_cast<std::uint8_t>(index);
                break;
            }
        }
        length = std::max(ContentBytes(h, job), static_cast<int>(h.Length()));
    }
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(length), 0);
    const auto header = h.Encode();
    std::copy(header.begin(), header.end(), frame.begin());
    XingHeader xing;
    xing.Info = job.InfoHeader == 1;
    xing.Flags = xing::AllFlags;
    xing.Quality = VbrHeaderQuality;
    WriteXingHeader(xing, std::span<std::uint8_t, xing::Size>(
                              &frame[static_cast<std::size_t>(h.XingOffset())], xing::Size));
    // The CRC covers header bytes 2 and 3 and the side information's bytes, as encoders write
    // it: zeros and the first bytes of the "Xing" or "Info" marker, which stay as they are.
    // Before the LAME tag: its own CRC covers the frame's first bytes, these two too.
    RefreshFrameCrc(h, frame.data());
    if (job.WriteLame == 1) {
        const auto at = static_cast<std::size_t>(LameTagOffsetIn(job));
        WriteLameTag(job.Lame, std::span<std::uint8_t, lame::Size>(&frame[at], lame::Size));
        SealLameTag(frame, at);
    }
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
