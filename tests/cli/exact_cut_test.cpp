// Exact cuts: split, export and batch with --exact give outputs that a gapless decoder
// (libmpg123) turns into exactly the source's samples of their stretch, and the LAME tag's
// delay and padding of a source survive a whole-file export and a Batch Mode rewrite.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "analysis/lame_tag.h"
#include "analysis/mpeg_data.h"
#include "cli_run.h"
#include "decoder.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::Fixture;

// How lame 3.100 marked the fixtures that carry its tag: the encoder delay and the padding. A
// gapless decoder skips delay + 529 samples at the start (the decoder's own delay) and drops
// padding - 529 at the end.
constexpr int LameDelay = 576;
constexpr int LamePadding = 1476;
constexpr int DecoderLag = 529;

struct Source
{
    std::int64_t Frames = 0;
    std::int64_t Counted = 0; // the frame count positions run to
    std::int64_t SamplesPerFrame = 0;
    test::Pcm Pcm;
    std::int64_t First = 0; // the source sample (counted from frame 0) the decoding starts at
    std::int64_t End = 0;   // and ends before
    std::size_t SampleBytes = 0;
};

// lameTag: the fixture carries lame's tag; headerFrame: it starts with a Xing or Info frame
// (which libmpg123 takes as a delay of 0 without a tag).
Source Load(const std::string& path, bool lameTag, bool headerFrame = false)
{
    Source source;
    AnalysisFile file;
    MPEGData data;
    EXPECT_EQ(AnalyseFile(file, path, data), ValidMpegFile);
    GainProfileData profile;
    EXPECT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);
    // The frames a decoder finds (the analyser's count is the last frame's index).
    source.Frames = test::DecodeFile(path).FramesDecoded;
    source.SamplesPerFrame = HeaderOf(data).SamplesPerFrame();
    source.Pcm = test::DecodePcm(path);
    source.SampleBytes = 2 * static_cast<std::size_t>(std::max(source.Pcm.Channels, 1));
    const std::int64_t all = source.Frames * source.SamplesPerFrame;
    source.Counted = data.FrameCount;
    source.First = lameTag ? LameDelay + DecoderLag : headerFrame ? DecoderLag : 0;
    source.End = lameTag ? all - (LamePadding - DecoderLag) : all;
    return source;
}

// The source's decoded bytes of frames a..b - 1, as far as the decoding covers them.
std::vector<std::uint8_t> Stretch(const Source& source, std::int64_t a, std::int64_t b)
{
    const std::int64_t lo = std::clamp(a * source.SamplesPerFrame, source.First, source.End);
    const std::int64_t hi = std::clamp(b * source.SamplesPerFrame, source.First, source.End);
    const auto at = [&](std::int64_t sample) {
        return source.Pcm.Bytes.begin() +
               static_cast<std::ptrdiff_t>(static_cast<std::size_t>(sample - source.First) *
                                           source.SampleBytes);
    };
    return {at(lo), at(hi)};
}

// How two decodings differ: samples (of one channel) that differ from sample `from` on, the
// longer one's extra counted, and the largest difference.
struct Difference
{
    std::size_t Samples = 0;
    int Largest = 0;
};
Difference Compare(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                   std::size_t from = 0)
{
    Difference d;
    d.Samples = (std::max(a.size(), b.size()) - std::min(a.size(), b.size())) / 2;
    for (std::size_t i = from * 2; i + 1 < std::min(a.size(), b.size()); i += 2) {
        const int x = static_cast<std::int16_t>(a[i] | a[i + 1] << 8);
        const int y = static_cast<std::int16_t>(b[i] | b[i + 1] << 8);
        if (x != y) {
            ++d.Samples;
            d.Largest = std::max(d.Largest, std::abs(x - y));
        }
    }
    return d;
}

struct FixtureCase
{
    const char* file;
    bool lameTag;
    bool stripLame; // the fixture's LAME tag zeroed: a Xing header alone
    // libmpg123 rounds its synthesis filter's sums in an order that follows the filter's
    // position, which a lead of other frames moves: in mono streams a few samples of a part
    // may then be one step off. Its stereo path is exact: MPEG 1 has two granules a frame, and
    // an MPEG 2/2.5 lead keeps each frame at an output position of its own parity.
    int rounding;
    // Layers I and II: libmpg123 honours no LAME tag there, so a part has no lead and the
    // filter memory differs in its first frame's samples.
    std::size_t unmatchedStart;
};

// Real encoder output: constant and variable bitrate, with and without a seek table and a LAME
// tag, joint stereo, mono, MPEG 2 and 2.5 (576-sample frames, 8-bit main_data_begin), Layer II,
// CRC-protected frames, a leading and a trailing tag.
const FixtureCase Fixtures[] = {
    {"cbr128.mp3", false, false, 0, 0},  {"vbr_xing.mp3", true, false, 0, 0},
    {"vbr_xing.mp3", false, true, 0, 0}, {"mono.mp3", false, false, 1, 0},
    {"crc.mp3", false, false, 0, 0},     {"mpeg2.mp3", false, false, 0, 0},
    {"mpeg25.mp3", false, false, 0, 0},  {"layer2.mp2", false, false, 0, 1152},
    {"cbr_info.mp3", true, false, 0, 0}, {"tagged.mp3", true, false, 0, 0},
};

// The fixture's path, or that of a copy in dir with its LAME tag zeroed.
std::string FixtureFile(const FixtureCase& c, const test::TempDir& dir)
{
    if (!c.stripLame)
        return Fixture(c.file);
    auto bytes = test::ReadFile(test::FixturePath(c.file));
    std::fill(bytes.begin() + 156, bytes.begin() + 156 + lame::Size, 0);
    const fs::path copy = dir.File("stripped.mp3");
    test::WriteFile(copy, bytes);
    return copy.string();
}

TEST(ExactCuts, LibmpgDecodesTheFixturesAsTheirLameTagsSay)
{
    // The model the other checks build on: a source with the tag decodes to its frames'
    // samples less delay + 529 at the start and padding - 529 at the end; one without, to all.
    for (const FixtureCase& c : Fixtures) {
        test::TempDir dir;
        const Source source = Load(FixtureFile(c, dir), c.lameTag, c.stripLame);
        EXPECT_GT(source.Frames, 40) << c.file;
        EXPECT_EQ(source.Pcm.Bytes.size(),
                  static_cast<std::size_t>(source.End - source.First) * source.SampleBytes)
            << c.file;
    }
}

// The frame counts of the outputs a --json run reports, in order.
std::vector<std::int64_t> ReportedFrames(const std::string& json)
{
    std::vector<std::int64_t> frames;
    const std::string key = "\"Frames\":";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1))
        frames.push_back(std::stoll(json.substr(at + key.size())));
    return frames;
}

// Checks the split parts dir/p01.mp3 ... of a source: each decodes to the source's samples of
// its section's frames (`frames` of each, in order), and all of them one after another to the
// source's.
void ExpectExactParts(const FixtureCase& c, const Source& source, const fs::path& dir,
                      const std::vector<std::int64_t>& frames)
{
    ASSERT_FALSE(frames.empty());
    std::int64_t a = 0;
    std::size_t rounded = 0;
    for (std::size_t k = 0; k < frames.size(); ++k) {
        const fs::path part = dir / ("p0" + std::to_string(k + 1) + ".mp3");
        EXPECT_EQ(test::DecodeFile(part.string()).Errors, 0) << part;
        const test::Pcm pcm = test::DecodePcm(part.string());
        const auto expected = Stretch(source, a, a + frames[k]);
        EXPECT_EQ(pcm.Bytes.size(), expected.size()) << part;
        const Difference d = Compare(pcm.Bytes, expected, k == 0 ? 0 : c.unmatchedStart);
        EXPECT_LE(d.Largest, c.rounding) << part;
        rounded += d.Samples;
        if (c.rounding == 0) {
            EXPECT_EQ(d.Samples, 0u) << part;
        }
        a += frames[k];
    }
    EXPECT_EQ(a, source.Frames);
    // Off-by-one roundings stay rare: under one sample in 2,000.
    EXPECT_LE(rounded * 2000, source.Pcm.Bytes.size() / source.SampleBytes * source.Pcm.Channels);
}

TEST(ExactCuts, SplitPartsDecodeToTheSourcesSamplesOfTheirStretch)
{
    for (const FixtureCase& c : Fixtures) {
        SCOPED_TRACE(std::string(c.file) + (c.stripLame ? " without its LAME tag" : ""));
        test::TempDir sources;
        const std::string file = FixtureFile(c, sources);
        const Source source = Load(file, c.lameTag, c.stripLame);
        const std::int64_t n = source.Frames;
        // Near the start (fewer frames before the cut than an MPEG 2 frame's output depends
        // on, for the parts after it), in the middle and near the end (the last part keeps the
        // source's padding).
        test::TempDir dir;
        const auto run = Cli({"split", file, "--exact", "--json", "-o", dir.Path.string(),
                              "--prefix", "p", "--suffix", "", "--at",
                              "3," + std::to_string(n * 2 / 5) + "," + std::to_string(n - 6)});
        ASSERT_EQ(run.status, 0) << run.err;
        ExpectExactParts(c, source, dir.Path, {3, n * 2 / 5 - 3, n - 6 - n * 2 / 5, 6});
    }
}

// The frame counts a run reports are those of the files it wrote, as libmpg123 decodes them
// and as a walk of their frames counts them: with --exact the frames written before a section
// (a silent frame, the frames its first ones depend on) are in the file and in the count.
TEST(ExactCuts, ReportedFramesAreThoseTheOutputsHold)
{
    for (const FixtureCase& c : Fixtures) {
        if (c.stripLame)
            continue;
        for (const bool exact : {false, true}) {
            SCOPED_TRACE(std::string(c.file) + (exact ? " exact" : " plain"));
            test::TempDir dir;
            std::vector<std::string> args{
                "split", Fixture(c.file), "--at", "5,30",  "-o", dir.Path.string(), "--prefix",
                "p",     "--suffix",      "",     "--json"};
            if (exact)
                args.push_back("--exact");
            const auto run = Cli(args);
            ASSERT_EQ(run.status, 0) << run.err;
            const std::vector<std::int64_t> frames = ReportedFrames(run.out);
            ASSERT_EQ(frames.size(), 3u) << run.out;
            for (std::size_t k = 0; k < frames.size(); ++k) {
                const std::string part =
                    (dir.Path / ("p0" + std::to_string(k + 1) + ".mp3")).string();
                EXPECT_EQ(frames[k], test::DecodeFile(part).FramesDecoded) << part;
                const auto info = Cli({"info", "--json", part});
                EXPECT_NE(info.out.find("\"ScannedFrameCount\":" + std::to_string(frames[k]) + ","),
                          std::string::npos)
                    << info.out;
            }
        }
    }
}

// One section as `sections --json` lists it.
struct ListedSection
{
    std::int64_t FirstFrame = 0, Frames = 0;
    std::string Start, StartSeconds;
};

std::vector<ListedSection> ListedSections(const std::string& json)
{
    std::vector<ListedSection> sections;
    const auto value = [&](std::size_t from, const std::string& key) {
        const std::size_t at = json.find("\"" + key + "\":", from);
        EXPECT_NE(at, std::string::npos) << key << " in " << json;
        std::size_t begin = at + key.size() + 3;
        if (json[begin] == '"')
            ++begin;
        return json.substr(begin, json.find_first_of("\",}", begin) - begin);
    };
    for (std::size_t at = json.find("{\"Section\":"); at != std::string::npos;
         at = json.find("{\"Section\":", at + 1))
        sections.push_back({std::stoll(value(at, "FirstFrame")), std::stoll(value(at, "Frames")),
                            value(at, "Start"), value(at, "StartSeconds")});
    return sections;
}

// The round trip of a user who reads the sections of some markers and types their starts back
// to split: as frames, as the times the markers show, or (exact) as seconds, the parts are the
// sections listed, frame for frame, and with --exact sample for sample.
TEST(ExactCuts, SplitAtTheStartsSectionsListsWritesThoseSections)
{
    enum class Form
    {
        Frames,
        Times,
        Seconds,
    };
    const FixtureCase* cases[] = {&Fixtures[0], &Fixtures[1], &Fixtures[3], &Fixtures[5],
                                  &Fixtures[7]};
    for (const FixtureCase* c : cases) {
        const Source source = Load(Fixture(c->file), c->lameTag);
        const std::int64_t n = source.Counted;
        // Frames whose starts lie just after a hundredth and just before one, and some near
        // each end (a section holds two frames at least: one alone is no MPEG file).
        const std::string markers =
            "3,9,19,21," + std::to_string(n / 2) + "," + std::to_string(n - 3);
        const auto listed = Cli({"sections", Fixture(c->file), "--at", markers, "--json"});
        ASSERT_EQ(listed.status, 0) << listed.err;
        const std::vector<ListedSection> sections = ListedSections(listed.out);
        ASSERT_EQ(sections.size(), 7u) << listed.out;
        for (const Form form : {Form::Frames, Form::Times, Form::Seconds}) {
            for (const bool exact : {false, true}) {
                if (form == Form::Seconds && !exact)
                    continue; // seconds name samples, which only --exact cuts at
                SCOPED_TRACE(std::string(c->file) + " " +
                             (form == Form::Frames  ? "frames"
                              : form == Form::Times ? "times"
                                                    : "seconds") +
                             (exact ? " exact" : " plain"));
                std::string at;
                for (std::size_t k = 1; k < sections.size(); ++k)
                    at += (k > 1 ? "," : "") +
                          (form == Form::Frames  ? std::to_string(sections[k].FirstFrame)
                           : form == Form::Times ? sections[k].Start
                                                 : sections[k].StartSeconds + "s");
                test::TempDir dir;
                std::vector<std::string> args{
                    "split", Fixture(c->file), "--at", at,      "-o", dir.Path.string(), "--prefix",
                    "p",     "--suffix",       "",     "--json"};
                if (exact)
                    args.push_back("--exact");
                const auto run = Cli(args);
                ASSERT_EQ(run.status, 0) << run.err;
                std::vector<std::int64_t> frames;
                for (const ListedSection& section : sections)
                    frames.push_back(section.Frames);
                ASSERT_EQ(ReportedFrames(run.out).size(), sections.size()) << run.out;
                if (exact) {
                    ExpectExactParts(*c, source, dir.Path, frames);
                    continue;
                }
                // Plain parts: every frame of its section, as a decoder counts audio frames.
                for (std::size_t k = 0; k < sections.size(); ++k) {
                    const fs::path part = dir.Path / ("p0" + std::to_string(k + 1) + ".mp3");
                    EXPECT_EQ(test::DecodeFile(part.string()).FramesDecoded, frames[k]) << part;
                }
            }
        }
    }
}

TEST(ExactCuts, GainAndFadesReachTheLeadingFrames)
{
    // Parts cut exactly with a gain change decode to the samples of the whole file with that
    // change: the frames written before each part are changed as well.
    for (const FixtureCase& c : Fixtures) {
        if (c.rounding != 0 || c.unmatchedStart != 0 || c.stripLame)
            continue; // MPEG 1 stereo Layer III: the gain the program changes, decoded exactly
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        const fs::path whole = dir.File("whole.mp3");
        const Source source = Load(Fixture(c.file), c.lameTag);
        const auto exported =
            Cli({"export", Fixture(c.file), "--from", "0", "--to", std::to_string(source.Counted),
                 "--normalise", "2", "-o", whole.string()});
        ASSERT_EQ(exported.status, 0) << exported.err;
        const Source changed = Load(whole.string(), c.lameTag);
        ASSERT_GT(Compare(changed.Pcm.Bytes, source.Pcm.Bytes).Samples, 0u);
        const fs::path parts = dir.File("parts");
        fs::create_directory(parts);
        const auto run =
            Cli({"split", Fixture(c.file), "--exact", "--json", "--normalise", "2", "-o",
                 parts.string(), "--prefix", "p", "--suffix", "", "--at", "10,35"});
        ASSERT_EQ(run.status, 0) << run.err;
        ExpectExactParts(c, changed, parts, {10, 25, changed.Frames - 35});
    }
    // A fade-in starts from silence: the frames before the part are silenced too, so the first
    // granule (half a frame) carries nothing of their loud tones.
    test::TempDir dir;
    const auto run = Cli({"split", Fixture("cbr128.mp3"), "--exact", "--fade-in", "1", "-o",
                          dir.Path.string(), "--prefix", "p", "--suffix", "", "--at", "10"});
    ASSERT_EQ(run.status, 0) << run.err;
    const test::Pcm faded = test::DecodePcm(dir.File("p02.mp3").string());
    ASSERT_GT(faded.Bytes.size(), 576u * 4);
    int peak = 0;
    for (std::size_t i = 0; i < 576 * 4; i += 2)
        peak = std::max(peak, std::abs(static_cast<int>(static_cast<std::int16_t>(
                                  faded.Bytes[i] | faded.Bytes[i + 1] << 8))));
    EXPECT_LT(peak, 50);
}

// True when `pcm` is the source's decoding of m frames from a frame start near `near`.
bool IsStretchNear(const Source& source, const std::vector<std::uint8_t>& pcm, std::int64_t near)
{
    const auto m =
        static_cast<std::int64_t>(pcm.size() / source.SampleBytes) / source.SamplesPerFrame;
    for (std::int64_t a = std::max<std::int64_t>(0, near - 3); a <= near + 3; ++a)
        if (a + m <= source.Frames && pcm == Stretch(source, a, a + m))
            return true;
    return false;
}

TEST(ExactCuts, ExportAndBatchWriteExactStretches)
{
    struct Case
    {
        const char* file;
        bool lameTag;
    };
    for (const Case& c : {Case{"crc.mp3", false}, Case{"cbr_info.mp3", true}}) {
        SCOPED_TRACE(c.file);
        const Source source = Load(Fixture(c.file), c.lameTag);
        test::TempDir dir;
        const fs::path part = dir.File("part.mp3");
        const auto run = Cli({"export", Fixture(c.file), "--from", "20", "--to", "50", "--exact",
                              "-o", part.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        const test::Pcm exported = test::DecodePcm(part.string());
        EXPECT_EQ(exported.Bytes.size() % (source.SampleBytes * 1152), 0u);
        EXPECT_TRUE(IsStretchNear(source, exported.Bytes, 20));

        // Batch Mode keeps the file from one second on (about frame 38) and to its end.
        const fs::path copy = dir.File("batch.mp3");
        fs::copy_file(Fixture(c.file), copy);
        const auto batch =
            Cli({"batch", copy.string(), "--quiet", "--exact", "--start", "00:00:01:00"});
        ASSERT_EQ(batch.status, 0) << batch.err;
        const test::Pcm rewritten = test::DecodePcm(copy.string());
        const std::int64_t kept = static_cast<std::int64_t>(rewritten.Bytes.size()) /
                                      static_cast<std::int64_t>(source.SampleBytes) +
                                  (c.lameTag ? LamePadding - DecoderLag : 0);
        ASSERT_EQ(kept % source.SamplesPerFrame, 0);
        const std::int64_t from = source.Frames - kept / source.SamplesPerFrame;
        EXPECT_NEAR(static_cast<double>(from), 38.0, 2.0);
        EXPECT_EQ(rewritten.Bytes, Stretch(source, from, source.Frames));
    }
}

TEST(ExactCuts, PositionsInSecondsCutAtThatSample)
{
    struct Case
    {
        const char* file;
        bool lameTag;
        const char* at;                // split positions
        std::vector<double> atSeconds; // the same as numbers
        const char* from;              // export positions
        const char* to;
        double fromSeconds, toSeconds;
    };
    const Case cases[] = {
        {"cbr_info.mp3", true, "0.5s,1.2345s", {0.5, 1.2345}, "0.25s", "1.5s", 0.25, 1.5},
        {"cbr128.mp3", false, "0.75s,1.8s", {0.75, 1.8}, "0.001s", "2s", 0.001, 2.0},
        {"mpeg2.mp3", false, "0.3333s,1s", {0.3333, 1.0}, "1.01s", "2.2s", 1.01, 2.2},
        {"vbr_xing.mp3", true, "1.25s,1.75s", {1.25, 1.75}, "0s", "0.02s", 0.0, 0.02},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Source source = Load(Fixture(c.file), c.lameTag);
        const auto sample = [&](double seconds) {
            return static_cast<std::size_t>(std::llround(seconds * source.Pcm.Rate));
        };
        // The source's decoded bytes from one sample to another.
        const auto slice = [&](std::size_t a, std::size_t b) {
            const auto at = [&](std::size_t i) {
                return source.Pcm.Bytes.begin() +
                       static_cast<std::ptrdiff_t>(
                           std::min(i * source.SampleBytes, source.Pcm.Bytes.size()));
            };
            return std::vector<std::uint8_t>(at(a), at(b));
        };
        const std::size_t all = source.Pcm.Bytes.size() / source.SampleBytes;
        const int rounding = 0;

        test::TempDir dir;
        const auto run = Cli({"split", Fixture(c.file), "--exact", "-o", dir.Path.string(),
                              "--prefix", "p", "--suffix", "", "--at", c.at});
        ASSERT_EQ(run.status, 0) << run.err;
        std::vector<std::size_t> cuts{0};
        for (const double seconds : c.atSeconds)
            cuts.push_back(sample(seconds));
        cuts.push_back(all);
        for (std::size_t k = 0; k + 1 < cuts.size(); ++k) {
            const fs::path part = dir.File("p0" + std::to_string(k + 1) + ".mp3");
            const auto pcm = test::DecodePcm(part.string()).Bytes;
            const auto expected = slice(cuts[k], cuts[k + 1]);
            EXPECT_EQ(pcm.size(), expected.size()) << part;
            const Difference d = Compare(pcm, expected);
            EXPECT_LE(d.Largest, rounding) << part;
            EXPECT_LE(d.Samples * 1000, pcm.size()) << part;
        }

        const fs::path part = dir.File("export.mp3");
        const auto exported = Cli({"export", Fixture(c.file), "--exact", "--from", c.from, "--to",
                                   c.to, "-o", part.string()});
        ASSERT_EQ(exported.status, 0) << exported.err;
        const auto pcm = test::DecodePcm(part.string()).Bytes;
        const auto expected = slice(sample(c.fromSeconds), sample(c.toSeconds));
        EXPECT_EQ(pcm.size(), expected.size());
        EXPECT_LE(Compare(pcm, expected).Largest, rounding);
    }
    // Seconds need exact mode; other spellings of a number are no position.
    test::TempDir dir;
    const std::string source = Fixture("cbr128.mp3");
    const std::string out = dir.File("x.mp3").string();
    struct Refused
    {
        std::vector<std::string> args;
        const char* says;
    };
    const Refused refused[] = {
        {{"split", source, "--at", "1.5s", "-o", dir.Path.string()}, "needs --exact"},
        {{"export", source, "--from", "0.5s", "--to", "40", "-o", out}, "need --exact"},
        {{"split", source, "--exact", "--at", "-1s", "-o", dir.Path.string()}, "not a position"},
        {{"split", source, "--exact", "--at", "1e1s", "-o", dir.Path.string()}, "not a position"},
        {{"split", source, "--exact", "--at", "99s", "-o", dir.Path.string()}, "past the end"},
        {{"export", source, "--exact", "--from", "1.01s", "--to", "1.015s", "-o", out},
         "one frame"},
        {{"export", source, "--exact", "--from", "1.5s", "--to", "1.2s", "-o", out}, "before"},
    };
    for (const Refused& r : refused) {
        const auto run = Cli(r.args);
        EXPECT_EQ(run.status, 2) << r.args[3];
        EXPECT_NE(run.err.find(r.says), std::string::npos) << run.err;
    }
    EXPECT_TRUE(fs::is_empty(dir.Path));
}

TEST(ExactCuts, BatchLimitsInSecondsCutAtThatSample)
{
    struct Case
    {
        const char* file;
        bool lameTag;
        std::vector<std::string> limits;
        double from, to; // seconds; to < 0: the end
    };
    const Case cases[] = {
        {"cbr_info.mp3", true, {"--start", "0.5s", "--length", "1.2s"}, 0.5, 1.7},
        {"cbr128.mp3", false, {"--start", "1.25s"}, 1.25, -1},
        {"mono.mp3", false, {"--length", "0.8125s"}, 0, 0.8125},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Source source = Load(Fixture(c.file), c.lameTag);
        test::TempDir dir;
        const fs::path copy = dir.File("batch.mp3");
        fs::copy_file(Fixture(c.file), copy);
        std::vector<std::string> args{"batch", copy.string(), "--quiet", "--exact"};
        args.insert(args.end(), c.limits.begin(), c.limits.end());
        const auto run = Cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const auto sample = [&](double seconds) {
            return static_cast<std::size_t>(std::llround(seconds * source.Pcm.Rate)) *
                   source.SampleBytes;
        };
        const std::size_t end = c.to < 0 ? source.Pcm.Bytes.size() : sample(c.to);
        const std::vector<std::uint8_t> expected(
            source.Pcm.Bytes.begin() + static_cast<std::ptrdiff_t>(sample(c.from)),
            source.Pcm.Bytes.begin() + static_cast<std::ptrdiff_t>(end));
        const auto pcm = test::DecodePcm(copy.string()).Bytes;
        EXPECT_EQ(pcm.size(), expected.size());
        // One step at most in a few samples of the mono stream (libmpg123's rounding).
        EXPECT_LE(Compare(pcm, expected).Largest, std::string(c.file) == "mono.mp3" ? 1 : 0);
    }
    const std::string file = Fixture("cbr128.mp3");
    for (const auto& args : {std::vector<std::string>{"batch", file, "--start", "0.5s"},
                             std::vector<std::string>{"batch", file, "--exact", "--start", "0.5s",
                                                      "--length", "00:00:01:00"}}) {
        const auto run = Cli(args);
        EXPECT_EQ(run.status, 2) << run.err;
        EXPECT_NE(run.err.find("seconds"), std::string::npos) << run.err;
    }
}

TEST(ExactCuts, ACutAtTheEndOfTheAudioMakesNoEmptyPart)
{
    // 2.2 s of 44.1 kHz are the 97,020 samples lame's fixtures decode to: nothing lies after a
    // cut there. One sample before the end of cbr128.mp3 (99,072 samples) a part of one sample
    // follows.
    struct Case
    {
        const char* file;
        const char* at;
        std::size_t parts;
        std::size_t lastSamples;
        bool noted; // the run says that a position is the end
    };
    const Case cases[] = {
        {"cbr_info.mp3", "2.2s", 1, 97020, true},
        {"vbr_xing.mp3", "1s,2.2s", 2, 97020 - 44100, true},
        {"cbr128.mp3", "2.24651s", 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        const auto run = Cli({"split", Fixture(c.file), "--exact", "--at", c.at, "-o",
                              dir.Path.string(), "--prefix", "p", "--suffix", ""});
        ASSERT_EQ(run.status, 0) << run.err;
        std::size_t parts = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir.Path))
            ++parts;
        EXPECT_EQ(parts, c.parts);
        EXPECT_EQ(run.err.find("is the end of the audio") != std::string::npos, c.noted) << run.err;
        const auto last =
            test::DecodePcm(dir.File("p0" + std::to_string(c.parts) + ".mp3").string());
        EXPECT_EQ(last.Bytes.size(), c.lastSamples * 4);
    }
}

TEST(ExactCuts, SecondsInALayerTwoStreamNameTheNearestFrameStart)
{
    // Decoders skip no encoder delay in Layer I and II streams, so no part may begin inside a
    // frame: each position moves to the nearest frame start, no frame is in two parts, and the
    // run says so. 1152 samples at 44100 Hz: 0.5 s is frame 19.14 (19), 1.2 s is 45.9 (46).
    const std::string source = Fixture("layer2.mp2");
    test::TempDir dir;
    const auto run = Cli({"split", source, "--exact", "--at", "0.5s,1.2s", "-o", dir.Path.string(),
                          "--json", "--prefix", "p", "--suffix", ""});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"Frames\":19,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"Frames\":27,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"Frames\":39,"), std::string::npos) << run.out;
    EXPECT_NE(run.err.find("0.5s lies inside a frame of a Layer II stream"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("frame 46 (1.2016s)"), std::string::npos) << run.err;
    // The parts hold the source's frames once each, in order.
    const auto bytes = test::ReadFile(source);
    std::vector<std::uint8_t> parts;
    for (const char* name : {"p01.mp3", "p02.mp3", "p03.mp3"}) {
        const auto part = test::ReadFile(dir.File(name));
        parts.insert(parts.end(), part.begin(), part.end());
    }
    EXPECT_TRUE(parts == bytes);
    const auto exported = Cli({"export", source, "--exact", "--from", "0.51s", "--to", "1.2s", "-o",
                               dir.File("e.mp2").string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    EXPECT_NE(exported.err.find("frame 20 (0.5224s)"), std::string::npos) << exported.err;
}

TEST(ExactCuts, DamagedBytesAtASecondsCutAreNoFrameToBuildOn)
{
    // Four bytes of damage where the frame holding the cut should start: exact mode has no
    // frame there to build its lead on. The file is cut as without --exact; Batch Mode goes
    // on with the next file.
    const std::array<std::uint8_t, 4> damage[] = {
        {0xFC, 0xBA, 0x5D, 0x29}, // no sync, sample-rate index 3
        {0xFF, 0xFB, 0x9C, 0x44}, // sample-rate index 3
        {0xFF, 0xFB, 0xF0, 0x44}, // bitrate index 15
        {0xFF, 0xF3, 0x90, 0x44}, // an MPEG 2 header
    };
    for (const auto& header : damage) {
        SCOPED_TRACE(testing::PrintToString(header));
        test::FrameSpec spec;
        spec.Body = {0x10, 0x00}; // main_data_begin 32: each frame reads from the one before
        test::StreamBuilder stream;
        stream.Frames(spec, 8);
        auto frame = test::MakeFrame(spec);
        std::copy(header.begin(), header.end(), frame.begin());
        stream.Append(frame);
        stream.Frames(spec, 30);
        test::TempDir dir;
        const fs::path source = dir.File("damaged.mp3");
        stream.WriteTo(source);
        // 0.225 s is sample 9,922: frame 8, where the damage is.
        const auto split = Cli({"split", source.string(), "--exact", "--at", "0.225s", "-o",
                                dir.Path.string(), "--prefix", "p", "--suffix", ""});
        EXPECT_EQ(split.status, 0) << split.err;
        EXPECT_TRUE(fs::exists(dir.File("p01.mp3")) && fs::exists(dir.File("p02.mp3")));
        const auto exported = Cli({"export", source.string(), "--exact", "--from", "0.225s", "--to",
                                   "0.6s", "-o", dir.File("export.mp3").string()});
        EXPECT_EQ(exported.status, 0) << exported.err;
        EXPECT_TRUE(fs::exists(dir.File("export.mp3")));
        // Batch Mode: the damaged file is dealt with alone, the next one is rewritten.
        fs::create_directory(dir.File("batch"));
        fs::copy_file(source, dir.File("batch/a.mp3"));
        fs::copy_file(Fixture("cbr128.mp3"), dir.File("batch/b.mp3"));
        const auto batch =
            Cli({"batch", dir.File("batch").string(), "--exact", "--start", "0.225s"});
        EXPECT_EQ(batch.status, 0) << batch.err;
        EXPECT_NE(batch.out.find("a.mp3"), std::string::npos) << batch.out;
        EXPECT_NE(batch.out.find("rewritten  " + dir.File("batch/b.mp3").string()),
                  std::string::npos)
            << batch.out;
    }
}

// The LAME tag of a written file's header frame, its CRC checked.
std::optional<LameTag> WrittenLameTag(const fs::path& path, std::size_t frameStart = 0)
{
    const auto bytes = test::ReadFile(path);
    const auto frame = std::span(bytes).subspan(frameStart);
    const std::size_t at = LameTagOffset(frame);
    const auto tag = LameTagOfFrame(frame);
    if (tag) {
        EXPECT_EQ(tag->TagCrc, LameCrc16(frame.first(at + lame::TagCrc))) << path;
    }
    return tag;
}

TEST(ExactCuts, TheLameTagsLengthIsWhatDecodersPlay)
{
    // A LAME tag says how many samples its stream holds: the frames' samples less the delay
    // and the padding. An exact part must say what libmpg123 plays, also where it ends at a
    // frame start (a padding of 529, the decoder's own delay, drops nothing).
    struct Case
    {
        const char* file;
        const char* at;
        int channels, samplesPerFrame;
        int bitrateIndex; // of a constant-bitrate stream, which its Info frame has too; or 0
    };
    const Case cases[] = {
        {"cbr128.mp3", "20,40", 2, 1152, 9},
        {"vbr_xing.mp3", "20,0.7s,40", 2, 1152, 0},
        {"mpeg2.mp3", "15,30", 2, 576, 8},
        {"mono.mp3", "0.3s,30", 1, 1152, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        test::TempDir dir;
        const auto run = Cli({"split", Fixture(c.file), "--exact", "--at", c.at, "-o",
                              dir.Path.string(), "--prefix", "p", "--suffix", ""});
        ASSERT_EQ(run.status, 0) << run.err;
        int tagged = 0;
        for (const auto& entry : fs::directory_iterator(dir.Path)) {
            SCOPED_TRACE(entry.path().filename().string());
            const auto tag = WrittenLameTag(entry.path());
            if (!tag)
                continue;
            ++tagged;
            const test::Decoded decoded = test::DecodeFile(entry.path().string());
            const auto pcm = test::DecodePcm(entry.path().string());
            const auto samples =
                static_cast<long>(pcm.Bytes.size()) / (2 * static_cast<long>(c.channels));
            EXPECT_EQ(decoded.HeaderFrames * c.samplesPerFrame - tag->Delay - tag->Padding,
                      samples);
            if (c.bitrateIndex > 0) {
                EXPECT_EQ(test::ReadFile(entry.path())[2] >> 4, c.bitrateIndex);
            }
        }
        EXPECT_GE(tagged, 2);
    }
}

TEST(EncoderGap, WholeFileOutputsOfALameFileDecodeToItsSamples)
{
    struct Case
    {
        const char* file;
        std::vector<std::string> batchOptions; // a change Batch Mode makes
        bool sameSamples;                      // the change leaves the samples as they were
        std::size_t frameStart;                // of the rewritten file's header frame
    };
    const Case cases[] = {
        {"vbr_xing.mp3", {"--normalise", "2"}, false, 0},
        {"cbr_info.mp3", {"--fade-in", "1"}, false, 0},
        {"tagged.mp3", {"--no-id3v1"}, true, 285},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const Source source = Load(Fixture(c.file), true);
        test::TempDir dir;
        const fs::path exported = dir.File("whole.mp3");
        const auto run = Cli({"export", Fixture(c.file), "--from", "0", "--to",
                              std::to_string(source.Counted), "-o", exported.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(Compare(test::DecodePcm(exported.string()).Bytes, source.Pcm.Bytes).Samples, 0u);
        const auto tag = WrittenLameTag(exported, c.frameStart);
        ASSERT_TRUE(tag.has_value());
        EXPECT_EQ(tag->Delay, LameDelay);
        EXPECT_EQ(tag->Padding, LamePadding);
        // The music length runs from the header frame to the last audio frame's end.
        const auto size = static_cast<std::uint32_t>(fs::file_size(exported));
        EXPECT_EQ(tag->MusicLength + c.frameStart + (c.sameSamples ? 128 : 0), size);

        const fs::path copy = dir.File("batch.mp3");
        fs::copy_file(Fixture(c.file), copy);
        std::vector<std::string> args{"batch", copy.string(), "--quiet"};
        args.insert(args.end(), c.batchOptions.begin(), c.batchOptions.end());
        const auto batch = Cli(args);
        ASSERT_EQ(batch.status, 0) << batch.err;
        const test::Pcm rewritten = test::DecodePcm(copy.string());
        EXPECT_EQ(rewritten.Bytes.size(), source.Pcm.Bytes.size());
        if (c.sameSamples) {
            EXPECT_EQ(Compare(rewritten.Bytes, source.Pcm.Bytes).Samples, 0u);
        } else {
            EXPECT_GT(Compare(rewritten.Bytes, source.Pcm.Bytes).Samples, 0u);
        }
        EXPECT_TRUE(WrittenLameTag(copy, c.frameStart).has_value());
    }
}

TEST(EncoderGap, SplitWithoutExactKeepsTheDelayFirstAndThePaddingLast)
{
    // Without --exact only the source's delay (first part) and padding (last part) are kept;
    // a part after a cut starts with its first frame, and a gapless decoder skips the 529
    // samples of its own delay there.
    for (const char* file : {"cbr_info.mp3", "vbr_xing.mp3"}) {
        SCOPED_TRACE(file);
        const Source source = Load(Fixture(file), true);
        test::TempDir dir;
        const auto run = Cli({"split", Fixture(file), "--json", "-o", dir.Path.string(), "--prefix",
                              "p", "--suffix", "", "--at", "30,60"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::int64_t> frames = ReportedFrames(run.out);
        ASSERT_EQ(frames.size(), 3u);
        const auto samples = [&](int k) {
            return static_cast<std::int64_t>(
                test::DecodePcm(dir.File("p0" + std::to_string(k) + ".mp3").string()).Bytes.size() /
                source.SampleBytes);
        };
        const std::int64_t spf = source.SamplesPerFrame;
        EXPECT_EQ(samples(1), frames[0] * spf - LameDelay - DecoderLag);
        // A Xing header without a LAME tag (the VBR file's middle part) makes libmpg123 skip
        // its own delay.
        EXPECT_EQ(samples(2),
                  frames[1] * spf - (std::string(file) == "vbr_xing.mp3" ? DecoderLag : 0));
        EXPECT_EQ(samples(3), frames[2] * spf - DecoderLag - (LamePadding - DecoderLag));
        EXPECT_FALSE(WrittenLameTag(dir.File("p02.mp3")).has_value());
    }
}

} // namespace
} // namespace mevrada
