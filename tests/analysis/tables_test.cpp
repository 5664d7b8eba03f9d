#include <gtest/gtest.h>

#include <limits>

#include "analysis/frame_gains.h"
#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "editor/time_text.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

struct LengthCase
{
    int version, layer, kbps, rateIndex;
    int bytes;  // Trunc of the unpadded length
    int padded; // Trunc of the padded length
};

TEST(FrameLength, TruncatedLengthsAndPadding)
{
    const LengthCase cases[] = {
        {3, 1, 128, 0, 417, 418},   // 417.959...
        {3, 1, 128, 1, 384, 385},   // exact at 48000 Hz
        {3, 1, 320, 2, 1440, 1441}, // exact at 32000 Hz
        {3, 1, 32, 0, 104, 105},    // 104.489...
        {2, 1, 64, 0, 208, 209},    // MPEG 2 Layer III: coefficient 72
        {0, 1, 32, 0, 208, 209},    // MPEG 2.5 at 11025 Hz
        {3, 2, 192, 0, 626, 627},   // Layer II
        {2, 2, 64, 0, 417, 418},    // MPEG 2 Layer II keeps 144
        // Layer I counts 4-byte slots: 12 * 32000 / 44100 = 8.7 slots, padding adds one.
        {3, 3, 32, 0, 32, 36},
        {3, 3, 448, 2, 672, 676}, // 168 slots exactly at 32000 Hz
        {2, 3, 32, 0, 68, 72},    // MPEG 2 Layer I at 22050 Hz: 17.4 slots
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.version << "/" << c.layer << "/" << c.kbps);
        const double unpadded = FrameLength(c.version, c.layer, c.kbps, c.rateIndex, 0);
        const double padded = FrameLength(c.version, c.layer, c.kbps, c.rateIndex, 1);
        EXPECT_EQ(static_cast<int>(unpadded), c.bytes);
        EXPECT_EQ(static_cast<int>(padded), c.padded);
    }
}

TEST(HeaderTables, AgreeWithIndependentTablesForEveryValidCode)
{
    // The synthesiser carries its own copy of the ISO tables; every valid combination must
    // give the same bitrate, rate and frame length.
    for (int version : {0, 2, 3})
        for (int layer : {1, 2, 3})
            for (int index = 1; index <= 14; ++index)
                for (int rate = 0; rate <= 2; ++rate) {
                    test::FrameSpec spec;
                    spec.VersionCode = version;
                    spec.LayerCode = layer;
                    spec.BitrateIndex = index;
                    spec.SampleRateIndex = rate;
                    spec.Padding = index % 2;
                    spec.ChannelMode = (index + rate) % 4;
                    spec.ProtectionBit = rate % 2;
                    spec.ModeExtension = index % 4;
                    spec.Emphasis = layer % 2;
                    const int kbps = BitrateKbps(version, layer, index);
                    ASSERT_EQ(kbps, test::BitrateKbps(spec));
                    ASSERT_EQ(SampleRateHz(version, rate), test::SampleRateHz(spec));
                    ASSERT_EQ(
                        static_cast<int>(FrameLength(version, layer, kbps, rate, spec.Padding)),
                        test::FrameLength(spec));
                    // The decoded header gives the same facts and encodes to the same bytes.
                    const auto bytes = test::HeaderBytes(spec);
                    const FrameHeader h = FrameHeader::Decode(bytes.data());
                    ASSERT_TRUE(h.IsValid());
                    ASSERT_EQ(h.Encode(), bytes);
                    ASSERT_EQ(h.Kbps(), kbps);
                    ASSERT_EQ(h.SampleRateHz(), test::SampleRateHz(spec));
                    ASSERT_EQ(h.Length(), test::FrameLength(spec));
                    ASSERT_EQ(h.SideInfoOffset(), test::SideInfoOffset(spec));
                    ASSERT_EQ(h.SideInfoBytes(), test::SideInfoSize(spec));
                    ASSERT_EQ(h.XingOffset(), test::XingOffset(spec));
                }
    EXPECT_EQ(BitrateKbps(3, 1, 0), 0);
    EXPECT_EQ(BitrateKbps(3, 1, 15), 0);
    EXPECT_EQ(SampleRateHz(3, 3), 0);
}

TEST(GainLocations, ReadTheValuesAFrameCarries)
{
    struct Case
    {
        int versionCode, channelMode, protectionBit;
        std::vector<std::uint8_t> gains;
    };
    const Case cases[] = {
        {3, 0, 1, {150, 152, 154, 156}},
        {3, 1, 0, {1, 128, 255, 0}},
        {3, 3, 1, {100, 101}},
        {3, 3, 0, {0xFF, 0x81}},
        // MPEG 2 and 2.5: one granule, so one value per channel.
        {2, 0, 1, {150, 152}},
        {2, 1, 0, {0x81, 0xFF}},
        {2, 3, 0, {201}},
        {0, 0, 0, {7, 250}},
        {0, 3, 1, {0xFF}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.versionCode << " mode " << c.channelMode
                                        << " protection " << c.protectionBit);
        test::FrameSpec spec;
        spec.VersionCode = c.versionCode;
        spec.BitrateIndex = 8;
        spec.ChannelMode = c.channelMode;
        spec.ProtectionBit = c.protectionBit;
        spec.Gains = c.gains;
        spec.Fill = 0xA5; // neighbouring bits set, so a shifted read shows
        const auto frame = test::MakeFrame(spec);
        const FrameHeader h = FrameHeader::Decode(frame.data());
        ASSERT_EQ(GainValueCount(h), static_cast<int>(c.gains.size()));
        for (int i = 0; i < GainValueCount(h); ++i) {
            const auto at = GainValueLocation(h, i);
            const std::uint16_t word =
                static_cast<std::uint16_t>(frame[at.ByteOffset] << 8 | frame[at.ByteOffset + 1]);
            EXPECT_EQ(GainFromWord(word, at.BitInByte), c.gains[i]) << "value " << i;
            // Rewriting the value changes only its own eight bits.
            const auto rewritten = WordWithGain(word, at.BitInByte, 0x3C);
            EXPECT_EQ(GainFromWord(rewritten, at.BitInByte), 0x3C);
            EXPECT_EQ(WordWithGain(rewritten, at.BitInByte, c.gains[i]), word);
        }
    }
    // Mono: bit 39 of the side information is byte 4, bit 7 (value = word >> 1).
    FrameHeader monoWithoutCrc;
    monoWithoutCrc.VersionCode = 3;
    monoWithoutCrc.ProtectionBit = 1;
    monoWithoutCrc.ChannelMode = 3;
    EXPECT_EQ(GainValueLocation(monoWithoutCrc, 0).ByteOffset, 4 + 4);
    EXPECT_EQ(GainValueLocation(monoWithoutCrc, 0).BitInByte, 7);
    FrameHeader stereoWithCrc;
    stereoWithCrc.VersionCode = 3;
    stereoWithCrc.ProtectionBit = 0;
    EXPECT_EQ(GainValueLocation(stereoWithCrc, 3).ByteOffset, 6 + 218 / 8);
    // MPEG 2 mono: 8 bits main_data_begin, 1 private bit, 12 + 9 bits: the value at bit 30.
    FrameHeader mpeg2Mono;
    mpeg2Mono.VersionCode = 2;
    mpeg2Mono.ChannelMode = 3;
    mpeg2Mono.ProtectionBit = 1;
    EXPECT_EQ(GainValueCount(mpeg2Mono), 1);
    EXPECT_EQ(GainValueLocation(mpeg2Mono, 0).ByteOffset, 4 + 3);
    EXPECT_EQ(GainValueLocation(mpeg2Mono, 0).BitInByte, 6);
    // MPEG 2.5 stereo with CRC: the second channel's value 63 bits after the first, at 94.
    FrameHeader mpeg25Stereo;
    mpeg25Stereo.VersionCode = 0;
    mpeg25Stereo.ProtectionBit = 0;
    EXPECT_EQ(GainValueCount(mpeg25Stereo), 2);
    EXPECT_EQ(GainValueLocation(mpeg25Stereo, 1).ByteOffset, 6 + 94 / 8);
    EXPECT_EQ(GainValueLocation(mpeg25Stereo, 1).BitInByte, 94 % 8);
}

TEST(HeaderTables, SamplesPerFrameByVersionAndLayer)
{
    struct Case
    {
        int Version, Layer, Samples;
    };
    const Case cases[] = {
        {3, 1, 1152}, {2, 1, 576},  {0, 1, 576},  // Layer III: MPEG 2 and 2.5 have one granule
        {3, 2, 1152}, {2, 2, 1152}, {0, 2, 1152}, // Layer II
        {3, 3, 384},  {2, 3, 384},  {0, 3, 384},  // Layer I
        {1, 1, 0},    {3, 0, 0},    {4, 1, 0},    {3, 4, 0}, // reserved or no code at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(SamplesPerFrame(c.Version, c.Layer), c.Samples) << c.Version << "/" << c.Layer;
}

// A stream with no readable frame header is timed at the fixed duration.
TEST(TimeText, TheFixedDurationIsJustUnderTwoPointSixHundredths)
{
    const std::pair<std::int64_t, std::int64_t> cases[] = {
        {10, 25},
        {100, 259},
        {192, 499},
        {193, 501},
        {34615, 89998},
        {0, 0},
        // Past the 32-bit range the product is exact; past the 64-bit range it holds at its
        // ends instead of wrapping.
        {825'000'000, 2'144'999'921},
        {1'000'000'000, 2'599'999'904},
        {-1'000'000'000, -2'599'999'904},
        {std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
        {std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::min()}};
    for (const auto& [frames, hundredths] : cases)
        EXPECT_EQ(FramesToHundredths(frames, FrameDuration()), hundredths) << frames << " frames";
}

TEST(TimeText, FormatsEightDigitsAndShortForm)
{
    const std::pair<std::int32_t, const char*> cases[] = {
        {0, "00000000"},      {6000, "00010000"},      {11907, "00015907"}, {359999, "00595999"},
        {444000, "01140000"}, {36000000, "100000000"}, {89998, "00145998"},
    };
    for (const auto& [v, text] : cases)
        EXPECT_EQ(FormatTimeText(v), text) << v;
    EXPECT_EQ(ShortTimeText(11907), "00:01:59");
    EXPECT_EQ(KbText(999), "0Kb");
    EXPECT_EQ(KbText(12345678), "12,345Kb");
    EXPECT_EQ(FormatThousands(1234567, "."), "1.234.567");
    EXPECT_EQ(FormatThousands(100), "100");
}

TEST(Id3, GenresTagTextsAndLeadingSizes)
{
    EXPECT_EQ(GenreName(0), "Blues");
    EXPECT_EQ(GenreName(147), "Synth Pop");
    EXPECT_EQ(GenreName(67), "Phychedelic");
    EXPECT_EQ(GenreName(148), "");
    EXPECT_EQ(GenreName(255), "");

    EXPECT_EQ(LeadingTagSize(0, 0, 2, 1), 267);
    // The size bytes are not masked to seven bits.
    EXPECT_EQ(LeadingTagSize(0, 0, 0, 0x80), 138);
    EXPECT_EQ(LeadingTagSize(1, 0, 0, 0), 2097152 + 10);

    const std::uint8_t full[30] = {'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
                                   'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A',
                                   'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'A', 'Z'};
    EXPECT_EQ(TagFieldText(full).size(), 30u);
    const std::uint8_t padded[8] = {'H', 'i', ' ', '\t', ' ', 0, 'x', 'y'};
    EXPECT_EQ(TagFieldText(padded), "Hi \t ");
    EXPECT_EQ(TagDisplayText(padded), "Hi");

    EXPECT_EQ(Windows1252ToUtf8("caf\xE9 \x80"), "caf\xC3\xA9 \xE2\x82\xAC");
}

TEST(Id3, Utf8ToWindows1252IsTheInverseWhereACharacterFits)
{
    // Every byte, including the five unassigned ones, survives the round trip.
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    std::string bad = "unchanged";
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(all), bad), all);

    struct Case
    {
        std::string Text;
        bool Fits;
        std::string Bad;
    };
    const Case cases[] = {
        {"plain", true, ""},
        {"\u2713 tick", false, "\u2713"},    // no Windows-1252 byte
        {"\U0001F3B5", false, "\U0001F3B5"}, // four-byte sequence
        {"caf\xE9", false, ""},              // Latin-1, not UTF-8
        {"\xC0\xAF", false, ""},             // overlong '/'
        {"\xED\xA0\x80", false, ""},         // a surrogate
        {"\xE2\x82", false, ""},             // cut short
    };
    for (const Case& c : cases) {
        bad = "unchanged";
        const auto bytes = Utf8ToWindows1252(c.Text, bad);
        EXPECT_EQ(bytes.has_value(), c.Fits) << c.Text;
        if (!c.Fits) {
            EXPECT_EQ(bad, c.Bad) << c.Text;
        }
    }
}

} // namespace
} // namespace mevrada
