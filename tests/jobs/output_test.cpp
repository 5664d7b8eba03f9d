// Files written by the runner, checked with libmpg123 and byte for byte against the source.

#include <gtest/gtest.h>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "base/ask_user.h"
#include "base/file_error.h"
#include "decoder.h"
#include "frame_synth.h"
#include "job_test_support.h"
#include "jobs/mp3_writer.h"
#include "wizard/job_building.h"
#include "wizard/join_jobs.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

using test::Open;
using test::RunAll;

// The frame data of an output: after a copied leading tag and a VBR header frame (whose length
// comes from its own header), before an ID3 v1 tag.
Bytes AudioOf(const JobStacker& job, const Bytes& out, const Bytes& source)
{
    // Works inward from both ends: pos moves past the leading parts in the order they lie in the
    // file (tag, then header frame), and end moves back over the trailing tag. What is left
    // between them is returned.
    std::size_t pos = 0;
    if (job.CopyTagV2 == 1) {
        // The source's tag, or the one job building rendered from it (a split part's with its
        // track number).
        pos = static_cast<std::size_t>(job.TagV2Size);
        // A null TagV2 means the tag is the first TagV2Size bytes of the source itself, so source
        // may be empty only if no tag is copied or the job carries its own.
        const Bytes& tag = job.TagV2 != nullptr ? *job.TagV2 : source;
        EXPECT_TRUE(std::equal(out.begin(), out.begin() + static_cast<long>(pos), tag.begin()));
    }
    if (job.VbrHeader == 1) {
        const auto spec = test::SpecFromHeader(out.data() + pos);
        EXPECT_TRUE(spec);
        EXPECT_EQ(std::string(out.begin() + static_cast<long>(pos) + test::XingOffset(*spec),
                              out.begin() + static_cast<long>(pos) + test::XingOffset(*spec) + 4),
                  job.InfoHeader == 1 ? "Info" : "Xing");
        // The length comes from the header frame's own header because its bitrate, and so its
        // size, can differ from that of the audio frames behind it.
        pos += static_cast<std::size_t>(test::FrameLength(*spec));
    }
    std::size_t end = out.size();
    // Both conditions count: a job may ask for an ID3 v1 tag and still have nothing to put in it,
    // and then no 128 bytes are taken off the end.
    if (job.WriteTagV1 == 1 && TagV1HasContent(job)) {
        end -= 128;
        EXPECT_EQ(std::string(out.begin() + static_cast<long>(end),
                              out.begin() + static_cast<long>(end) + 3),
                  "TAG");
    }
    return Bytes(out.begin() + static_cast<long>(pos), out.begin() + static_cast<long>(end));
}

// A header frame's counts must match the frames decoded; "Xing" (not "Info") marks the stream
// as variable-bitrate.
void ExpectDecodesCleanly(const fs::path& path, bool headerFrame, bool info = false)
{
    const test::Decoded decoded = test::DecodeFile(path.string());
    // An ASSERT in a helper leaves just the helper; the calling test goes on with its next
    // statement.
    ASSERT_TRUE(decoded.Opened) << path;
    EXPECT_EQ(decoded.Errors, 0) << path;
    EXPECT_GT(decoded.FramesDecoded, 0) << path;
    if (headerFrame) {
        EXPECT_EQ(decoded.Vbr, !info) << path;
        // The header frame does not count itself, so its stored number equals the audio frames
        // decoded.
        EXPECT_EQ(decoded.HeaderFrames, decoded.FramesDecoded) << path;
    }
}

class SplitFixture : public testing::TestWithParam<const char*>
{
};

// Splits a fixture in three, runs the jobs and strips each output to its frames. The pieces put
// end to end must be the source's audio bytes, so a frame lost, doubled or altered at a cut shows
// up.
TEST_P(SplitFixture, SectionsDecodeAndTogetherHoldTheSourceAudio)
{
    test::TempDir dir;
    AnalysisFile file;
    const fs::path source = test::FixturePath(GetParam());
    const MPEGData data = Open(file, source);
    const std::int32_t t = data.FrameCount;
    // Integer division still leaves sections that meet without a gap: 86 frames would give the
    // markers 0, 28, 57 and 86, sections of 28, 29 and 29 frames.
    const std::vector<std::int32_t> markers{0, t / 3, 2 * t / 3, t};
    JobList jobs;
    FixedAnswer yes(true);
    SaveOptions options;
    options.SplitFile.PostText = " - x";
    ASSERT_TRUE(BuildSplitJobs(jobs, file, {data, markers}, dir.Path.string(), options, yes));
    ASSERT_EQ(jobs.size(), 3u);
    // The run takes the list by non-const reference, so the checks below use a copy holding the
    // values as they were built.
    const JobList planned = jobs;
    const RunResult result = RunAll(jobs);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished) << result.Message;

    const Bytes sourceBytes = test::ReadFile(source);
    Bytes joined;
    for (const JobStacker& job : planned) {
        const Bytes out = test::ReadFile(job.DestFile);
        const Bytes audio = AudioOf(job, out, sourceBytes);
        joined.insert(joined.end(), audio.begin(), audio.end());
        ExpectDecodesCleanly(job.DestFile, job.VbrHeader == 1, job.InfoHeader == 1);
    }
    const Bytes expected(sourceBytes.begin() + data.AudioStart,
                         sourceBytes.begin() + data.AudioEnd);
    EXPECT_TRUE(joined == expected) << joined.size() << " vs " << expected.size();
    // The fixture lies outside this folder, so three entries mean the three outputs and no
    // leftover temporary file.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 3);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SplitFixture,
                         testing::Values("cbr128.mp3", "vbr_xing.mp3", "mono.mp3", "crc.mp3",
                                         "mpeg2.mp3", "mpeg25.mp3", "layer2.mp2", "tagged.mp3"));

// Exports a whole CRC-protected file with a fixed gain change and compares it with the source
// frame by frame: gain fields, checksums, and the bytes that must stay as they were.
TEST(GainOutput, NormalisePlusTwoRaisesEveryGainAndKeepsCrcsValid)
{
    test::TempDir dir;
    AnalysisFile file;
    const fs::path source = test::FixturePath("crc.mp3");
    const MPEGData data = Open(file, source);
    SaveOptions options;
    options.SplitNorm.Mode = Normalisation::Fixed;
    // Position 10 has to come out as +2 in each gain field, which is what the loop below expects.
    options.SplitNorm.SliderPosition = 10;
    JobList jobs;
    const std::string out = dir.File("out.mp3").string();
    BuildExportJobs(jobs, file, {data, {0, data.FrameCount}}, 1, out, options);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);

    const Bytes before = test::ReadFile(source);
    const Bytes after = test::ReadFile(out);
    // A gain change rewrites fields where they stand and adds no header frame. The equal sizes let
    // the frame starts found in the source index the output too.
    ASSERT_EQ(before.size(), after.size());
    const auto starts = test::FrameStarts(before, 0, before.size());
    ASSERT_EQ(starts.size(), 86u);
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const auto* frame = after.data() + starts[i];
        const auto gainsBefore =
            test::ReadGains(before.data() + starts[i], before.size() - starts[i]);
        const auto gainsAfter = test::ReadGains(frame, after.size() - starts[i]);
        // A gain field has 8 bits, so the sum is capped instead of wrapping: 200 becomes 202,
        // while 254 stops at 255.
        for (std::size_t g = 0; g < gainsBefore.size(); ++g) {
            // Every frame gets the change, the last one included.
            const int expected = std::min(255, gainsBefore[g] + 2);
            EXPECT_EQ(gainsAfter[g], expected) << "frame " << i << " field " << g;
        }
        // The CRC covers the side information that holds the gains, so one left as it was in the
        // source would no longer match the frame.
        EXPECT_EQ(test::StoredCrc(frame), test::FrameCrc(frame, after.size() - starts[i])) << i;
    }
    // Nothing but side information and CRCs changed.
    for (std::size_t i = 0; i < starts.size(); ++i) {
        // The comparison starts 38 bytes into each frame: 4 of header, 2 of CRC and 32 of side
        // information for MPEG 1 Layer III stereo. The last frame has no successor and runs to the
        // end of the file.
        const std::size_t next = i + 1 < starts.size() ? starts[i + 1] : before.size();
        EXPECT_TRUE(std::equal(before.begin() + static_cast<long>(starts[i]) + 38,
                               before.begin() + static_cast<long>(next),
                               after.begin() + static_cast<long>(starts[i]) + 38));
    }
    ExpectDecodesCleanly(out, false);
}

// Checks the fade curve at chosen frames against the gains of the source, then decodes the result.
TEST(GainOutput, FadeInScalesTheFirstFrames)
{
    test::TempDir dir;
    AnalysisFile file;
    const fs::path source = test::FixturePath("cbr128.mp3");
    const MPEGData data = Open(file, source);
    SaveOptions options;
    // One second at 44100 Hz is 44100 / 1152 = 38.28 frames, cut to 38.
    options.SplitNorm.FadeIn = {true, 1}; // 38 frames
    JobList jobs;
    const std::string out = dir.File("faded.mp3").string();
    BuildExportJobs(jobs, file, {data, {0, data.FrameCount}}, 1, out, options);
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].FadeInFrames, 38);
    ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);
    const Bytes before = test::ReadFile(source);
    const Bytes after = test::ReadFile(out);
    const auto starts = test::FrameStarts(before, 0, before.size());
    // The first frame, the middle, the last frame inside the fade, the first one after it, and one
    // well beyond.
    for (const std::size_t e : {0u, 19u, 37u, 38u, 50u}) {
        const auto g0 = test::ReadGains(before.data() + starts[e], 100);
        const auto g1 = test::ReadGains(after.data() + starts[e], 100);
        // x falls from 1 at frame 0 to 0 at frame 38, and the gain is scaled by 1 - x^5, then
        // truncated. For a gain of 200, frame 0 gives 0, frame 19 (x = 0.5) gives 193.75, so 193,
        // and frame 37 gives just under 200, so 199. From frame 38 on the gain is unchanged.
        const double x = e <= 38 ? (38.0 - e) / 38.0 : 0.0;
        for (std::size_t g = 0; g < g0.size(); ++g)
            EXPECT_EQ(g1[g], static_cast<int>((1 - std::pow(x, 5)) * g0[g])) << e;
    }
    ExpectDecodesCleanly(out, false);
}

// A variable-bitrate MPEG 2 stream at 22.05 kHz: 64 kbit/s frames, then 80 kbit/s frames.
fs::path MakeMpeg2Vbr(const test::TempDir& dir)
{
    test::FrameSpec spec;
    spec.VersionCode = 2;
    spec.ChannelMode = 1;
    spec.BitrateIndex = 8;
    test::StreamBuilder stream;
    stream.Frames(spec, 120);
    // The change of bitrate index halfway is what makes the analyser report "VBR", since the
    // stream has no header frame to say so. Index 10 is 96 kbit/s in the MPEG 2 Layer III table.
    spec.BitrateIndex = 10;
    stream.Frames(spec, 120);
    const fs::path path = dir.File("mpeg2vbr.mp3");
    stream.WriteTo(path);
    return path;
}

// Splits a variable-bitrate stream without a header frame into two parts. The first must be a
// plain prefix of the source, the second must begin with a header frame that libmpg123 recognises.
TEST(VbrHeaderOutput, Mpeg2SectionsCarryAHeaderDecodersAccept)
{
    test::TempDir dir;
    AnalysisFile file;
    const fs::path source = MakeMpeg2Vbr(dir);
    const MPEGData data = Open(file, source);
    ASSERT_EQ(data.BitrateText, "VBR");
    // The parts go into a folder of their own, apart from the source.
    fs::create_directory(dir.Path / "out");
    JobList jobs;
    FixedAnswer yes(true);
    const std::int32_t t = data.FrameCount;
    // With 240 frames the cut falls at 127, so the first part holds both bitrates and the second,
    // 113 frames, just the later one. The second is still marked as variable, as the stream it
    // came from is.
    ASSERT_TRUE(BuildSplitJobs(jobs, file, {data, {0, t / 2 + 7, t}}, (dir.Path / "out").string(),
                               SaveOptions{}, yes));
    const JobList planned = jobs;
    ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);
    long frames = 0;
    const Bytes whole = test::ReadFile(source);
    for (const JobStacker& job : planned) {
        const Bytes out = test::ReadFile(job.DestFile);
        EXPECT_EQ(out[2] >> 2 & 3, 0); // 22050 Hz, as the stream
        const test::Decoded decoded = test::DecodeFile(job.DestFile);
        EXPECT_EQ(decoded.Errors, 0);
        EXPECT_EQ(decoded.Rate, 22050);
        frames += decoded.FramesDecoded;
        // The first part keeps the form of the source, which has no header frame (behind one
        // libmpg123 would drop its first 529 samples): it is the source's first frames.
        if (&job == &planned.front()) {
            EXPECT_TRUE(std::equal(out.begin(), out.end(), whole.begin()));
            continue;
        }
        EXPECT_TRUE(decoded.Vbr);
        EXPECT_EQ(decoded.HeaderFrames, decoded.FramesDecoded);
    }
    // 127 + 113: the second part's header frame is not counted as audio.
    EXPECT_EQ(frames, 240);
}

// Joins pairs of files and checks when a header frame is written, what stands between it and the
// audio, and that the audio is the files' frames in order.
TEST(JoinOutput, VbrHeaderWhenFirstIsVbrOrBitratesDiffer)
{
    test::TempDir dir;
    test::FrameSpec spec;
    spec.BitrateIndex = 10; // 160 kbit/s, constant
    test::StreamBuilder other;
    other.Frames(spec, 40);
    other.WriteTo(dir.File("cbr160.mp3"));
    struct Case
    {
        std::vector<fs::path> Files;
        bool Header;
    };
    // The cases are a variable-bitrate first file, two constant files of different bitrates (128
    // and 160 kbit/s), and two constant files that need no header.
    const Case cases[] = {
        {{test::FixturePath("vbr_xing.mp3"), test::FixturePath("cbr128.mp3")}, true},
        {{test::FixturePath("cbr128.mp3"), dir.File("cbr160.mp3")}, true},
        {{test::FixturePath("cbr128.mp3"), test::FixturePath("tagged.mp3")}, false},
    };
    // One AnalysisFile is opened on each path in turn; what the join needs from each file is kept
    // in its MPEGData.
    AnalysisFile file;
    for (const Case& c : cases) {
        std::vector<MPEGData> files;
        Bytes expected;
        for (const fs::path& path : c.Files) {
            files.push_back(Open(file, path));
            const Bytes bytes = test::ReadFile(path);
            expected.insert(expected.end(), bytes.begin() + files.back().AudioStart,
                            bytes.begin() + files.back().AudioEnd);
        }
        const std::string out = dir.File("joined.mp3").string();
        JobList jobs;
        BuildJoinJobs(jobs, files, out, SaveOptions{});
        // There is one job for each file and a closing one. When a header is wanted, the first job
        // carries the header frame and the closing job the seek information.
        ASSERT_EQ(jobs.size(), c.Files.size() + 1);
        EXPECT_EQ(jobs.front().VbrHeader, c.Header ? 1 : 0);
        EXPECT_EQ(jobs.back().VbrSeekInfo, c.Header ? 1 : 0);
        const JobList planned = jobs;
        ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);
        const Bytes written = test::ReadFile(out);
        // The source is passed empty, which holds as long as the first job copies no ID3 v2 tag
        // straight from its file.
        const Bytes audio = AudioOf(planned.front(), written, {});
        // Behind the header of a first file without one, a silent frame that its LAME tag's
        // delay skips (with the decoder's 529 samples), then the files' frames.
        const bool bareFirst = files.front().AudioStart == 0;
        Bytes frames = c.Header && bareFirst ? planned.front().LeadFiller : Bytes{};
        EXPECT_EQ(frames.empty(), !(c.Header && bareFirst));
        frames.insert(frames.end(), expected.begin(), expected.end());
        EXPECT_TRUE(audio == frames) << c.Files[0];
        if (c.Header) {
            // The smallest frame that holds the header and a LAME tag (the first file's, or one
            // for that silent frame): 64 kbit/s.
            const std::uint8_t bitrate = 0x50;
            // FF FB is the sync with MPEG 1 Layer III and no CRC. In 0x50 the high four bits are
            // bitrate index 5, 64 kbit/s, and the rest mean 44100 Hz without padding.
            EXPECT_TRUE(std::equal(written.begin(), written.begin() + 3,
                                   Bytes{0xFF, 0xFB, bitrate}.begin()));
        }
        ExpectDecodesCleanly(out, c.Header);
        // Each case writes to the same name, so the output is removed to let the next one start
        // without an existing file.
        fs::remove(out);
    }
}

// --- Failures: nothing half-written stays, finished files stay, the source is never lost.

bool HasTempFiles(const fs::path& folder)
{
    // Looks at the folder's direct entries, not into subfolders; that is enough where the outputs
    // are written straight into it.
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp")
            return true;
    return false;
}

// A private copy of a fixture in its own folder, since the tests below shrink the source or aim
// outputs at it. Dir is declared first, so it exists before the constructor uses it and is
// destroyed after File.
struct CopiedSource
{
    test::TempDir Dir;
    AnalysisFile File;
    fs::path Path;
    MPEGData Data;
    CopiedSource()
    {
        Path = Dir.File("song.mp3");
        fs::copy_file(test::FixturePath("cbr128.mp3"), Path);
        Data = Open(File, Path);
    }
    // Builds, but does not run, three jobs whose outputs go beside the source. Building already
    // creates a temporary file there, which the tests on leftovers rely on. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    JobList Split()
    {
        JobList jobs;
        FixedAnswer yes(true);
        const std::int32_t t = Data.FrameCount;
        EXPECT_TRUE(BuildSplitJobs(jobs, File, {Data, {0, t / 3, 2 * t / 3, t}}, Dir.Path.string(),
                                   SaveOptions{}, yes));
        return jobs;
    }
};

TEST(LargeFiles, ExportsTheLastMinuteOfAStreamLyingPast4GiB)
{
    // A sparse file of 384-byte frames (MPEG 1 Layer III, 128 kbit/s, 48000 Hz) a little over
    // 4 GiB long, written only where the analyser and the export look: the start, before each
    // quarter point and the last minute. Each frame carries its own number after the side
    // information, so a copy from a wrong (say, wrapped 32-bit) position shows.
    test::FrameSpec spec;
    spec.BitrateIndex = 9;
    spec.SampleRateIndex = 1;
    // 144 * 128000 / 48000 is exactly 384, so no frame needs padding and frame k starts at k *
    // 384.
    constexpr std::int64_t frameBytes = 384;
    constexpr std::int64_t frames = 11'200'000;
    // 4,300,800,000 bytes, 5,832,704 more than 2^32.
    constexpr std::int64_t size = frames * frameBytes;
    static_assert(size > (std::int64_t{1} << 32));
    // The 32 zero bytes fill the side information; the frame number follows, high byte first.
    // Frame 11,197,692, the first one exported, carries 00 AA DC FC.
    const auto frameAt = [&](std::int64_t k) {
        test::FrameSpec numbered = spec;
        numbered.Body.assign(32, 0);
        for (int shift = 24; shift >= 0; shift -= 8)
            numbered.Body.push_back(static_cast<std::uint8_t>(k >> shift));
        return test::MakeFrame(numbered);
    };
    ASSERT_EQ(static_cast<std::int64_t>(frameAt(0).size()), frameBytes);

    test::TempDir dir;
    const fs::path path = dir.File("long.mp3");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // Setting the length first makes the whole file a hole that reads as zeros; the writes below
    // fill in the parts needed. A file system that refuses skips the test instead of failing it.
    if (::ftruncate(fd, size) != 0) {
        ::close(fd);
        GTEST_SKIP() << "the temporary folder cannot hold a sparse file over 4 GiB";
    }
    constexpr std::int64_t lastMinute = 2308; // 60 s of 2.6-hundredth frames
    bool written = true;
    // Writes the frames from `from` up to but not including `to`, clamped to the file, at the
    // offset that belongs to the first of them. A short write clears `written`, which is tested
    // once after the file is closed.
    const auto writeFrames = [&](std::int64_t from, std::int64_t to) {
        Bytes run;
        for (std::int64_t k = std::max<std::int64_t>(from, 0); k < std::min(to, frames); ++k) {
            const Bytes frame = frameAt(k);
            run.insert(run.end(), frame.begin(), frame.end());
        }
        const std::int64_t at = std::max<std::int64_t>(from, 0) * frameBytes;
        written =
            written && ::pwrite(fd, run.data(), run.size(), at) == static_cast<ssize_t>(run.size());
    };
    writeFrames(0, 200);
    // The quarter points fall on frames 2,800,000, 5,600,000 and 8,400,000, each with 200 frames
    // written on either side.
    for (const std::int64_t quarter : {size / 4, size / 2, size / 4 * 3})
        writeFrames(quarter / frameBytes - 200, quarter / frameBytes + 200);
    writeFrames(frames - lastMinute - 200, frames);
    ::close(fd);
    ASSERT_TRUE(written);

    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile);
    ASSERT_EQ(data.AudioEnd, size);
    ASSERT_EQ(data.FrameCount, frames);
    // Frame numbers still fit in 32 bits at this length while byte offsets do not, so a marker may
    // be narrowed but an offset must stay 64-bit.
    const std::int32_t from = static_cast<std::int32_t>(frames - lastMinute);
    const fs::path out = dir.File("last minute.mp3");
    JobList jobs;
    // Sections count from 1: number 2 lies between the second and third marker, here the last 2308
    // frames.
    BuildExportJobs(jobs, file, {data, {0, from, static_cast<std::int32_t>(frames)}}, 2,
                    out.string(), SaveOptions{});
    ASSERT_EQ(jobs.size(), 1u);
    // The offset is 4,299,913,728. Cut to 32 bits it would be 4,946,432, which lies in the hole
    // after the first 200 frames.
    ASSERT_EQ(jobs[0].AudioOffset, from * frameBytes);
    const RunResult result = RunAll(jobs);
    ASSERT_EQ(result.Outcome, RunOutcome::Finished) << result.Message;

    // The frames, byte for byte as the source holds them, read at 64-bit offsets here.
    const Bytes exported = test::ReadFile(out);
    Bytes expected(static_cast<std::size_t>(lastMinute * frameBytes));
    const int in = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(in, 0);
    const ssize_t got = ::pread(in, expected.data(), expected.size(), from * frameBytes);
    ::close(in);
    ASSERT_EQ(got, static_cast<ssize_t>(expected.size()));
    EXPECT_TRUE(exported == expected) << exported.size() << " vs " << expected.size();
    // Makes sure the reference bytes really start with the frame numbered `from`, so the
    // comparison above cannot pass on two equally wrong reads.
    EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + frameBytes, frameAt(from).begin()));
    const test::Decoded decoded = test::DecodeFile(out.string());
    EXPECT_EQ(decoded.Errors, 0);
    EXPECT_EQ(decoded.FramesDecoded, lastMinute);
}

// Follows the temporary file through three lives: shared by copies of a list, dropped with a list
// that is not run, and renamed by a run.
TEST(TemporaryFiles, AListRemovesWhatItMadeWhenItsLastCopyGoes)
{
    CopiedSource s;
    {
        JobList built = s.Split();
        ASSERT_TRUE(HasTempFiles(s.Dir.Path));
        {
            const JobList copy = built;
            // Clearing the original drops one holder; the file has to stay until the copy goes at
            // the end of this block.
            built.clear();
            EXPECT_TRUE(HasTempFiles(s.Dir.Path)) << "a copy still holds the file";
        }
        EXPECT_FALSE(HasTempFiles(s.Dir.Path));
    }
    {
        // A list that is never run leaves nothing behind either.
        const JobList unused = s.Split();
        ASSERT_TRUE(HasTempFiles(s.Dir.Path));
    }
    EXPECT_FALSE(HasTempFiles(s.Dir.Path));

    // After a run the temporary file has its final name: the list does not remove it.
    std::vector<std::string> outputs;
    {
        JobList jobs = s.Split();
        for (const JobStacker& job : jobs)
            outputs.push_back(job.DestFile);
        ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);
    }
    EXPECT_FALSE(HasTempFiles(s.Dir.Path));
    for (const std::string& output : outputs)
        EXPECT_GT(fs::file_size(output), 0u) << output;
}

// Halves the source after the jobs were built. The first section ends at a third and can still be
// read; the second reaches to two thirds and runs out of data.
TEST(RunFailure, SourceThatShrankFailsAndLeavesNoPartialFile)
{
    CopiedSource s;
    JobList jobs = s.Split();
    ASSERT_EQ(jobs.size(), 3u);
    fs::resize_file(s.Path, static_cast<std::uintmax_t>(s.Data.AudioEnd / 2));
    const RunResult result = RunAll(jobs);
    EXPECT_EQ(result.Outcome, RunOutcome::Failed);
    EXPECT_NE(result.Message.find(s.Path.string()), std::string::npos) << result.Message;
    // The finished job still counts and its output stays; the failed one leaves neither an output
    // nor a temporary file.
    EXPECT_EQ(result.JobsFinished, 1);
    EXPECT_TRUE(fs::exists(jobs[0].DestFile));
    EXPECT_FALSE(fs::exists(jobs[1].DestFile));
    EXPECT_FALSE(HasTempFiles(s.Dir.Path));
}

TEST(RunFailure, CancelInTheSecondJobKeepsTheFirstOutput)
{
    CopiedSource s;
    JobList jobs = s.Split();
    test::ScriptedReport report;
    // Job indexes start at 0, so this is the second job. The report sets its flag when that job
    // starts, and the runner learns of it at its next CancelRequested call.
    report.CancelAtJob = 1;
    const RunResult result = RunJobs(jobs, report);
    EXPECT_EQ(result.Outcome, RunOutcome::Cancelled);
    EXPECT_TRUE(fs::exists(jobs[0].DestFile));
    EXPECT_FALSE(fs::exists(jobs[1].DestFile));
    EXPECT_FALSE(HasTempFiles(s.Dir.Path));
}

TEST(RunFailure, CancelInsideACopyStopsWithinOneBlock)
{
    CopiedSource s;
    JobList jobs = s.Split();
    test::ScriptedReport report;
    report.CancelAtPoll = 3; // the job start, then the first two 4097-byte blocks
    EXPECT_EQ(RunJobs(jobs, report).Outcome, RunOutcome::Cancelled);
    // Exactly three: after the answer that cancels, the runner does not ask again or go on to
    // another job.
    EXPECT_EQ(report.Polls, 3);
    EXPECT_FALSE(HasTempFiles(s.Dir.Path));
    EXPECT_FALSE(fs::exists(jobs[0].DestFile));
}

TEST(RunFailure, PauseWaitsAndResumesWithTheSameOutput)
{
    CopiedSource s;
    JobList jobs = s.Split();
    const JobList planned = jobs;
    test::ScriptedReport report;
    // The first four checks answer "paused" and the fifth lets the run go on, so more than four
    // checks show that it waited and then resumed.
    report.PausedPolls = 4;
    ASSERT_EQ(RunJobs(jobs, report).Outcome, RunOutcome::Finished);
    EXPECT_GT(report.PauseChecks, 4);
    const Bytes source = test::ReadFile(s.Path);
    Bytes joined;
    for (const JobStacker& job : planned) {
        // The outputs are joined whole, without AudioOf: this source has neither tags nor a header
        // frame, so its parts add up to the entire file.
        const Bytes out = test::ReadFile(job.DestFile);
        joined.insert(joined.end(), out.begin(), out.end());
    }
    EXPECT_TRUE(joined == source);
}

TEST(RunFailure, OutputNamedLikeTheSourceIsRefusedBeforeWriting)
{
    CopiedSource s;
    const Bytes before = test::ReadFile(s.Path);
    JobList jobs;
    BuildExportJobs(jobs, s.File, {s.Data, {0, 10, s.Data.FrameCount}}, 1, s.Path.string(),
                    SaveOptions{});
    // Building accepts the source's own path; the refusal comes from the run, before a byte of the
    // source changes.
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(RunAll(jobs).Outcome, RunOutcome::Failed);
    EXPECT_TRUE(test::ReadFile(s.Path) == before);
    EXPECT_FALSE(HasTempFiles(s.Dir.Path));
}

// The output takes the place of an older file by a rename, which brings the new file's own mode
// along, so the old mode has to be carried over to it.
TEST(RunFailure, ReplacedFileKeepsItsPermissions)
{
    CopiedSource s;
    const fs::path dest = s.Dir.File("old.mp3");
    test::WriteFile(dest, {1, 2, 3});
    ::chmod(dest.c_str(), 0640);
    JobList jobs;
    BuildExportJobs(jobs, s.File, {s.Data, {0, 10, s.Data.FrameCount}}, 1, dest.string(),
                    SaveOptions{});
    ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);
    struct stat info
    {
    };
    ASSERT_EQ(::stat(dest.c_str(), &info), 0);
    // The mask removes the file type bits from st_mode and leaves the permissions. The size check
    // below shows that the three old bytes were really replaced.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_GT(info.st_size, 3);
}

// A file cannot be renamed onto a folder, so this job fails at its last step, with the data
// already written. The temporary file must still be removed and the folder keep its content.
TEST(RunFailure, RenameOntoAFolderFailsAndKeepsTheFolder)
{
    CopiedSource s;
    const fs::path dest = s.Dir.File("taken");
    fs::create_directory(dest);
    test::WriteFile(dest / "inside", {1});
    JobList jobs;
    BuildExportJobs(jobs, s.File, {s.Data, {0, 10, s.Data.FrameCount}}, 1, dest.string(),
                    SaveOptions{});
    const RunResult result = RunAll(jobs);
    EXPECT_EQ(result.Outcome, RunOutcome::Failed);
    EXPECT_TRUE(fs::exists(dest / "inside"));
    EXPECT_FALSE(HasTempFiles(s.Dir.Path));
}

// The error comes while building, as an exception and not as a run result, because the temporary
// file is created in the output's folder at that point.
TEST(RunFailure, MissingOutputFolderIsReportedWhenBuilding)
{
    CopiedSource s;
    JobList jobs;
    EXPECT_THROW(BuildExportJobs(jobs, s.File, {s.Data, {0, s.Data.FrameCount}}, 1,
                                 (s.Dir.Path / "missing" / "out.mp3").string(), SaveOptions{}),
                 FileError);
}

} // namespace
} // namespace mevrada
