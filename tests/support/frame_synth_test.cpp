// Checks of the test frame synthesiser against hand-computed values and against frames written by
// real encoders (the fixtures in tests/data), so that product tests can rely on it.

#include "frame_synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace mevrada::test {
namespace {

FrameSpec Spec(int version, int layer, int bitrateIndex, int rateIndex, int padding = 0)
{
    FrameSpec spec;
    spec.VersionCode = version;
    spec.LayerCode = layer;
    spec.BitrateIndex = bitrateIndex;
    spec.SampleRateIndex = rateIndex;
    spec.Padding = padding;
    return spec;
}

TEST(FrameSynthTest, FrameLengthsOfWorkedValues)
{
    struct Case
    {
        const char* name;
        FrameSpec spec;
        int length;
    };
    const Case cases[] = {
        {"MPEG1 L3 128k 44100", Spec(3, 1, 9, 0), 417},
        {"MPEG1 L3 128k 44100 padded", Spec(3, 1, 9, 0, 1), 418},
        {"MPEG1 L3 128k 48000", Spec(3, 1, 9, 1), 384},
        {"MPEG1 L3 320k 32000", Spec(3, 1, 14, 2), 1440},
        {"MPEG1 L3 32k 44100", Spec(3, 1, 1, 0), 104},
        {"MPEG2 L3 64k 22050", Spec(2, 1, 8, 0), 208},
        {"MPEG2 L3 64k 22050 padded", Spec(2, 1, 8, 0, 1), 209},
        {"MPEG2.5 L3 32k 11025", Spec(0, 1, 4, 0), 208},
        {"MPEG2.5 L3 8k 8000", Spec(0, 1, 1, 2), 72},
        {"MPEG1 L2 192k 44100", Spec(3, 2, 10, 0), 626},
        {"MPEG1 L2 384k 48000", Spec(3, 2, 14, 1), 1152},
        {"MPEG1 L1 448k 32000", Spec(3, 3, 14, 2), 672},
        // Layer I: 12 * 32000 / 44100 = 8.7 slots of 4 bytes; padding adds a slot.
        {"MPEG1 L1 32k 44100", Spec(3, 3, 1, 0), 32},
        {"MPEG1 L1 32k 44100 padded", Spec(3, 3, 1, 0, 1), 36},
        {"MPEG2 L1 256k 24000", Spec(2, 3, 14, 1), 512},
        {"MPEG2 L2 160k 16000", Spec(2, 2, 14, 2), 1440},
        {"reserved version", Spec(1, 1, 9, 0), 0},
        {"reserved layer", Spec(3, 0, 9, 0), 0},
        {"free format", Spec(3, 1, 0, 0), 0},
        {"bitrate index 15", Spec(3, 1, 15, 0), 0},
        {"sample-rate index 3", Spec(3, 1, 9, 3), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FrameLength(c.spec), c.length) << c.name;
}

// Headers as LAME and TwoLAME wrote them in the fixtures, and the fields they hold.
TEST(FrameSynthTest, HeaderBytesMatchRealEncoderHeaders)
{
    struct Case
    {
        std::array<uint8_t, 4> bytes;
        FrameSpec spec;
    };
    FrameSpec cbr = Spec(3, 1, 9, 0);
    cbr.OriginalBit = 1;
    FrameSpec crc = cbr;
    crc.ProtectionBit = 0;
    FrameSpec mono = Spec(3, 1, 5, 0);
    mono.ChannelMode = 3;
    mono.OriginalBit = 1;
    FrameSpec mpeg25 = Spec(0, 1, 4, 0);
    mpeg25.ChannelMode = 1;
    mpeg25.ModeExtension = 2;
    mpeg25.OriginalBit = 1;
    FrameSpec layer2 = Spec(3, 2, 10, 0);
    layer2.OriginalBit = 1;
    FrameSpec odd = Spec(1, 0, 15, 3, 1); // every rarely set bit, reserved codes included
    odd.PrivateBit = 1;
    odd.ChannelMode = 2;
    odd.ModeExtension = 1;
    odd.CopyrightBit = 1;
    odd.Emphasis = 2;
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x04}, cbr},    {{0xFF, 0xFA, 0x90, 0x04}, crc},
        {{0xFF, 0xFB, 0x50, 0xC4}, mono},   {{0xFF, 0xE3, 0x40, 0x64}, mpeg25},
        {{0xFF, 0xFD, 0xA0, 0x04}, layer2}, {{0xFF, 0xE9, 0xFF, 0x9A}, odd},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HeaderBytes(c.spec), c.bytes);
        const auto back = SpecFromHeader(c.bytes.data());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(HeaderBytes(*back), c.bytes);
    }
    const uint8_t noSync[4] = {0xFF, 0xDF, 0x90, 0x04};
    EXPECT_FALSE(SpecFromHeader(noSync).has_value());
}

// Walking each real file frame by frame with the synthesiser's lengths must land on every
// header and end exactly at the end of the audio: the tables agree with real encoders.
TEST(FrameSynthTest, FrameLengthsWalkRealEncoderFiles)
{
    struct Case
    {
        const char* file;
        size_t start;
        size_t audioEnd;
        int frames;
    };
    const Case cases[] = {
        {"cbr128.mp3", 0, 35944, 86},   {"crc.mp3", 0, 35944, 86},
        {"mono.mp3", 0, 17972, 86},     {"mpeg2.mp3", 0, 18181, 87},
        {"mpeg25.mp3", 0, 9404, 45},    {"layer2.mp2", 0, 53210, 85},
        {"vbr_xing.mp3", 0, 20893, 87}, {"tagged.mp3", 285, 36646, 87},
    };
    for (const Case& c : cases) {
        const auto bytes = ReadFile(FixturePath(c.file));
        size_t at = c.start;
        int frames = 0;
        while (at < c.audioEnd) {
            ASSERT_LE(at + 4, bytes.size()) << c.file;
            const auto spec = SpecFromHeader(bytes.data() + at);
            ASSERT_TRUE(spec.has_value()) << c.file << " at " << at;
            const int length = FrameLength(*spec);
            ASSERT_GT(length, 0) << c.file << " at " << at;
            at += static_cast<size_t>(length);
            ++frames;
        }
        EXPECT_EQ(at, c.audioEnd) << c.file;
        EXPECT_EQ(frames, c.frames) << c.file;
    }
}

// Every bit that a gain write changes, found by XOR with the same frame without gains, must be
// one of the 8 bits at side-information bit 39 + 59 i (mono) or 41 + 59 i (otherwise).
TEST(FrameSynthTest, GainsChangeExactlyTheirEightBits)
{
    for (const int channelMode : {0, 1, 3})
        for (const int protection : {0, 1})
            for (const uint8_t fill : {uint8_t{0x00}, uint8_t{0xFF}, uint8_t{0x5A}}) {
                FrameSpec plain = Spec(3, 1, 9, 0);
                plain.ChannelMode = channelMode;
                plain.ProtectionBit = protection;
                plain.Fill = fill;
                const int count = channelMode == 3 ? 2 : 4;
                const int first = channelMode == 3 ? 39 : 41;
                const int sideInfo = protection == 0 ? 6 : 4;

                // The gains read from the plain frame, every bit inverted, so that writing them
                // flips each of their bits.
                const auto a = MakeFrame(plain);
                FrameSpec withGains = plain;
                for (const uint8_t gain : ReadGains(a))
                    withGains.Gains.push_back(static_cast<uint8_t>(~gain));
                const auto b = MakeFrame(withGains);
                ASSERT_EQ(a.size(), b.size());
                std::vector<int> changed;
                for (size_t byte = 0; byte < a.size(); ++byte) {
                    if (protection == 0 && (byte == 4 || byte == 5))
                        continue; // the CRC follows the side information
                    for (int bit = 0; bit < 8; ++bit)
                        if (((a[byte] ^ b[byte]) >> (7 - bit)) & 1)
                            changed.push_back(static_cast<int>(byte) * 8 + bit);
                }
                std::vector<int> expected;
                for (int i = 0; i < count; ++i)
                    for (int bit = 0; bit < 8; ++bit)
                        expected.push_back(sideInfo * 8 + first + 59 * i + bit);
                EXPECT_EQ(changed, expected) << "mode " << channelMode << " protection "
                                             << protection << " fill " << int(fill);
                EXPECT_EQ(ReadGains(b), withGains.Gains);
                if (fill == 0x00 || fill == 0xFF) {
                    EXPECT_EQ(ReadGains(a), std::vector<uint8_t>(static_cast<size_t>(count), fill));
                }
            }
}

TEST(FrameSynthTest, GainBytesOfAMonoFrame)
{
    FrameSpec spec = Spec(3, 1, 9, 0);
    spec.ChannelMode = 3;
    spec.Gains = {0xFF, 0x81};
    const auto frame = MakeFrame(spec);
    // Bit 39 is the lowest bit of side-information byte 4; bit 98 is bit 2 of byte 12.
    const std::vector<uint8_t> sideInfo(frame.begin() + 4, frame.begin() + 4 + 17);
    const std::vector<uint8_t> expected = {0, 0, 0, 0,    0x01, 0xFE, 0, 0, 0,
                                           0, 0, 0, 0x20, 0x40, 0,    0, 0};
    EXPECT_EQ(sideInfo, expected);
    EXPECT_EQ(ReadGains(frame), spec.Gains);
}

TEST(FrameSynthTest, ReadGainsOfRealEncoderFrames)
{
    // The fixture signal has 0.4 s of digital silence after its first 0.6 s. LAME codes a
    // silent granule with global_gain 210 (a scale of 2^0); sound gets lower values. Read at the
    // synthesiser's positions, the real frames show exactly that: a run of frames whose gains
    // are all 210, nothing above 210, and values far below it elsewhere.
    for (const char* file : {"cbr128.mp3", "mono.mp3", "crc.mp3"}) {
        const auto bytes = ReadFile(FixturePath(file));
        int silentFrames = 0;
        uint8_t lowest = 255;
        uint8_t highest = 0;
        for (size_t at = 0; at < bytes.size();) {
            const auto spec = SpecFromHeader(bytes.data() + at);
            ASSERT_TRUE(spec.has_value());
            const auto gains = ReadGains(bytes.data() + at, bytes.size() - at);
            ASSERT_EQ(gains.size(), spec->ChannelMode == 3 ? 2u : 4u);
            if (std::all_of(gains.begin(), gains.end(), [](uint8_t g) { return g == 210; }))
                ++silentFrames;
            lowest = std::min(lowest, *std::min_element(gains.begin(), gains.end()));
            highest = std::max(highest, *std::max_element(gains.begin(), gains.end()));
            at += static_cast<size_t>(FrameLength(*spec));
        }
        EXPECT_GE(silentFrames, 10) << file;
        EXPECT_EQ(highest, 210) << file;
        EXPECT_LT(lowest, 100) << file;
    }
}

TEST(FrameSynthTest, MpegCrcMatchesTheCatalogueCheckValue)
{
    // CRC-16 with polynomial 0x8005, start 0xFFFF, no reflection and no final XOR has the
    // published check value 0xAEE7 over "123456789".
    const std::string text = "123456789";
    EXPECT_EQ(MpegCrc(reinterpret_cast<const uint8_t*>(text.data()), text.size()), 0xAEE7);
    // Continuing over a split gives the same result.
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    EXPECT_EQ(MpegCrc(p + 4, 5, MpegCrc(p, 4)), 0xAEE7);
}

// Every frame of the LAME file made with -p carries the CRC the synthesiser computes, and
// rebuilding the frame from its header fields and body gives the encoder's bytes exactly.
TEST(FrameSynthTest, CrcOfRealEncoderFrames)
{
    const auto bytes = ReadFile(FixturePath("crc.mp3"));
    int frames = 0;
    for (size_t at = 0; at < bytes.size(); ++frames) {
        const auto spec = SpecFromHeader(bytes.data() + at);
        ASSERT_TRUE(spec.has_value());
        ASSERT_EQ(spec->ProtectionBit, 0);
        const size_t length = static_cast<size_t>(FrameLength(*spec));
        ASSERT_LE(at + length, bytes.size());
        const std::vector<uint8_t> real(bytes.begin() + static_cast<long>(at),
                                        bytes.begin() + static_cast<long>(at + length));

        const uint16_t stored = StoredCrc(real.data());
        EXPECT_EQ(FrameCrc(real.data(), real.size()), stored) << "frame " << frames;
        // By hand: header bytes 2 and 3, then the 32 side-information bytes after the CRC.
        EXPECT_EQ(MpegCrc(real.data() + 6, 32, MpegCrc(real.data() + 2, 2)), stored);

        FrameSpec rebuilt = *spec;
        rebuilt.Body.assign(real.begin() + 6, real.end());
        EXPECT_EQ(MakeFrame(rebuilt), real) << "frame " << frames;
        at += length;
    }
    EXPECT_EQ(frames, 86);
}

TEST(FrameSynthTest, CrcFollowsGainChanges)
{
    for (const int channelMode : {0, 3}) {
        FrameSpec spec = Spec(3, 1, 9, 0);
        spec.ProtectionBit = 0;
        spec.ChannelMode = channelMode;
        spec.Fill = 0x11;
        spec.Gains.assign(channelMode == 3 ? 2 : 4, 150);
        const auto before = MakeFrame(spec);
        spec.Gains.back() = 151;
        const auto after = MakeFrame(spec);
        EXPECT_NE(StoredCrc(before.data()), StoredCrc(after.data()));
        const size_t sideInfo = channelMode == 3 ? 17 : 32;
        EXPECT_EQ(StoredCrc(after.data()),
                  MpegCrc(after.data() + 6, sideInfo, MpegCrc(after.data() + 2, 2)));
    }
}

// The CRC covers header bytes 2 and 3 and the Layer III side information after the CRC field:
// 17 / 32 bytes in MPEG 1 (mono / otherwise), 9 / 17 in MPEG 2 and 2.5; only the header bytes in
// Layers I and II. A body byte changes the CRC exactly when it lies in that range.
TEST(FrameSynthTest, CrcCoversExactlyTheSideInformation)
{
    struct Case
    {
        int version;
        int layer;
        int bitrateIndex;
        int channelMode;
        size_t covered;
    };
    const Case cases[] = {{3, 1, 9, 0, 32}, {3, 1, 9, 3, 17}, {2, 1, 8, 1, 17}, {2, 1, 8, 3, 9},
                          {0, 1, 8, 2, 17}, {0, 1, 8, 3, 9},  {3, 2, 10, 0, 0}, {3, 3, 5, 3, 0}};
    for (const Case& c : cases) {
        FrameSpec spec = Spec(c.version, c.layer, c.bitrateIndex, 0);
        spec.ProtectionBit = 0;
        spec.ChannelMode = c.channelMode;
        const uint16_t plain = StoredCrc(MakeFrame(spec).data());
        for (size_t offset = 0; offset < c.covered + 4; ++offset) {
            FrameSpec changed = spec;
            changed.Body.assign(offset + 1, 0);
            changed.Body[offset] = 0x01;
            const bool differs = StoredCrc(MakeFrame(changed).data()) != plain;
            EXPECT_EQ(differs, offset < c.covered)
                << "version " << c.version << " layer " << c.layer << " mode " << c.channelMode
                << " body byte " << offset;
        }
        // Header bytes 2 and 3 are covered too.
        FrameSpec copyright = spec;
        copyright.CopyrightBit = 1;
        EXPECT_NE(StoredCrc(MakeFrame(copyright).data()), plain);
    }
}

TEST(FrameSynthTest, XingFrameLayout)
{
    struct Case
    {
        int version;
        int bitrateIndex;
        int channelMode;
        size_t offset;
    };
    const Case cases[] = {{3, 9, 0, 36}, {3, 9, 1, 36}, {3, 9, 3, 21},
                          {2, 8, 0, 21}, {0, 8, 2, 21}, {2, 8, 3, 13}};
    XingSpec xing;
    xing.Frames = 0x01020304;
    xing.Bytes = 0x0A0B0C0D;
    for (int i = 0; i < 100; ++i)
        xing.Toc[static_cast<size_t>(i)] = static_cast<uint8_t>(i + 1);
    for (const Case& c : cases) {
        FrameSpec spec = Spec(c.version, 1, c.bitrateIndex, 0);
        spec.ChannelMode = c.channelMode;
        const auto frame = MakeXingFrame(spec, xing);
        const size_t x = c.offset;
        ASSERT_EQ(frame.size(), static_cast<size_t>(FrameLength(spec)));
        EXPECT_EQ(std::string(frame.begin() + x, frame.begin() + x + 4), "Xing");
        EXPECT_EQ(frame[x - 1], 0);
        const std::vector<uint8_t> fields(frame.begin() + x + 4, frame.begin() + x + 16);
        EXPECT_EQ(fields, (std::vector<uint8_t>{0, 0, 0, 0x0F, 1, 2, 3, 4, 10, 11, 12, 13}));
        EXPECT_EQ(frame[x + 16], 1);
        EXPECT_EQ(frame[x + 115], 100);
        EXPECT_EQ(frame[x + 116], 0);
    }

    // Without the byte count the seek table moves up to +12, as encoders write it.
    XingSpec noBytes = xing;
    noBytes.Flags = 0x05;
    const auto frame = MakeXingFrame(Spec(3, 1, 9, 0), noBytes);
    EXPECT_EQ(frame[36 + 7], 0x05);
    EXPECT_EQ(frame[36 + 11], 4);
    EXPECT_EQ(frame[36 + 12], 1);
    EXPECT_EQ(frame[36 + 111], 100);

    // Too short for a seek table: MPEG 2 Layer III at 8 kbit/s and 22050 Hz is 26 bytes.
    EXPECT_THROW(MakeXingFrame(Spec(2, 1, 1, 0), xing), std::invalid_argument);
}

// LAME's -V 4 file starts with a Xing frame (flags 0x0F, 86 frames, 20893 bytes, seek table,
// quality 60); the synthesiser rebuilds its first 156 bytes exactly.
TEST(FrameSynthTest, XingFrameMatchesRealEncoder)
{
    const auto bytes = ReadFile(FixturePath("vbr_xing.mp3"));
    const auto spec = SpecFromHeader(bytes.data());
    ASSERT_TRUE(spec.has_value());
    XingSpec xing;
    xing.Frames = 86;
    xing.Bytes = 20893;
    std::copy(bytes.begin() + 52, bytes.begin() + 152, xing.Toc.begin());
    xing.Quality = 60;
    const auto frame = MakeXingFrame(*spec, xing);
    ASSERT_EQ(frame.size(), 417u);
    EXPECT_EQ(std::vector<uint8_t>(frame.begin(), frame.begin() + 156),
              std::vector<uint8_t>(bytes.begin(), bytes.begin() + 156));
    EXPECT_NE(xing.Toc[99], 0); // the table was really copied
}

int LeadingTagSize(const std::vector<uint8_t>& tag)
{
    return tag[6] * 2097152 + tag[7] * 16384 + tag[8] * 128 + tag[9] + 10;
}

TEST(FrameSynthTest, LeadingTags)
{
    const auto raw = MakeLeadingTagRaw({0, 0, 2, 1}, 257);
    EXPECT_EQ(raw.size(), 267u);
    EXPECT_EQ(LeadingTagSize(raw), 267);
    EXPECT_EQ(std::string(raw.begin(), raw.begin() + 3), "ID3");

    const auto made = MakeLeadingTag(267, "TAG");
    EXPECT_EQ(made.size(), 267u);
    EXPECT_EQ(std::vector<uint8_t>(made.begin() + 6, made.begin() + 10),
              (std::vector<uint8_t>{0, 0, 2, 1}));
    EXPECT_EQ(std::string(made.begin(), made.begin() + 3), "TAG");

    const uint32_t everyByte = 10 + 2097152 + 16384 + 128 + 1;
    const auto big = MakeLeadingTag(everyByte, "MP3");
    EXPECT_EQ(std::vector<uint8_t>(big.begin() + 6, big.begin() + 10),
              (std::vector<uint8_t>{1, 1, 1, 1}));
    EXPECT_EQ(big.size(), everyByte);

    // Unmasked size bytes stay as given, whatever they claim.
    const auto unmasked = MakeLeadingTagRaw({0x80, 0, 0, 0xFF}, 3, "MP3");
    EXPECT_EQ(unmasked.size(), 13u);
    EXPECT_EQ(unmasked[6], 0x80);
    EXPECT_EQ(unmasked[9], 0xFF);

    // LAME's ID3 v2 header in the tagged fixture, read the same way.
    const auto tagged = ReadFile(FixturePath("tagged.mp3"));
    EXPECT_EQ(LeadingTagSize(tagged), 285);
    EXPECT_TRUE(SpecFromHeader(tagged.data() + 285).has_value());

    EXPECT_THROW(MakeLeadingTag(9), std::invalid_argument);
}

TEST(FrameSynthTest, TagV1MatchesRealEncoder)
{
    const auto tagged = ReadFile(FixturePath("tagged.mp3"));
    ASSERT_GE(tagged.size(), 128u);
    const std::vector<uint8_t> real(tagged.end() - 128, tagged.end());
    EXPECT_EQ(
        MakeTagV1("Fixture Title", "Fixture Artist", "Fixture Album", "2004", "Fixture comment", 8),
        real);

    const std::string thirty(30, 'x');
    const auto full = MakeTagV1(thirty, thirty, thirty, "1999", thirty, 255);
    EXPECT_EQ(std::string(full.begin() + 3, full.begin() + 33), thirty);
    EXPECT_EQ(std::string(full.begin() + 97, full.begin() + 127), thirty);
    EXPECT_EQ(full[127], 255);
    EXPECT_THROW(MakeTagV1(thirty + "y", "", "", "", "", 0), std::invalid_argument);
    EXPECT_THROW(MakeTagV1("", "", "", "19999", "", 0), std::invalid_argument);
}

TEST(FrameSynthTest, MakeFrameRejectsWhatItCannotBuild)
{
    FrameSpec mpeg2 = Spec(2, 1, 8, 0);
    mpeg2.Gains = {1, 2, 3, 4}; // one granule: two values for two channels
    EXPECT_THROW(MakeFrame(mpeg2), std::invalid_argument);
    FrameSpec layer2 = Spec(3, 2, 8, 0);
    layer2.Gains = {1, 2, 3, 4};
    EXPECT_THROW(MakeFrame(layer2), std::invalid_argument);

    FrameSpec wrongCount = Spec(3, 1, 9, 0);
    wrongCount.Gains = {1, 2};
    EXPECT_THROW(MakeFrame(wrongCount), std::invalid_argument);

    FrameSpec freeFormat = Spec(3, 1, 0, 0);
    EXPECT_THROW(MakeFrame(freeFormat), std::invalid_argument);
    freeFormat.Length = 100;
    const auto frame = MakeFrame(freeFormat);
    EXPECT_EQ(frame.size(), 100u);
    EXPECT_EQ(frame[2] >> 4, 0);

    FrameSpec bodyTooLong = Spec(3, 1, 9, 0);
    bodyTooLong.Body.assign(414, 1);
    EXPECT_THROW(MakeFrame(bodyTooLong), std::invalid_argument);
}

TEST(FrameSynthTest, StreamBuilderWritesWhatItBuilt)
{
    std::filesystem::path folder;
    {
        TempDir dir;
        folder = dir.Path;
        ASSERT_TRUE(std::filesystem::is_directory(folder));

        FrameSpec frame = Spec(3, 1, 9, 0);
        FrameSpec padded = Spec(3, 1, 9, 0, 1);
        StreamBuilder stream;
        stream.Append(MakeLeadingTag(267))
            .Xing(frame, XingSpec{})
            .Frames(frame, 2)
            .Frame(padded)
            .Append(MakeTagV1("t", "a", "b", "2000", "c", 1));
        EXPECT_EQ(stream.Size(), 267u + 417 + 417 * 2 + 418 + 128);
        EXPECT_EQ(stream.FrameOffsets(), (std::vector<size_t>{684, 1101, 1518}));

        const auto path = dir.File("stream.mp3");
        stream.WriteTo(path);
        EXPECT_EQ(ReadFile(path), stream.Bytes());
    }
    EXPECT_FALSE(std::filesystem::exists(folder));
    EXPECT_THROW(ReadFile(folder / "stream.mp3"), std::runtime_error);
}

} // namespace
} // namespace mevrada::test
