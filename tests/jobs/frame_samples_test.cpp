// The level display's true waveform: the samples of a few frames decoded on their own equal
// libmpg123's decoding of the whole file over those frames, and so do the columns' peaks.

#include <gtest/gtest.h>

#include "decoder.h"
#include "job_test_support.h"
#include "jobs/frame_samples.h"

#include <condition_variable>
#include <cstring>
#include <mutex>

namespace mevrada {
namespace {

struct Reference
{
    int Channels = 0;
    std::vector<std::int16_t> Samples;
};

Reference WholeFile(const std::string& path)
{
    const test::Pcm pcm = test::DecodePcm(path, false);
    Reference r;
    r.Channels = pcm.Channels;
    r.Samples.resize(pcm.Bytes.size() / 2);
    std::memcpy(r.Samples.data(), pcm.Bytes.data(), r.Samples.size() * 2);
    return r;
}

// Stretches at the start, in the middle (not on a multiple of 16, so the decoder starts some
// way back), one frame, and up to the end, of real encoder outputs: CBR, VBR with a Xing header,
// mono, MPEG 2 and Layer II.
TEST(FrameSamples, AStretchDecodesAsInTheWholeFile)
{
    for (const char* name :
         {"cbr128.mp3", "vbr_xing.mp3", "mono.mp3", "mpeg2.mp3", "layer2.mp2", "crc.mp3"}) {
        SCOPED_TRACE(name);
        const std::string path = std::string(MEVRADA_TEST_DATA) + "/" + name;
        AnalysisFile file;
        const MPEGData data = test::Open(file, path);
        const std::int64_t t = data.FrameCount;
        ASSERT_GT(t, 40);
        const Reference whole = WholeFile(path);
        const int spf = HeaderOf(data).SamplesPerFrame();
        ASSERT_EQ(static_cast<std::int64_t>(whole.Samples.size()), t * spf * whole.Channels);
        struct Range
        {
            std::int64_t First, End;
        };
        for (const Range r : {Range{0, 5}, Range{t / 2 + 3, t / 2 + 20}, Range{37, 38},
                              Range{t - 9, t}, Range{0, t}}) {
            SCOPED_TRACE(r.First);
            const FrameSamples got = DecodeFrames(data, r.First, r.End);
            ASSERT_EQ(got.Error, "");
            ASSERT_EQ(got.Channels, whole.Channels);
            ASSERT_EQ(got.SamplesPerFrame, spf);
            const auto from = static_cast<std::size_t>(r.First * spf * whole.Channels);
            const auto to = static_cast<std::size_t>(r.End * spf * whole.Channels);
            ASSERT_EQ(got.Samples.size(), to - from);
            ASSERT_TRUE(std::equal(got.Samples.begin(), got.Samples.end(),
                                   whole.Samples.begin() + static_cast<std::ptrdiff_t>(from)));
        }
    }
}

// The peaks of each column of a zoomed display: the lowest and highest of the whole file's
// samples under that column.
TEST(FrameSamples, ColumnPeaksOfAZoomedStretch)
{
    const std::string path = std::string(MEVRADA_TEST_DATA) + "/cbr128.mp3";
    AnalysisFile file;
    const MPEGData data = test::Open(file, path);
    const std::int64_t t = data.FrameCount;
    const Reference whole = WholeFile(path);
    const int spf = HeaderOf(data).SamplesPerFrame();
    for (const double perFrame : {2.0, 3.0, 8.0, 16.0}) {
        SCOPED_TRACE(perFrame);
        DisplayMapping view = WholeFileMapping(t, 459);
        view.Span = static_cast<std::int64_t>(perFrame * static_cast<double>(t));
        view = ScrolledTo(view, MappedPixel(view, t / 3) + view.Offset);
        const FrameSamples got = DecodeFrames(data, FirstVisibleFrame(view), EndVisibleFrame(view));
        ASSERT_EQ(got.Error, "");
        const std::vector<ColumnPeak> peaks = ColumnPeaks(got, view);
        ASSERT_EQ(peaks.size(), 459u);
        int covered = 0;
        for (std::int32_t x = 0; x < 459; ++x) {
            const ColumnPeak& peak = peaks[static_cast<std::size_t>(x)];
            if (!peak.Covered)
                continue;
            ++covered;
            // The samples under column x in the whole file.
            const long double perPixel = static_cast<long double>(t) * spf / view.Span;
            const auto from = static_cast<std::int64_t>(perPixel * (x + view.Offset));
            const auto to =
                std::max(from + 1, static_cast<std::int64_t>(perPixel * (x + 1 + view.Offset)));
            std::int16_t low = 32767, high = -32768;
            for (std::int64_t i = from * whole.Channels; i < to * whole.Channels; ++i) {
                low = std::min(low, whole.Samples[static_cast<std::size_t>(i)]);
                high = std::max(high, whole.Samples[static_cast<std::size_t>(i)]);
            }
            ASSERT_EQ(peak.Low, low) << x;
            ASSERT_EQ(peak.High, high) << x;
        }
        // Every column up to the end of the file.
        EXPECT_EQ(covered, std::min<std::int64_t>(459, EndPixel(view)));
        EXPECT_GT(covered, 100);
    }
}

TEST(FrameSamples, TheLoaderDecodesOnItsThreadAndReportsFailures)
{
    const std::string path = std::string(MEVRADA_TEST_DATA) + "/cbr128.mp3";
    AnalysisFile file;
    const MPEGData data = test::Open(file, path);
    std::mutex lock;
    std::condition_variable done;
    std::vector<FrameSamples> results;
    {
        FrameSamplesLoader loader([&](FrameSamples samples) {
            std::lock_guard<std::mutex> hold(lock);
            results.push_back(std::move(samples));
            done.notify_all();
        });
        loader.Request(data, 10, 20);
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [&] { return !results.empty(); });
    }
    ASSERT_GE(results.size(), 1u);
    EXPECT_TRUE(results.back().Holds(10, 20));
    // A file gone since it was opened: an error, no samples.
    MPEGData gone = data;
    gone.FileName = std::string(MEVRADA_TEST_DATA) + "/no such file.mp3";
    const FrameSamples failed = DecodeFrames(gone, 10, 20);
    EXPECT_NE(failed.Error, "");
    EXPECT_FALSE(failed.Holds(10, 20));
}

} // namespace
} // namespace mevrada
