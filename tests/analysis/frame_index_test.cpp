// Frame starts kept by the gain scan, and the exact offsets FrameToOffset takes from them.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "analysis/analyser.h"
#include "analysis/frame_offset.h"
#include "analysis/gain_scan.h"
#include "base/progress.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

using test::FrameSpec;
using test::StreamBuilder;
using Bytes = std::vector<std::uint8_t>;

TEST(FrameIndex, NearestKeptFrameAtOrBefore)
{
    FrameIndex index;
    for (int i = 0; i < 100; ++i)
        index.Add(1000 + 10 * i);
    struct Case
    {
        std::int32_t frame;
        std::int32_t kept; // -1: none
    } cases[] = {{0, 0},   {1, 0},   {31, 0},  {32, 32},  {33, 32}, {63, 32},
                 {64, 64}, {96, 96}, {99, 96}, {100, -1}, {-1, -1}};
    EXPECT_EQ(index.Frames(), 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frame);
        const FrameIndex::Entry entry = index.Before(c.frame);
        if (c.kept < 0) {
            EXPECT_EQ(entry.Start, -1);
        } else {
            EXPECT_EQ(entry.Frame, c.kept);
            EXPECT_EQ(entry.Start, 1000 + 10 * c.kept);
        }
    }
    EXPECT_EQ(FrameIndex().Before(0).Start, -1);
}

TEST(FrameIndex, AnHourOfTheDensestStreamStaysUnderAMegabyte)
{
    // Layer I at 48 kHz: 384 samples a frame, 125 frames a second.
    FrameIndex index;
    const std::int32_t hour = 48000 / 384 * 3600;
    for (std::int32_t i = 0; i < hour; ++i)
        index.Add(static_cast<std::int64_t>(i) * 144);
    EXPECT_EQ(index.Frames(), hour);
    EXPECT_LT(index.MemoryBytes(), 1000000u);
    EXPECT_EQ(index.Before(hour - 1).Start, static_cast<std::int64_t>(hour - 1) / 32 * 32 * 144);
}

// Frame starts from `from` to `end`, header to header by the test synthesiser's arithmetic.
std::vector<std::int64_t> WalkFrames(const Bytes& bytes, std::size_t from, std::size_t end)
{
    std::vector<std::int64_t> starts;
    while (from + 4 <= end) {
        const auto spec = test::SpecFromHeader(bytes.data() + from);
        if (!spec || test::FrameLength(*spec) == 0 || from + test::FrameLength(*spec) > end)
            break;
        starts.push_back(static_cast<std::int64_t>(from));
        from += static_cast<std::size_t>(test::FrameLength(*spec));
    }
    return starts;
}

struct Opened
{
    MPEGData data;
    GainScanResult result;
};

Opened OpenAndScan(AnalysisFile& file, const std::string& path)
{
    Opened o;
    EXPECT_EQ(AnalyseFile(file, path, o.data), ValidMpegFile) << path;
    GainProfileData profile;
    o.result = RunGainScan(file, o.data, profile);
    return o;
}

// After a completed scan the frame count is every frame of the audio and each frame's offset is
// where that frame begins; frame 0 is the start and the frame count the end of the audio.
void ExpectExactOffsets(const std::string& path, const std::vector<std::int64_t>& starts,
                        std::int64_t audioEnd)
{
    AnalysisFile file;
    const Opened o = OpenAndScan(file, path);
    ASSERT_EQ(o.result, GainScanResult::Completed);
    ASSERT_NE(o.data.Frames, nullptr);
    EXPECT_EQ(o.data.FrameCount, static_cast<std::int32_t>(starts.size()));
    EXPECT_EQ(o.data.AudioEnd, audioEnd);
    EXPECT_EQ(FrameToOffset(file, o.data, 0), o.data.AudioStart);
    EXPECT_EQ(FrameToOffset(file, o.data, o.data.FrameCount), audioEnd);
    for (std::size_t f = 1; f < starts.size(); ++f)
        ASSERT_EQ(FrameToOffset(file, o.data, static_cast<std::int32_t>(f)), starts[f])
            << "frame " << f;
    // The frames between two frame starts are counted from the numbers the scan gave them, and
    // agree with a walk over the bytes between (the record without its index).
    MPEGData unindexed = o.data;
    unindexed.Frames.reset();
    const std::int32_t n = o.data.FrameCount;
    for (const std::int32_t f : {0, 1, 31, 32, 33, n / 2, n - 1}) {
        for (const std::int32_t g : {f + 1, f + 32, f + 45, n}) {
            if (f < 0 || g <= f || g > n)
                continue;
            const std::int64_t from = FrameToOffset(file, o.data, f);
            const std::int64_t to = FrameToOffset(file, o.data, g);
            EXPECT_EQ(CountFrames(file, o.data, from, to), g - f) << f << ".." << g;
            EXPECT_EQ(CountFrames(file, unindexed, from, to), g - f) << "walked " << f << ".." << g;
        }
    }
}

TEST(FrameOffsets, EncoderFixturesAreCountedToTheLastFrameAndCutAtFrameStarts)
{
    struct Case
    {
        const char* fixture;
        std::size_t audioStart;
        std::size_t framesExpected;
        std::size_t tailBytes; // a trailing ID3 v1 tag
    } cases[] = {
        {"cbr128.mp3", 0, 86, 0},     {"vbr_xing.mp3", 417, 86, 0},
        {"mono.mp3", 0, 86, 0},       {"crc.mp3", 0, 86, 0},
        {"mpeg2.mp3", 0, 87, 0},      {"mpeg25.mp3", 0, 45, 0},
        {"layer2.mp2", 0, 85, 0},     {"cbr_info.mp3", 417, 86, 0},
        {"tagged.mp3", 702, 86, 128}, {"layer2_frames_inside_layer3.mp3", 0, 90, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        const auto path = test::FixturePath(c.fixture);
        const Bytes bytes = test::ReadFile(path);
        const auto starts = WalkFrames(bytes, c.audioStart, bytes.size() - c.tailBytes);
        ASSERT_EQ(starts.size(), c.framesExpected);
        ExpectExactOffsets(path.string(), starts,
                           static_cast<std::int64_t>(bytes.size() - c.tailBytes));
    }
}

FrameSpec Layer3(int bitrateIndex)
{
    FrameSpec spec;
    spec.BitrateIndex = bitrateIndex;
    spec.Gains = {100, 100, 100, 100};
    return spec;
}

TEST(FrameOffsets, SynthesisedStreamsAreCutWhereTheScanCountedFrames)
{
    FrameSpec layer2;
    layer2.LayerCode = 2;
    test::XingSpec xing;
    xing.Frames = 7; // a wrong count: the scan counts for itself
    struct Case
    {
        const char* name;
        std::function<void(StreamBuilder&)> build;
        std::vector<std::size_t> skipped; // frames of the builder the walk does not count
        std::size_t tailBytes;
    } cases[] = {
        {"bitrates changing every frame",
         [](StreamBuilder& s) {
             for (int i = 0; i < 150; ++i)
                 s.Frame(Layer3(1 + i % 14));
         },
         {},
         0},
        {"Layer II frames inside a Layer III stream",
         [&](StreamBuilder& s) {
             s.Frames(Layer3(9), 40).Frames(layer2, 10).Frames(Layer3(9), 80);
         },
         {},
         0},
        {"leading tag, Xing frame, trailing tag",
         [&](StreamBuilder& s) {
             s.Append(test::MakeLeadingTag(700))
                 .Xing(FrameSpec{}, xing)
                 .Frames(Layer3(11), 70)
                 .Append(test::MakeTagV1("t", "", "", "", "", 1));
         },
         {},
         128},
        // The frame before the stray bytes is not followed by a header: the walk searches on
        // from it and finds the frame after the bytes.
        {"bytes between two frames",
         [](StreamBuilder& s) { s.Frames(Layer3(9), 40).Fill(37, 0x11).Frames(Layer3(9), 40); },
         {39},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBuilder s;
        c.build(s);
        test::TempDir dir;
        const auto path = dir.File("s.mp3");
        s.WriteTo(path);
        std::vector<std::int64_t> starts;
        for (std::size_t i = 0; i < s.FrameOffsets().size(); ++i)
            if (std::find(c.skipped.begin(), c.skipped.end(), i) == c.skipped.end())
                starts.push_back(static_cast<std::int64_t>(s.FrameOffsets()[i]));
        ExpectExactOffsets(path.string(), starts,
                           static_cast<std::int64_t>(s.Size() - c.tailBytes));
    }
}

TEST(FrameOffsets, WithoutACompletedScanTheEstimateStays)
{
    StreamBuilder s;
    for (int i = 0; i < 400; ++i)
        s.Frame(Layer3(i < 200 ? 14 : 1)); // 320 kbit/s, then 32: the average misleads
    test::TempDir dir;
    const auto path = dir.File("s.mp3").string();
    s.WriteTo(path);

    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, path, data), ValidMpegFile);
    const MPEGData analysed = data;
    GainProfileData profile;
    int polls = 0;
    FunctionProgress cancelSoon([](int) {}, [&] { return ++polls > 50; });
    ASSERT_EQ(RunGainScan(file, data, profile, cancelSoon), GainScanResult::Cancelled);
    EXPECT_EQ(data.Frames, nullptr);
    // The same estimate as straight after the analysis, which is not the frame's start.
    EXPECT_EQ(FrameToOffset(file, data, 300), FrameToOffset(file, analysed, 300));
    EXPECT_NE(FrameToOffset(file, data, 300), static_cast<std::int64_t>(s.FrameOffsets()[300]));

    ASSERT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);
    EXPECT_EQ(FrameToOffset(file, data, 300), static_cast<std::int64_t>(s.FrameOffsets()[300]));
    // A new analysis of the file forgets the walk.
    ASSERT_EQ(AnalyseFile(file, path, data), ValidMpegFile);
    EXPECT_EQ(data.Frames, nullptr);
    EXPECT_EQ(FrameToOffset(file, data, 300), FrameToOffset(file, analysed, 300));
}

} // namespace
} // namespace mevrada
