// WAV output decoded on several threads: the WAV file is byte for byte the one the Player
// writes on one thread, for every fixture, for long streams, for any number of threads and for
// stretch boundaries at every frame; streams that cannot promise that go to the Player; pause
// and cancel still act in the middle of a run.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <ostream>
#include <sys/stat.h>

#include "analysis/analyser.h"
#include "analysis/frame_header.h"
#include "frame_synth.h"
#include "job_test_support.h"
#include "jobs/file_workers.h"
#include "jobs/job_runner.h"
#include "jobs/threaded_wav.h"
#include "jobs/work_pool.h"
#include "wizard/list_jobs.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The WAV file of `source` as a run writes it with these settings.
Bytes RunWav(const fs::path& source, const WavThreading& threading, const fs::path& folder)
{
    fs::create_directories(folder);
    JobList jobs;
    BuildWavJobs(jobs, {source.string()}, folder.string(), WavPlacement::OneDirectory);
    test::ScriptedReport report;
    const RunResult result = RunJobs(jobs, report, RunSettings{threading});
    EXPECT_EQ(result.Outcome, RunOutcome::Finished) << result.Message;
    return test::ReadFile(folder / (source.stem().string() + ".wav"));
}

// Today's WAV file: the Player decoding on its one thread.
Bytes PlayerWav(const fs::path& source, const test::TempDir& dir)
{
    return RunWav(source, WavThreading{1, 0}, dir.File("player"));
}

// What the threaded decoder did with a file.
struct Threaded
{
    bool Taken = false; // Prepare accepted the file
    std::string WhyNot;
    std::size_t Stretches = 0;
    ThreadedWav::State End = ThreadedWav::State::Running;
    std::string Error;
    Bytes Wav;
};

Threaded ThreadedWavOf(const fs::path& source, const WavThreading& threading, const fs::path& out)
{
    Threaded result;
    ThreadedWav wav(threading);
    result.Taken = wav.Prepare(source.string());
    result.WhyNot = wav.WhyNot();
    if (!result.Taken)
        return result;
    result.Stretches = wav.StretchCount();
    wav.Start(out.string());
    do
        result.End = wav.WriteReady(50);
    while (result.End == ThreadedWav::State::Running);
    result.Error = wav.Error();
    if (result.End == ThreadedWav::State::Done) {
        wav.Finish();
        result.Wav = test::ReadFile(out);
    }
    return result;
}

// A stream of the audio frames of a fixture repeated, without its header frame and tags: no
// frame count to contradict, and many stretches.
fs::path Repeated(const test::TempDir& dir, const std::string& fixture, int repeats)
{
    AnalysisFile file;
    MPEGData data;
    const fs::path path = test::FixturePath(fixture);
    EXPECT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile) << fixture;
    const Bytes bytes = test::ReadFile(path);
    const Bytes audio(bytes.begin() + data.AudioStart, bytes.begin() + data.AudioEnd);
    test::StreamBuilder stream;
    for (int i = 0; i < repeats; ++i)
        stream.Append(audio);
    const fs::path out = dir.File("long_" + fs::path(fixture).stem().string() + ".mp3");
    stream.WriteTo(out);
    return out;
}

struct SourceCase
{
    const char* Fixture;
    int Repeats;            // 0: the fixture itself
    bool Threaded;          // the file can be decoded in stretches
    std::vector<int> Sizes; // stretch sizes in frames
};

void PrintTo(const SourceCase& c, std::ostream* out)
{
    *out << c.Fixture;
    if (c.Repeats > 0)
        *out << " repeated " << c.Repeats << " times";
}

class ThreadedWavOfSource : public testing::TestWithParam<SourceCase>
{
};

TEST_P(ThreadedWavOfSource, EqualsThePlayersWavByteForByte)
{
    const SourceCase& c = GetParam();
    test::TempDir dir;
    const fs::path source =
        c.Repeats > 0 ? Repeated(dir, c.Fixture, c.Repeats) : test::FixturePath(c.Fixture);
    const Bytes expected = PlayerWav(source, dir);
    ASSERT_GT(expected.size(), 44u);
    for (const int threads : {2, 3, 4}) {
        for (const int size : c.Sizes) {
            SCOPED_TRACE(std::to_string(threads) + " threads, stretches of " +
                         std::to_string(size) + " frames");
            const Threaded got = ThreadedWavOf(source, {threads, size}, dir.File("threaded.wav"));
            EXPECT_EQ(got.Taken, c.Threaded) << got.WhyNot;
            if (!got.Taken)
                continue;
            EXPECT_GE(got.Stretches, 3u);
            ASSERT_EQ(got.End, ThreadedWav::State::Done) << got.Error;
            ASSERT_EQ(got.Wav.size(), expected.size());
            EXPECT_TRUE(got.Wav == expected);
        }
    }
    // Through the runner with its default threads, taken or not, the file is the same.
    EXPECT_TRUE(RunWav(source, {}, dir.File("run")) == expected);
}

// Stretches of one frame put a boundary at every frame of a fixture; longer streams have many
// stretches and boundaries at every phase of the repeats.
const std::vector<int> EveryFrame{1, 2, 5, 17};
const std::vector<int> Long{7, 40};

INSTANTIATE_TEST_SUITE_P(
    Sources, ThreadedWavOfSource,
    testing::Values(
        SourceCase{"cbr128.mp3", 0, true, EveryFrame},
        SourceCase{"vbr_xing.mp3", 0, true, EveryFrame},
        SourceCase{"mono.mp3", 0, true, EveryFrame}, SourceCase{"crc.mp3", 0, true, EveryFrame},
        SourceCase{"mpeg2.mp3", 0, true, EveryFrame}, SourceCase{"mpeg25.mp3", 0, true, EveryFrame},
        SourceCase{"layer2.mp2", 0, true, EveryFrame},
        SourceCase{"cbr_info.mp3", 0, true, EveryFrame},
        SourceCase{"tagged.mp3", 0, true, EveryFrame},
        SourceCase{"id3v2_claims_256mb.mp3", 0, true, EveryFrame},
        SourceCase{"csv_formula_in_tag.mp3", 0, true, EveryFrame},
        // APE tag after the audio, frames of two layers, bytes between frames.
        SourceCase{"ape_tag_before_id3v1.mp3", 0, false, EveryFrame},
        SourceCase{"layer2_frames_inside_layer3.mp3", 0, false, EveryFrame},
        SourceCase{"join_with_tag_rejected.mp3", 0, false, EveryFrame},
        SourceCase{"cbr128.mp3", 6, true, Long}, SourceCase{"vbr_xing.mp3", 6, true, Long},
        SourceCase{"mono.mp3", 6, true, Long}, SourceCase{"crc.mp3", 6, true, Long},
        SourceCase{"mpeg2.mp3", 6, true, Long}, SourceCase{"mpeg25.mp3", 10, true, Long},
        SourceCase{"layer2.mp2", 6, true, Long}),
    [](const auto& info) {
        std::string name = info.param.Fixture;
        name = name.substr(0, name.find('.'));
        return info.param.Repeats > 0 ? "long_" + name : name;
    });

// A stream whose Xing frame counts fewer frames than it holds: libmpg123 stops at the count, so
// the file goes to the Player.
TEST(ThreadedWav, FrameCountThatContradictsTheStreamGoesToThePlayer)
{
    test::TempDir dir;
    const Bytes vbr = test::ReadFile(test::FixturePath("vbr_xing.mp3"));
    const Bytes audio(vbr.begin() + 417, vbr.end());
    test::StreamBuilder stream;
    stream.Append(vbr).Append(audio);
    const fs::path source = dir.File("longer_than_counted.mp3");
    stream.WriteTo(source);
    const Threaded got = ThreadedWavOf(source, {2, 5}, dir.File("threaded.wav"));
    EXPECT_FALSE(got.Taken);
    EXPECT_TRUE(RunWav(source, {2, 5}, dir.File("run")) == PlayerWav(source, dir));
}

// A frame in the middle that holds an Info frame's side information and tag (copied from
// cbr_info.mp3, whose header frame has the same header): a decoder that starts there takes
// it for a header frame and skips it. The stretch comes out one frame short, and the run
// decodes the file with the Player instead.
TEST(ThreadedWav, StretchThatDecodesDifferentlyFallsBackToThePlayer)
{
    test::TempDir dir;
    const fs::path plain = Repeated(dir, "cbr128.mp3", 2);
    Bytes bytes = test::ReadFile(plain);
    const Bytes info = test::ReadFile(test::FixturePath("cbr_info.mp3"));
    // Frame 32 is where the decoder of the stretch at frame 40 starts.
    std::int64_t pos = 0;
    for (int frame = 0; frame < 32; ++frame)
        pos += FrameHeader::Decode(bytes.data() + pos).Length();
    // Its header as the header frame's: without the padding byte (the tag's CRC covers it).
    ASSERT_EQ(FrameHeader::Decode(bytes.data() + pos).Padding, 1);
    bytes[static_cast<std::size_t>(pos) + 2] = info[2];
    bytes.erase(bytes.begin() + pos + 417);
    std::copy(info.begin() + 4, info.begin() + 200, bytes.begin() + pos + 4);
    const fs::path source = dir.File("info_inside.mp3");
    test::StreamBuilder().Append(bytes).WriteTo(source);

    const Threaded got = ThreadedWavOf(source, {2, 40}, dir.File("threaded.wav"));
    ASSERT_TRUE(got.Taken) << got.WhyNot;
    EXPECT_EQ(got.End, ThreadedWav::State::DecodeFailed);
    EXPECT_TRUE(RunWav(source, {2, 40}, dir.File("run")) == PlayerWav(source, dir));
}

TEST(ThreadedWav, PauseHoldsEveryThreadAndTheFileStaysTheSame)
{
    test::TempDir dir;
    const fs::path source = Repeated(dir, "vbr_xing.mp3", 40);
    fs::create_directory(dir.File("paused"));
    JobList jobs;
    BuildWavJobs(jobs, {source.string()}, dir.File("paused").string(), WavPlacement::OneDirectory);
    test::MidJobReport report(jobs.front().TempFile, test::MidJobReport::Act::Pause);
    const RunResult result = RunJobs(jobs, report, RunSettings{{4, 20}});
    ASSERT_EQ(result.Outcome, RunOutcome::Finished) << result.Message;
    ASSERT_GT(report.SizeAtPause, 0) << "the run was never paused";
    EXPECT_LT(report.PositionAtPause, 100);
    EXPECT_EQ(report.SizeAfterPause, report.SizeAtPause) << "the output grew while paused";
    const Bytes wav = test::ReadFile(dir.File("paused") / "long_vbr_xing.wav");
    EXPECT_LT(report.SizeAtPause, static_cast<std::int64_t>(wav.size()));
    EXPECT_TRUE(wav == PlayerWav(source, dir));
    // Progress advanced through the run.
    ASSERT_FALSE(report.Positions.empty());
    EXPECT_TRUE(std::is_sorted(report.Positions.begin(), report.Positions.end()));
    EXPECT_LT(report.Positions.front(), 50);
    EXPECT_EQ(report.Positions.back(), 100);
}

TEST(ThreadedWav, PauseReturnsWhenEveryThreadHoldsAndNothingIsDecodedUntilResumed)
{
    // Stretches of the default size: a thread holds in the middle of its stretch, not after it.
    test::TempDir dir;
    const fs::path source = Repeated(dir, "cbr128.mp3", 60);
    for (const int threads : {2, 4, 16}) {
        SCOPED_TRACE(threads);
        ThreadedWav wav({threads, 0});
        ASSERT_TRUE(wav.Prepare(source.string())) << wav.WhyNot();
        ASSERT_GE(wav.StretchCount(), 4u);
        const fs::path out = dir.File("threaded.wav");
        wav.Start(out.string());
        ASSERT_EQ(wav.WriteReady(60000), ThreadedWav::State::Running);
        wav.SetPaused(true);
        const std::int64_t decoded = wav.BytesDecoded();
        const std::int64_t size = test::SizeOf(out);
        // Work of the test's own while the threads hold: the reference file, on one thread.
        const Bytes expected = PlayerWav(source, dir);
        EXPECT_EQ(wav.WriteReady(10), ThreadedWav::State::Running);
        EXPECT_EQ(wav.BytesDecoded(), decoded) << "a thread went on decoding while paused";
        EXPECT_EQ(test::SizeOf(out), size) << "the output grew while paused";
        wav.SetPaused(false);
        ThreadedWav::State state = ThreadedWav::State::Running;
        while (state == ThreadedWav::State::Running)
            state = wav.WriteReady(60000);
        ASSERT_EQ(state, ThreadedWav::State::Done) << wav.Error();
        wav.Finish();
        EXPECT_TRUE(test::ReadFile(out) == expected);
    }
}

TEST(ThreadedWav, CancelInTheMiddleRemovesTheUnfinishedFile)
{
    test::TempDir dir;
    const fs::path source = Repeated(dir, "cbr128.mp3", 40);
    JobList jobs;
    BuildWavJobs(jobs, {source.string()}, {}, WavPlacement::BesideEachMp3);
    test::MidJobReport report(jobs.front().TempFile, test::MidJobReport::Act::Cancel);
    const RunResult result = RunJobs(jobs, report, RunSettings{{3, 20}});
    EXPECT_EQ(result.Outcome, RunOutcome::Cancelled);
    EXPECT_TRUE(report.CancelSent) << "cancel came before the job wrote anything";
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.Path))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"long_cbr128.mp3"});
}

// A file decoded in stretches by a writer that is itself the only thread of its pool (a run
// over many files whose other threads are all busy): the writer decodes every stretch itself,
// and the file is the one a single decoder writes.
TEST(ThreadedWav, AWriterOnTheOnlyThreadOfItsPoolDecodesTheStretchesItself)
{
    test::TempDir dir;
    const fs::path source = Repeated(dir, "vbr_xing.mp3", 6);
    const Bytes expected = PlayerWav(source, dir);
    for (const int threads : {2, 4}) {
        SCOPED_TRACE(threads);
        WorkPool pool(1);
        std::promise<Threaded> result;
        pool.Post(nullptr, [&] {
            result.set_value(ThreadedWavOf(source, {threads, 7, &pool}, dir.File("threaded.wav")));
        });
        const Threaded got = result.get_future().get();
        ASSERT_TRUE(got.Taken) << got.WhyNot;
        EXPECT_GE(got.Stretches, 3u);
        ASSERT_EQ(got.End, ThreadedWav::State::Done) << got.Error;
        EXPECT_TRUE(got.Wav == expected);
    }
}

// Short files and long ones in one run: at every number of workers the files and the long
// files' stretches share one pool, and every WAV file is the one a single decoder writes.
// Four fixtures with two long streams among them (long enough for several stretches of the
// default size; the fixtures are a few frames' worth of work beside them): files 1 and 5.
std::vector<std::string> ShortAndLongSources(const test::TempDir& dir)
{
    std::vector<std::string> sources;
    for (const char* fixture : {"cbr128.mp3", "mono.mp3", "tagged.mp3", "mpeg2.mp3"})
        sources.push_back(test::FixturePath(fixture).string());
    sources.insert(sources.begin() + 1, Repeated(dir, "cbr128.mp3", 30).string());
    sources.push_back(Repeated(dir, "vbr_xing.mp3", 30).string());
    return sources;
}

TEST(ThreadedWav, ShortAndLongFilesShareOnePoolAndEveryFileIsTheSame)
{
    test::TempDir dir;
    const std::vector<std::string> sources = ShortAndLongSources(dir);
    std::vector<Bytes> expected;
    for (const std::string& source : sources)
        expected.push_back(PlayerWav(source, dir));
    for (const int workers : {2, 3, 8}) {
        SCOPED_TRACE(std::to_string(workers) + " workers");
        const fs::path out = dir.File("run" + std::to_string(workers));
        fs::create_directories(out);
        JobList jobs;
        BuildWavJobs(jobs, sources, out.string(), WavPlacement::OneDirectory);
        test::ScriptedReport report;
        const RunResult result = RunJobsOnWorkers(jobs, report, workers);
        ASSERT_EQ(result.Outcome, RunOutcome::Finished) << result.Message;
        for (std::size_t i = 0; i < sources.size(); ++i)
            EXPECT_TRUE(test::ReadFile(out / (fs::path(sources[i]).stem().string() + ".wav")) ==
                        expected[i])
                << sources[i];
    }
}

// A cancel while a long file's stretches are under way in the run's pool: the files before it
// keep their names and their bytes, nothing else is left, and the pool's queued stretches of
// the stopped files never run after their files are gone.
TEST(ThreadedWav, ACancelStopsTheStretchesOfTheFilesUnderWay)
{
    test::TempDir dir;
    const std::vector<std::string> sources = ShortAndLongSources(dir);
    for (const int workers : {2, 8}) {
        for (const int cancelAt : {1, 5}) {
            SCOPED_TRACE(std::to_string(workers) + " workers, cancelled at file " +
                         std::to_string(cancelAt));
            const fs::path out = dir.File("cancelled");
            fs::remove_all(out);
            fs::create_directories(out);
            JobList jobs;
            BuildWavJobs(jobs, sources, out.string(), WavPlacement::OneDirectory);
            test::ScriptedReport report;
            report.CancelAtJob = cancelAt;
            const RunResult result = RunJobsOnWorkers(jobs, report, workers);
            EXPECT_EQ(result.Outcome, RunOutcome::Cancelled);
            EXPECT_EQ(result.JobsFinished, cancelAt);
            std::vector<std::string> expected;
            for (int i = 0; i < cancelAt; ++i) {
                const std::string name = fs::path(sources[i]).stem().string() + ".wav";
                expected.push_back(name);
                EXPECT_TRUE(test::ReadFile(out / name) == PlayerWav(sources[i], dir)) << name;
            }
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(test::FolderEntries(out), expected);
        }
    }
}

} // namespace
} // namespace mevrada
