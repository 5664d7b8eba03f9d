// WAV conversion and previews through the Player: WAV files checked field by field and against
// libmpg123's own decoding, the run's pause and cancel, and the failures that must not leave a
// half-written file or hang.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sys/resource.h>
#include <sys/stat.h>

#include "analysis/analyser.h"
#include "base/file_error.h"
#include "decoder.h"
#include "frame_synth.h"
#include "job_test_support.h"
#include "jobs/player.h"
#include "jobs/preview.h"
#include "wizard/list_jobs.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

std::uint32_t Le32(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}
std::uint16_t Le16(const Bytes& b, std::size_t at)
{
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}

// Checks the RIFF structure of a 16-bit PCM WAV file and returns its sample bytes.
Bytes WavSamples(const fs::path& path, long rate, int channels)
{
    const Bytes wav = test::ReadFile(path);
    EXPECT_GE(wav.size(), 44u) << path;
    if (wav.size() < 44)
        return {};
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(wav, 4), wav.size() - 8) << "RIFF size";
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
    std::size_t at = 12;
    bool format = false;
    while (at + 8 <= wav.size()) {
        const std::string id(wav.begin() + static_cast<long>(at),
                             wav.begin() + static_cast<long>(at) + 4);
        const std::uint32_t size = Le32(wav, at + 4);
        if (id == "fmt ") {
            format = true;
            EXPECT_EQ(Le16(wav, at + 8), 1) << "PCM";
            EXPECT_EQ(Le16(wav, at + 10), channels);
            EXPECT_EQ(Le32(wav, at + 12), rate);
            EXPECT_EQ(Le32(wav, at + 16), static_cast<std::uint32_t>(rate * channels * 2));
            EXPECT_EQ(Le16(wav, at + 20), channels * 2) << "block align";
            EXPECT_EQ(Le16(wav, at + 22), 16) << "bits";
        } else if (id == "data") {
            EXPECT_TRUE(format) << "data before fmt";
            EXPECT_EQ(at + 8 + size, wav.size()) << "data size must reach the end of the file";
            return Bytes(wav.begin() + static_cast<long>(at) + 8, wav.end());
        }
        at += 8 + size + (size & 1);
    }
    ADD_FAILURE() << path << ": no data chunk";
    return {};
}

// The WAV file holds exactly what libmpg123 decodes from the source.
void ExpectDecodingOf(const fs::path& wav, const fs::path& source)
{
    const test::Pcm pcm = test::DecodePcm(source.string());
    ASSERT_GT(pcm.Bytes.size(), 0u) << source;
    const Bytes samples = WavSamples(wav, pcm.Rate, pcm.Channels);
    EXPECT_EQ(samples.size(), pcm.Bytes.size());
    EXPECT_TRUE(samples == pcm.Bytes) << wav << " differs from the decoding of " << source;
}

// A long stream (the audio frames of cbr128.mp3 repeated): decoding it takes long enough for a
// pause or a cancel to land in the middle.
fs::path MakeLongSource(const test::TempDir& dir, const std::string& name, int repeats = 40)
{
    AnalysisFile file;
    MPEGData data;
    const fs::path fixture = test::FixturePath("cbr128.mp3");
    EXPECT_EQ(AnalyseFile(file, fixture.string(), data), ValidMpegFile);
    const Bytes bytes = test::ReadFile(fixture);
    const Bytes audio(bytes.begin() + data.AudioStart, bytes.begin() + data.AudioEnd);
    test::StreamBuilder stream;
    for (int i = 0; i < repeats; ++i)
        stream.Append(audio);
    const fs::path path = dir.File(name);
    stream.WriteTo(path);
    return path;
}

// Sets an environment variable for one scope.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name)
    {
        if (const char* old = std::getenv(name))
            m_old = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class WavOfFixture : public testing::TestWithParam<const char*>
{
};

TEST_P(WavOfFixture, WritesAValidWavWithTheDecodersSamples)
{
    test::TempDir dir;
    const fs::path source = dir.File(GetParam());
    fs::copy_file(test::FixturePath(GetParam()), source);
    JobList jobs;
    BuildWavJobs(jobs, {source.string()}, {}, WavPlacement::BesideEachMp3);
    test::ScriptedReport report;
    const RunResult result = RunJobs(jobs, report);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished) << result.Message;
    EXPECT_EQ(report.Steps, std::vector<std::string>{"Creating WAV File..."});
    const fs::path wav = dir.File(fs::path(GetParam()).stem().string() + ".wav");
    ExpectDecodingOf(wav, source);
    EXPECT_EQ(test::FolderEntries(dir.Path).size(), 2u) << "no temporary file stays";
}

INSTANTIATE_TEST_SUITE_P(Fixtures, WavOfFixture,
                         testing::Values("cbr128.mp3", "vbr_xing.mp3", "mono.mp3", "mpeg2.mp3",
                                         "mpeg25.mp3", "layer2.mp2", "tagged.mp3", "cbr_info.mp3",
                                         "ape_tag_before_id3v1.mp3"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(0, name.find('.'));
                         });

TEST(WavConversion, OneDirectoryRunConvertsEveryFileIntoTheFolder)
{
    test::TempDir dir;
    fs::create_directory(dir.File("out"));
    const std::vector<std::string> sources{test::FixturePath("mono.mp3").string(),
                                           test::FixturePath("mpeg25.mp3").string()};
    JobList jobs;
    BuildWavJobs(jobs, sources, dir.File("out").string(), WavPlacement::OneDirectory);
    test::ScriptedReport report;
    const RunResult result = RunJobs(jobs, report);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished) << result.Message;
    EXPECT_EQ(test::FolderEntries(dir.File("out")),
              (std::vector<std::string>{"mono.wav", "mpeg25.wav"}));
    ExpectDecodingOf(dir.File("out/mono.wav"), sources[0]);
    ExpectDecodingOf(dir.File("out/mpeg25.wav"), sources[1]);
}

TEST(WavConversion, PauseHoldsTheDecoderAndResumeGivesTheSameFile)
{
    test::TempDir dir;
    const fs::path source = MakeLongSource(dir, "long.mp3");
    fs::create_directory(dir.File("paused"));
    JobList jobs;
    BuildWavJobs(jobs, {source.string()}, dir.File("paused").string(), WavPlacement::OneDirectory);
    test::MidJobReport report(jobs.front().TempFile, test::MidJobReport::Act::Pause);
    const RunResult result = RunJobs(jobs, report);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished) << result.Message;
    const fs::path wav = dir.File("paused/long.wav");
    ASSERT_GT(report.SizeAtPause, 0) << "the run was never paused";
    // Once the pause holds, nothing is written until it ends.
    EXPECT_EQ(report.SizeAfterPause, report.SizeAtPause) << "the output grew while paused";
    EXPECT_LT(report.SizeAtPause, test::SizeOf(wav)) << "paused after the decoding ended";
    ExpectDecodingOf(wav, source);
}

TEST(WavConversion, CancelRemovesTheRunningJobsOutputAndKeepsFinishedOnes)
{
    test::TempDir dir;
    const fs::path first = dir.File("first.mp3");
    fs::copy_file(test::FixturePath("mono.mp3"), first);
    const fs::path second = MakeLongSource(dir, "second.mp3");
    JobList jobs;
    BuildWavJobs(jobs, {first.string(), second.string()}, {}, WavPlacement::BesideEachMp3);
    test::MidJobReport report(jobs.back().TempFile, test::MidJobReport::Act::Cancel, 1);
    const RunResult result = RunJobs(jobs, report);
    EXPECT_EQ(result.Outcome, RunOutcome::Cancelled);
    EXPECT_TRUE(report.CancelSent) << "cancel came before the second job wrote anything";
    EXPECT_EQ(result.JobsFinished, 1);
    EXPECT_EQ(test::FolderEntries(dir.Path),
              (std::vector<std::string>{"first.mp3", "first.wav", "second.mp3"}));
    ExpectDecodingOf(dir.File("first.wav"), first);
}

TEST(WavConversion, SourceDeletedDuringTheConversionStillGivesTheWholeFile)
{
    // The decoder holds the source open, so the deleted file's data stays readable to the end:
    // the WAV file is complete rather than cut short.
    test::TempDir dir;
    const fs::path source = MakeLongSource(dir, "gone.mp3");
    const fs::path copy = dir.File("copy.mp3");
    fs::copy_file(source, copy);
    JobList jobs;
    BuildWavJobs(jobs, {source.string()}, {}, WavPlacement::BesideEachMp3);
    class Deleting final : public JobReport
    {
    public:
        explicit Deleting(fs::path path) : m_path(std::move(path)) {}
        void JobStarted(int, int, const std::string&) override {}
        void StepStarted(std::string_view) override { fs::remove(m_path); }
        void SetPosition(int) override {}
        bool CancelRequested() override { return false; }

    private:
        fs::path m_path;
    };
    // Removed once the step starts, before the player opens it: a clear failure, no output.
    {
        Deleting deleting(source);
        const RunResult result = RunJobs(jobs, deleting);
        EXPECT_EQ(result.Outcome, RunOutcome::Failed);
        EXPECT_NE(result.Message.find(source.string()), std::string::npos) << result.Message;
        EXPECT_FALSE(fs::exists(dir.File("gone.wav")));
    }
    // Removed while decoding: the open file is read to its end.
    fs::copy_file(copy, source);
    BuildWavJobs(jobs, {source.string()}, {}, WavPlacement::BesideEachMp3);
    // Removed once the run reports progress of the decoding.
    class DeleteWhenGrowing final : public JobReport
    {
    public:
        explicit DeleteWhenGrowing(fs::path source) : m_source(std::move(source)) {}
        bool Deleted = false;
        void JobStarted(int, int, const std::string&) override {}
        void StepStarted(std::string_view) override {}
        void SetPosition(int percent) override
        {
            if (!Deleted && percent > 0 && percent < 100) {
                fs::remove(m_source);
                Deleted = true;
            }
        }
        bool CancelRequested() override { return false; }

    private:
        fs::path m_source;
    } growing(source);
    const RunResult result = RunJobs(jobs, growing);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished) << result.Message;
    EXPECT_TRUE(growing.Deleted);
    ExpectDecodingOf(dir.File("gone.wav"), copy);
}

TEST(WavConversion, BadInputFailsCleanly)
{
    test::TempDir dir;
    const fs::path text = dir.File("notes.mp3");
    test::WriteFile(text, Bytes(5000, 'x'));
    // Not MPEG audio: the run fails naming the file, and nothing is left under either name.
    {
        JobList jobs;
        BuildWavJobs(jobs, {text.string()}, {}, WavPlacement::BesideEachMp3);
        test::ScriptedReport report;
        const RunResult result = RunJobs(jobs, report);
        EXPECT_EQ(result.Outcome, RunOutcome::Failed);
        EXPECT_NE(result.Message.find("notes.mp3"), std::string::npos) << result.Message;
        EXPECT_EQ(test::FolderEntries(dir.Path), std::vector<std::string>{"notes.mp3"});
    }
    // An output folder that cannot exist (its parent is a file): job building refuses.
    {
        JobList jobs;
        EXPECT_THROW(BuildWavJobs(jobs,
                                  {test::FixturePath("mono.mp3").string(),
                                   test::FixturePath("mpeg2.mp3").string()},
                                  text.string() + "/out", WavPlacement::OneDirectory),
                     FileError);
        EXPECT_TRUE(jobs.empty());
    }
    // The WAV file cannot be created where the job says: the player's error ends the run.
    {
        JobList jobs;
        JobStacker& job =
            AddJob(jobs, dir.File("missing/x.tmp").string(), dir.File("missing/x.wav").string(),
                   test::FixturePath("mono.mp3").string());
        job.WavJob = 1;
        job.FinishOutput = 1;
        test::ScriptedReport report;
        const RunResult result = RunJobs(jobs, report);
        EXPECT_EQ(result.Outcome, RunOutcome::Failed);
        // Named by the WAV file asked for, not by its temporary name.
        EXPECT_NE(result.Message.find("missing/x.wav: "), std::string::npos) << result.Message;
        EXPECT_EQ(result.Message.find("x.tmp"), std::string::npos) << result.Message;
    }
}

TEST(WavConversion, DecodesFromTheFirstFrameTheAnalyserFound)
{
    // Leading bytes and what libmpg123 must decode: the same frames without those bytes. A tag
    // whose size claims 256 MB (the decoder alone would believe it and find no audio), and a
    // real 100 KB tag (which the decoder skips itself: the WAV is what it always was).
    test::TempDir dir;
    const Bytes frames = test::ReadFile(test::FixturePath("cbr128.mp3"));
    const Bytes claims = test::ReadFile(test::FixturePath("id3v2_claims_256mb.mp3"));
    struct Case
    {
        const char* name;
        Bytes file;
        std::size_t firstFrame;
    };
    test::StreamBuilder bigTag;
    bigTag.Append(test::MakeLeadingTag(100 * 1024)).Append(frames);
    const Case cases[] = {
        {"claims_256mb.mp3", claims, 10},
        {"big_tag.mp3", bigTag.Bytes(), 100 * 1024},
    };
    for (const Case& c : cases) {
        const fs::path source = dir.File(c.name);
        test::WriteFile(source, c.file);
        const fs::path bare = dir.File(std::string("bare_") + c.name);
        test::WriteFile(bare,
                        Bytes(c.file.begin() + static_cast<long>(c.firstFrame), c.file.end()));
        fs::create_directories(dir.File("wav"));
        JobList jobs;
        BuildWavJobs(jobs, {source.string()}, dir.File("wav").string(), WavPlacement::OneDirectory);
        test::ScriptedReport report;
        const RunResult result = RunJobs(jobs, report);
        ASSERT_EQ(result.Outcome, RunOutcome::Finished) << c.name << ": " << result.Message;
        const fs::path wav = dir.File("wav") / (fs::path(c.name).stem().string() + ".wav");
        ExpectDecodingOf(wav, bare);
        EXPECT_EQ(test::DecodeFile(bare.string()).FramesDecoded, c.firstFrame == 10 ? 40 : 86)
            << c.name;
    }
}

TEST(Player, AFullDiskIsReportedAsTheOutputsOwnError)
{
    // /dev/full takes the WAV header into its buffer and refuses the first block of samples.
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    Player player;
    player.Start(test::FixturePath("cbr128.mp3").string(), PlayerOutput::WavFile, "/dev/full",
                 32768);
    player.Play();
    while (player.Mode() == PlayerMode::Playing)
        player.WaitWhilePlaying(10);
    EXPECT_EQ(player.PlayError(), std::strerror(ENOSPC));
    EXPECT_TRUE(player.OutputFailed());
}

TEST(WavConversion, FullDiskFailsWithoutAWavUnderTheFinalName)
{
    // A file size limit makes writes beyond it fail as on a full disk.
    test::TempDir dir;
    const fs::path source = MakeLongSource(dir, "big.mp3", 10);
    JobList jobs;
    BuildWavJobs(jobs, {source.string()}, {}, WavPlacement::BesideEachMp3);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = 200000;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    test::ScriptedReport report;
    const RunResult result = RunJobs(jobs, report);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result.Outcome, RunOutcome::Failed);
    // The user's name of the WAV file and the system's reason, not the source's name.
    EXPECT_EQ(result.Message, dir.File("big.wav").string() + ": " + std::strerror(EFBIG));
    EXPECT_EQ(test::FolderEntries(dir.Path), std::vector<std::string>{"big.mp3"});
}

TEST(Player, PlaysFromAStartToAnEndPosition)
{
    test::TempDir dir;
    const fs::path source = MakeLongSource(dir, "long.mp3", 4);
    const test::Pcm pcm = test::DecodePcm(source.string());
    ASSERT_EQ(pcm.Rate, 44100);
    struct Case
    {
        std::int64_t Start, End;
    } cases[] = {{0, 3000}, {1000, 2000}, {2000, -1}};
    for (const Case& c : cases) {
        const fs::path wav = dir.File("part.wav");
        Player player;
        player.Load();
        EXPECT_TRUE(player.Initialized());
        player.Open(source.string(), PlayerOutput::WavFile, wav.string());
        EXPECT_EQ(player.Mode(), PlayerMode::Ready);
        EXPECT_NEAR(static_cast<double>(player.Size()), pcm.Bytes.size() / 176.4, 30.0);
        player.InitStream();
        player.Play(c.Start, c.End);
        while (player.Mode() == PlayerMode::Playing)
            player.WaitWhilePlaying(10);
        EXPECT_EQ(player.PlayError(), "");
        player.Close();
        EXPECT_EQ(player.Mode(), PlayerMode::Closed);
        player.Unload();
        EXPECT_FALSE(player.Initialized());
        const auto from = static_cast<std::size_t>(c.Start / 1000 * 44100 * 4);
        const std::size_t to =
            c.End < 0 ? pcm.Bytes.size() : static_cast<std::size_t>(c.End / 1000 * 44100 * 4);
        const Bytes samples = WavSamples(wav, 44100, 2);
        ASSERT_EQ(samples.size(), to - from) << c.Start << ".." << c.End;
        EXPECT_TRUE(std::equal(samples.begin(), samples.end(), pcm.Bytes.begin() + from))
            << c.Start << ".." << c.End;
    }
}

TEST(Player, StopEndsTheDecodingAndCloseCompletesTheFile)
{
    test::TempDir dir;
    const fs::path source = MakeLongSource(dir, "long.mp3");
    const fs::path wav = dir.File("stopped.wav");
    Player player;
    player.Load();
    player.Open(source.string(), PlayerOutput::WavFile, wav.string());
    player.InitStream();
    player.Play();
    player.Pause();
    EXPECT_EQ(player.Mode(), PlayerMode::Paused);
    player.Resume();
    player.Stop();
    EXPECT_EQ(player.Mode(), PlayerMode::Ready);
    player.Close();
    // Whatever was decoded before the stop is a valid WAV file of the stream's first samples.
    const test::Pcm pcm = test::DecodePcm(source.string());
    const Bytes samples = WavSamples(wav, pcm.Rate, pcm.Channels);
    EXPECT_LT(samples.size(), pcm.Bytes.size());
    EXPECT_TRUE(std::equal(samples.begin(), samples.end(), pcm.Bytes.begin()));
}

TEST(Player, AnExceptionOnTheDecodingThreadIsReportedAsThePlayError)
{
    test::TempDir dir;
    const fs::path source = MakeLongSource(dir, "long.mp3", 4);
    const fs::path wav = dir.File("failed.wav");
    Player player;
    // No decoding block of that size can be made: the thread's allocation throws.
    player.Start(source.string(), PlayerOutput::WavFile, wav.string(),
                 std::numeric_limits<std::size_t>::max());
    const std::int64_t length = player.Size();
    EXPECT_GT(length, 0);
    player.Play();
    EXPECT_EQ(player.Size(), length);
    while (player.Mode() == PlayerMode::Playing)
        player.WaitWhilePlaying(10);
    EXPECT_EQ(player.Mode(), PlayerMode::Ready);
    const std::string error = player.Finish();
    EXPECT_EQ(error.rfind("decoding failed: ", 0), 0u) << error;

    // The same player plays the next file as usual.
    player.Start(source.string(), PlayerOutput::WavFile, wav.string(), 32768);
    player.Play();
    while (player.Mode() == PlayerMode::Playing)
        player.WaitWhilePlaying(10);
    EXPECT_EQ(player.Finish(), "");
    const test::Pcm pcm = test::DecodePcm(source.string());
    EXPECT_TRUE(WavSamples(wav, pcm.Rate, pcm.Channels) == pcm.Bytes);
}

// A constant-bitrate stream of 600 frames of 417 bytes after a 1000-byte leading tag.
struct PreviewStream
{
    test::TempDir Dir;
    fs::path Path = Dir.File("stream.mp3");
    std::vector<std::int64_t> Offsets;
    AnalysisFile File;
    MPEGData Data;

    PreviewStream()
    {
        test::StreamBuilder stream;
        // An ID3 v2.4 header with a syncsafe size of 990 (7 x 128 + 94), then its zero body.
        Bytes tag(1000, 0);
        const std::uint8_t header[] = {'I', 'D', '3', 4, 0, 0, 0, 0, 7, 94};
        std::copy(std::begin(header), std::end(header), tag.begin());
        stream.Append(tag);
        test::FrameSpec spec;
        for (int i = 0; i < 600; ++i)
            stream.Frame(spec);
        stream.WriteTo(Path);
        for (std::size_t offset : stream.FrameOffsets())
            Offsets.push_back(static_cast<std::int64_t>(offset));
        EXPECT_EQ(AnalyseFile(File, Path.string(), Data), ValidMpegFile);
    }
};

TEST(Preview, ByteRangesAroundTheMarker)
{
    PreviewStream s;
    ASSERT_EQ(s.Data.AudioStart, 1000);
    ASSERT_EQ(s.Data.AudioEnd, 1000 + 600 * 417);
    const std::int64_t end = s.Data.AudioEnd;
    struct Case
    {
        PreviewDirection Direction;
        std::int32_t Frame;
        std::int64_t Start, Length;
    } cases[] = {
        // After the first marker: the first 128 KiB of the audio.
        {PreviewDirection::After, 0, 1000, PreviewBytes},
        // Before a marker at 0: nothing.
        {PreviewDirection::Before, 0, 1000, 0},
        // Before frame 100: everything from the start of the audio to the marker.
        {PreviewDirection::Before, 100, 1000, 100 * 417},
        {PreviewDirection::Before, 115, 1000, 115 * 417},
        // More than 115 frames in: 128 KiB from 115 frames before the marker.
        {PreviewDirection::Before, 116, s.Offsets[1], PreviewBytes},
        {PreviewDirection::Before, 300, s.Offsets[185], PreviewBytes},
        // Less than 128 KiB before the end: cut at AudioEnd.
        {PreviewDirection::After, 400, s.Offsets[400], end - s.Offsets[400]},
        {PreviewDirection::Before, 599, s.Offsets[484], end - s.Offsets[484]},
        // At the end marker: nothing after it.
        {PreviewDirection::After, 600, 0, 0},
    };
    for (const Case& c : cases) {
        const PreviewRange range = PreviewByteRange(s.File, s.Data, c.Frame, c.Direction);
        const char* name = c.Direction == PreviewDirection::After ? "after " : "before ";
        EXPECT_EQ(range.Length, c.Length) << name << c.Frame;
        if (c.Length > 0) {
            EXPECT_EQ(range.Start, c.Start) << name << c.Frame;
        }
    }
}

TEST(Preview, AfterACompletedScanRangesMeetTheMarkersFrame)
{
    // Frame sizes that vary a lot: an estimate from the average size misses the marker.
    test::TempDir dir;
    const fs::path path = dir.File("vbr.mp3");
    test::StreamBuilder stream;
    for (int i = 0; i < 600; ++i) {
        test::FrameSpec spec;
        spec.BitrateIndex = i < 250 ? 14 : 1;
        stream.Frame(spec);
    }
    stream.WriteTo(path);
    const auto offset = [&](int frame) {
        return static_cast<std::int64_t>(stream.FrameOffsets()[static_cast<std::size_t>(frame)]);
    };
    AnalysisFile file;
    const MPEGData data = test::Open(file, path);
    ASSERT_EQ(data.FrameCount, 600);
    struct Case
    {
        PreviewDirection Direction;
        std::int32_t Frame;
        std::int64_t Start, Length;
    } cases[] = {
        {PreviewDirection::After, 300, offset(300), data.AudioEnd - offset(300)},
        {PreviewDirection::After, 100, offset(100), PreviewBytes},
        {PreviewDirection::Before, 100, 0, offset(100)},
        {PreviewDirection::Before, 400, offset(285), data.AudioEnd - offset(285)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Direction == PreviewDirection::After ? "after " : "before ") +
                     std::to_string(c.Frame));
        const PreviewRange range = PreviewByteRange(file, data, c.Frame, c.Direction);
        EXPECT_EQ(range.Start, c.Start);
        EXPECT_EQ(range.Length, c.Length);
    }
}

TEST(Preview, PlaysThroughTheTestDriverAndDeletesItsFile)
{
    test::TempDir dir;
    const fs::path source = MakeLongSource(dir, "long.mp3", 4);
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, source.string(), data), ValidMpegFile);
    test::TempDir tmp;
    const ScopedEnv temp("TMPDIR", tmp.Path.string());
    const ScopedEnv driver(AudioDriverVariable, "test");
    for (const auto& [direction, frame] :
         {std::pair{PreviewDirection::After, 0}, std::pair{PreviewDirection::Before, 100},
          std::pair{PreviewDirection::After, 300}}) {
        const PreviewResult result = PlayPreview(file, data, frame, direction);
        EXPECT_TRUE(result.Played) << result.Error;
        EXPECT_EQ(result.Error, "");
        EXPECT_GT(result.Range.Length, 0);
        EXPECT_TRUE(test::FolderEntries(tmp.Path).empty()) << "the preview file stays";
    }
}

TEST(Preview, MissingAudioDeviceFailsQuietlyAndDeletesItsFile)
{
    test::TempDir dir;
    const fs::path source = MakeLongSource(dir, "long.mp3", 4);
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, source.string(), data), ValidMpegFile);
    test::TempDir tmp;
    const ScopedEnv temp("TMPDIR", tmp.Path.string());
    const ScopedEnv driver(AudioDriverVariable, "no-such-audio-driver");
    const PreviewResult result = PlayPreview(file, data, 0, PreviewDirection::After);
    EXPECT_FALSE(result.Played);
    EXPECT_NE(result.Error, "");
    EXPECT_GT(result.Range.Length, 0) << "the piece was cut before the device failed";
    EXPECT_TRUE(test::FolderEntries(tmp.Path).empty()) << "the preview file stays";
}

} // namespace
} // namespace mevrada
