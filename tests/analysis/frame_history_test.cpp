// The frames a stretch of a stream depends on: found in the encoder fixtures by a walk of their
// own (header to header), and the silent frame that carries reservoir bytes, decoded by
// libmpg123.

#include <gtest/gtest.h>

#include <mpg123.h>

#include <algorithm>
#include <array>
#include <numeric>

#include "analysis/analyser.h"
#include "analysis/frame_history.h"
#include "analysis/gain_scan.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

TEST(FrameHistory, LeadOfAFrameInTheEncoderFixtures)
{
    struct Case
    {
        const char* file;
        int s;
        int frames; // frames the lead holds
    };
    // MPEG 2 and 2.5: two frames of history, and one more where the lead (with the silent frame
    // that carries the reservoir) would put frame s at an output position of the other parity.
    const Case cases[] = {
        {"cbr128.mp3", 10, 1}, {"cbr128.mp3", 1, 1},    {"crc.mp3", 40, 1},
        {"mono.mp3", 60, 1},   {"mpeg2.mp3", 30, 3},    {"mpeg2.mp3", 1, 1},
        {"mpeg25.mp3", 20, 3}, {"vbr_xing.mp3", 50, 1}, {"mpeg2.mp3", 31, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " frame " + std::to_string(c.s));
        const auto path = test::FixturePath(c.file);
        AnalysisFile file;
        MPEGData data;
        ASSERT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile);
        GainProfileData profile;
        ASSERT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);
        const auto bytes = test::ReadFile(path);
        const auto starts = test::FrameStarts(bytes, static_cast<std::size_t>(data.AudioStart));
        const auto s = static_cast<std::size_t>(c.s);
        FrameLead lead;
        ASSERT_TRUE(FindFrameLead(file, data, c.s, static_cast<std::int64_t>(starts[s]), lead));
        EXPECT_EQ(lead.Frames, c.frames);
        const std::size_t first = starts[s - static_cast<std::size_t>(c.frames)];
        EXPECT_EQ(lead.Offset, static_cast<std::int64_t>(first));
        // The reservoir: main_data_begin of the lead's first frame, read here bit by bit.
        const FrameHeader h = FrameHeader::Decode(&bytes[first]);
        const std::size_t side = first + static_cast<std::size_t>(h.SideInfoOffset());
        const int begin =
            h.VersionCode == 3 ? (bytes[side] << 1 | bytes[side + 1] >> 7) : bytes[side];
        EXPECT_EQ(lead.Reservoir.size(), static_cast<std::size_t>(begin));
        if (h.VersionCode != 3) {
            const int silent = lead.Reservoir.empty() ? 0 : 1;
            EXPECT_EQ((c.s - lead.Frames - silent) % 2, 0);
        }
        if (!lead.Reservoir.empty()) {
            // Its last byte is the last byte of the frame before the lead (that frame's main
            // data area ends the reservoir).
            EXPECT_EQ(lead.Reservoir.back(), bytes[first - 1]);
        }
    }
}

TEST(FrameHistory, ALeadIsFoundFromAWrongEstimate)
{
    // A frame count far from the truth moves the estimate the walk starts from; the walk from
    // the start of the audio still finds the frames before the cut.
    const auto path = test::FixturePath("cbr128.mp3");
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile);
    data.FrameCount = 40;
    const auto starts = test::FrameStarts(test::ReadFile(path), 0);
    FrameLead lead;
    ASSERT_TRUE(FindFrameLead(file, data, 60, static_cast<std::int64_t>(starts[60]), lead));
    EXPECT_EQ(lead.Offset, static_cast<std::int64_t>(starts[59]));
    // An offset that is no frame start has no lead.
    EXPECT_FALSE(FindFrameLead(file, data, 60, static_cast<std::int64_t>(starts[60]) + 7, lead));
}

// A stream of 128 kbit/s frames with four bytes of damage where frame `damaged` should start
// (its length of bytes kept), and frames whose main data begins in the frame before.
std::vector<std::uint8_t> DamagedStream(int damaged, const std::array<std::uint8_t, 4>& header)
{
    test::FrameSpec spec;
    spec.Body = {0x10, 0x00}; // main_data_begin 32
    test::StreamBuilder stream;
    stream.Frames(spec, damaged);
    auto frame = test::MakeFrame(spec);
    std::copy(header.begin(), header.end(), frame.begin());
    stream.Append(frame);
    stream.Frames(spec, 30);
    return stream.Bytes();
}

TEST(FrameHistory, BytesAtTheCutThatAreNoFrameOfTheStreamHaveNoLead)
{
    // A frame walk arrives at the cut, but what lies there is not a header of the stream: no
    // lead may be built from it (a silent frame made from it had a length of 0).
    struct Case
    {
        std::array<std::uint8_t, 4> header;
        bool usable; // its codes make a frame (of another stream, or of another bitrate)
    };
    const Case cases[] = {
        {{0xFC, 0xBA, 0x5D, 0x29}, false}, // no sync, sample-rate index 3
        {{0xFF, 0xFB, 0x9C, 0x44}, false}, // sample-rate index 3
        {{0xFF, 0xFB, 0xF0, 0x44}, true},  // bitrate index 15
        {{0xFF, 0xFB, 0x00, 0x44}, true},  // free format
        {{0xFF, 0xEB, 0x90, 0x44}, false}, // reserved version
        {{0xFF, 0xFB, 0x90, 0x46}, false}, // reserved emphasis
        {{0xFF, 0xF3, 0x90, 0x44}, true},  // MPEG 2
        {{0xFF, 0xFD, 0x90, 0x44}, true},  // Layer II
        {{0xFF, 0xFB, 0x94, 0x44}, true},  // 48 kHz
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.header));
        test::TempDir dir;
        const auto path = dir.File("damaged.mp3");
        test::WriteFile(path, DamagedStream(8, c.header));
        AnalysisFile file;
        MPEGData data;
        ASSERT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile);
        ASSERT_EQ(data.AudioStart, 0);
        FrameLead lead;
        EXPECT_FALSE(FindFrameLead(file, data, 8, 8 * 417, lead));
        EXPECT_EQ(lead.Frames, 0);
        EXPECT_TRUE(lead.Reservoir.empty());
        // A frame of the stream before the damage has its lead.
        ASSERT_TRUE(FindFrameLead(file, data, 7, 7 * 417, lead));
        EXPECT_EQ(lead.Frames, 1);
        // No silent frame is made in the image of a header with reserved codes.
        const auto silent =
            MakeSilentFrame(FrameHeader::Decode(c.header.data()), std::vector<std::uint8_t>(40, 1));
        EXPECT_EQ(silent.empty(), !c.usable);
    }
}

// Decodes a stream with libmpg123; the samples of every channel.
std::vector<short> Decode(const std::vector<std::uint8_t>& stream)
{
    static const int init = mpg123_init();
    (void)init;
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    mpg123_open_feed(handle);
    std::vector<short> samples(1 << 16);
    auto* out = reinterpret_cast<unsigned char*>(samples.data());
    const std::size_t room = samples.size() * 2;
    std::size_t got = 0;
    int status = mpg123_decode(handle, stream.data(), stream.size(), out, room, &got);
    std::size_t total = got;
    while ((status == MPG123_OK || status == MPG123_NEW_FORMAT) && total < room) {
        status = mpg123_decode(handle, nullptr, 0, out + total, room - total, &got);
        total += got;
    }
    samples.resize(total / 2);
    mpg123_delete(handle);
    samples.resize(got / 2);
    return samples;
}

TEST(FrameHistory, SilentFramesCarryTheirTailAndDecodeToSilence)
{
    struct Case
    {
        int version, layer, mode, rate;
        std::size_t tail;
    };
    const Case cases[] = {
        {3, 1, 0, 0, 511}, // MPEG 1 stereo, the deepest reservoir
        {3, 1, 3, 1, 100}, // MPEG 1 mono, 48 kHz
        {2, 1, 1, 0, 255}, // MPEG 2 joint stereo
        {0, 1, 3, 2, 40},  // MPEG 2.5 mono, 8 kHz
        {3, 2, 0, 0, 0},   // Layer II
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + "/" + std::to_string(c.layer));
        test::FrameSpec spec;
        spec.VersionCode = c.version;
        spec.LayerCode = c.layer;
        spec.ChannelMode = c.mode;
        spec.SampleRateIndex = c.rate;
        spec.ProtectionBit = 0;
        const FrameHeader like = FrameHeader::Decode(test::HeaderBytes(spec).data());
        std::vector<std::uint8_t> tail(c.tail);
        std::iota(tail.begin(), tail.end(), std::uint8_t{1});
        const auto frame = MakeSilentFrame(like, tail);
        const FrameHeader h = FrameHeader::Decode(frame.data());
        ASSERT_TRUE(h.IsValid());
        EXPECT_EQ(static_cast<std::int64_t>(frame.size()), h.Length());
        EXPECT_EQ(h.VersionCode, like.VersionCode);
        EXPECT_EQ(h.LayerCode, like.LayerCode);
        EXPECT_EQ(h.SampleRateIndex, like.SampleRateIndex);
        EXPECT_EQ(h.ChannelMode, like.ChannelMode);
        // The stream's CRC for Layer III (the source frames here have one), none for Layer II.
        EXPECT_EQ(h.ProtectionBit, c.layer == 1 ? 0 : 1);
        if (c.layer == 1) {
            EXPECT_EQ(test::StoredCrc(frame.data()), test::FrameCrc(frame.data(), frame.size()));
        }
        EXPECT_TRUE(std::equal(tail.begin(), tail.end(), frame.end() - static_cast<long>(c.tail)));
        // The smallest bitrate that holds the tail: one index lower would not.
        if (h.BitrateIndex > 1 && c.tail > 0) {
            FrameHeader smaller = h;
            smaller.BitrateIndex = static_cast<std::uint8_t>(h.BitrateIndex - 1);
            EXPECT_LT(MainDataBytes(smaller), static_cast<int>(c.tail));
        }
        // Decoded alone (three copies, so the decoder trusts the stream): silence.
        std::vector<std::uint8_t> stream;
        for (int i = 0; i < 3; ++i)
            stream.insert(stream.end(), frame.begin(), frame.end());
        const std::vector<short> samples = Decode(stream);
        EXPECT_FALSE(samples.empty());
        EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](short v) { return v == 0; }));
    }
}

} // namespace
} // namespace mevrada
