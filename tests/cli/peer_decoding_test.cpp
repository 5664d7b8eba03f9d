// Cuts as three decoders play them: libmpg123 (its own interface), ffmpeg and GStreamer
// (mpegaudioparse ! mpg123audiodec), the last two where they are installed. The parts of a
// split, decoded one after another, give the source's samples decoded by the same decoder; a
// whole-file output and a Batch Mode rewrite give them all (from the start they are given).
// Each reads the LAME tag's delay and padding in its own way, so each is asked.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "cli_run.h"
#include "decoder.h"
#include "frame_synth.h"
#include "peer_tools.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Decoder
{
    const char* Name;
    std::function<test::PeerPcm(const std::string&)> Decode;
};

const std::vector<Decoder>& Decoders()
{
    static const std::vector<Decoder> decoders{
        {"libmpg123",
         [](const std::string& path) {
             test::PeerPcm pcm;
             pcm.Ran = true;
             pcm.Status = 0;
             pcm.Bytes = test::DecodePcm(path).Bytes;
             return pcm;
         }},
        {"ffmpeg", test::FfmpegPcm},
        {"GStreamer", test::GstreamerPcm},
    };
    return decoders;
}

// A stream without a header frame: the audio frames of a fixture.
fs::path Bare(const test::TempDir& dir, const char* fixture)
{
    AnalysisFile file;
    MPEGData data;
    const fs::path path = test::FixturePath(fixture);
    EXPECT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile);
    const Bytes bytes = test::ReadFile(path);
    const fs::path out = dir.File(std::string("bare_") + fixture);
    test::WriteFile(out, Bytes(bytes.begin() + data.AudioStart, bytes.begin() + data.AudioEnd));
    return out;
}

// Silent frames of changing bitrates (a VBR stream without header frame) of one kind.
fs::path Synthesised(const test::TempDir& dir, const char* name, int version, int rate, int mode)
{
    test::StreamBuilder stream;
    for (int i = 0; i < 90; ++i) {
        test::FrameSpec spec;
        spec.VersionCode = version;
        spec.SampleRateIndex = rate;
        spec.ChannelMode = mode;
        spec.BitrateIndex = 5 + i % 5;
        spec.Padding = i % 3 == 0 ? 1 : 0;
        stream.Frame(spec);
    }
    const fs::path out = dir.File(name);
    stream.WriteTo(out);
    return out;
}

struct SourceCase
{
    const char* Name;
    std::function<fs::path(const test::TempDir&)> Make;
    // libmpg123 rounds some samples of mono and MPEG 2/2.5 streams one step apart when it
    // starts decoding elsewhere (as GStreamer, which uses it): at most this much.
    int Step = 0;
};

const SourceCase Sources[] = {
    {"cbr128.mp3", [](const test::TempDir&) { return test::FixturePath("cbr128.mp3"); }},
    {"vbr_xing.mp3", [](const test::TempDir&) { return test::FixturePath("vbr_xing.mp3"); }},
    {"cbr_info.mp3", [](const test::TempDir&) { return test::FixturePath("cbr_info.mp3"); }},
    {"tagged.mp3", [](const test::TempDir&) { return test::FixturePath("tagged.mp3"); }},
    {"crc.mp3", [](const test::TempDir&) { return test::FixturePath("crc.mp3"); }},
    {"mono.mp3", [](const test::TempDir&) { return test::FixturePath("mono.mp3"); }, 1},
    {"mpeg2.mp3", [](const test::TempDir&) { return test::FixturePath("mpeg2.mp3"); }, 1},
    {"mpeg25.mp3", [](const test::TempDir&) { return test::FixturePath("mpeg25.mp3"); }, 1},
    // VBR without a Xing or LAME frame: an output that gets one must still start where the
    // source does.
    {"bare VBR", [](const test::TempDir& dir) { return Bare(dir, "vbr_xing.mp3"); }},
    {"48 kHz mono VBR",
     [](const test::TempDir& dir) { return Synthesised(dir, "s48.mp3", 3, 1, 3); }},
    {"8 kHz MPEG 2.5 VBR",
     [](const test::TempDir& dir) { return Synthesised(dir, "s8.mp3", 0, 2, 1); }},
};

// One run of the program and the files it makes, in order. In the arguments SRC stands for the
// source (a copy of it for batch), DIR for the output folder and T for the frame count.
struct CutCase
{
    const char* Name;
    std::vector<std::string> Args;
    std::vector<std::string> Outputs;
    double FromSeconds = 0; // the outputs together hold the source from here on
    // A part lies inside one frame (both its ends do): its frame's start must be skipped and its
    // end dropped in one frame, which only libmpg123 does (ffmpeg takes the end's trimming for
    // the whole skip and opens no file of one audio frame; GStreamer drops no padding there).
    bool InsideOneFrame = false;
};

const CutCase Cuts[] = {
    // A cut inside the first frame: the audio before it is the first part.
    {"split inside the first frame",
     {"split", "SRC", "--exact", "--at", "0.001s,0.9s", "-o", "DIR"},
     {"p01.mp3", "p02.mp3", "p03.mp3"},
     0,
     true},
    {"split inside one frame",
     {"split", "SRC", "--exact", "--at", "1s,1.001s", "-o", "DIR"},
     {"p01.mp3", "p02.mp3", "p03.mp3"},
     0,
     true},
    {"split at a frame",
     {"split", "SRC", "--exact", "--at", "20", "-o", "DIR"},
     {"p01.mp3", "p02.mp3"}},
    {"split in seconds and frames",
     {"split", "SRC", "--exact", "--at", "0.5s,40,1.25s", "-o", "DIR"},
     {"p01.mp3", "p02.mp3", "p03.mp3", "p04.mp3"}},
    {"export of the whole file, exact",
     {"export", "SRC", "--exact", "--from", "0", "--to", "T", "-o", "DIR/whole.mp3"},
     {"whole.mp3"}},
    {"export of the whole file",
     {"export", "SRC", "--from", "0", "--to", "T", "-o", "DIR/whole.mp3"},
     {"whole.mp3"}},
    {"batch from inside the first frames",
     {"batch", "SRC", "--quiet", "--exact", "--start", "0.02s"},
     {"SRC"},
     0.02},
};

std::string Replaced(std::string arg, const std::string& source, const fs::path& dir,
                     std::int32_t frames)
{
    if (arg == "SRC")
        return source;
    if (arg == "T")
        return std::to_string(frames);
    if (arg.starts_with("DIR"))
        return dir.string() + arg.substr(3);
    return arg;
}

// Compares decoded bytes (16-bit samples): the same length, no sample more than `step` apart,
// and at most one in a thousand apart at all.
void ExpectSameSamples(const Bytes& got, const Bytes& expected, int step)
{
    ASSERT_EQ(got.size() / 2, expected.size() / 2) << "samples, against the source's";
    int largest = 0;
    std::size_t apart = 0;
    for (std::size_t i = 0; i + 1 < got.size(); i += 2) {
        const int a = static_cast<std::int16_t>(got[i] | got[i + 1] << 8);
        const int b = static_cast<std::int16_t>(expected[i] | expected[i + 1] << 8);
        if (a != b) {
            ++apart;
            largest = std::max(largest, std::abs(a - b));
        }
    }
    EXPECT_LE(largest, step);
    EXPECT_LE(apart * 1000, got.size() / 2);
}

// One cut of one source, by every decoder.
void CheckCut(const SourceCase& s, const CutCase& c)
{
    {
        {
            test::TempDir dir;
            const fs::path made = s.Make(dir);
            fs::path source = dir.File("source.mp3");
            fs::copy_file(made, source);
            fs::permissions(source, fs::perms::owner_write, fs::perm_options::add);
            AnalysisFile file;
            MPEGData data;
            ASSERT_EQ(AnalyseFile(file, source.string(), data), ValidMpegFile);
            GainProfileData profile;
            ASSERT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);
            const fs::path out = dir.File("out");
            fs::create_directory(out);
            // The source decoded before a batch run replaces it.
            const fs::path original = dir.File("original.mp3");
            fs::copy_file(source, original);

            std::vector<std::string> args;
            for (const std::string& arg : c.Args)
                args.push_back(Replaced(arg, source.string(), out, data.FrameCount));
            if (args.front() == "split")
                args.insert(args.end(), {"--prefix", "p", "--suffix", ""});
            const auto run = test::Cli(args);
            ASSERT_EQ(run.status, 0) << run.err;
            // Every frame written keeps the stream's protection (a CRC or none): a parser takes
            // a change of it for another stream (GStreamer's drops the header frame then).
            for (const std::string& name : c.Outputs) {
                const Bytes bytes = test::ReadFile(name == "SRC" ? source : out / name);
                // After the output's own leading tag (its size: four 7-bit bytes, and 10).
                std::size_t start = 0;
                if (bytes.size() > 10 && bytes[0] == 'I' && bytes[1] == 'D' && bytes[2] == '3')
                    start = 10 + (std::size_t{bytes[6]} << 21 | std::size_t{bytes[7]} << 14 |
                                  std::size_t{bytes[8]} << 7 | std::size_t{bytes[9]});
                ASSERT_LT(start + 4, bytes.size()) << name;
                const auto first = test::SpecFromHeader(bytes.data() + start);
                ASSERT_TRUE(first) << name;
                EXPECT_EQ(first->ProtectionBit, HeaderOf(data).ProtectionBit) << name;
            }

            for (const Decoder& decoder : Decoders()) {
                SCOPED_TRACE(decoder.Name);
                if (c.InsideOneFrame && std::string(decoder.Name) != "libmpg123")
                    continue;
                const test::PeerPcm whole = decoder.Decode(original.string());
                if (!whole.Ran)
                    continue;
                ASSERT_EQ(whole.Status, 0) << whole.Output;
                Bytes parts;
                for (const std::string& name : c.Outputs) {
                    const fs::path path = name == "SRC" ? source : out / name;
                    const test::PeerPcm part = decoder.Decode(path.string());
                    ASSERT_EQ(part.Status, 0) << path << part.Output;
                    parts.insert(parts.end(), part.Bytes.begin(), part.Bytes.end());
                }
                const std::size_t sampleBytes = 2 * (HeaderOf(data).IsMono() ? 1 : 2);
                const auto from = static_cast<std::size_t>(
                                      std::llround(c.FromSeconds * HeaderOf(data).SampleRateHz())) *
                                  sampleBytes;
                ASSERT_LE(from, whole.Bytes.size());
                ExpectSameSamples(
                    parts, Bytes(whole.Bytes.begin() + static_cast<long>(from), whole.Bytes.end()),
                    s.Step);
            }
        }
    }
}

TEST(PeerDecoding, PartsPlayOneAfterAnotherAsTheSourcePlays)
{
    for (const SourceCase& s : Sources) {
        for (const CutCase& c : Cuts) {
            SCOPED_TRACE(std::string(s.Name) + ", " + c.Name);
            CheckCut(s, c);
        }
    }
}

TEST(PeerDecoding, AJoinOfASplitPlaysAsTheSource)
{
    // The parts of a plain split (frames 0..9, 10..24, 25..) hold the source's frames; joined again
    // they are the source, and the joined file's LAME tag keeps the first part's delay and the last
    // part's padding.
    for (const SourceCase& s : Sources) {
        SCOPED_TRACE(s.Name);
        test::TempDir dir;
        const fs::path source = s.Make(dir);
        const auto split = test::Cli({"split", source.string(), "--at", "10,25", "-o",
                                      dir.Path.string(), "--prefix", "p", "--suffix", ""});
        ASSERT_EQ(split.status, 0) << split.err;
        const fs::path joined = dir.File("joined.mp3");
        const auto join = test::Cli({"join", "-o", joined.string(), dir.File("p01.mp3").string(),
                                     dir.File("p02.mp3").string(), dir.File("p03.mp3").string()});
        ASSERT_EQ(join.status, 0) << join.err;
        for (const Decoder& decoder : Decoders()) {
            SCOPED_TRACE(decoder.Name);
            const test::PeerPcm whole = decoder.Decode(source.string());
            if (!whole.Ran)
                continue;
            const test::PeerPcm got = decoder.Decode(joined.string());
            ASSERT_EQ(got.Status, 0) << got.Output;
            ExpectSameSamples(got.Bytes, whole.Bytes, 0);
        }
    }
}

// What independent readers make of a LAME tag the program wrote (tests/support/lame_peer.py:
// mutagen, and checksums and a frame walk of its own).
struct PeerLameTag
{
    std::string Encoder; // mutagen's text, "-" when it reads no LAME tag
    long Delay = -1, Padding = -1, Samples = -1;
    long TagCrc = -1, TagCrcComputed = -2, MusicCrc = -1, MusicCrcComputed = -2;
    long MusicLength = -1, FramesEnd = -2;
};

PeerLameTag ReadLameTag(const fs::path& file)
{
    const std::string peer = std::string(MEVRADA_TEST_DATA) + "/../support/lame_peer.py";
    const test::ToolRun run = test::RunTool({"/usr/bin/python3", peer, file.string()});
    EXPECT_EQ(run.Status, 0) << run.Output;
    PeerLameTag tag;
    std::istringstream lines(run.Output);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string kind;
        words >> kind;
        if (kind == "MUTAGEN")
            words >> tag.Encoder >> tag.Delay >> tag.Padding >> tag.Samples;
        else if (kind == "TAGCRC")
            words >> tag.TagCrc >> tag.TagCrcComputed;
        else if (kind == "MUSICCRC")
            words >> tag.MusicCrc >> tag.MusicCrcComputed;
        else if (kind == "MUSICLENGTH")
            words >> tag.MusicLength >> tag.FramesEnd;
    }
    return tag;
}

// Every LAME tag written is whole as its format defines it: the tag CRC over the header frame's
// bytes before it, the music CRC over the frames after the header frame as they stand in the
// file (gain changes included, a trailing ID3 v1 tag not), the music length to the end of the
// last frame. mutagen, ffmpeg and GStreamer take its delay and padding as libmpg123 does, also
// in a tag made for a source without one (whose encoder string mutagen must know).
TEST(PeerDecoding, LameTagsWrittenAreWholeAndEveryReaderTakesTheirGaplessFields)
{
    struct Case
    {
        const char* Name;
        std::vector<std::string> Args; // after the source, with -o DIR added
        const char* Source;
        std::vector<const char*> Outputs;
    };
    const Case cases[] = {
        {"exact parts of a source without a tag",
         {"split", "--exact", "--at", "0.3s,1.1s"},
         "cbr128.mp3",
         {"p01.mp3", "p02.mp3", "p03.mp3"}},
        {"exact parts of a lame file",
         {"split", "--exact", "--at", "0.5s"},
         "vbr_xing.mp3",
         {"p01.mp3", "p02.mp3"}},
        {"plain parts of a lame file, gain changed, ID3 v1 kept",
         {"split", "--at", "30", "--normalise", "2"},
         "tagged.mp3",
         {"p01.mp3", "p02.mp3"}},
        {"exact export of a protected MPEG 2 mono stream",
         {"export", "--exact", "--from", "0.2s", "--to", "1.5s"},
         "mpeg2_crc_mono.mp3",
         {"p01.mp3"}},
        {"a join of lame files", {"join"}, "cbr_info.mp3", {"joined.mp3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempDir dir;
        std::vector<std::string> args = c.Args;
        const std::string source = test::Fixture(c.Source);
        if (args[0] == "join") {
            args.insert(args.end(), {"-o", dir.File("joined.mp3").string(), source,
                                     test::Fixture("vbr_xing.mp3")});
        } else {
            args.insert(args.begin() + 1, source);
            if (args[0] == "export")
                args.insert(args.end(), {"-o", dir.File("p01.mp3").string()});
            else
                args.insert(args.end(), {"-o", dir.Path.string(), "--prefix", "p", "--suffix", ""});
        }
        const auto run = test::Cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        for (const char* name : c.Outputs) {
            SCOPED_TRACE(name);
            const fs::path output = dir.File(name);
            const PeerLameTag tag = ReadLameTag(output);
            EXPECT_EQ(tag.TagCrc, tag.TagCrcComputed);
            EXPECT_EQ(tag.MusicCrc, tag.MusicCrcComputed);
            EXPECT_EQ(tag.MusicLength, tag.FramesEnd);
            EXPECT_NE(tag.Encoder, "-") << "mutagen reads no LAME tag";
            const test::Pcm pcm = test::DecodePcm(output.string());
            ASSERT_GT(pcm.Channels, 0);
            const long samples = static_cast<long>(pcm.Bytes.size()) / (2 * pcm.Channels);
            EXPECT_EQ(tag.Samples, samples) << "mutagen's length";
            for (const Decoder& decoder : Decoders()) {
                const test::PeerPcm peer = decoder.Decode(output.string());
                if (!peer.Ran)
                    continue;
                EXPECT_EQ(peer.Status, 0) << decoder.Name << ": " << peer.Output;
                EXPECT_EQ(static_cast<long>(peer.Bytes.size()) / (2 * pcm.Channels), samples)
                    << decoder.Name;
            }
        }
    }
}

} // namespace
} // namespace mevrada
