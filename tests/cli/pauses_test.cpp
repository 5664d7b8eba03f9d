// Pauses in real encoder output: recordings made here with sox (music-like sound, pauses of
// several lengths and noise floors, a fade to silence, a quiet passage that is no pause),
// encoded with lame (and twolame for Layer II), then searched by the side information and by
// decoding.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "analysis/level/frame_levels.h"
#include "analysis/level/pauses.h"
#include "cli_run.h"
#include "decoder.h"

namespace mevrada::test {
namespace {

// lame's encoder delay (576) and the decoder's (529): the decoded stream is late by this.
constexpr double DelaySamples = 576 + 529;

// The stream's sample rate and samples per frame.
struct Stream
{
    double Rate = 44100, FrameSamples = 1152;
};

// The frame (fractional) at which a time of the recording is heard in the decoded stream.
double FrameAt(double seconds, const Stream& stream)
{
    return (seconds * stream.Rate + DelaySamples) / stream.FrameSamples;
}

struct Segment
{
    const char* Synth; // sox effects after "-n ... synth SECONDS"
    double Seconds;
};

// Music: pink noise and a chord with a tremolo, near -20 dBFS RMS.
constexpr const char* Music =
    "pinknoise synth sine mix 220 synth sine mix 330 synth sine mix 550 tremolo 3 60 "
    "gain -n -10";

struct ExpectedPause
{
    double Start, End; // seconds in the recording
    // Frames the found start may lie from Start: more where a fade passes the threshold (its
    // RMS is known only roughly).
    double StartFrames = 1.5;
};

// The recording: every pause the default search (-48 dB, 1 s) must find, and those it must not.
struct Recording
{
    std::vector<Segment> Segments;
    std::vector<ExpectedPause> Pauses;      // found with the defaults
    std::vector<ExpectedPause> ShortPauses; // found only with --min-length 0.4
};

Recording MakeRecording()
{
    Recording r;
    r.Segments = {
        {Music, 4},
        {"sine 440 vol 0", 2.0}, // digital silence
        {Music, 3},
        {"whitenoise vol 0.001", 1.5}, // white noise floor, about -65 dBFS RMS
        {Music, 3},
        {"sine 440 vol 0", 0.5}, // too short for the default
        {Music, 3},
        {"brownnoise gain -n -56", 5.0}, // a rumble below the threshold
        {Music, 3},
        {"pinknoise gain -n -30 gain -5", 3.0}, // a quiet passage, about -45 dBFS: no pause
        {Music, 3},
        {"pinknoise gain -n -10 fade t 0 3 3", 3.0}, // a fade to silence ...
        {"sine 440 vol 0", 1.2},                     // ... that ends in a pause
        {Music, 3},
    };
    // Segment starts.
    std::vector<double> at{0};
    for (const Segment& s : r.Segments)
        at.push_back(at.back() + s.Seconds);
    r.Pauses = {{at[1], at[2]}, {at[3], at[4]}, {at[7], at[8]}};
    r.ShortPauses = {{at[5], at[6]}};
    // The fade falls linearly from a peak near -10 dBFS (RMS about -21 dB) to 0: its RMS
    // passes -48 dB where the gain is 10^(-27/20) of full.
    const double crossing = at[11] + 3.0 * (1 - std::pow(10.0, -27.0 / 20));
    r.Pauses.push_back({crossing, at[13], 3.0});
    return r;
}

// Writes the recording as WAV, then encodes it: "lame ARGS" or "twolame ARGS".
std::string Encode(const TempDir& dir, const Recording& r, const std::string& encoder,
                   const std::string& name)
{
    std::string parts;
    for (std::size_t i = 0; i < r.Segments.size(); ++i) {
        const std::string part = dir.File("s" + std::to_string(i) + ".wav").string();
        const std::string command = "sox -q -R -n -r 44100 -c 2 -b 16 '" + part + "' synth " +
                                    std::to_string(r.Segments[i].Seconds) + " " +
                                    r.Segments[i].Synth;
        if (std::system(command.c_str()) != 0)
            throw std::runtime_error("sox failed: " + command);
        parts += " '" + part + "'";
    }
    const std::string wav = dir.File(name + ".wav").string();
    const std::string out = dir.File(name).string();
    const std::string command = "sox -q" + parts + " '" + wav + "' && " + encoder + " '" + wav +
                                "' '" + out + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        throw std::runtime_error("encoding failed: " + command);
    return out;
}

PauseSearch Search(const std::string& path, const PauseOptions& options, MPEGData& data)
{
    AnalysisFile file;
    EXPECT_EQ(AnalyseFile(file, path, data), ValidMpegFile);
    GainProfileData profile;
    EXPECT_TRUE(RunGainScan(file, data, profile) == GainScanResult::Completed);
    return FindPauses(data, options);
}

// Every expected pause is found (its frames within a frame and a half of where the sound
// stops and starts), none other is, and each cut lies inside its pause within one frame of the
// place the offset names.
void ExpectPauses(const PauseSearch& search, const std::vector<ExpectedPause>& expected,
                  double offset, const std::string& label, const Stream& stream = {})
{
    ASSERT_EQ(search.Pauses.size(), expected.size()) << label;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Pause& found = search.Pauses[i];
        const double start = FrameAt(expected[i].Start, stream),
                     end = FrameAt(expected[i].End, stream);
        SCOPED_TRACE(label + ", pause " + std::to_string(i + 1));
        EXPECT_NEAR(found.Start, start, expected[i].StartFrames);
        EXPECT_NEAR(found.End, end, 1.5);
        EXPECT_LT(found.LevelDb, -48.0f);
        EXPECT_GE(found.Cut, found.Start);
        EXPECT_LE(found.Cut, found.End);
        // Where a fade ends the sound the pause begins where the search measured it.
        const double from = expected[i].StartFrames > 1.5 ? found.Start : start;
        EXPECT_NEAR(found.Cut, from + offset * (end - from), 1.0 + 0.5);
    }
}

class PauseRecordings : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        recording = new Recording(MakeRecording());
    }
    static void TearDownTestSuite()
    {
        delete dir;
        delete recording;
    }
    static inline TempDir* dir = nullptr;
    static inline Recording* recording = nullptr;
};

TEST_F(PauseRecordings, EveryPauseAndNoOtherAtEveryEncoding)
{
    struct Case
    {
        const char* Encoder;
        const char* Name;
        bool SideInfo; // Layer III: candidates from the gains
        Stream Format = {};
    };
    const Case cases[] = {
        {"lame --quiet -b 128", "cbr128.mp3", true},
        {"lame --quiet -b 320", "cbr320.mp3", true},
        {"lame --quiet -V 2", "vbr2.mp3", true},
        {"lame --quiet -V 6 --resample 44.1", "vbr6.mp3", true},
        {"lame --quiet -b 64 --resample 22.05", "mpeg2.mp3", true, {22050, 576}},
        {"twolame --quiet -b 192", "layer2.mp2", false},
    };
    for (const Case& c : cases) {
        const std::string path = Encode(*dir, *recording, c.Encoder, c.Name);
        MPEGData data;
        PauseOptions options;
        const PauseSearch search = Search(path, options, data);
        EXPECT_EQ(search.FromSideInfo, c.SideInfo) << c.Name;
        ExpectPauses(search, recording->Pauses, 0.8, c.Name, c.Format);
        if (c.SideInfo) // only the frames around the candidates are decoded
            EXPECT_LT(search.FramesDecoded, data.FrameCount / 2) << c.Name;
        else
            EXPECT_EQ(search.FramesDecoded, data.FrameCount) << c.Name;

        // A shorter minimum finds the half-second pause too; an offset of 0 and of 1 cut at
        // the pauses' ends.
        options.MinSeconds = 0.4;
        options.Offset = 0.0;
        std::vector<ExpectedPause> all = recording->Pauses;
        all.insert(all.begin() + 2, recording->ShortPauses.front());
        ExpectPauses(Search(path, options, data), all, 0.0, std::string(c.Name) + " 0.4 s",
                     c.Format);
        options.Offset = 1.0;
        ExpectPauses(Search(path, options, data), all, 1.0, std::string(c.Name) + " end", c.Format);
    }
}

TEST_F(PauseRecordings, QuietestFrameOfASilenceWithARumble)
{
    const std::string path = Encode(*dir, *recording, "lame --quiet -b 128", "quietest.mp3");
    MPEGData data;
    PauseOptions options;
    options.Quietest = true;
    const PauseSearch search = Search(path, options, data);
    ASSERT_EQ(search.Pauses.size(), 4u);
    // The cut is at the pause's quietest frame as a decoder measures it.
    for (const Pause& pause : search.Pauses) {
        const std::vector<float> levels = DecodeFrameLevels(data, pause.Start, pause.End);
        ASSERT_EQ(levels.size(), static_cast<std::size_t>(pause.End - pause.Start));
        ASSERT_GE(pause.Cut, pause.Start);
        ASSERT_LT(pause.Cut, pause.End);
        EXPECT_EQ(levels[static_cast<std::size_t>(pause.Cut - pause.Start)],
                  *std::min_element(levels.begin(), levels.end()));
    }
}

TEST_F(PauseRecordings, SilencesListsAndSplitCutsThere)
{
    const std::string path = Encode(*dir, *recording, "lame --quiet -b 128", "split.mp3");
    const CliRun listed = Cli({"silences", path, "--json"});
    ASSERT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("\"Threshold\":-48.0"), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("\"Pause\":4"), std::string::npos) << listed.out;
    EXPECT_EQ(listed.out.find("\"Pause\":5"), std::string::npos) << listed.out;

    for (const bool exact : {false, true}) {
        TempDir out;
        std::vector<std::string> args{"split",           path,     "--at-silences", "-o",
                                      out.Path.string(), "--quiet"};
        if (exact)
            args.push_back("--exact");
        const CliRun run = Cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        // Four pauses inside the file: five parts, each of them decoding cleanly.
        std::vector<std::string> parts;
        for (const auto& entry : std::filesystem::directory_iterator(out.Path))
            parts.push_back(entry.path().string());
        ASSERT_EQ(parts.size(), 5u) << run.out;
        for (const std::string& part : parts) {
            const Decoded decoded = DecodeFile(part);
            EXPECT_TRUE(decoded.Opened) << part;
            EXPECT_EQ(decoded.Errors, 0) << part;
        }
    }
}

TEST(PauseOptionsCheck, BadValuesAreRefusedBeforeAnythingIsWritten)
{
    TempDir out;
    const std::string file = Fixture("cbr128.mp3");
    const std::vector<std::vector<std::string>> bad = {
        {"--threshold", "5"},      {"--threshold", "-100"}, {"--threshold", "loud"},
        {"--min-length", "0"},     {"--min-length", "-1"},  {"--offset", "1.5"},
        {"--offset", "somewhere"},
    };
    for (const auto& option : bad) {
        std::vector<std::string> listArgs{"silences", file};
        listArgs.insert(listArgs.end(), option.begin(), option.end());
        const CliRun list = Cli(listArgs);
        EXPECT_EQ(list.status, 2) << option[0] << ' ' << option[1];
        EXPECT_NE(list.err.find(option[0]), std::string::npos) << list.err;

        std::vector<std::string> splitArgs{"split", file, "--at-silences", "-o", out.Path.string()};
        splitArgs.insert(splitArgs.end(), option.begin(), option.end());
        EXPECT_EQ(Cli(splitArgs).status, 2) << option[0] << ' ' << option[1];
    }
    // Pause options without --at-silences are a mistake, not ignored.
    EXPECT_EQ(
        Cli({"split", file, "--at", "10", "--threshold", "-50", "-o", out.Path.string()}).status,
        2);
    EXPECT_TRUE(std::filesystem::is_empty(out.Path));
}

} // namespace
} // namespace mevrada::test
