// The LAME tag of a header frame: the encoders' fixtures read back with their delay, padding,
// music length and tag CRC, and a written tag reads back field for field.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

#include "analysis/lame_tag.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

TEST(LameTag, ChecksumIsTheReflectedCrc16)
{
    // The published check value of this CRC (reflected 0x8005, initial 0) over "123456789".
    const char* text = "123456789";
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text);
    EXPECT_EQ(LameCrc16(std::span(bytes, std::strlen(text))), 0xBB3D);
    // Fed in two pieces it gives the same.
    EXPECT_EQ(LameCrc16(std::span(bytes + 4, 5), LameCrc16(std::span(bytes, 4))), 0xBB3D);

    // A music CRC runs over a whole file, taken eight bytes at a time: over any bytes, in pieces
    // of any length, it gives what the register gives bit by bit.
    std::vector<std::uint8_t> music(5000);
    for (std::size_t i = 0; i < music.size(); ++i)
        music[i] = static_cast<std::uint8_t>(i * 2654435761u >> 13);
    std::uint16_t bitwise = 0;
    for (const std::uint8_t b : music) {
        bitwise ^= b;
        for (int bit = 0; bit < 8; ++bit)
            bitwise =
                static_cast<std::uint16_t>(bitwise & 1 ? (bitwise >> 1) ^ 0xA001 : bitwise >> 1);
    }
    EXPECT_EQ(LameCrc16(music), bitwise);
    for (const std::size_t piece : {1u, 3u, 7u, 8u, 13u, 1000u}) {
        std::uint16_t crc = 0;
        for (std::size_t at = 0; at < music.size(); at += piece)
            crc = LameCrc16(std::span(music).subspan(at, std::min(piece, music.size() - at)), crc);
        EXPECT_EQ(crc, bitwise) << piece;
    }
}

TEST(LameTag, EncoderFixturesReadWithTheirDelayPaddingAndChecksum)
{
    struct Case
    {
        const char* file;
        std::size_t frameStart; // where the header frame starts (after a leading tag)
        std::uint32_t musicLength;
    };
    // lame 3.100 writes an encoder delay of 576 and, for these 2.2 s inputs, padding 1476.
    const Case cases[] = {
        {"vbr_xing.mp3", 0, 20893},
        {"cbr_info.mp3", 0, 36361},
        {"tagged.mp3", 285, 36361},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const auto bytes = test::ReadFile(test::FixturePath(c.file));
        const auto frame = std::span(bytes).subspan(c.frameStart, 417);
        // MPEG 1 stereo: Xing fields at 36, all four flags, so the tag starts at 156.
        EXPECT_EQ(LameTagOffset(frame), 156u);
        const auto tag = LameTagOfFrame(frame);
        ASSERT_TRUE(tag.has_value());
        EXPECT_EQ(std::memcmp(tag->Encoder.data(), "LAME3.100", 9), 0);
        EXPECT_EQ(tag->Delay, 576);
        EXPECT_EQ(tag->Padding, 1476);
        EXPECT_EQ(tag->MusicLength, c.musicLength);
        EXPECT_EQ(tag->TagCrc, LameCrc16(frame.first(190)));
        // Written back over a copy, the tag gives the same bytes.
        std::vector<std::uint8_t> copy(frame.begin(), frame.end());
        std::memset(&copy[156], 0, lame::Size);
        WriteLameTag(*tag, std::span<std::uint8_t, lame::Size>(&copy[156], lame::Size));
        EXPECT_TRUE(std::equal(copy.begin(), copy.end(), frame.begin()));
    }
}

TEST(LameTag, FramesWithoutATagHaveNone)
{
    // Fixtures encoded with -t start with an audio frame; zeros after the Xing fields are no tag.
    for (const char* file : {"cbr128.mp3", "mono.mp3", "layer2.mp2"}) {
        const auto bytes = test::ReadFile(test::FixturePath(file));
        EXPECT_FALSE(LameTagOfFrame(std::span(bytes).first(700)).has_value()) << file;
    }
    auto bytes = test::ReadFile(test::FixturePath("vbr_xing.mp3"));
    std::memset(&bytes[156], 0, lame::Size);
    EXPECT_FALSE(LameTagOfFrame(std::span(bytes).first(417)).has_value());
    // A frame too short to hold the tag after its Xing fields.
    EXPECT_EQ(LameTagOffset(std::span(bytes).first(180)), 0u);
}

TEST(LameTag, DelayAndPaddingShareThreeBytesAndAreHeldTo12Bits)
{
    struct Case
    {
        int delay, padding;
        std::uint8_t b0, b1, b2;
        int readDelay, readPadding;
    };
    const Case cases[] = {
        {576, 1476, 0x24, 0x05, 0xC4, 576, 1476},   {0, 0, 0x00, 0x00, 0x00, 0, 0},
        {4095, 4095, 0xFF, 0xFF, 0xFF, 4095, 4095}, {1, 2048, 0x00, 0x18, 0x00, 1, 2048},
        {5000, -3, 0xFF, 0xF0, 0x00, 4095, 0}, // out of range: held to the field
    };
    for (const Case& c : cases) {
        LameTag tag;
        std::memcpy(tag.Encoder.data(), "Test", 4);
        tag.Delay = c.delay;
        tag.Padding = c.padding;
        std::array<std::uint8_t, lame::Size> out{};
        WriteLameTag(tag, out);
        EXPECT_EQ(out[21], c.b0) << c.delay;
        EXPECT_EQ(out[22], c.b1) << c.delay;
        EXPECT_EQ(out[23], c.b2) << c.delay;
        const auto back = ParseLameTag(out);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->Delay, c.readDelay);
        EXPECT_EQ(back->Padding, c.readPadding);
    }
}

TEST(LameTag, SealingStoresTheChecksumOfTheBytesBeforeIt)
{
    auto bytes = test::ReadFile(test::FixturePath("vbr_xing.mp3"));
    std::vector<std::uint8_t> frame(bytes.begin(), bytes.begin() + 417);
    frame[160] ^= 0x10; // a changed field
    SealLameTag(frame, 156);
    const std::uint16_t crc = LameCrc16(std::span(frame).first(190));
    EXPECT_EQ(frame[190], crc >> 8);
    EXPECT_EQ(frame[191], crc & 0xFF);
    EXPECT_NE(crc, 0x39D2); // the fixture's own value no longer fits
}

} // namespace
} // namespace mevrada
