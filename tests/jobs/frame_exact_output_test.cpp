// Outputs checked frame by frame: the gain step reaches the last frame of its span and touches
// only Layer III frames, the VBR header of an output with a large leading tag covers the frames
// only, and tags at the end of a source stay with a whole-file export and leave a split part.
// Gains are read with the synthesiser's own side-information reader, not the product's.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "base/ask_user.h"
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

// Start is an offset into the whole byte vector, not into the range searched. That lets a test
// find frames in the source and read the same offsets in an output of equal size.
struct FrameAt
{
    std::size_t Start;
    std::size_t Length;
    bool Layer3; // MPEG 1 Layer III
};

// Frames from `from` to `end`, header to header by the synthesiser's arithmetic.
std::vector<FrameAt> Frames(const Bytes& bytes, std::size_t from, std::size_t end)
{
    std::vector<FrameAt> frames;
    // The walk ends quietly at the first bytes that are no header, so callers must check the frame
    // count or the end of the last frame to know it got through the file.
    while (from + 4 <= end) {
        const auto spec = test::SpecFromHeader(bytes.data() + from);
        // A length of zero has to end the walk too, as `from` would never advance.
        if (!spec || test::FrameLength(*spec) == 0)
            break;
        const auto length = static_cast<std::size_t>(test::FrameLength(*spec));
        // A frame cut off by `end` is not listed, so Start + Length stays within the range for
        // callers that read whole frames.
        if (from + length > end)
            break;
        // These are the raw header codes: version 3 is MPEG 1 and layer 1 is Layer III. Layer III
        // frames of MPEG 2 therefore give false.
        frames.push_back({from, length, spec->VersionCode == 3 && spec->LayerCode == 1});
        from += length;
    }
    return frames;
}

// The decoded samples of the last `frames` frames of a file, largest magnitude.
int PeakOfLastFrames(const fs::path& path, int frames)
{
    const test::Pcm pcm = test::DecodePcm(path.string());
    // 1152 samples per channel at two bytes each: one stereo frame is 4608 bytes. The channel
    // count is taken as at least 1 so that the span never becomes zero.
    const std::size_t bytes = static_cast<std::size_t>(frames) * 1152 * 2 *
                              static_cast<std::size_t>(std::max(pcm.Channels, 1));
    int peak = 0;
    // Taking the smaller of the two sizes keeps the unsigned subtraction from wrapping when the
    // file decodes to less than the span; the scan then starts at 0. With no samples the peak is
    // 0.
    for (std::size_t i = pcm.Bytes.size() - std::min(bytes, pcm.Bytes.size());
         i + 1 < pcm.Bytes.size(); i += 2) {
        // Samples are 16 bits, low byte first. The cast restores the sign: FF FF becomes 65535 and
        // then -1. The magnitude is taken as an int, so -32768 gives 32768.
        const auto sample = static_cast<std::int16_t>(pcm.Bytes[i] | pcm.Bytes[i + 1] << 8);
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

// One gain change of a whole-file export and what every frame's gains must become.
struct GainCase
{
    // Becomes the last part of the test's name, so it must be unique in the list and hold letters,
    // digits or underscores only.
    const char* name;
    const char* fixture;
    Normalisation mode;
    int slider;     // fixed change = slider - 8
    int fadeInSec;  // 0 = none
    int fadeOutSec; // 0 = none
};

// Has no state of its own; it ties the GainCase parameter to the test below.
class LastFrameGain : public testing::TestWithParam<GainCase>
{
};

// Exports the whole fixture through a job, then works out each frame's gains again from the source
// and compares them with the output, value by value.
TEST_P(LastFrameGain, EveryFrameOfTheSpanIsChangedTheLastIncluded)
{
    const GainCase& c = GetParam();
    test::TempDir dir;
    AnalysisFile file;
    const fs::path source = test::FixturePath(c.fixture);
    const MPEGData data = Open(file, source);
    SaveOptions options;
    options.SplitNorm.Mode = c.mode;
    options.SplitNorm.SliderPosition = c.slider;
    // A length of 0 seconds switches the fade off.
    options.SplitNorm.FadeIn = {c.fadeInSec > 0, c.fadeInSec};
    options.SplitNorm.FadeOut = {c.fadeOutSec > 0, c.fadeOutSec};
    JobList jobs;
    const fs::path out = dir.File("out.mp3");
    BuildExportJobs(jobs, file, {data, {0, data.FrameCount}}, 1, out.string(), options);
    ASSERT_EQ(jobs.size(), 1u);
    // The expected curve uses the job's own fade lengths in frames. The test thus checks the curve
    // and how far it reaches, not the conversion from seconds.
    const std::int32_t fadeIn = jobs[0].FadeInFrames;
    const std::int32_t fadeOut = jobs[0].FadeOutFrames;
    ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);

    const Bytes before = test::ReadFile(source);
    const Bytes after = test::ReadFile(out);
    // Equal sizes are what allow the source's frame offsets to be used on the output further down.
    ASSERT_EQ(before.size(), after.size());
    const auto frames = Frames(before, 0, before.size());
    ASSERT_EQ(frames.size(), 86u);
    // Signed, because the fade-out start, last - fadeOut, would wrap as an unsigned value if the
    // fade were longer than the file.
    const auto last = static_cast<std::int64_t>(frames.size()) - 1;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        const auto e = static_cast<std::int64_t>(i);
        const auto g0 = test::ReadGains(before.data() + frames[i].Start, frames[i].Length);
        const auto g1 = test::ReadGains(after.data() + frames[i].Start, frames[i].Length);
        for (std::size_t g = 0; g < g0.size(); ++g) {
            // The gain field has 8 bits, so the change stops at its limits: 254 with slider 11
            // would be 257 and becomes 255. The fades below scale this changed value, not the
            // source's.
            int expected =
                std::clamp(g0[g] + (c.mode == Normalisation::Fixed ? c.slider - 8 : 0), 0, 255);
            // A fifth-power curve, cut to a whole number. For a fade-out of 38 frames with last =
            // 85, frame 47 keeps its gain; frame 66 is halfway, 1 - 0.5^5 = 0.96875, so 160
            // becomes 155; frame 85 gets 0. The fade-in is the mirror image, from 0 at frame 0 to
            // the full gain at frame fadeIn.
            if (fadeIn > 0 && e <= fadeIn)
                expected =
                    static_cast<int>((1 - std::pow((fadeIn - e) / double(fadeIn), 5)) * expected);
            else if (fadeOut > 0 && e >= last - fadeOut)
                expected = static_cast<int>(
                    (1 - std::pow((e - (last - fadeOut)) / double(fadeOut), 5)) * expected);
            EXPECT_EQ(g1[g], expected) << "frame " << i << " value " << g;
        }
        // Compared with plain zeros, so the end of the fade is checked without relying on the
        // formula above.
        if (c.fadeOutSec > 0 && e == last) {
            EXPECT_EQ(g1, Bytes(g1.size(), 0)) << "the fade-out ends in silence";
        }
        // Only side information (and a CRC) may differ.
        const std::size_t kept = frames[i].Start + 6 + 32;
        // The 6 bytes are the header (4) and a CRC (2); 32 is the side information of a stereo
        // frame. Mono frames and frames without a CRC have less, so one offset clears the gain
        // fields in all the fixtures.
        EXPECT_TRUE(
            std::equal(before.begin() + static_cast<long>(kept),
                       before.begin() + static_cast<long>(frames[i].Start + frames[i].Length),
                       after.begin() + static_cast<long>(kept)))
            << "frame " << i;
    }
    const test::Decoded decoded = test::DecodeFile(out.string());
    EXPECT_EQ(decoded.Errors, 0);
    EXPECT_EQ(decoded.FramesDecoded, 86);
    // The stored gains are zero by now; this checks that the decoded sound is silent as well, give
    // or take one step.
    if (c.fadeOutSec > 0) {
        EXPECT_LE(PeakOfLastFrames(out, 1), 1) << "no click at the end";
    }
}

// Slider 8 means no change, so 11 is +3, 6 is -2 and 9 is +1. PlusOneAndFadeOut pins the order of
// the two changes: first the fixed step, then the fade.
INSTANTIATE_TEST_SUITE_P(
    Exports, LastFrameGain,
    testing::Values(GainCase{"PlusThree", "cbr128.mp3", Normalisation::Fixed, 11, 0, 0},
                    GainCase{"MinusTwoWithCrc", "crc.mp3", Normalisation::Fixed, 6, 0, 0},
                    GainCase{"FadeOut", "cbr128.mp3", Normalisation::None, 8, 0, 1},
                    GainCase{"FadeOutMono", "mono.mp3", Normalisation::None, 8, 0, 1},
                    GainCase{"PlusOneAndFadeOut", "crc.mp3", Normalisation::Fixed, 9, 0, 1},
                    GainCase{"FadeIn", "cbr128.mp3", Normalisation::None, 8, 1, 0}),
    [](const testing::TestParamInfo<GainCase>& info) { return std::string(info.param.name); });

// Layer II has no Layer III side information, so a gain step written at the same place in such a
// frame would overwrite other data. The gain step must pass over these frames and carry on after
// them.
TEST(ForeignFrames, LayerTwoFramesInsideALayerThreeStreamAreCopiedUnchanged)
{
    // 40 Layer III frames, 10 Layer II frames, 40 Layer III frames (from real encoder output).
    test::TempDir dir;
    AnalysisFile file;
    const fs::path source = test::FixturePath("layer2_frames_inside_layer3.mp3");
    const MPEGData data = Open(file, source);
    SaveOptions options;
    options.SplitNorm.Mode = Normalisation::Fixed;
    options.SplitNorm.SliderPosition = 10; // +2
    JobList jobs;
    const fs::path out = dir.File("out.mp3");
    BuildExportJobs(jobs, file, {data, {0, data.FrameCount}}, 1, out.string(), options);
    ASSERT_EQ(jobs.size(), 1u);
    ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);

    const Bytes before = test::ReadFile(source);
    const Bytes after = test::ReadFile(out);
    ASSERT_EQ(before.size(), after.size());
    const auto frames = Frames(before, 0, before.size());
    ASSERT_EQ(frames.size(), 90u);
    int layer2 = 0;
    int raised = 0;
    for (const FrameAt& f : frames) {
        const auto begin = static_cast<long>(f.Start);
        const auto end = static_cast<long>(f.Start + f.Length);
        if (!f.Layer3) {
            ++layer2;
            EXPECT_TRUE(
                std::equal(before.begin() + begin, before.begin() + end, after.begin() + begin))
                << "Layer II frame at " << f.Start << " was changed";
            // The gains are read from Layer III frames only; the bits mean something else here.
            continue;
        }
        const auto g0 = test::ReadGains(before.data() + f.Start, f.Length);
        const auto g1 = test::ReadGains(after.data() + f.Start, f.Length);
        // A frame counts as raised only if all its gain values went up by 2, or stopped at 255; a
        // single value left behind drops it from the count.
        bool up = true;
        for (std::size_t g = 0; g < g0.size(); ++g)
            up = up && g1[g] == std::min(g0[g] + 2, 255);
        raised += up ? 1 : 0;
    }
    // Without this count the byte comparison above could pass by never having met a Layer II
    // frame.
    EXPECT_EQ(layer2, 10);
    // Every Layer III frame is raised, also the one right before the Layer II block.
    EXPECT_EQ(raised, 80);
    const test::Decoded decoded = test::DecodeFile(out.string());
    EXPECT_EQ(decoded.Errors, 0);
    EXPECT_EQ(decoded.FramesDecoded, 90);
}

// A variable-bitrate stream (128 and 160 kbit/s frames) after a leading tag of 100 KB.
fs::path MakeTaggedVbr(const test::TempDir& dir, int frames)
{
    test::StreamBuilder stream;
    // The tag takes up the first 102400 bytes, far more than a frame, so a count that wrongly
    // includes it cannot pass for rounding.
    stream.Append(test::MakeLeadingTag(100 * 1024));
    test::FrameSpec low;
    test::FrameSpec high;
    // Index 10 is 160 kbit/s. Frames 0, 3, 6 and so on use it, which makes 100 of 300 frames.
    high.BitrateIndex = 10;
    for (int i = 0; i < frames; ++i)
        stream.Frame(i % 3 == 0 ? high : low);
    const fs::path path = dir.File("tagged_vbr.mp3");
    stream.WriteTo(path);
    return path;
}

std::uint32_t BigEndian32(const std::uint8_t* b)
{
    // The bytes are widened before the shift, because a first byte of 0x80 or more shifted by 24
    // does not fit a signed int.
    return static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
           static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]);
}

TEST(VbrHeaderOutput, ByteCountAndSeekTableCoverTheFramesOnlyNotTheLeadingTag)
{
    test::TempDir dir;
    AnalysisFile file;
    constexpr int FrameTotal = 300;
    const fs::path source = MakeTaggedVbr(dir, FrameTotal);
    const MPEGData data = Open(file, source);
    // The source must be seen as variable bitrate with its full tag, or the outputs below would
    // not show what the test is about.
    ASSERT_EQ(data.BitrateText, "VBR");
    ASSERT_EQ(data.TagV2Size, 100 * 1024);
    struct Part
    {
        const char* name;
        std::int32_t from, to;
    };
    // (An output from the first frame of this source, which has no header frame, keeps that
    // form: a header frame would make libmpg123 drop its first 529 samples.)
    for (const Part& part : {Part{"to the end", 1, data.FrameCount}, Part{"middle", 60, 240}}) {
        SaveOptions options;
        // Carries the leading tag into the output, which puts the VBR header frame at offset
        // 102400 instead of 0.
        options.SplitTag.SaveTagV2 = true;
        JobList jobs;
        const fs::path out = dir.File(std::string(part.name) + ".mp3");
        BuildExportJobs(jobs, file, {data, {part.from, part.to}}, 2, out.string(), options);
        ASSERT_EQ(jobs.size(), 1u) << part.name;
        ASSERT_EQ(jobs[0].VbrHeader, 1) << part.name;
        ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished) << part.name;

        const Bytes bytes = test::ReadFile(out);
        const std::size_t vbrFrame = 100 * 1024;
        const auto spec = test::SpecFromHeader(bytes.data() + vbrFrame);
        ASSERT_TRUE(spec) << part.name;
        const std::uint8_t* xing = bytes.data() + vbrFrame + test::XingOffset(*spec);
        ASSERT_EQ(std::memcmp(xing, "Xing", 4), 0) << part.name;
        // The three low flags announce the frame count, the byte count and the seek table. The
        // fixed offsets 8, 12 and 16 used below hold only when the first two fields are there.
        ASSERT_EQ(BigEndian32(xing + 4) & 0x07u, 0x07u);
        // The walk starts after the VBR header frame, so that frame is not in the frame count. The
        // byte count below does include it, as it is measured from vbrFrame.
        const auto frames = Frames(bytes, vbrFrame + test::FrameLength(*spec), bytes.size());
        const std::size_t audioEnd = frames.back().Start + frames.back().Length;
        EXPECT_EQ(audioEnd, bytes.size()) << part.name;
        EXPECT_EQ(BigEndian32(xing + 8), frames.size()) << part.name;
        const std::uint32_t byteCount = BigEndian32(xing + 12);
        EXPECT_EQ(byteCount, audioEnd - vbrFrame) << part.name;
        // Entry i points into the frame i % of the way through, measured from the VBR header
        // frame: at most one frame (522 bytes) before or after it.
        const std::uint8_t* toc = xing + 16;
        EXPECT_EQ(toc[0], 0) << part.name;
        // An entry is a position in 256ths of the byte count: 128 points to the middle. With 180
        // frames, entry 50 belongs to frame 90. The tolerance is one 160 kbit/s frame plus one
        // such 256th, the finest step a one-byte entry can express.
        for (int i = 1; i < 100; ++i) {
            const double pointed = toc[i] / 256.0 * byteCount;
            const auto j = static_cast<std::size_t>(frames.size() * (i / 100.0));
            const double actual = static_cast<double>(frames[j].Start - vbrFrame);
            EXPECT_NEAR(pointed, actual, 522 + byteCount / 256.0) << part.name << " entry " << i;
        }
        const test::Decoded decoded = test::DecodeFile(out.string());
        EXPECT_EQ(decoded.Errors, 0) << part.name;
        EXPECT_EQ(decoded.HeaderFrames, decoded.FramesDecoded) << part.name;
    }
}

// APEv2 tag with one item of `itemBytes` bytes, with header and footer.
Bytes ApeTag(std::size_t itemBytes)
{
    // The size field counts the items and the footer but not the header: 200 item bytes give 232,
    // while the whole tag is 264 bytes long.
    const auto size = static_cast<std::uint32_t>(itemBytes + 32);
    Bytes tag(itemBytes + 64, 0x41);
    // Header and footer share one 32-byte layout, so the same block is written at both ends,
    // differing in the flags alone: 0x80000000 says the tag has a header, 0x20000000 that this
    // block is it.
    for (const std::size_t at : {std::size_t{0}, itemBytes + 32}) {
        const std::uint32_t flags = at == 0 ? 0xA0000000u : 0x80000000u;
        std::memcpy(tag.data() + at, "APETAGEX", 8);
        // Clears the 0x41 filler from the rest of the block, reserved bytes included. It must come
        // before the fields are set.
        for (std::size_t i = 0; i < 24; ++i)
            tag[at + 8 + i] = 0;
        tag[at + 8] = 0xD0; // version 2000
        tag[at + 9] = 0x07;
        for (std::size_t i = 0; i < 4; ++i) {
            // Low byte first, unlike the VBR header: 232 is stored as E8 00 00 00.
            tag[at + 12 + i] = static_cast<std::uint8_t>(size >> (8 * i));
            tag[at + 20 + i] = static_cast<std::uint8_t>(flags >> (8 * i));
        }
        tag[at + 16] = 1;
    }
    return tag;
}

TEST(TrailingTagsOutput, WholeExportKeepsTheApeTagBeforeTheTagV1AndASplitDropsIt)
{
    test::TempDir dir;
    const Bytes cbr = test::ReadFile(test::FixturePath("cbr128.mp3"));
    const Bytes ape = ApeTag(200);
    const Bytes tagV1 = test::MakeTagV1("Title", "Artist", "", "", "", 3);
    test::StreamBuilder stream;
    stream.Append(cbr).Append(ape).Append(tagV1);
    const fs::path source = dir.File("ape.mp3");
    stream.WriteTo(source);
    AnalysisFile file;
    const MPEGData data = Open(file, source);
    // The audio must end before both tags, or the split below would take the APE tag for part of
    // the last frames.
    ASSERT_EQ(data.AudioEnd, static_cast<std::int64_t>(cbr.size()));

    SaveOptions options;
    JobList jobs;
    const fs::path whole = dir.File("whole.mp3");
    BuildExportJobs(jobs, file, {data, {0, data.FrameCount}}, 1, whole.string(), options);
    ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);
    EXPECT_EQ(test::ReadFile(whole), stream.Bytes()) << "a whole-file export is the file itself";

    jobs.clear();
    FixedAnswer yes(true);
    fs::create_directory(dir.File("parts"));
    // Three markers bound two parts, frames 0 to 40 and 40 to the end.
    const std::vector<std::int32_t> markers{0, 40, data.FrameCount};
    ASSERT_TRUE(
        BuildSplitJobs(jobs, file, {data, markers}, dir.File("parts").string(), options, yes));
    ASSERT_EQ(jobs.size(), 2u);
    // The run is given `jobs` itself; this copy keeps the output names for the checks afterwards.
    const JobList planned = jobs;
    ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished);
    // The parts hold the frames and the ID3 v1 tag; the APE tag went with neither.
    Bytes joined;
    for (const JobStacker& job : planned) {
        const Bytes part = test::ReadFile(job.DestFile);
        // Guarantees that end() - 128 lies inside the part and that something precedes the tag.
        ASSERT_GT(part.size(), 128u);
        EXPECT_TRUE(std::equal(tagV1.begin(), tagV1.end(), part.end() - 128)) << job.DestFile;
        joined.insert(joined.end(), part.begin(), part.end() - 128);
        EXPECT_EQ(test::DecodeFile(job.DestFile).Errors, 0) << job.DestFile;
    }
    // With their tags removed, the parts in order give back the source's audio, so no frame was
    // lost or doubled at the marker.
    EXPECT_EQ(joined, cbr);
}

TEST(WholeFrames, OutputsOfASourceWithBytesBetweenItsFramesReadBackAsValid)
{
    // Layer II frames at 0 and 626; 175 bytes that are no frame (1252 to 1427) which the
    // analyser counts as audio; then more damage. Each writer copies the two frames only.
    test::TempDir dir;
    AnalysisFile file;
    const fs::path source = test::FixturePath("join_with_tag_rejected.mp3");
    const MPEGData data = Open(file, source);
    // 1427 shows that the 175 stray bytes are counted as audio, so a writer that copied everything
    // up to AudioEnd would carry them along.
    ASSERT_EQ(data.AudioEnd, 1427);
    const Bytes bytes = test::ReadFile(source);
    const Bytes frames(bytes.begin(), bytes.begin() + 1252);

    struct Case
    {
        const char* name;
        Bytes expectedAudio;
    };
    // Joining the source with itself must give its two frames twice, 2504 bytes, with no stray
    // bytes at the seam.
    Bytes twice = frames;
    twice.insert(twice.end(), frames.begin(), frames.end());
    for (const Case& c : {Case{"join", twice}, Case{"export", frames}}) {
        SaveOptions options;
        options.JoinTag.Add = true;
        options.JoinTag.Title = "Joined";
        options.JoinTag.TagV2 = false; // the frames only, and an ID3 v1 tag
        options.SplitTag.CreateTagV1 = false;
        const fs::path out = dir.File(std::string(c.name) + ".mp3");
        JobList jobs;
        if (std::string(c.name) == "join")
            BuildJoinJobs(jobs, {data, data}, out.string(), options);
        else
            BuildExportJobs(jobs, file, {data, {0, data.FrameCount}}, 1, out.string(), options);
        ASSERT_FALSE(jobs.empty()) << c.name;
        ASSERT_EQ(RunAll(jobs).Outcome, RunOutcome::Finished) << c.name;

        const Bytes written = test::ReadFile(out);
        // Stops the test before the comparison reads past a short output and before the
        // subtraction for `rest` wraps.
        ASSERT_GE(written.size(), c.expectedAudio.size());
        EXPECT_TRUE(std::equal(c.expectedAudio.begin(), c.expectedAudio.end(), written.begin()))
            << c.name;
        const std::size_t rest = written.size() - c.expectedAudio.size();
        EXPECT_TRUE(rest == 0 || rest == 128) << c.name << ": only an ID3 v1 tag may follow";
        MPEGData back;
        EXPECT_EQ(AnalyseFile(file, out.string(), back), ValidMpegFile) << c.name;
        // The analyser must find the audio ending right after the copied frames, so neither stray
        // bytes nor the tag count as audio any more.
        EXPECT_EQ(back.AudioEnd, static_cast<std::int64_t>(c.expectedAudio.size())) << c.name;
        const test::Decoded decoded = test::DecodeFile(out.string());
        EXPECT_EQ(decoded.Errors, 0) << c.name;
        // Each frame is 626 bytes, so the join decodes to 4 frames and the export to 2.
        EXPECT_EQ(decoded.FramesDecoded, static_cast<long>(c.expectedAudio.size() / 626)) << c.name;
    }
}

} // namespace
} // namespace mevrada
