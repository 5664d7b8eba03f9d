#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

using test::FrameSpec;
using test::StreamBuilder;

struct Scanned
{
    MPEGData data;
    GainProfileData profile;
    GainScanResult result;
    std::vector<int> bar;
    std::int32_t analysedFrames = 0;
};

// Analyses the stream, then scans it; cancelAfterBar > 0 presses Cancel when the bar has
// moved that many times. betweenSteps runs on the file's path after the analysis.
Scanned Scan(const StreamBuilder& stream, int cancelAfterBar = 0,
             const std::function<void(const std::string&)>& betweenSteps = {})
{
    test::TempDir dir;
    const auto path = dir.File("scan.mp3").string();
    stream.WriteTo(path);
    Scanned s;
    AnalysisFile file;
    EXPECT_EQ(AnalyseFile(file, path, s.data), ValidMpegFile);
    s.analysedFrames = s.data.FrameCount;
    if (betweenSteps)
        betweenSteps(path);
    bool cancelled = false;
    FunctionProgress progress(
        [&](int percent) {
            s.bar.push_back(percent);
            if (cancelAfterBar > 0 && static_cast<int>(s.bar.size()) == cancelAfterBar)
                cancelled = true;
        },
        [&] { return cancelled; });
    s.result = RunGainScan(file, s.data, s.profile, progress);
    return s;
}

FrameSpec WithGains(std::vector<std::uint8_t> gains, int channelMode = 0, int protection = 1,
                    int version = 3)
{
    FrameSpec spec;
    spec.VersionCode = version;
    spec.BitrateIndex = version == 3 ? 9 : 8; // 128 kbit/s, or 64 at the lower rates
    spec.ChannelMode = channelMode;
    spec.ProtectionBit = protection;
    spec.Gains = std::move(gains);
    return spec;
}

TEST(GainScan, EntriesAndAverageFromTheGlobalGains)
{
    struct Case
    {
        const char* name;
        FrameSpec frame;
        std::uint8_t entry;   // gain sum div (2 * values)
        std::uint8_t average; // mean of gain sum div values
    };
    const Case cases[] = {
        {"stereo", WithGains({150, 152, 154, 156}), 76, 153},
        {"mono", WithGains({100, 101}, 3), 50, 100},
        {"stereo with CRC", WithGains({150, 152, 154, 156}, 1, 0), 76, 153},
        {"mono with CRC", WithGains({255, 255}, 3, 0), 127, 255},
        // One granule: one value per channel.
        {"MPEG 2 stereo", WithGains({151, 154}, 0, 1, 2), 76, 152},
        {"MPEG 2 mono with CRC", WithGains({201}, 3, 0, 2), 100, 201},
        {"MPEG 2.5 stereo with CRC", WithGains({30, 33}, 1, 0, 0), 15, 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBuilder s;
        s.Frames(c.frame, 30);
        const auto scanned = Scan(s);
        ASSERT_EQ(scanned.result, GainScanResult::Completed);
        // 30 frames, the last one (which ends the audio) included: 30 entries.
        EXPECT_EQ(scanned.profile.GainProfileLast, 29);
        EXPECT_EQ(scanned.data.FrameCount, 30);
        EXPECT_EQ(scanned.data.AverageGain, c.average);
        for (int i = 0; i <= scanned.profile.GainProfileLast; ++i)
            ASSERT_EQ(scanned.profile.GainProfile[i], c.entry) << "entry " << i;
    }
}

TEST(GainScan, ProfileFollowsEachFrameAndAverageTruncates)
{
    StreamBuilder s;
    s.Frame(WithGains({200, 200, 200, 200}))
        .Frame(WithGains({10, 11, 12, 13}))      // sum 46: entry 5, adds 11
        .Frame(WithGains({0, 0, 0, 1}))          // sum 1: entry 0, adds 0
        .Frames(WithGains({40, 40, 40, 41}), 20) // sum 161: entry 20, adds 40
        .Frame(WithGains({90, 90, 90, 91}));     // sum 361: entry 45, adds 90
    const auto scanned = Scan(s);
    ASSERT_EQ(scanned.result, GainScanResult::Completed);
    std::vector<std::uint8_t> expected(24, 20);
    expected[0] = 100;
    expected[1] = 5;
    expected[2] = 0;
    expected[23] = 45;
    EXPECT_EQ(std::vector<std::uint8_t>(scanned.profile.GainProfile.begin(),
                                        scanned.profile.GainProfile.end()),
              expected);
    // The mean of the truncated per-frame means, truncated: (200 + 11 + 0 + 20 * 40 + 90) / 24.
    EXPECT_EQ(scanned.data.AverageGain, (200 + 11 + 0 + 20 * 40 + 90) / 24);
    EXPECT_EQ(scanned.data.FrameCount, 24);
}

TEST(GainScan, StreamsWithoutReadableGainsGetLevel64)
{
    FrameSpec layer2;
    layer2.LayerCode = 2;
    FrameSpec mpeg2Layer2 = layer2;
    mpeg2Layer2.VersionCode = 2;
    mpeg2Layer2.BitrateIndex = 8;
    for (const auto& spec : {layer2, mpeg2Layer2}) {
        StreamBuilder s;
        s.Frames(spec, 30);
        const auto scanned = Scan(s);
        ASSERT_EQ(scanned.result, GainScanResult::Completed);
        EXPECT_EQ(scanned.profile.GainProfileLast, 29);
        EXPECT_EQ(scanned.data.AverageGain, 0);
        for (int i = 0; i <= scanned.profile.GainProfileLast; ++i)
            EXPECT_EQ(scanned.profile.GainProfile[i], 64);
    }
}

TEST(GainScan, ProgressBarMovesEveryFivePercent)
{
    StreamBuilder s;
    s.Frames(WithGains({100, 100, 100, 100}), 300);
    const auto scanned = Scan(s);
    ASSERT_EQ(scanned.result, GainScanResult::Completed);
    // Step (300 div 100) * 5 = 15 frames; the bar shows entries so far against the frame
    // count of the analysis, and returns to 0 at the end.
    ASSERT_EQ(scanned.bar.size(), 300u / 15 + 1);
    EXPECT_EQ(scanned.bar.front(), 14 * 100 / 300);
    EXPECT_EQ(scanned.bar[1], 29 * 100 / 300);
    EXPECT_EQ(scanned.bar.back(), 0);
}

TEST(GainScan, ShortFileNeverMovesTheBar)
{
    StreamBuilder s;
    s.Frames(WithGains({100, 100, 100, 100}), 99);
    const auto scanned = Scan(s);
    ASSERT_EQ(scanned.result, GainScanResult::Completed);
    EXPECT_EQ(scanned.bar, std::vector<int>{0});
}

TEST(GainScan, CancelKeepsTheEntriesReadAndTheAnalysedFrameCount)
{
    StreamBuilder s;
    s.Frames(WithGains({120, 120, 120, 120}), 300);
    const auto scanned = Scan(s, 1);
    ASSERT_EQ(scanned.result, GainScanResult::Cancelled);
    // Cancel pressed as the bar moved after frame 15: the walk stops after the next frame.
    EXPECT_EQ(scanned.profile.GainProfileLast, 15);
    EXPECT_EQ(scanned.data.AverageGain, 0);
    EXPECT_EQ(scanned.data.FrameCount, scanned.analysedFrames);
    EXPECT_EQ(scanned.analysedFrames, 300);
}

// A file that holds no frame to walk and a file that cannot be read end the scan differently, so
// that the editor opens the one and refuses the other with the reason.
TEST(GainScan, TooShortAndUnreadableFilesAreToldApart)
{
    enum class Change
    {
        None,
        Empty,
        Remove,
    };
    struct Case
    {
        const char* name;
        int frames;
        Change change; // what happens to the file between the analysis and the scan
        GainScanResult::Kind outcome;
        const char* reason; // part of the reason, "" for none
    } cases[] = {
        {"two frames, the fewest the analyser takes", 2, Change::None, GainScanResult::Completed,
         ""},
        {"emptied after the analysis", 50, Change::Empty, GainScanResult::TooShort, ""},
        {"removed after the analysis", 50, Change::Remove, GainScanResult::ReadFailed,
         "No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StreamBuilder s;
        s.Frames(WithGains({90, 90, 90, 90}), c.frames);
        const auto scanned = Scan(s, 0, [&](const std::string& path) {
            if (c.change == Change::Empty)
                std::filesystem::resize_file(path, 0);
            if (c.change == Change::Remove)
                std::filesystem::remove(path);
        });
        EXPECT_EQ(scanned.result.Outcome, c.outcome);
        if (*c.reason == 0) {
            EXPECT_EQ(scanned.result.Reason, "");
        } else {
            EXPECT_NE(scanned.result.Reason.find(c.reason), std::string::npos)
                << scanned.result.Reason;
        }
        EXPECT_EQ(scanned.data.AverageGain, c.outcome == GainScanResult::Completed ? 90 : 0);
    }
}

TEST(GainScan, XingFileIsWalkedFromTheFirstAudioFrame)
{
    test::XingSpec xing;
    xing.Frames = 20;
    StreamBuilder s;
    s.Append(test::MakeLeadingTag(500))
        .Xing(FrameSpec{}, xing)
        .Frames(WithGains({80, 80, 80, 80}), 30)
        .Append(test::MakeTagV1("t", "", "", "", "", 3));
    const auto scanned = Scan(s);
    ASSERT_EQ(scanned.result, GainScanResult::Completed);
    EXPECT_EQ(scanned.profile.GainProfileLast, 29);
    EXPECT_EQ(scanned.data.FrameCount, 30);
    EXPECT_EQ(scanned.data.AverageGain, 80);
}

} // namespace
} // namespace mevrada
