// Cuts land on the frames the sections list shows: every output of split and export holds
// exactly its section's frames, byte for byte as they are in the source, for constant and
// variable bitrate streams with and without a seek table, and a real decoder plays each one.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "cli_run.h"
#include "decoder.h"
#include "editor/split_wizard.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using test::Cli;

struct Frame
{
    std::size_t Start;
    std::size_t Length;
};

// Frames from `from` to the end of `bytes`, header to header by the synthesiser's arithmetic.
std::vector<Frame> WalkFrames(const Bytes& bytes, std::size_t from)
{
    std::vector<Frame> frames;
    while (from + 4 <= bytes.size()) {
        const auto spec = test::SpecFromHeader(bytes.data() + from);
        if (!spec || test::FrameLength(*spec) == 0)
            break;
        const auto length = static_cast<std::size_t>(test::FrameLength(*spec));
        if (from + length > bytes.size())
            break;
        frames.push_back({from, length});
        from += length;
    }
    return frames;
}

bool IsHeaderFrame(const Bytes& bytes, const Frame& frame)
{
    const auto spec = test::SpecFromHeader(bytes.data() + frame.Start);
    const std::size_t at = frame.Start + static_cast<std::size_t>(test::XingOffset(*spec));
    return at + 4 <= bytes.size() && (std::memcmp(bytes.data() + at, "Xing", 4) == 0 ||
                                      std::memcmp(bytes.data() + at, "Info", 4) == 0);
}

void PutBigEndian(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
}

// A long stream made of a real encoder file's audio frames, repeated `times` times. With
// `keepHeader` the file's Xing frame comes first, its frame count, byte count and seek table
// filled in anew for the longer stream.
Bytes Lengthen(const char* fixture, std::size_t audioStart, bool keepHeader, int times)
{
    const Bytes source = test::ReadFile(test::FixturePath(fixture));
    Bytes out;
    if (keepHeader)
        out.assign(source.begin(), source.begin() + static_cast<std::ptrdiff_t>(audioStart));
    const std::size_t headerBytes = out.size();
    for (int i = 0; i < times; ++i)
        out.insert(out.end(), source.begin() + static_cast<std::ptrdiff_t>(audioStart),
                   source.end());
    if (keepHeader) {
        const auto frames = WalkFrames(out, headerBytes);
        const auto spec = test::SpecFromHeader(out.data());
        const auto x = static_cast<std::size_t>(test::XingOffset(*spec));
        EXPECT_EQ(std::memcmp(out.data() + x, "Xing", 4), 0);
        EXPECT_EQ(out[x + 7], 0x0F); // frames, bytes, seek table, quality
        PutBigEndian(out, x + 8, static_cast<std::uint32_t>(frames.size()));
        PutBigEndian(out, x + 12, static_cast<std::uint32_t>(out.size()));
        // Entry i: where i % of the frames begins, in 256ths of the file.
        for (std::size_t i = 0; i < 100; ++i) {
            const Frame& f = frames[i * frames.size() / 100];
            out[x + 16 + i] =
                static_cast<std::uint8_t>(std::min<std::size_t>(255, f.Start * 256 / out.size()));
        }
    }
    return out;
}

struct Section
{
    std::int32_t First;
    std::int32_t Frames;
};

// The output holds exactly the section's frames, as they are in the source, after the header
// frame a VBR output starts with; libmpg123 decodes each of them.
void ExpectSection(const fs::path& output, const Bytes& source, const std::vector<Frame>& frames,
                   const Section& section, const std::string& report)
{
    SCOPED_TRACE(output.filename().string() + ": frames " + std::to_string(section.First) + " + " +
                 std::to_string(section.Frames));
    const Bytes bytes = test::ReadFile(output);
    std::vector<Frame> written = WalkFrames(bytes, 0);
    std::size_t walked = 0;
    for (const Frame& f : written)
        walked += f.Length;
    EXPECT_EQ(walked, bytes.size()) << "bytes that are no frame";
    if (!written.empty() && IsHeaderFrame(bytes, written.front()))
        written.erase(written.begin());
    ASSERT_EQ(written.size(), static_cast<std::size_t>(section.Frames));
    for (std::size_t i = 0; i < written.size(); ++i) {
        const Frame& from = frames[static_cast<std::size_t>(section.First) + i];
        ASSERT_EQ(written[i].Length, from.Length) << "frame " << i;
        ASSERT_EQ(
            std::memcmp(bytes.data() + written[i].Start, source.data() + from.Start, from.Length),
            0)
            << "frame " << i;
    }
    EXPECT_NE(
        report.find(output.string() + "\",\"Frames\":" + std::to_string(section.Frames) + ","),
        std::string::npos)
        << report;
    const test::Decoded decoded = test::DecodeFile(output.string());
    ASSERT_TRUE(decoded.Opened);
    EXPECT_EQ(decoded.Errors, 0);
    EXPECT_EQ(decoded.FramesDecoded, section.Frames);
}

// Sections between markers, as the editor lists them.
std::vector<Section> Between(const std::vector<std::int32_t>& markers)
{
    std::vector<Section> sections;
    for (std::size_t k = 0; k + 1 < markers.size(); ++k)
        sections.push_back({markers[k], markers[k + 1] - markers[k]});
    return sections;
}

TEST(FrameExactCuts, OutputsHoldExactlyTheFramesOfTheirSections)
{
    struct Case
    {
        const char* name;
        const char* fixture;
        std::size_t audioStart;
        bool keepHeader;
        int times;
    } cases[] = {
        {"VBR with a Xing seek table", "vbr_xing.mp3", 417, true, 240},
        {"VBR without a header frame", "vbr_xing.mp3", 417, false, 240},
        {"CBR", "cbr128.mp3", 0, false, 70},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const fs::path path = dir.File("long.mp3");
        const Bytes source = Lengthen(c.fixture, c.audioStart, c.keepHeader, c.times);
        test::WriteFile(path, source);
        const auto frames = WalkFrames(source, c.keepHeader ? c.audioStart : 0);
        const auto total = static_cast<std::int32_t>(frames.size());
        ASSERT_EQ(total, 86 * c.times);

        // The frame count the editor and the CLI position by is every frame of the audio.
        AnalysisFile file;
        MPEGData data;
        ASSERT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile);
        GainProfileData profile;
        ASSERT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);
        ASSERT_EQ(data.FrameCount, total);
        SplitWizardFields fields = ActivateFields(data);
        fields.Total = "4";
        const auto quarters = SplitIntoSections(data, 1, fields);
        ASSERT_TRUE(quarters.has_value());
        ASSERT_EQ(quarters->size(), 5u);

        struct Run
        {
            std::vector<std::string> args;
            std::vector<Section> sections;
        };
        const std::string end = std::to_string(total);
        const Run runs[] = {
            {{"split", "--count", "4"}, Between(*quarters)},
            {{"split", "--at", "10,20,30,40"}, Between({0, 10, 20, 30, 40, total})},
            {{"export", "--from", "5000", "--to", "5300"}, {{5000, 300}}},
            {{"export", "--from", "0", "--to", "50"}, {{0, 50}}},
            {{"export", "--from", "0", "--to", end}, {{0, total}}},
        };
        for (const Run& run : runs) {
            SCOPED_TRACE(run.args[0] + " " + run.args[1] + " " + run.args[2]);
            const fs::path out = dir.Path / ("out" + std::to_string(&run - runs));
            fs::create_directory(out);
            std::vector<std::string> args = run.args;
            args.insert(args.begin() + 1, path.string());
            args.insert(args.end(),
                        {"-o", run.args[0] == "split" ? out.string() : (out / "part.mp3").string(),
                         "--json"});
            const auto result = Cli(args);
            ASSERT_EQ(result.status, 0) << result.err;
            if (run.args[0] == "export") {
                ExpectSection(out / "part.mp3", source, frames, run.sections.front(), result.out);
                continue;
            }
            ASSERT_EQ(static_cast<std::size_t>(
                          std::distance(fs::directory_iterator(out), fs::directory_iterator())),
                      run.sections.size());
            // The sections follow one another from the first frame to the last, so their
            // frames together are the source's audio frames.
            EXPECT_EQ(run.sections.front().First, 0);
            EXPECT_EQ(run.sections.back().First + run.sections.back().Frames, total);
            for (std::size_t k = 0; k < run.sections.size(); ++k) {
                if (k > 0) {
                    EXPECT_EQ(run.sections[k].First,
                              run.sections[k - 1].First + run.sections[k - 1].Frames);
                }
                ExpectSection(out / ("Part 0" + std::to_string(k + 1) + " - long.mp3"), source,
                              frames, run.sections[k], result.out);
            }
        }
    }
}

// Layer II frames inside a Layer III stream: an export of frames 0 to 86 wrote 87 frames.
TEST(FrameExactCuts, ForeignFramesCountAsTheWalkCountsThem)
{
    const fs::path path = test::FixturePath("layer2_frames_inside_layer3.mp3");
    const Bytes source = test::ReadFile(path);
    const auto frames = WalkFrames(source, 0);
    ASSERT_EQ(frames.size(), 90u);
    const struct
    {
        std::int32_t from, to;
        bool readsBack;
    } cases[] = {{0, 86, true}, {35, 45, true}, {40, 50, true}, {45, 90, false}, {0, 90, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        test::TempDir dir;
        const fs::path out = dir.File("part.mp3");
        const auto result = Cli({"export", path.string(), "--from", std::to_string(c.from), "--to",
                                 std::to_string(c.to), "-o", out.string(), "--json"});
        if (!c.readsBack) {
            // Starting with the five Layer II frames, the part is no stream the analyser accepts:
            // a failure with the reason, and no file.
            EXPECT_EQ(result.status, 1);
            EXPECT_NE(
                result.err.find("part.mp3: not written: it would not read back as MPEG audio"),
                std::string::npos)
                << result.err;
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        ASSERT_EQ(result.status, 0) << result.err;
        ExpectSection(out, source, frames, {c.from, c.to - c.from}, result.out);
    }
}

} // namespace
} // namespace mevrada
