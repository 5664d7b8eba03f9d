// --normalise loudness on split, export and join: each output, once written, gets what the gain
// command gives it (the same measuring, steps, ReplayGain tags and undo record), a split's parts
// and a join's output as an album with --album-gain; checked against ffmpeg's ebur128 filter
// and mutagen.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_run.h"
#include "peer_tools.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::RunTool;

// The integrated loudness of ffmpeg's ebur128 filter (its summary, one decimal).
double FfmpegLufs(const fs::path& file)
{
    // The search below reads the filter's summary from the tool's captured text, and -f null
    // discards the audio, so no file is written.
    const auto run = RunTool({"ffmpeg", "-hide_banner", "-nostdin", "-nostats", "-i", file.string(),
                              "-af", "ebur128", "-f", "null", "-"});
    EXPECT_EQ(run.Status, 0) << run.Output;
    // While it runs the filter also logs lines with an "I:" value of their own, so the search
    // starts at the last summary heading and takes the first "I:" after it. The two characters
    // skipped are "I:" itself; std::stod passes over the spaces and stops at the unit.
    const std::size_t summary = run.Output.rfind("Integrated loudness:");
    const std::size_t value = run.Output.find("I:", summary);
    // NAN fails every EXPECT_NEAR it reaches, so a summary that cannot be read never passes as a
    // loudness.
    return summary == std::string::npos || value == std::string::npos
               ? NAN
               : std::stod(run.Output.substr(value + 2));
}

// An APEv2 item, or an ID3 v2 TXXX value, as mutagen reads it ("" when there is none).
std::string Mutagen(const fs::path& file, const std::string& kind, const std::string& key)
{
    // File, kind and key go in as arguments, so the script needs no quoting of paths. Printing
    // with end='' lets callers compare the output exactly, with no newline to strip. mutagen
    // raises an error when the whole tag is absent, which shows as a non-zero status; "" from a
    // clean run means the tag is there but the item is not.
    const auto run = RunTool({"/usr/bin/python3", "-c",
                              "import sys, mutagen.apev2, mutagen.id3\n"
                              "if sys.argv[2] == 'ape':\n"
                              "    t = mutagen.apev2.APEv2(sys.argv[1])\n"
                              "    print(str(t[sys.argv[3]]) if sys.argv[3] in t else '', end='')\n"
                              "else:\n"
                              "    f = mutagen.id3.ID3(sys.argv[1]).getall('TXXX:' + sys.argv[3])\n"
                              "    print(f[0].text[0] if f else '', end='')\n",
                              file.string(), kind, key});
    EXPECT_EQ(run.Status, 0) << run.Output;
    return run.Output;
}

// directory_iterator gives no fixed order, so the paths are sorted: the gain command then gets the
// parts in name order.
std::vector<fs::path> FilesIn(const fs::path& dir)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(dir))
        files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

// One command line that is run twice, once plain and once with --normalise loudness. The flags say
// how to translate it into the matching gain command.
struct Case
{
    const char* Name;
    std::vector<std::string> Command; // without -o
    bool Album;                       // --album-gain
    // When not empty, --target and its value must come first: the test reads Limits[1] as the
    // wanted loudness.
    std::vector<std::string> Limits;  // --target, --max-peak
    bool OutputIsFolder;              // split: -o names a folder
};

// Builds the expected files by a separate route, a plain run followed by the gain command, and
// requires the one-step run to give the same bytes. The tags and the loudness are then checked
// with outside tools, since equal bytes alone would not show that both routes are right.
TEST(OutputLoudness, EachOutputGetsWhatTheGainCommandGivesIt)
{
    ASSERT_TRUE(test::ToolInstalled("ffmpeg"));
    const Case cases[] = {
        {"split as an album", {"split", test::Fixture("cbr128.mp3"), "--at", "38"}, true, {}, true},
        {"split into tracks",
         {"split", test::Fixture("vbr_xing.mp3"), "--at", "30"},
         false,
         {"--target", "-20"},
         true},
        {"export",
         {"export", test::Fixture("mono.mp3"), "--from", "5", "--to", "70"},
         false,
         {},
         false},
        {"export of MPEG 2 with CRCs",
         {"export", test::Fixture("mpeg2_crc_mono.mp3"), "--from", "0", "--to", "60"},
         false,
         {"--target", "-23"},
         false},
        {"join as an album",
         {"join", test::Fixture("cbr128.mp3"), test::Fixture("crc.mp3")},
         true,
         {"--target", "-10", "--max-peak", "-9"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        test::TempDir dir;
        const fs::path plain = dir.File("plain"), normalised = dir.File("normalised");
        fs::create_directories(plain);
        fs::create_directories(normalised);
        // A single output is still put in a folder of its own, so FilesIn can list the results of
        // every case in the same way.
        const auto target = [&](const fs::path& folder) {
            return c.OutputIsFolder ? folder.string() : (folder / "out.mp3").string();
        };
        // The outputs as they are, then changed by the gain command (one file at a time, as
        // the run measures them).
        std::vector<std::string> args = c.Command;
        args.insert(args.end(), {"-o", target(plain), "--quiet"});
        ASSERT_EQ(Cli(args).status, 0);
        std::vector<std::string> gain{"gain", "--jobs", "1", "--quiet"};
        gain.insert(gain.end(), c.Limits.begin(), c.Limits.end());
        if (c.Album)
            gain.push_back("--album");
        // All outputs go into one gain run, because --album has to measure them together.
        for (const fs::path& file : FilesIn(plain))
            gain.push_back(file.string());
        const auto gained = Cli(gain);
        ASSERT_EQ(gained.status, 0) << gained.err;

        args = c.Command;
        args.insert(args.end(), {"-o", target(normalised), "--normalise", "loudness", "--json"});
        args.insert(args.end(), c.Limits.begin(), c.Limits.end());
        if (c.Album)
            args.push_back("--album-gain");
        const auto run = Cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("\"Loudness\":[{\"File\":"), std::string::npos) << run.out;
        // The same notes as the gain command's (a change limited by the clip guard).
        const auto noteLines = [](const std::string& text, const fs::path& folder) {
            // The two runs write to different folders, so each note is kept only from after the
            // folder's path. For the folder /t/plain, "note: /t/plain/out.mp3: x" is cut at 6 + 8
            // characters and gives "/out.mp3: x".
            std::string notes;
            for (std::size_t at = text.find("note: " + folder.string()); at != std::string::npos;
                 at = text.find("note: " + folder.string(), at + 1))
                notes += text.substr(at + 6 + folder.string().size(),
                                     text.find('\n', at) - at - 6 - folder.string().size()) +
                         "\n";
            return notes;
        };
        EXPECT_EQ(noteLines(run.err, normalised), noteLines(gained.err, plain));

        const std::vector<fs::path> outputs = FilesIn(normalised);
        // Equal counts here, and a read by the same name for each file below, mean that no part is
        // missing or extra.
        ASSERT_EQ(outputs.size(), FilesIn(plain).size());
        std::string albumUndo;
        for (const fs::path& output : outputs) {
            SCOPED_TRACE(output.filename().string());
            EXPECT_EQ(test::ReadFile(output), test::ReadFile(plain / output.filename()));
            const std::string undo = Mutagen(output, "ape", "MP3GAIN_UNDO");
            ASSERT_FALSE(undo.empty());
            if (c.Album) {
                // The album's steps on every part, and its ReplayGain values beside the track's.
                EXPECT_TRUE(albumUndo.empty() || undo == albumUndo) << undo << " " << albumUndo;
                // Each part is compared with the one before it, so one differing part is enough to
                // fail; the first has nothing to compare with.
                albumUndo = undo;
                EXPECT_NE(Mutagen(output, "id3", "REPLAYGAIN_ALBUM_GAIN"), "");
            } else {
                EXPECT_EQ(Mutagen(output, "id3", "REPLAYGAIN_ALBUM_GAIN"), "");
            }
            // What a ReplayGain player hears: the measured loudness plus the track tag's rest.
            const double wanted = c.Limits.empty() ? -18 : std::stod(c.Limits[1]);
            // The tag holds what is still missing after the whole steps were applied. A file
            // measured at -18.4 with a tag of "+0.40 dB" adds up to the default -18.
            const std::string rest = Mutagen(output, "id3", "REPLAYGAIN_TRACK_GAIN");
            ASSERT_TRUE(rest.ends_with(" dB")) << rest;
            const double lufs = FfmpegLufs(output);
            EXPECT_NEAR(lufs + std::stod(rest), wanted, 0.15);
            if (!c.Album && run.err.find("instead of") == std::string::npos) {
                // One gain step is a factor of 2^(1/4), about 1.505 dB, so the nearest step misses
                // the target by at most about 0.753 dB. The 0.05 covers ffmpeg's rounding to one
                // decimal. Album outputs are left out because they share one change, and so are
                // runs whose notes report a limited change.
                EXPECT_NEAR(lufs, wanted, 0.76 + 0.05);
            }
        }
    }
}

// A stream that cannot be normalised is no failure: the run ends with status 0, explains itself in
// a note and writes the same bytes as a plain split.
TEST(OutputLoudness, LayerIIIsLeftAsItIsWithANote)
{
    test::TempDir dir;
    fs::create_directories(dir.File("plain"));
    fs::create_directories(dir.File("normalised"));
    ASSERT_EQ(Cli({"split", test::Fixture("layer2.mp2"), "--at", "20", "-o",
                   dir.File("plain").string(), "--quiet"})
                  .status,
              0);
    const auto run =
        Cli({"split", test::Fixture("layer2.mp2"), "--at", "20", "-o",
             dir.File("normalised").string(), "--normalise", "loudness", "--album-gain"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("note: no loudness normalisation: layer2.mp2 has no Layer III frames"),
              std::string::npos)
        << run.err;
    const auto outputs = FilesIn(dir.File("normalised"));
    // One cut gives two parts; without this count the loop would pass on an empty folder.
    ASSERT_EQ(outputs.size(), 2u);
    for (const fs::path& output : outputs)
        EXPECT_EQ(test::ReadFile(output), test::ReadFile(dir.File("plain") / output.filename()));
}

// Covers loudness options without --normalise loudness, --album-gain on export, an unknown word
// for --normalise, and limits that are out of range or not a number.
TEST(OutputLoudness, OptionsOutOfPlaceAreUsageErrorsAndWriteNothing)
{
    test::TempDir dir;
    // The output file lies inside the same temporary folder that the splits write to, so one
    // emptiness check serves all the commands.
    const std::string cbr = test::Fixture("cbr128.mp3"), out = dir.File("out.mp3").string();
    const std::vector<std::vector<std::string>> lines = {
        {"split", cbr, "--at", "38", "-o", dir.Path.string(), "--album-gain"},
        {"split", cbr, "--at", "38", "-o", dir.Path.string(), "--target", "-20"},
        {"export", cbr, "--from", "0", "--to", "40", "-o", out, "--normalise", "loudness",
         "--album-gain"},
        {"export", cbr, "--from", "0", "--to", "40", "-o", out, "--normalise", "loud"},
        {"join", cbr, cbr, "-o", out, "--normalise", "loudness", "--target", "-80"},
        {"join", cbr, cbr, "-o", out, "--normalise", "loudness", "--max-peak", "x"},
    };
    for (const auto& line : lines) {
        const auto run = Cli(line);
        EXPECT_EQ(run.status, 2) << line.back() << ": " << run.err;
        // Checked after each command, so a stray file is first reported against the line that
        // wrote it.
        EXPECT_TRUE(fs::is_empty(dir.Path)) << line.back();
    }
}

} // namespace
} // namespace mevrada
