// The bytes the writer produces and the arithmetic of gain, CRC and fades.

#include <gtest/gtest.h>

#include <cmath>

#include "frame_synth.h"
#include "jobs/gain.h"
#include "jobs/mp3_writer.h"
#include "wizard/section_jobs.h"

namespace mevrada {
namespace {

JobStacker VbrJob(int version, int layer, int channelMode, int sampleRateIndex)
{
    JobStacker job;
    job.VbrFrame.VersionCode = static_cast<std::uint8_t>(version);
    job.VbrFrame.LayerCode = static_cast<std::uint8_t>(layer);
    job.VbrFrame.ChannelMode = static_cast<std::uint8_t>(channelMode);
    job.VbrFrame.SampleRateIndex = static_cast<std::uint8_t>(sampleRateIndex);
    job.VbrFrame.ModeExtension = 2;
    job.VbrFrame.OriginalBit = 1;
    job.VbrFrame.ProtectionBit = 1;
    return job;
}

TEST(VbrHeaderFrame, AProtectedStreamGetsAProtectedHeaderFrameWithItsCrc)
{
    // As lame writes it for a stream with CRCs: the protection bit of the stream, the CRC of the
    // header's last two bytes and the side information, the tag where it is without a CRC.
    for (const int mode : {0, 3}) {
        for (const bool lame : {false, true}) {
            SCOPED_TRACE(std::to_string(mode) + (lame ? " with a LAME tag" : ""));
            JobStacker job = VbrJob(3, 1, mode, 0);
            job.VbrFrame.ProtectionBit = 0;
            job.WriteLame = lame ? 1 : 0;
            const auto frame = MakeVbrHeaderFrame(job);
            const auto spec = test::SpecFromHeader(frame.data());
            ASSERT_TRUE(spec);
            EXPECT_EQ(spec->ProtectionBit, 0);
            EXPECT_EQ(test::FrameLength(*spec), static_cast<int>(frame.size()));
            EXPECT_EQ(test::StoredCrc(frame.data()), test::FrameCrc(frame.data(), frame.size()));
            const std::size_t x = mode == 3 ? 21 : 36;
            EXPECT_EQ(std::string(frame.begin() + x, frame.begin() + x + 4), "Xing");
        }
    }
    // Layers I and II: no CRC (it would cover the bit allocation).
    JobStacker layer2 = VbrJob(3, 2, 0, 0);
    layer2.VbrFrame.ProtectionBit = 0;
    EXPECT_EQ(MakeVbrHeaderFrame(layer2)[1] & 1, 1);
}

TEST(VbrHeaderFrame, ClassicBytesForMpeg1Layer3At44100)
{
    for (const int mode : {0, 1, 3}) {
        const auto frame = MakeVbrHeaderFrame(VbrJob(3, 1, mode, 0));
        ASSERT_EQ(frame.size(), 156u);
        EXPECT_EQ(frame[0], 0xFF);
        EXPECT_EQ(frame[1], 0xFB);
        EXPECT_EQ(frame[2], 0x30);
        EXPECT_EQ(frame[3], mode * 64 + 2 * 16 + 4);
        const std::size_t x = mode == 3 ? 21 : 36;
        EXPECT_EQ(std::string(frame.begin() + x, frame.begin() + x + 4), "Xing");
        EXPECT_EQ(frame[x + 7], 0x0F);
        EXPECT_EQ(frame[x + 119], 50);
        EXPECT_EQ(VbrXingOffset(VbrJob(3, 1, mode, 0)), static_cast<int>(x));
        for (std::size_t i = 4; i < x; ++i)
            EXPECT_EQ(frame[i], 0) << i;
        for (std::size_t i = x + 8; i < x + 119; ++i)
            EXPECT_EQ(frame[i], 0) << i;
    }
}

// Every other stream: the header must name the stream's rate and a frame of exactly the
// length written, which the independent frame arithmetic of the synthesiser confirms.
TEST(VbrHeaderFrame, OtherStreamsDescribeTheFrameWritten)
{
    struct Case
    {
        int Version, Layer, Mode, RateIndex, BitrateIndex, Length;
    };
    const Case cases[] = {
        {3, 1, 0, 1, 4, 168}, // 48 kHz: 56 kbit/s
        {3, 1, 0, 2, 2, 180}, // 32 kHz: 40 kbit/s
        {2, 1, 1, 0, 6, 156}, // MPEG 2, 22.05 kHz: 48 kbit/s, 17 bytes of side information
        {2, 1, 3, 0, 6, 156}, // MPEG 2 mono: 40 kbit/s (130 bytes) is short of 133
        {0, 1, 0, 2, 2, 144}, // MPEG 2.5, 8 kHz: 16 kbit/s
        {3, 2, 0, 0, 2, 156}, // Layer II, 44.1 kHz: 48 kbit/s
    };
    for (const Case& c : cases) {
        const auto frame = MakeVbrHeaderFrame(VbrJob(c.Version, c.Layer, c.Mode, c.RateIndex));
        const auto spec = test::SpecFromHeader(frame.data());
        ASSERT_TRUE(spec);
        EXPECT_EQ(spec->VersionCode, c.Version);
        EXPECT_EQ(spec->LayerCode, c.Layer);
        EXPECT_EQ(spec->SampleRateIndex, c.RateIndex);
        EXPECT_EQ(spec->ProtectionBit, 1);
        EXPECT_EQ(spec->Padding, 0);
        EXPECT_EQ(spec->BitrateIndex, c.BitrateIndex);
        EXPECT_EQ(static_cast<int>(frame.size()), c.Length);
        EXPECT_EQ(test::FrameLength(*spec), static_cast<int>(frame.size()))
            << c.Version << " " << c.RateIndex;
        // The smallest bitrate that holds header, side information and the 120 Xing bytes.
        const int content =
            4 + (c.Version == 3 ? (c.Mode == 3 ? 17 : 32) : (c.Mode == 3 ? 9 : 17)) + 120;
        EXPECT_GE(static_cast<int>(frame.size()), content);
        if (spec->BitrateIndex > 1) {
            test::FrameSpec smaller = *spec;
            smaller.BitrateIndex -= 1;
            EXPECT_LT(test::FrameLength(smaller), content);
        }
    }
}

TEST(TagV1, FieldsZeroFilledAndCutToWidth)
{
    JobStacker job;
    job.Title = std::string(30, 'T');
    job.Artist = "Artist";
    job.Year = "20045";
    job.Genre = 8;
    const auto tag = MakeTagV1(job);
    const auto expected = test::MakeTagV1(std::string(30, 'T'), "Artist", "", "2004", "", 8);
    EXPECT_EQ(std::vector<std::uint8_t>(tag.begin(), tag.end()), expected);
    EXPECT_TRUE(TagV1HasContent(job));
    JobStacker empty;
    empty.Genre = 255;
    EXPECT_FALSE(TagV1HasContent(empty));
    empty.Genre = 0;
    EXPECT_TRUE(TagV1HasContent(empty));
}

TEST(SeekTable, InterpolatesInsideFramesAndEndsAtTheFileSize)
{
    // 200 frames of 100 bytes from offset 1000 in a 21000-byte file: entry i lies at frame 2i.
    const auto table = SeekTable(200, 21000, [](std::int64_t j) { return 1000 + 100 * j; });
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(table[i], static_cast<int>((1000.0 + 200 * i) / 21000 * 256)) << i;
    // 3 frames: entry 99 interpolates towards the file size after the last frame.
    const auto shortTable = SeekTable(3, 1000, [](std::int64_t j) { return 100 + 200 * j; });
    const double f = 3 * 0.99;
    EXPECT_EQ(shortTable[99],
              static_cast<int>((static_cast<int>((f - 2) * 500) + 500) / 1000.0 * 256));
    const std::vector<std::int64_t> frames = SeekTableFrames(3);
    EXPECT_EQ(frames, (std::vector<std::int64_t>{0, 1, 2}));
    const auto none = SeekTable(0, 1000, [](std::int64_t) -> std::int64_t { return 0; });
    EXPECT_EQ(none, (std::array<std::uint8_t, 100>{}));
}

TEST(Gain, QuantiseGainChangeSteps)
{
    const std::pair<int, int> cases[] = {{30, 2}, {7, 2},  {5, 2},   {4, 1},   {2, 1},   {1, 0},
                                         {0, 0},  {-1, 0}, {-2, -1}, {-4, -1}, {-5, -2}, {-90, -2}};
    for (const auto& [d, steps] : cases)
        EXPECT_EQ(QuantiseGainChange(d), steps) << d;
}

TEST(Gain, FadeLengthsAndCurve)
{
    // Fades only touch MPEG 1 Layer III: 1152 samples a frame at 44100, 48000 or 32000 Hz.
    const FrameDuration at44100(1152, 44100), at48000(1152, 48000), at32000(1152, 32000);
    struct Case
    {
        int Seconds;
        FrameDuration Duration;
        std::int32_t Frames;
    };
    const Case cases[] = {
        {5, at44100, 191},  // 191.4
        {1, at44100, 38},   // 38.3
        {10, at44100, 382}, // 382.8
        {5, at48000, 208},  // 208.3
        {5, at32000, 138},  // 138.9
        {999, at48000, 41625}, {0, at44100, 0},
        {-3, at44100, 0},      {5, FrameDuration(), 192}, // the fixed 2.6 hundredths
    };
    for (const Case& c : cases)
        EXPECT_EQ(FadeFramesFromSeconds(c.Seconds, c.Duration), c.Frames)
            << c.Seconds << " s at " << c.Duration.SampleRateHz() << " Hz";
    EXPECT_EQ(FadeCurve(200, 1.0), 0);
    EXPECT_EQ(FadeCurve(200, 0.0), 200);
    EXPECT_EQ(FadeCurve(160, 0.5), 155); // 96.875 % truncated
}

} // namespace
} // namespace mevrada
