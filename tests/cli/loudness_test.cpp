// The loudness measurement against ffmpeg's ebur128 filter and loudgain, on real encoder output
// made here with sox and lame: constant and variable bitrate, mono, MPEG 2 and 2.5, 48 kHz,
// quiet and loud, and a long silence that the gate must ignore.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "cli_run.h"
#include "job_test_support.h"
#include "jobs/loudness_measure.h"
#include "peer_tools.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::RunTool;

// A WAV file from sox's synthesiser (-R: the same noise on every run) and its MP3 from lame.
struct Made
{
    const char* Name;
    std::vector<std::string> Sox; // after "sox -R -n -b 16 -r RATE -c CHANNELS OUT.wav"
    const char* Rate;
    const char* Channels;
    std::vector<std::string> Lame; // encoder options
};

void Make(const fs::path& dir, const Made& made)
{
    const std::string wav = (dir / (std::string(made.Name) + ".wav")).string();
    std::vector<std::string> sox{"sox", "-R",      "-n", "-b",          "16",
                                 "-r",  made.Rate, "-c", made.Channels, wav};
    sox.insert(sox.end(), made.Sox.begin(), made.Sox.end());
    const auto synth = RunTool(sox);
    ASSERT_EQ(synth.Status, 0) << synth.Output;
    std::vector<std::string> lame{"lame", "--quiet"};
    lame.insert(lame.end(), made.Lame.begin(), made.Lame.end());
    lame.insert(lame.end(), {wav, (dir / made.Name).string()});
    const auto encode = RunTool(lame);
    ASSERT_EQ(encode.Status, 0) << encode.Output;
}

struct PeerLoudness
{
    double Lufs = NAN;
    double TruePeakDb = NAN;
};

// ffmpeg's ebur128 filter with true peaks: the integrated loudness from its frame metadata (three
// decimals), the true peak from its summary (one decimal, in dBFS).
PeerLoudness Ffmpeg(const fs::path& file, const fs::path& dir)
{
    const fs::path meta = dir / "meta.txt";
    const auto run =
        RunTool({"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-i", file.string(), "-af",
                 "ebur128=peak=true:metadata=1,ametadata=mode=print:file=" + meta.string(), "-f",
                 "null", "-"});
    EXPECT_EQ(run.Status, 0) << run.Output;
    PeerLoudness peer;
    std::ifstream lines(meta);
    for (std::string line; std::getline(lines, line);)
        if (line.starts_with("lavfi.r128.I="))
            peer.Lufs = std::stod(line.substr(13));
    const std::size_t summary = run.Output.rfind("True peak:");
    const std::size_t peak = run.Output.find("Peak:", summary);
    if (summary != std::string::npos && peak != std::string::npos)
        peer.TruePeakDb = std::stod(run.Output.substr(peak + 5));
    return peer;
}

std::vector<FileLoudness> Measure(const std::vector<fs::path>& paths, int threads = 0,
                                  std::int64_t stretchFrames = 0)
{
    std::vector<FileLoudness> files;
    for (const fs::path& path : paths)
        files.push_back({path.string(), {}, {}, {}});
    test::ScriptedReport report;
    LoudnessThreading threading;
    threading.Threads = threads;
    threading.StretchFrames = stretchFrames;
    EXPECT_TRUE(MeasureLoudness(files, threading, report));
    return files;
}

class RealFiles : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        for (const char* tool : {"sox", "lame", "ffmpeg", "loudgain"})
            ASSERT_TRUE(test::ToolInstalled(tool)) << tool << " is needed (scripts/setup-deps.sh)";
        s_dir = new test::TempDir;
        const Made made[] = {
            {"cbr.mp3", {"synth", "8", "pinknoise", "vol", "0.3"}, "44100", "2", {"-b", "128"}},
            {"vbr.mp3",
             {"synth", "8", "sine", "220", "sine", "330", "tremolo", "3", "60", "vol", "0.5"},
             "44100",
             "2",
             {"-V", "2"}},
            {"mono.mp3",
             {"synth", "8", "brownnoise", "vol", "0.4"},
             "44100",
             "1",
             {"-b", "64", "-m", "m"}},
            {"mpeg2.mp3", {"synth", "8", "pinknoise", "vol", "0.4"}, "22050", "2", {"-b", "64"}},
            {"mpeg25.mp3",
             {"synth", "8", "pinknoise", "vol", "0.5"},
             "11025",
             "1",
             {"-b", "24", "-m", "m"}},
            {"48k.mp3", {"synth", "8", "whitenoise", "vol", "0.2"}, "48000", "2", {"-b", "192"}},
            {"quiet.mp3",
             {"synth", "8", "sine", "1000", "vol", "0.01"},
             "44100",
             "2",
             {"-b", "128"}},
            // Square waves at full scale: the decoded peaks between samples go past 0 dBTP.
            {"loud.mp3",
             {"synth", "8", "square", "110", "square", "165", "vol", "0.98"},
             "44100",
             "2",
             {"-b", "320"}},
            // Twice 3 s of a tone and 20 s of digital silence: the gate leaves the silence out,
            // so it measures as 6 s of the tone alone.
            {"gap.mp3",
             {"synth", "3", "sine", "1000", "vol", "0.3", "pad", "0", "20", "repeat", "1"},
             "44100",
             "2",
             {"-b", "128"}},
            {"tone.mp3", {"synth", "6", "sine", "1000", "vol", "0.3"}, "44100", "2", {"-b", "128"}},
            // Three minutes whose level rises and falls, for the stretches of a long file.
            {"long.mp3",
             {"synth", "180", "pinknoise", "vol", "0.4", "tremolo", "0.05", "90"},
             "44100",
             "2",
             {"-V", "5"}},
        };
        for (const Made& m : made)
            Make(s_dir->Path, m);
    }
    static void TearDownTestSuite()
    {
        delete s_dir;
        s_dir = nullptr;
    }
    static fs::path File(const char* name) { return s_dir->File(name); }
    static test::TempDir* s_dir;
};
test::TempDir* RealFiles::s_dir = nullptr;

TEST_F(RealFiles, LoudnessAndTruePeakAreFfmpegs)
{
    const char* names[] = {"cbr.mp3", "vbr.mp3",   "mono.mp3", "mpeg2.mp3", "mpeg25.mp3",
                           "48k.mp3", "quiet.mp3", "loud.mp3", "gap.mp3"};
    std::vector<fs::path> paths;
    for (const char* name : names)
        paths.push_back(File(name));
    const auto measured = Measure(paths);
    std::ostringstream table;
    table << "| File | LUFS | ffmpeg LUFS | dBTP | ffmpeg dBTP |\n";
    for (std::size_t i = 0; i < paths.size(); ++i) {
        SCOPED_TRACE(names[i]);
        const FileLoudness& ours = measured[i];
        ASSERT_EQ(ours.Error, "");
        ASSERT_TRUE(ours.Value.Lufs.has_value());
        const PeerLoudness peer = Ffmpeg(paths[i], s_dir->Path);
        char row[160];
        std::snprintf(row, sizeof row, "| %s | %.2f | %.3f | %.2f | %.1f |\n", names[i],
                      *ours.Value.Lufs, peer.Lufs, ours.Value.TruePeakDb(), peer.TruePeakDb);
        table << row;
        EXPECT_NEAR(*ours.Value.Lufs, peer.Lufs, 0.1);
        // ffmpeg prints the true peak to 0.1 dB: 0.05 of rounding on top.
        EXPECT_NEAR(ours.Value.TruePeakDb(), peer.TruePeakDb, 0.1 + 0.05);
    }
    std::printf("%s", table.str().c_str());
    // The quiet file is quiet and the loud one goes past full scale between its samples.
    EXPECT_LT(*measured[6].Value.Lufs, -35);
    EXPECT_GT(measured[7].Value.TruePeakDb(), 0.0);
}

TEST_F(RealFiles, TheGateLeavesOutSilence)
{
    const auto measured = Measure({File("gap.mp3"), File("tone.mp3")});
    ASSERT_TRUE(measured[0].Value.Lufs && measured[1].Value.Lufs);
    // 6 s of tone in 46 s: without the gate the mean would be 10 log10(46 / 6) = 8.8 LU lower.
    // The blocks across the four edges of the tone, partly silent, pass the relative gate and
    // take off a few tenths.
    EXPECT_NEAR(*measured[0].Value.Lufs, *measured[1].Value.Lufs, 0.5);
    EXPECT_NEAR(measured[0].Value.Seconds, 46, 0.1);
}

TEST_F(RealFiles, AlbumLoudnessIsLoudgains)
{
    const std::vector<fs::path> album{File("cbr.mp3"), File("mono.mp3"), File("quiet.mp3"),
                                      File("48k.mp3")};
    const auto measured = Measure(album);
    const Loudness together = AlbumLoudness(measured);
    ASSERT_TRUE(together.Lufs.has_value());
    std::vector<std::string> args{"loudgain", "-a", "-O", "-q"};
    for (const fs::path& path : album)
        args.push_back(path.string());
    const auto run = RunTool(args);
    ASSERT_EQ(run.Status, 0) << run.Output;
    const std::size_t line = run.Output.find("\nAlbum\t");
    ASSERT_NE(line, std::string::npos) << run.Output;
    EXPECT_NEAR(*together.Lufs, std::stod(run.Output.substr(line + 7)), 0.1) << run.Output;
    // The album is the files' blocks gated together: louder than its quietest file, quieter
    // than its loudest.
    double quietest = 0, loudest = -100;
    for (const FileLoudness& file : measured) {
        quietest = std::min(quietest, *file.Value.Lufs);
        loudest = std::max(loudest, *file.Value.Lufs);
    }
    EXPECT_GT(*together.Lufs, quietest);
    EXPECT_LT(*together.Lufs, loudest);
}

TEST_F(RealFiles, StretchesOnSeveralThreadsMeasureAsOneDecoder)
{
    const std::vector<fs::path> paths{File("long.mp3"), File("gap.mp3")};
    const auto whole = Measure(paths, 1);
    // Stretches of 1000 frames (26 s) on 4 threads for each file in turn. Each stretch measures
    // the 300 ms before it as well, so the blocks across its start are measured; they lie
    // 100 ms-steps apart from its own start rather than from the file's.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto stretched = Measure({paths[i]}, 4, 1000);
        SCOPED_TRACE(paths[i].filename().string());
        ASSERT_EQ(stretched[0].Error, "");
        EXPECT_GT(stretched[0].Meters.size(), 1u);
        ASSERT_EQ(whole[i].Meters.size(), 1u);
        ASSERT_TRUE(stretched[0].Value.Lufs && whole[i].Value.Lufs);
        EXPECT_NEAR(*stretched[0].Value.Lufs, *whole[i].Value.Lufs, 0.02);
        EXPECT_NEAR(stretched[0].Value.TruePeakDb(), whole[i].Value.TruePeakDb(), 0.02);
        EXPECT_NEAR(stretched[0].Value.Seconds, whole[i].Value.Seconds, 1e-6);
    }
}

TEST_F(RealFiles, CommandPrintsTextAndJsonAndNamesWhatItCannotMeasure)
{
    test::WriteFile(File("notes.mp3"), std::vector<std::uint8_t>(3000, 'x'));
    const auto text =
        Cli({"loudness", "--album", File("cbr.mp3").string(), File("tone.mp3").string()});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find(File("cbr.mp3").string() + ": -"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find(" LUFS, true peak -"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("\nAlbum: -"), std::string::npos) << text.out;

    const auto json =
        Cli({"loudness", "--json", File("tone.mp3").string(), File("notes.mp3").string()});
    EXPECT_EQ(json.status, 1) << json.out << json.err;
    EXPECT_NE(
        json.out.find("{\"Files\":[{\"File\":\"" + File("tone.mp3").string() + "\",\"Loudness\":-"),
        std::string::npos)
        << json.out;
    EXPECT_NE(json.out.find("\"Failed\":[{\"File\":\"" + File("notes.mp3").string() +
                            "\",\"Reason\":\"Not a Valid MPEG File.\"}]"),
              std::string::npos)
        << json.out;
    EXPECT_NE(json.err.find(File("notes.mp3").string() + ": Not a Valid MPEG File."),
              std::string::npos);
    EXPECT_EQ(Cli({"loudness"}).status, 2);
}

} // namespace
} // namespace mevrada
