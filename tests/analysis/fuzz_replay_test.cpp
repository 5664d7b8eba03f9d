// Inputs that once broke the analysis core (tests/data/fuzz, made by fuzz/make_inputs.py or
// found by the fuzzer), replayed through every reader of the core, and the results each must
// now give. In the sanitizer build a read outside a buffer or an undefined conversion fails
// here as it did in the fuzzer.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "editor/stream_info.h"
#include "exercise.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

std::filesystem::path Reproducer(const char* name)
{
    return test::FixturePath("fuzz") / name;
}

TEST(FuzzReplay, EveryReproducerRunsThroughEveryReader)
{
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(test::FixturePath("fuzz"))) {
        SCOPED_TRACE(entry.path().string());
        fuzz::ExerciseFile(entry.path().string());
        ++files;
    }
    EXPECT_GT(files, 0);
}

TEST(FuzzReplay, TagV1MarkerInsideTheFirstFrameIsNotValid)
{
    // 130 bytes: "TAG" at byte 2 makes the end-of-audio search start at byte -2.
    AnalysisFile file;
    MPEGData data;
    EXPECT_EQ(AnalyseFile(file, Reproducer("tag_v1_at_byte_2.mp3").string(), data), NotValid);
    // Boundary searches from the first bytes of the file find nothing before it.
    for (std::int64_t origin = 1; origin < 8; ++origin) {
        MPEGData temp;
        EXPECT_EQ(
            FindFrameBoundary(file, Reproducer("tag_v1_at_byte_2.mp3").string(), temp, origin, 3, 1)
                .Position,
            -1)
            << origin;
    }
}

TEST(FuzzReplay, HeaderFrameLongerThanTheFileIsNotValid)
{
    AnalysisFile file;
    MPEGData data;
    EXPECT_EQ(AnalyseFile(file, Reproducer("header_frame_past_end.mp3").string(), data), NotValid);
}

TEST(FuzzReplay, HugeXingCountSizesNothingAndShowsABoundedLength)
{
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, Reproducer("huge_xing_count.mp3").string(), data), ValidMpegFile);
    EXPECT_EQ(data.FrameCount, 1'200'000'000);
    EXPECT_EQ(data.XingFramesValid, 1);
    // 1.2e9 frames of 1152 samples at 44100 Hz are 3,134,693,877 hundredths, shown in the 8-bit
    // hour and minute fields: hours 8707 mod 256 = 3, minutes (522448 - 60 * 3) mod 256 = 28,
    // seconds 58.
    EXPECT_EQ(StreamInfoRows(data)[1].Value, "03:28:58");

    GainProfileData profile;
    ASSERT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);
    EXPECT_EQ(profile.GainProfileLast + 1, 6); // six audio frames
    EXPECT_LT(profile.GainProfile.capacity(), 1000u);
}

TEST(FuzzReplay, ProgressStaysWithin0To100WhenTheXingCountIsLow)
{
    // A Xing count of 100 in front of 200 frames: the bar moves every 5 frames walked.
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, Reproducer("xing_count_below_frames.mp3").string(), data),
              ValidMpegFile);
    ASSERT_EQ(data.FrameCount, 100);
    GainProfileData profile;
    std::vector<int> bar;
    FunctionProgress progress([&](int p) { bar.push_back(p); });
    ASSERT_EQ(RunGainScan(file, data, profile, progress), GainScanResult::Completed);
    EXPECT_EQ(data.FrameCount, 200);
    ASSERT_FALSE(bar.empty());
    EXPECT_EQ(*std::max_element(bar.begin(), bar.end()), 100);
    EXPECT_EQ(*std::min_element(bar.begin(), bar.end()), 0);
}

TEST(FuzzReplay, FrameCountAbove32BitsIsHeldAtTheLargestValue)
{
    // A sparse 60 GB file of 24-byte frames (MPEG 2 Layer III, 8 kbit/s, 24000 Hz), written
    // only where the analyser looks: the start, before each quarter point and the end.
    // 60e9 / 24 = 2.5e9 frames do not fit the 32-bit count.
    test::FrameSpec spec;
    spec.VersionCode = 2;
    spec.BitrateIndex = 1;
    spec.SampleRateIndex = 1;
    const auto frame = test::MakeFrame(spec);
    ASSERT_EQ(frame.size(), 24u);
    constexpr std::int64_t size = 60'000'000'000;
    test::TempDir dir;
    const auto path = dir.File("huge.mp3").string();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    if (::ftruncate(fd, size) != 0) {
        ::close(fd);
        GTEST_SKIP() << "the temporary folder cannot hold a sparse 60 GB file";
    }
    std::vector<std::uint8_t> run;
    for (int i = 0; i < 400; ++i)
        run.insert(run.end(), frame.begin(), frame.end());
    bool written = true;
    for (const std::int64_t at : {std::int64_t{0}, size / 4, size / 2, size / 4 * 3, size}) {
        const std::int64_t from = std::max<std::int64_t>(0, at - 200 * 24);
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(static_cast<std::int64_t>(run.size()), size - from));
        written = written && ::pwrite(fd, run.data(), count, from) == static_cast<ssize_t>(count);
    }
    ::close(fd);
    ASSERT_TRUE(written);

    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, path, data), ValidMpegFile);
    EXPECT_EQ(data.AudioEnd, size);
    EXPECT_EQ(data.BitrateText, "8");
    EXPECT_EQ(data.FrameCount, std::numeric_limits<std::int32_t>::max());
}

} // namespace
} // namespace mevrada
