// The runner's fast paths give the bytes of the plain ones: frames copied by the kernel equal
// frames copied by read and write, over fixtures and job kinds; and the gain step, which changes
// the frames of a large window of the output in memory, gives what a walk that reads, changes
// and writes one frame at a time gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "analysis/analyser.h"
#include "analysis/frame_gains.h"
#include "base/ask_user.h"
#include "frame_synth.h"
#include "job_test_support.h"
#include "jobs/analyser_calls.h"
#include "jobs/gain.h"
#include "jobs/output_file.h"
#include "wizard/batch.h"
#include "wizard/job_building.h"
#include "wizard/join_jobs.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::Open;
using test::RunAll;

// Every file below a folder, by name, with its bytes.
std::vector<std::pair<std::string, Bytes>> FilesIn(const fs::path& folder)
{
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto& entry : fs::directory_iterator(folder))
        files.emplace_back(entry.path().filename().string(), test::ReadFile(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
}

// A source of about `megabytes` made of the audio frames of a fixture repeated, in `folder`; a
// megabytes of 0 takes the fixture as it is (tags included).
fs::path MakeSource(const fs::path& folder, const std::string& fixture, int megabytes)
{
    const fs::path path = folder / fixture;
    if (megabytes == 0) {
        fs::copy_file(test::FixturePath(fixture), path);
        return path;
    }
    AnalysisFile file;
    MPEGData data;
    EXPECT_EQ(AnalyseFile(file, test::FixturePath(fixture).string(), data), ValidMpegFile);
    const Bytes bytes = test::ReadFile(test::FixturePath(fixture));
    const Bytes audio(bytes.begin() + data.AudioStart, bytes.begin() + data.AudioEnd);
    Bytes large;
    while (large.size() < static_cast<std::size_t>(megabytes) * 1000000)
        large.insert(large.end(), audio.begin(), audio.end());
    test::WriteFile(path, large);
    return path;
}

enum class Kind
{
    Export,      // the whole file into one
    Split,       // three sections
    Join,        // the file twice
    BatchTags,   // Batch Mode with a new title: frames copied as they are
    BatchGain,   // Batch Mode +2 steps
    ExportFaded, // the whole file, faded in and out
};

struct CopyCase
{
    const char* Name;
    const char* Fixture;
    int Megabytes; // 0: the fixture itself
    Kind Job;
};

// Runs one job kind over a fresh copy of the source in `folder`; the outputs land in folder/out
// (Batch Mode rewrites the copy itself, which is then the output).
void RunKind(const CopyCase& c, const fs::path& folder)
{
    fs::create_directories(folder / "in");
    fs::create_directories(folder / "out");
    const fs::path source = MakeSource(folder / "in", c.Fixture, c.Megabytes);
    AnalysisFile file;
    const MPEGData data = Open(file, source);
    const std::int32_t t = data.FrameCount;
    JobList jobs;
    SaveOptions options;
    switch (c.Job) {
    case Kind::Export:
        BuildExportJobs(jobs, file, {data, {0, t}}, 1, (folder / "out/all.mp3").string(), options);
        break;
    case Kind::ExportFaded:
        options.SplitNorm.FadeIn = {true, 1};
        options.SplitNorm.FadeOut = {true, 1};
        BuildExportJobs(jobs, file, {data, {0, t}}, 1, (folder / "out/all.mp3").string(), options);
        break;
    case Kind::Split: {
        FixedAnswer yes(true);
        ASSERT_TRUE(BuildSplitJobs(jobs, file, {data, {0, t / 3, 2 * t / 3, t}},
                                   (folder / "out").string(), options, yes));
        break;
    }
    case Kind::Join:
        BuildJoinJobs(jobs, {data, data}, (folder / "out/joined.mp3").string(), options);
        break;
    case Kind::BatchTags:
    case Kind::BatchGain: {
        BatchOptions batch;
        if (c.Job == Kind::BatchTags) {
            batch.Tags.SetTitle = true;
            batch.Tags.Title = "Rewritten";
        } else {
            batch.Volume.Mode = Normalisation::Fixed;
            batch.Volume.SliderPosition = 10;
        }
        test::ScriptedReport report;
        const BatchResult result = RunBatch({source.string()}, batch, report);
        ASSERT_EQ(result.Count(BatchOutcome::Rewritten), 1) << c.Name;
        fs::copy_file(source, folder / "out" / source.filename());
        return;
    }
    }
    ASSERT_FALSE(jobs.empty());
    ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished) << c.Name;
}

class KernelCopies : public testing::TestWithParam<CopyCase>
{
protected:
    void TearDown() override { UseKernelCopies(true); }
};

TEST_P(KernelCopies, GiveTheBytesOfReadAndWrite)
{
    const CopyCase& c = GetParam();
    test::TempDir dir;
    UseKernelCopies(true);
    RunKind(c, dir.Path / "kernel");
    UseKernelCopies(false);
    RunKind(c, dir.Path / "plain");
    UseKernelCopies(true);

    const auto kernel = FilesIn(dir.Path / "kernel/out");
    const auto plain = FilesIn(dir.Path / "plain/out");
    ASSERT_FALSE(kernel.empty());
    ASSERT_EQ(kernel.size(), plain.size());
    for (std::size_t i = 0; i < kernel.size(); ++i) {
        EXPECT_EQ(kernel[i].first, plain[i].first);
        EXPECT_GT(kernel[i].second.size(), 0u) << kernel[i].first;
        EXPECT_TRUE(kernel[i].second == plain[i].second) << kernel[i].first << " differs";
    }
    // The frames themselves arrived: a whole-file export of repeated frames is those frames.
    if (c.Job == Kind::Export && c.Megabytes > 0) {
        EXPECT_TRUE(kernel.front().second == test::ReadFile(dir.Path / "kernel/in" / c.Fixture));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, KernelCopies,
    testing::Values(CopyCase{"ExportCbr", "cbr128.mp3", 0, Kind::Export},
                    CopyCase{"ExportTagged", "tagged.mp3", 0, Kind::Export},
                    CopyCase{"ExportVbr", "vbr_xing.mp3", 0, Kind::Export},
                    CopyCase{"ExportLargerThanOneRequest", "cbr128.mp3", 9, Kind::Export},
                    CopyCase{"ExportFadedCrc", "crc.mp3", 0, Kind::ExportFaded},
                    CopyCase{"SplitTagged", "tagged.mp3", 0, Kind::Split},
                    CopyCase{"SplitMpeg2", "mpeg2.mp3", 0, Kind::Split},
                    CopyCase{"SplitLarge", "crc.mp3", 9, Kind::Split},
                    CopyCase{"JoinMono", "mono.mp3", 0, Kind::Join},
                    CopyCase{"JoinLayer2InsideLayer3", "layer2_frames_inside_layer3.mp3", 0,
                             Kind::Join},
                    CopyCase{"BatchTags", "tagged.mp3", 0, Kind::BatchTags},
                    CopyCase{"BatchGainLarge", "cbr128.mp3", 5, Kind::BatchGain},
                    CopyCase{"BatchGainCrc", "crc.mp3", 0, Kind::BatchGain}),
    [](const testing::TestParamInfo<CopyCase>& info) { return std::string(info.param.Name); });

// The gain step as it ran before it worked in large windows: the output walked frame by frame,
// each frame's bytes read, changed and written on their own. Changes `bytes`, the output's
// plain copy, whose frames from `start` to `end` the walk reaches in the file at `path`.
void ChangeGainFrameByFrame(JobStacker job, const std::string& path, Bytes& bytes,
                            std::int64_t start, std::int64_t end)
{
    const auto pass = [&](bool measuring) {
        AnalysisFile walker;
        walker.Open(path);
        MPEGData frame;
        frame.FileName = path;
        std::int64_t position = start;
        std::int64_t e = -1;
        std::int64_t total = 0;
        std::int64_t frameStart = 0;
        while (WalkStep(walker, frame, position, end, frameStart)) {
            if (frameStart + 4 > end)
                continue;
            Bytes one(bytes.begin() + frameStart,
                      bytes.begin() + std::min<std::int64_t>(end, frameStart + MaxGainBytes));
            const FrameHeader h = FrameHeader::Decode(one.data());
            if (!h.HasGlobalGain())
                continue;
            ++e;
            if (static_cast<int>(one.size()) < GainBytesNeeded(h))
                continue;
            FrameGains gains = ReadFrameGains(h, one.data());
            if (measuring) {
                total += gains.Sum() / gains.Count;
                continue;
            }
            const int change = std::clamp(job.GainChange, -MaxGainChange, MaxGainChange);
            for (int i = 0; i < gains.Count; ++i) {
                int g = gains.Values[static_cast<std::size_t>(i)];
                if (job.Normalise == 1)
                    g += change;
                if (job.Fade == 1 && job.FadeInFrames > 0 && e <= job.FadeInFrames)
                    g = FadeCurve(g, static_cast<double>(job.FadeInFrames - e) / job.FadeInFrames);
                else if (job.Fade == 1 && job.FadeOutFrames > 0 && e >= job.FadeOutStart)
                    g = FadeCurve(g, std::min(1.0, static_cast<double>(e - job.FadeOutStart) /
                                                       job.FadeOutFrames));
                gains.Values[static_cast<std::size_t>(i)] =
                    static_cast<std::uint8_t>(std::clamp(g, 0, 255));
            }
            WriteFrameGains(h, one.data(), gains);
            std::copy(one.begin(), one.end(), bytes.begin() + frameStart);
        }
        if (measuring && job.MeasureGain == 1)
            job.GainChange =
                e < 0
                    ? 0
                    : QuantiseGainChange(TargetGain - static_cast<int>(static_cast<double>(total) /
                                                                       static_cast<double>(e + 1)));
        if (measuring && job.Fade == 1 && job.FadeOutFrames > 0)
            job.FadeOutStart =
                static_cast<std::int32_t>(std::max<std::int64_t>(0, e - job.FadeOutFrames));
    };
    if (job.MeasureGain == 1 || (job.Fade == 1 && job.FadeOutFrames > 0))
        pass(true);
    pass(false);
}

struct GainCase
{
    const char* Name;
    const char* Fixture;
    int Megabytes; // 0: the fixture itself
    Normalisation Mode;
    int Slider;
    int FadeInSeconds, FadeOutSeconds; // 0: none
};

class WindowedGain : public testing::TestWithParam<GainCase>
{
};

TEST_P(WindowedGain, GivesTheBytesOfTheFrameByFrameWalk)
{
    const GainCase& c = GetParam();
    test::TempDir dir;
    const fs::path source = MakeSource(dir.Path, c.Fixture, c.Megabytes);
    AnalysisFile file;
    const MPEGData data = Open(file, source);
    const std::vector<std::int32_t> markers{0, data.FrameCount};

    // The output without any volume change, and with the change by the runner.
    SaveOptions plainOptions;
    plainOptions.SplitTag.CreateTagV1 = false;
    JobList plainJobs;
    BuildExportJobs(plainJobs, file, {data, markers}, 1, dir.File("plain.mp3").string(),
                    plainOptions);
    ASSERT_EQ(RunAll(plainJobs).Outcome, RunOutcome::Finished);

    SaveOptions options = plainOptions;
    options.SplitNorm.Mode = c.Mode;
    options.SplitNorm.SliderPosition = c.Slider;
    options.SplitNorm.FadeIn = {c.FadeInSeconds > 0, c.FadeInSeconds};
    options.SplitNorm.FadeOut = {c.FadeOutSeconds > 0, c.FadeOutSeconds};
    JobList jobs;
    BuildExportJobs(jobs, file, {data, markers}, 1, dir.File("changed.mp3").string(), options);
    ASSERT_EQ(jobs.size(), 1u);
    const JobStacker planned = jobs[0];
    ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);

    // The frame-by-frame walk over the plain output's audio, as the gain step walks the output
    // before anything follows the audio.
    Bytes expected = test::ReadFile(dir.File("plain.mp3"));
    AnalysisFile plainFile;
    MPEGData plain;
    ASSERT_EQ(AnalyseFile(plainFile, dir.File("plain.mp3").string(), plain), ValidMpegFile);
    const fs::path audioOnly = dir.File("audio-only.mp3");
    test::WriteFile(audioOnly, Bytes(expected.begin(), expected.begin() + plain.AudioEnd));
    ChangeGainFrameByFrame(planned, audioOnly.string(), expected, plain.AudioStart, plain.AudioEnd);

    const Bytes changed = test::ReadFile(dir.File("changed.mp3"));
    ASSERT_EQ(changed.size(), expected.size());
    // The header frame's LAME tag drops the source's replay gain once the volume changes, so
    // the comparison starts at the first audio frame.
    std::size_t differing = 0;
    for (auto i = static_cast<std::size_t>(plain.AudioStart); i < changed.size(); ++i)
        differing += changed[i] != expected[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "bytes that differ from the frame-by-frame walk's";
    // Every case changes the volume of Layer III frames, MPEG 2 and 2.5 included.
    EXPECT_NE(changed, test::ReadFile(dir.File("plain.mp3")));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, WindowedGain,
    testing::Values(
        GainCase{"PlusTwoCrc", "crc.mp3", 0, Normalisation::Fixed, 10, 0, 0},
        GainCase{"MinusThree", "cbr128.mp3", 0, Normalisation::Fixed, 5, 0, 0},
        GainCase{"PlusTwoMono", "mono.mp3", 0, Normalisation::Fixed, 10, 0, 0},
        GainCase{"PlusTwoMpeg2", "mpeg2.mp3", 0, Normalisation::Fixed, 10, 0, 0},
        GainCase{"FadesMpeg25", "mpeg25.mp3", 0, Normalisation::Fixed, 6, 1, 1},
        GainCase{"Layer2InsideLayer3", "layer2_frames_inside_layer3.mp3", 0, Normalisation::Fixed,
                 10, 0, 0},
        GainCase{"AutomaticTagged", "tagged.mp3", 0, Normalisation::Automatic, 8, 0, 0},
        GainCase{"FadesCrc", "crc.mp3", 0, Normalisation::None, 8, 1, 1},
        GainCase{"PlusOneAndFadeOutVbr", "vbr_xing.mp3", 0, Normalisation::Fixed, 9, 0, 1},
        // Several windows: frames cross the windows' edges.
        GainCase{"LargeCrcFaded", "crc.mp3", 9, Normalisation::Fixed, 12, 2, 2},
        GainCase{"LargeMonoAutomatic", "mono.mp3", 9, Normalisation::Automatic, 8, 0, 0}),
    [](const testing::TestParamInfo<GainCase>& info) { return std::string(info.param.Name); });

// A stream whose frames the scan found back to back is copied without a look at its bytes, and
// a header frame's seek table takes the starts of those frames from the scan's index; the
// outputs are those of the copy that walks every frame (the job's flag cleared), plain and
// exact, and a stream with bytes between its frames is walked as before.
TEST(WholeFrameRuns, SectionsCopyTheBytesTheFrameWalkCopies)
{
    test::TempDir dir;
    test::StreamBuilder gap;
    test::FrameSpec spec;
    spec.BitrateIndex = 9;
    spec.Gains = {100, 100, 100, 100};
    gap.Frames(spec, 40).Fill(37, 0x11).Frames(spec, 40);
    gap.WriteTo(dir.File("gap.mp3"));
    const struct
    {
        std::string path;
        bool backToBack;
    } sources[] = {
        {test::FixturePath("cbr128.mp3").string(), true},
        {test::FixturePath("crc.mp3").string(), true},
        {test::FixturePath("vbr_xing.mp3").string(), true},
        {test::FixturePath("mono.mp3").string(), true},
        {test::FixturePath("mpeg2.mp3").string(), true},
        {test::FixturePath("mpeg25.mp3").string(), true},
        {test::FixturePath("layer2.mp2").string(), true},
        {test::FixturePath("tagged.mp3").string(), true},
        {test::FixturePath("cbr_info.mp3").string(), true},
        {test::FixturePath("layer2_frames_inside_layer3.mp3").string(), true},
        {test::FixturePath("ape_tag_before_id3v1.mp3").string(), true},
        {dir.File("gap.mp3").string(), false},
    };
    int n = 0;
    for (const auto& source : sources) {
        for (const bool exact : {false, true}) {
            SCOPED_TRACE(source.path + (exact ? " exact" : ""));
            AnalysisFile file;
            const MPEGData data = Open(file, source.path);
            ASSERT_NE(data.Frames, nullptr);
            EXPECT_EQ(data.Frames->BackToBack(), source.backToBack);
            const std::int32_t t = data.FrameCount;
            SaveOptions options;
            options.Exact = exact;
            const auto run = [&](const fs::path& out, bool walk) {
                fs::create_directories(out);
                JobList jobs;
                FixedAnswer yes(true);
                ASSERT_TRUE(BuildSplitJobs(jobs, file, {data, {0, 5, t / 3, 2 * t / 3, t}},
                                           out.string(), options, yes));
                for (JobStacker& job : jobs) {
                    EXPECT_EQ(job.WholeFrames, source.backToBack ? 1 : 0);
                    if (walk)
                        job.WholeFrames = 0;
                }
                ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);
            };
            const fs::path fast = dir.Path / ("fast" + std::to_string(n));
            const fs::path walked = dir.Path / ("walked" + std::to_string(n++));
            run(fast, false);
            run(walked, true);
            const auto outputs = FilesIn(fast);
            EXPECT_EQ(outputs.size(), 4u);
            EXPECT_EQ(outputs, FilesIn(walked));
        }
    }
}

// A join counts the frames of each file by a walk before it runs (as the command line analyses
// them, without the gain scan; or from a completed scan). Files whose frames that walk found
// back to back are copied whole, with the seek table's frame starts taken from its index, so
// each is read once: the outputs are those of the copy that walks every frame again (the jobs'
// flag cleared), and a file with bytes between its frames is walked as before.
TEST(WholeFrameRuns, JoinsCopyTheBytesTheFrameWalkCopies)
{
    test::TempDir dir;
    test::StreamBuilder gap;
    test::FrameSpec spec;
    spec.Gains = {100, 100, 100, 100};
    gap.Frames(spec, 40).Fill(37, 0x11).Frames(spec, 40);
    gap.WriteTo(dir.File("gap.mp3"));
    const struct
    {
        std::vector<std::string> files;
        bool backToBack; // every file's frames
    } joins[] = {
        {{"cbr128.mp3", "cbr128.mp3"}, true},
        {{"vbr_xing.mp3", "vbr_xing.mp3"}, true}, // a header frame with a seek table
        {{"cbr128.mp3", "vbr_xing.mp3"}, true},   // bitrates that differ: a new header frame
        {{"tagged.mp3", "cbr_info.mp3"}, true},   // tags and an "Info" frame left out
        {{"crc.mp3", "crc.mp3", "crc.mp3"}, true},
        {{"mpeg2.mp3", "mpeg2.mp3"}, true},
        {{"layer2_frames_inside_layer3.mp3", "cbr128.mp3"}, true},
        {{"gap.mp3", "cbr128.mp3"}, false},
    };
    int n = 0;
    for (const auto& join : joins) {
        for (const bool scanned : {false, true}) {
            SCOPED_TRACE(join.files.front() + " + " + join.files.back() +
                         (scanned ? ", scanned" : ""));
            std::vector<MPEGData> files;
            for (const std::string& name : join.files) {
                const std::string path =
                    name == "gap.mp3" ? dir.File(name).string() : test::FixturePath(name).string();
                AnalysisFile file;
                MPEGData data;
                if (scanned) {
                    data = Open(file, path);
                } else {
                    ASSERT_EQ(AnalyseFile(file, path, data), ValidMpegFile);
                }
                files.push_back(data);
            }
            const auto run = [&](const fs::path& out, bool walk) {
                fs::create_directories(out);
                JobList jobs;
                SaveOptions options;
                const auto planned =
                    BuildJoinJobs(jobs, files, (out / "joined.mp3").string(), options);
                ASSERT_EQ(planned.size(), 1u);
                int whole = 0;
                for (JobStacker& job : jobs) {
                    if (job.CopyAudio != 1)
                        continue;
                    whole += job.WholeFrames;
                    if (walk) {
                        job.WholeFrames = 0;
                        job.SourceFrames.reset();
                    }
                }
                if (join.backToBack)
                    EXPECT_EQ(whole, static_cast<int>(join.files.size()));
                else
                    EXPECT_EQ(whole, static_cast<int>(join.files.size()) - 1);
                ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);
                // The frames planned are the frames written (of whole streams; the count of a
                // damaged one is the walk's of its source).
                if (join.backToBack) {
                    AnalysisFile file;
                    const MPEGData written = Open(file, out / "joined.mp3");
                    EXPECT_EQ(planned.front().Frames, written.FrameCount);
                }
            };
            const fs::path fast = dir.Path / ("join-fast" + std::to_string(n));
            const fs::path walked = dir.Path / ("join-walked" + std::to_string(n++));
            run(fast, false);
            run(walked, true);
            const auto outputs = FilesIn(fast);
            ASSERT_EQ(outputs.size(), 1u);
            EXPECT_EQ(outputs, FilesIn(walked));
        }
    }
}

} // namespace
} // namespace mevrada
