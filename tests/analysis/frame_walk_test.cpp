// The frame walk and the facts of a frame's place in its stream: the main data area and the
// reservoir depth by the numbers of the standards, when a header continues a stream, and the
// walker over synthesised streams (damage, the end of the bytes, reads in small blocks).

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "analysis/frame_walk.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

FrameHeader HeaderOf(const test::FrameSpec& spec)
{
    const auto bytes = test::HeaderBytes(spec);
    return FrameHeader::Decode(bytes.data());
}

TEST(FrameWalk, MainDataAreaIsWhatFollowsHeaderCrcAndSideInformation)
{
    // Frame bytes by ISO/IEC 11172-3 / 13818-3 (144 or 72 * bitrate / rate + padding), less the
    // 4 header bytes, the 2 CRC bytes when protected and the side information (32, 17 or 9).
    struct Case
    {
        int version, bitrate, rate, padding, protection, mode;
        int mainData;
    };
    const Case cases[] = {
        {3, 9, 0, 0, 1, 0, 417 - 4 - 32},     // MPEG 1, 128 kbit/s, 44100 Hz, stereo: 381
        {3, 9, 0, 0, 0, 0, 417 - 4 - 2 - 32}, // the same with a CRC: 379
        {3, 9, 0, 1, 0, 0, 418 - 4 - 2 - 32}, // and the padding slot, which is main data
        {3, 9, 0, 0, 1, 3, 417 - 4 - 17},     // mono
        {3, 1, 1, 0, 1, 0, 96 - 4 - 32},      // 32 kbit/s at 48000 Hz: the smallest MPEG 1
        {2, 8, 0, 0, 1, 0, 208 - 4 - 17},     // MPEG 2, 64 kbit/s, 22050 Hz: 72 * 64000 / 22050
        {2, 8, 0, 0, 0, 3, 208 - 4 - 2 - 9},  // MPEG 2 mono with a CRC
        {0, 1, 2, 0, 1, 3, 72 - 4 - 9},       // MPEG 2.5, 8 kbit/s, 8000 Hz, mono
    };
    for (const Case& c : cases) {
        test::FrameSpec spec;
        spec.VersionCode = c.version;
        spec.BitrateIndex = c.bitrate;
        spec.SampleRateIndex = c.rate;
        spec.Padding = c.padding;
        spec.ProtectionBit = c.protection;
        spec.ChannelMode = c.mode;
        SCOPED_TRACE(testing::Message() << "version " << c.version << " bitrate " << c.bitrate
                                        << " protection " << c.protection << " mode " << c.mode);
        const FrameHeader h = HeaderOf(spec);
        ASSERT_TRUE(h.IsValid());
        EXPECT_EQ(MainDataBytes(h), c.mainData);
    }
}

TEST(FrameWalk, MainDataBeginReadsTheWholeFieldAfterTheCrc)
{
    // main_data_begin all ones: the deepest reservoir the field can name.
    struct Case
    {
        int version, protection, mode;
        int deepest;
    };
    const Case cases[] = {
        {3, 1, 0, 511},
        {3, 0, 3, 511},
        {2, 1, 0, 255},
        {0, 0, 3, 255},
    };
    for (const Case& c : cases) {
        test::FrameSpec spec;
        spec.VersionCode = c.version;
        spec.ProtectionBit = c.protection;
        spec.ChannelMode = c.mode;
        spec.BitrateIndex = 8;
        spec.Body = {0xFF, 0xFF};
        SCOPED_TRACE(testing::Message()
                     << "version " << c.version << " protection " << c.protection);
        const auto frame = test::MakeFrame(spec);
        const FrameHeader h = FrameHeader::Decode(frame.data());
        EXPECT_EQ(MaxReservoirBytes(h), c.deepest);
        EXPECT_EQ(MainDataBegin(h, frame.data()), c.deepest);
        // A value of the field's own: MPEG 1 takes the top bit of the next byte, the lower
        // rates the first byte alone.
        spec.Body = {0x53, 0x80};
        const auto other = test::MakeFrame(spec);
        EXPECT_EQ(MainDataBegin(h, other.data()), c.version == 3 ? 0xA7 : 0x53);
    }
}

TEST(FrameWalk, SameStreamComparesWhatEachUseNeeds)
{
    test::FrameSpec base;
    struct Case
    {
        const char* change;
        void (*apply)(test::FrameSpec&);
        bool syntax, rate, format;
    };
    const Case cases[] = {
        {"bitrate", [](test::FrameSpec& s) { s.BitrateIndex = 5; }, true, true, true},
        {"padding and CRC",
         [](test::FrameSpec& s) {
             s.Padding = 1;
             s.ProtectionBit = 0;
         },
         true, true, true},
        {"joint stereo", [](test::FrameSpec& s) { s.ChannelMode = 1; }, true, true, true},
        {"mono", [](test::FrameSpec& s) { s.ChannelMode = 3; }, true, true, false},
        {"sample rate", [](test::FrameSpec& s) { s.SampleRateIndex = 1; }, true, false, false},
        {"layer", [](test::FrameSpec& s) { s.LayerCode = 2; }, false, false, false},
        {"version", [](test::FrameSpec& s) { s.VersionCode = 2; }, false, false, false},
    };
    const FrameHeader a = HeaderOf(base);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        test::FrameSpec spec = base;
        c.apply(spec);
        const FrameHeader b = HeaderOf(spec);
        EXPECT_EQ(SameStream(a, b), c.syntax);
        EXPECT_EQ(SameStream(a, b, StreamMatch::Rate), c.rate);
        EXPECT_EQ(SameStream(a, b, StreamMatch::Format), c.format);
        EXPECT_EQ(SameStream(b, a, StreamMatch::Format), c.format);
    }
}

TEST(FrameWalk, NextHeaderContinuesReadsTheFirstTwoBytesOnly)
{
    const FrameHeader h = HeaderOf({});
    struct Case
    {
        std::uint8_t bytes[4];
        bool continues;
    };
    const Case cases[] = {
        {{0xFF, 0xFB, 0x90, 0x00}, true},  // the same stream
        {{0xFF, 0xFA, 0x50, 0xC0}, true},  // another bitrate, a CRC, mono
        {{0xFF, 0xFB, 0xFF, 0xFF}, true},  // the later fields are not read
        {{0xFF, 0xFD, 0x90, 0x00}, false}, // Layer II
        {{0xFF, 0xF3, 0x90, 0x00}, false}, // MPEG 2
        {{0xFF, 0xEB, 0x90, 0x00}, false}, // reserved version
        {{0xFF, 0x7B, 0x90, 0x00}, false}, // the sync bits of byte 1 are broken
        {{0xFE, 0xFB, 0x90, 0x00}, false}, // byte 0 is no sync
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << int(c.bytes[0]) << ' ' << int(c.bytes[1]));
        EXPECT_EQ(NextHeaderContinues(h, c.bytes), c.continues);
    }
}

struct Walked
{
    std::vector<std::int64_t> Offsets;
    std::vector<int> Begins;
    std::int64_t Position = 0;
    bool Broken = false;
};

template <typename Bytes> Walked WalkAll(Bytes bytes, std::int64_t from, std::int64_t end)
{
    Walked out;
    FrameWalker walker(bytes, from, end);
    for (WalkedFrame frame; walker.Next(frame);) {
        out.Offsets.push_back(frame.Offset);
        out.Begins.push_back(frame.MainDataBegin);
        EXPECT_EQ(frame.End(), walker.Position());
    }
    out.Position = walker.Position();
    out.Broken = walker.Broken();
    return out;
}

// A stream of frames of different sizes and layers with main_data_begin values 0, 1, 2, ...
// (Layer III), then `tail`.
test::StreamBuilder Stream(const std::vector<std::uint8_t>& tail)
{
    test::StreamBuilder stream;
    const int bitrates[] = {9, 5, 14, 1, 9};
    for (int i = 0; i < 5; ++i) {
        test::FrameSpec spec;
        spec.BitrateIndex = bitrates[i];
        spec.ProtectionBit = i % 2;
        spec.Padding = i == 2 ? 1 : 0;
        spec.Body = {static_cast<std::uint8_t>(i >> 1), static_cast<std::uint8_t>(i << 7)};
        stream.Frame(spec);
    }
    test::FrameSpec layer2;
    layer2.LayerCode = 2;
    stream.Frame(layer2);
    stream.Append(tail);
    return stream;
}

TEST(FrameWalk, WalkerGoesHeaderToHeaderAndStopsAtDamage)
{
    const std::vector<std::uint8_t> damage = {0x00, 0xFF, 0xFB, 0x90, 0x00, 0x00, 0x00};
    const test::StreamBuilder stream = Stream(damage);
    const auto& bytes = stream.Bytes();
    const auto memory = [&](std::int64_t pos, std::size_t count) -> const std::uint8_t* {
        return pos + static_cast<std::int64_t>(count) > static_cast<std::int64_t>(bytes.size())
                   ? nullptr
                   : bytes.data() + pos;
    };
    const std::vector<std::int64_t> starts(stream.FrameOffsets().begin(),
                                           stream.FrameOffsets().end());
    const std::int64_t audioEnd = static_cast<std::int64_t>(bytes.size() - damage.size());

    // Through the damage: every frame, then a stop where the bytes are no header.
    Walked all = WalkAll(memory, 0, static_cast<std::int64_t>(bytes.size()));
    EXPECT_EQ(all.Offsets, starts);
    EXPECT_EQ(all.Begins, (std::vector<int>{0, 1, 2, 3, 4, 0}));
    EXPECT_TRUE(all.Broken);
    EXPECT_EQ(all.Position, audioEnd);

    // Up to the end of the audio: the same frames, and a walk that ends whole.
    Walked audio = WalkAll(memory, 0, audioEnd);
    EXPECT_EQ(audio.Offsets, starts);
    EXPECT_FALSE(audio.Broken);

    // From the third frame; and an end inside a frame: the frame that starts before it counts.
    Walked later = WalkAll(memory, starts[2], starts[4] - 1);
    EXPECT_EQ(later.Offsets, (std::vector<std::int64_t>{starts[2], starts[3]}));
    EXPECT_EQ(later.Position, starts[4]);
    EXPECT_FALSE(later.Broken);

    // A start that is no frame start: the walk stops at once.
    Walked wrong = WalkAll(memory, starts[1] + 1, audioEnd);
    EXPECT_TRUE(wrong.Offsets.empty());
    EXPECT_TRUE(wrong.Broken);
}

TEST(FrameWalk, WalkerOverFileBlocksMatchesTheWholeBytes)
{
    // A stream whose last frame is cut off inside its side information.
    test::StreamBuilder stream = Stream({});
    test::FrameSpec last;
    auto cut = test::MakeFrame(last);
    cut.resize(5);
    stream.Append(cut);
    const auto& bytes = stream.Bytes();
    const auto size = static_cast<std::int64_t>(bytes.size());
    const auto memory = [&](std::int64_t pos, std::size_t count) -> const std::uint8_t* {
        return pos + static_cast<std::int64_t>(count) > size ? nullptr : bytes.data() + pos;
    };
    const Walked whole = WalkAll(memory, 0, size);
    ASSERT_EQ(whole.Offsets.size(), stream.FrameOffsets().size() + 1);
    EXPECT_EQ(whole.Begins.back(), -1); // the cut frame has no main_data_begin to tell
    EXPECT_EQ(whole.Position, size - 5 + 417);

    // Blocks far smaller than a frame, and of a size that splits headers: the same walk.
    for (const std::size_t block : {7u, 64u, 1000u, 1u << 20}) {
        SCOPED_TRACE(block);
        int reads = 0;
        FileBlocks blocks(
            [&](std::int64_t pos, std::uint8_t* out, std::size_t count) -> std::size_t {
                ++reads;
                if (pos >= size)
                    return 0;
                const auto n = std::min<std::size_t>(count, static_cast<std::size_t>(size - pos));
                std::memcpy(out, bytes.data() + pos, n);
                return n;
            },
            block);
        const Walked walked = WalkAll(
            [&](std::int64_t pos, std::size_t count) { return blocks(pos, count); }, 0, size);
        EXPECT_EQ(walked.Offsets, whole.Offsets);
        EXPECT_EQ(walked.Begins, whole.Begins);
        EXPECT_EQ(walked.Position, whole.Position);
        EXPECT_EQ(walked.Broken, whole.Broken);
        EXPECT_GT(reads, 0);
    }
}

} // namespace
} // namespace mevrada
