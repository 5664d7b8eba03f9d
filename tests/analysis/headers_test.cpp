// Frame headers, Xing headers and frame gains, checked against the synthesiser's independent
// arithmetic and byte layouts (every valid header code: tables_test.cpp).

#include <gtest/gtest.h>

#include <span>

#include "analysis/frame_gains.h"
#include "analysis/frame_header.h"
#include "analysis/xing_header.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

TEST(FrameHeaderFacts, SamplesAndCrcCoverageByLayer)
{
    struct Case
    {
        int version, layer, mode;
        // For Layer III the CRC covers the last two header bytes plus the side information, whose
        // size depends on version and channels: 32 or 17 bytes for MPEG 1, 17 or 9 for the others.
        int samples, crcBytes;
    };
    const Case cases[] = {
        {3, 3, 0, 384, 2},       // Layer I: the CRC covers header bytes 2 and 3 here
        {3, 2, 0, 1152, 2},      // Layer II
        {3, 1, 0, 1152, 2 + 32}, // MPEG 1 Layer III, two channels
        {3, 1, 3, 1152, 2 + 17}, // MPEG 1 Layer III, mono
        {2, 1, 1, 576, 2 + 17},  // MPEG 2 Layer III: one granule
        {0, 1, 3, 576, 2 + 9},   // MPEG 2.5 Layer III mono
    };
    for (const Case& c : cases) {
        test::FrameSpec spec;
        spec.VersionCode = c.version;
        spec.LayerCode = c.layer;
        spec.ChannelMode = c.mode;
        spec.BitrateIndex = 5;
        // The temporary header array lives only until the end of this statement, so Decode must
        // take its fields out of the bytes before it returns.
        const FrameHeader h = FrameHeader::Decode(test::HeaderBytes(spec).data());
        EXPECT_EQ(h.SamplesPerFrame(), c.samples) << c.version << "/" << c.layer;
        EXPECT_EQ(h.CrcCoveredBytes(), c.crcBytes) << c.version << "/" << c.layer;
    }
}

TEST(FrameHeaderFacts, ReservedCodesAreNotValid)
{
    // 0xFB holds the last three sync bits, version 3, layer 1 and protection bit 1. 0x90 holds
    // bitrate index 9 and sample-rate index 0.
    const std::array<std::uint8_t, 4> valid{0xFF, 0xFB, 0x90, 0x00};
    // The base header has to be valid first, or the broken copies below could be refused for a
    // reason other than the one named.
    ASSERT_TRUE(FrameHeader::Decode(valid.data()).IsValid());
    struct Case
    {
        const char* name;
        int byte;
        std::uint8_t value;
    };
    // Each value spoils one field and leaves the rest of its byte as it was. For example, 0xFB to
    // 0xEB turns version bits 11 into 01, and 0x90 to 0x9C turns sample-rate bits 00 into 11.
    const Case cases[] = {
        {"sync byte", 0, 0xFE},           {"sync bits of byte 1", 1, 0xDB},
        {"reserved version", 1, 0xEB},    {"reserved layer", 1, 0xF9},
        {"free format", 2, 0x00},         {"bitrate index 15", 2, 0xF0},
        {"sample-rate index 3", 2, 0x9C}, {"reserved emphasis", 3, 0x02},
    };
    for (const Case& c : cases) {
        auto bytes = valid;
        bytes[static_cast<std::size_t>(c.byte)] = c.value;
        EXPECT_FALSE(FrameHeader::Decode(bytes.data()).IsValid()) << c.name;
    }
}

// Entries rise by two, so a shifted or reordered table cannot compare equal. The last is first +
// 198, which fits a byte while first is at most 57.
std::array<std::uint8_t, 100> CountingToc(std::uint8_t first)
{
    std::array<std::uint8_t, 100> toc{};
    for (std::size_t i = 0; i < toc.size(); ++i)
        toc[i] = static_cast<std::uint8_t>(first + i * 2);
    return toc;
}

// Reading back alone would miss a mistake shared by writer and parser, such as a swapped byte
// order, so the written bytes are also compared with a second layout.
TEST(XingHeaderLayout, WrittenHeadersReadBackAndMatchTheEncoderLayout)
{
    struct Case
    {
        const char* name;
        XingHeader header;
    };
    // 0xFEDCBA98 has four different bytes and its top bit set, which shows both byte-order and
    // sign mistakes.
    const Case cases[] = {
        {"all fields", {false, xing::AllFlags, 12345, 0xFEDCBA98u, CountingToc(1), 50}},
        {"info marker", {true, xing::AllFlags, 7, 9000, CountingToc(3), 100}},
        {"largest counts", {false, xing::AllFlags, 0xFFFFFFFFu, 0xFFFFFFFFu, CountingToc(0), 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<std::uint8_t, xing::Size> bytes{};
        WriteXingHeader(c.header, bytes);
        const std::optional<XingHeader> read = ParseXingHeader(bytes);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Info, c.header.Info);
        EXPECT_EQ(read->Flags, c.header.Flags);
        EXPECT_EQ(read->Frames, c.header.Frames);
        EXPECT_EQ(read->Bytes, c.header.Bytes);
        EXPECT_EQ(read->Toc, c.header.Toc);
        EXPECT_EQ(read->Quality, c.header.Quality);

        // The synthesiser lays the same fields out on its own: the bytes must be the same.
        test::XingSpec spec;
        spec.Marker = c.header.Info ? "Info" : "Xing";
        spec.Flags = c.header.Flags;
        spec.Frames = c.header.Frames;
        spec.Bytes = c.header.Bytes;
        spec.Toc = c.header.Toc;
        spec.Quality = c.header.Quality;
        test::FrameSpec frameSpec;
        const auto frame = test::MakeXingFrame(frameSpec, spec);
        const auto x = static_cast<std::size_t>(test::XingOffset(frameSpec));
        // The header sits inside a whole frame at an offset that follows from the frame's version
        // and mode, so only the bytes from there on are compared.
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), frame.begin() + static_cast<long>(x)));
    }
}

// Fields keep fixed places whatever the flags say: with only the seek table flagged, the table is
// still found behind the unflagged counts.
TEST(XingHeaderLayout, FieldsWithoutFlagOrPastTheBytesReadAsAbsent)
{
    // Every field is nonzero, so a value that was read differs from the zero that stands for an
    // absent one.
    XingHeader full{false, xing::AllFlags, 400, 80000, CountingToc(2), 60};
    std::array<std::uint8_t, xing::Size> bytes{};
    WriteXingHeader(full, bytes);
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        std::size_t length;
        // A flag survives parsing only if its whole field lies within the given length. Two of the
        // four byte-count bytes are not enough, so that flag and all later ones are dropped.
        std::uint32_t flagsRead;
    };
    const Case cases[] = {
        {"frames only", xing::FramesFlag, xing::Size, xing::FramesFlag},
        {"seek table only", xing::TocFlag, xing::Size, xing::TocFlag},
        {"cut before the quality", xing::AllFlags, xing::Quality,
         xing::FramesFlag | xing::BytesFlag | xing::TocFlag},
        {"cut inside the byte count", xing::AllFlags, xing::Bytes + 2, xing::FramesFlag},
        {"marker and flags only", xing::AllFlags, xing::Frames, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto flagged = bytes;
        // The flags are a big-endian 32-bit number, so the four flag bits are in its last byte.
        flagged[xing::Flags + 3] = static_cast<std::uint8_t>(c.flags);
        // The bytes past the shortened length still hold the real fields, so a parser that ignored
        // the length would return them and fail the checks below.
        const auto read = ParseXingHeader(std::span(flagged.data(), c.length));
        ASSERT_TRUE(read);
        EXPECT_EQ(read->Flags, c.flagsRead);
        EXPECT_EQ(read->Frames, (c.flagsRead & xing::FramesFlag) ? full.Frames : 0u);
        EXPECT_EQ(read->Bytes, (c.flagsRead & xing::BytesFlag) ? full.Bytes : 0u);
        EXPECT_EQ(read->Toc, (c.flagsRead & xing::TocFlag) ? full.Toc : decltype(full.Toc){});
        EXPECT_EQ(read->Quality, (c.flagsRead & xing::QualityFlag) ? full.Quality : 0u);
    }
    // All four marker letters must match; three from "Xing" are not enough, even with every flag
    // set.
    const std::array<std::uint8_t, 8> noMarker{'X', 'i', 'n', 'f', 0, 0, 0, 15};
    EXPECT_FALSE(ParseXingHeader(noMarker));
    // The marker and the flags take four bytes each, so seven bytes cannot hold a header even
    // though the marker is intact.
    EXPECT_FALSE(ParseXingHeader(std::span(bytes.data(), 7)));
}

TEST(XingHeaderLayout, ByteCountIsHeldAtTheLargest32BitValue)
{
    // The field has 32 bits while file sizes have 64. 0xFFFFFFFF is the last exact count and also
    // stands for anything larger.
    const std::pair<std::int64_t, std::uint32_t> cases[] = {
        {0, 0},
        {417, 417},
        {0xFFFFFFFFll, 0xFFFFFFFFu},
        {0x100000000ll, 0xFFFFFFFFu},        // 4 GiB: would wrap to 0
        {0x100000000ll + 4096, 0xFFFFFFFFu}, // would wrap to 4096
    };
    for (const auto& [bytes, field] : cases)
        EXPECT_EQ(XingByteCount(bytes), field) << bytes;
}

TEST(FrameGainValues, RewrittenFramesEqualFramesBuiltWithTheNewGains)
{
    struct Case
    {
        int versionCode, channelMode, protectionBit;
        std::vector<std::uint8_t> before, after;
    };
    // MPEG 1 frames carry two granules, hence four gains for two channels and two for mono; the
    // other versions have one granule and half as many. Values such as 0, 1, 128 and 255 exercise
    // both end bits of the field.
    const Case cases[] = {
        {3, 0, 1, {150, 152, 154, 156}, {160, 0, 255, 1}},
        {3, 1, 0, {1, 128, 255, 0}, {2, 129, 254, 3}},
        {3, 3, 1, {100, 101}, {0, 255}},
        {3, 3, 0, {0xFF, 0x81}, {0x7E, 0x00}},
        {2, 0, 0, {150, 152}, {255, 0}},
        {2, 3, 0, {0x81}, {0x7E}},
        {0, 1, 0, {1, 254}, {2, 253}},
        {0, 3, 1, {200}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.versionCode << "/" << c.channelMode << "/" << c.protectionBit);
        test::FrameSpec spec;
        spec.VersionCode = c.versionCode;
        spec.BitrateIndex = 8;
        spec.ChannelMode = c.channelMode;
        spec.ProtectionBit = c.protectionBit;
        spec.Fill = 0xA5; // neighbouring bits set, so a shifted read or write shows
        spec.Gains = c.before;
        auto frame = test::MakeFrame(spec);
        const FrameHeader h = FrameHeader::Decode(frame.data());
        // The gain functions get a bare pointer and no length, so the frame must be known to be
        // long enough before they run.
        ASSERT_LE(GainBytesNeeded(h), static_cast<int>(frame.size()));

        const FrameGains read = ReadFrameGains(h, frame.data());
        ASSERT_EQ(read.Count, static_cast<int>(c.before.size()));
        EXPECT_TRUE(std::equal(c.before.begin(), c.before.end(), read.Values.begin()));

        // Starting from the gains just read keeps Count right; only the values are replaced.
        FrameGains changed = read;
        std::copy(c.after.begin(), c.after.end(), changed.Values.begin());
        WriteFrameGains(h, frame.data(), changed);
        spec.Gains = c.after;
        // Every other bit stays, and a frame with a CRC carries the one of its new bytes.
        EXPECT_EQ(frame, test::MakeFrame(spec));
        // Protection bit 0 means that a CRC follows the header. It is recomputed here from the
        // final bytes, so the check does not rest on the rebuilt frame alone.
        if (c.protectionBit == 0) {
            EXPECT_EQ(test::StoredCrc(frame.data()), test::FrameCrc(frame.data(), frame.size()));
        }
    }
}

TEST(FrameGainValues, CrcStepMatchesAnIndependentCrc)
{
    const std::uint8_t bytes[] = {0x90, 0x04, 0x12, 0xFE, 0x00, 0x7F, 0x80, 0x33};
    std::uint16_t crc = 0xFFFF;
    for (std::uint8_t b : bytes)
        crc = MpegCrcStep(b, crc);
    EXPECT_EQ(crc, test::MpegCrc(bytes, sizeof bytes));
    EXPECT_EQ(MpegCrcBytes(bytes, sizeof bytes, 0xFFFF), crc);
    // Starting at the fourth byte with another register value shows that neither the start address
    // nor 0xFFFF is built in.
    EXPECT_EQ(MpegCrcBytes(bytes + 3, 5, 0x1234), test::MpegCrc(bytes + 3, 5, 0x1234));
}

TEST(FrameGainValues, CrcOfEveryLengthAndStartMatchesTheBitwiseCrc)
{
    // Lengths around the groups of bytes the CRC takes at once, the tail of each length, and
    // start values with either byte set.
    std::uint8_t bytes[41];
    // The second term changes every four bytes, so neighbouring groups differ by more than a
    // steady step: byte 0 is 7, byte 1 is 158 and byte 4 is 126.
    for (std::size_t i = 0; i < sizeof bytes; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 151 + 7) ^ ((i >> 2) * 29));
    for (const std::uint16_t start : {0xFFFF, 0x0000, 0x8005, 0x1200, 0x0034}) {
        // Length 0 is included: no step runs, so the start value must come back unchanged.
        for (std::size_t n = 0; n <= sizeof bytes; ++n) {
            std::uint16_t crc = start;
            for (std::size_t i = 0; i < n; ++i)
                crc = MpegCrcStep(bytes[i], crc);
            EXPECT_EQ(MpegCrcBytes(bytes, n, start), crc) << "length " << n << " from " << start;
            // Starting one byte later also tests an odd address. The length drops by one to stay
            // inside the array, except at n = 0, where the unsigned subtraction would wrap.
            EXPECT_EQ(MpegCrcBytes(bytes + 1, n - (n > 0), start),
                      test::MpegCrc(bytes + 1, n - (n > 0), start))
                << "length " << n << " from " << start;
        }
    }
}

} // namespace
} // namespace mevrada
