// split, export and join from the command line: options, exit statuses and the files written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <sstream>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "analysis/id3.h"
#include "analysis/tags/taglib_adaptor.h"
#include "cli_run.h"
#include "decoder.h"
#include "editor/split_wizard.h"
#include "editor/time_text.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;

using test::Cli;

using test::Fixture;

// Runs the command-line program through Cli with a list of arguments and judges each run by its
// exit status, the text on its output and error streams, and the files left on disk. Each test
// works in a temporary folder of its own. Fixture files serve as input where their content is
// enough, and StreamBuilder makes streams where a frame count or sample rate must be chosen.
// Expected frames are worked out by hand or, for even division, taken from the editor's split
// wizard functions. Within a test the order of runs matters, because the checks on overwriting
// need the files an earlier run wrote.
TEST(CliSplit, WritesNamedSectionsAndReportsThemAsJson)
{
    test::TempDir dir;
    // The two cuts fall at frames 20 and 38, so 86 frames divide into sections of 20, 18 and 48.
    // The mixed list also shows that a frame number and a time can stand side by side in one --at
    // value.
    const auto run = Cli({"split", Fixture("cbr128.mp3"), "--at", "20,00:00:01:00", "-o",
                          dir.Path.string(), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // 1 s is Trunc(100 / 2.6) = 38 frames; the scan counts all 86 frames.
    for (const char* name :
         {"Part 01 - cbr128.mp3", "Part 02 - cbr128.mp3", "Part 03 - cbr128.mp3"})
        EXPECT_TRUE(fs::exists(dir.Path / name)) << name;
    // The comma closes the number in the search text; without it, a count of 200 would match as
    // well.
    EXPECT_NE(run.out.find("\"Frames\":20,"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("\"Frames\":18,"), std::string::npos) << run.out;
    const auto total = fs::file_size(dir.Path / "Part 01 - cbr128.mp3") +
                       fs::file_size(dir.Path / "Part 02 - cbr128.mp3") +
                       fs::file_size(dir.Path / "Part 03 - cbr128.mp3");
    // Equal sums mean the cuts only divide the bytes: a tag or header frame added to a part, or a
    // byte lost at a cut, would break this.
    EXPECT_EQ(total, fs::file_size(Fixture("cbr128.mp3")));

    // Existing outputs are refused without --force and replaced with it.
    const auto again =
        Cli({"split", Fixture("cbr128.mp3"), "--at", "20", "-o", dir.Path.string(), "--sections",
             "even", "--prefix", "Part ", "--no-zeros", "--suffix", ""});
    EXPECT_EQ(again.status, 0) << again.err;
    // A cut at 20 makes two sections, and the even selection leaves only the second. It is still
    // expected as Part 1, so the number in the name counts the files written, not the sections of
    // the source.
    EXPECT_TRUE(fs::exists(dir.Path / "Part 1.mp3"));
    // This run uses the default naming, so its outputs collide with the parts the first run left
    // in the folder. It has to come after that run; in an empty folder nothing would be refused.
    const auto refused =
        Cli({"split", Fixture("cbr128.mp3"), "--at", "20", "-o", dir.Path.string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos);
    EXPECT_EQ(
        Cli({"split", Fixture("cbr128.mp3"), "--at", "20", "-o", dir.Path.string(), "--force"})
            .status,
        0);
}

// The "Frames" numbers of a JSON answer, in order.
std::vector<int> FramesOf(const std::string& json)
{
    std::vector<int> frames;
    const std::string key = "\"Frames\":";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at + 1))
        frames.push_back(std::atoi(json.c_str() + at + key.size()));
    return frames;
}

TEST(CliSplit, WritesTheSectionsThatSectionsLists)
{
    // Positions that meet another marker move as the window moves them: every position given
    // makes a section, and the parts are the sections listed for the same positions. A part of
    // a single frame is no file the analyser takes: the run says so, naming it.
    test::TempDir dir;
    const auto path = dir.File("long.mp3");
    test::FrameSpec spec;
    spec.SampleRateIndex = 1; // 48 kHz: frames of 2.4 hundredths
    test::StreamBuilder stream;
    stream.Frames(spec, 300);
    stream.WriteTo(path);
    struct Case
    {
        std::vector<std::string> at;
        std::vector<int> frames;
        const char* refused; // the one-frame part the run names, or nullptr
    };
    const Case cases[] = {
        {{"100,102"}, {100, 2, 198}, nullptr},
        {{"100,100"}, {100, 1, 199}, "Part 02 - long.mp3"},
        {{"40,40,40"}, {40, 1, 1, 258}, "Part 02 - long.mp3"},
        // 00:00:02:40 is frame 100 again.
        {{"100,00:00:02:40"}, {100, 1, 199}, "Part 02 - long.mp3"},
        {{"00:00:01:20,00:00:01:21"}, {50, 1, 249}, "Part 02 - long.mp3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.front());
        std::vector<std::string> at;
        for (const std::string& value : c.at)
            at.insert(at.end(), {"--at", value});
        std::vector<std::string> sections{"sections", path.string(), "--json"};
        sections.insert(sections.end(), at.begin(), at.end());
        const auto listed = Cli(sections);
        ASSERT_EQ(listed.status, 0) << listed.err;
        EXPECT_EQ(FramesOf(listed.out), c.frames) << listed.out;
        const fs::path out = dir.File("out");
        fs::remove_all(out);
        fs::create_directory(out);
        std::vector<std::string> split{"split", path.string(), "--json", "-o", out.string()};
        split.insert(split.end(), at.begin(), at.end());
        const auto run = Cli(split);
        if (c.refused != nullptr) {
            EXPECT_EQ(run.status, 1);
            EXPECT_NE(run.err.find(c.refused), std::string::npos) << run.err;
            continue;
        }
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(FramesOf(run.out), c.frames) << run.out;
        EXPECT_EQ(static_cast<std::size_t>(
                      std::distance(fs::directory_iterator(out), fs::directory_iterator())),
                  c.frames.size());
    }
}

TEST(CliSplit, DividesEvenlyAsTheSplitWizardDoes)
{
    // 2000 frames of 417 bytes: about 52 seconds, long enough for several sections of the
    // wizard's 190-frame minimum.
    test::TempDir dir;
    const auto source = dir.File("long.mp3");
    test::StreamBuilder stream;
    stream.Frames(test::FrameSpec{}, 2000);
    stream.WriteTo(source);
    AnalysisFile file;
    MPEGData data;
    // The order is fixed: AnalyseFile fills data, RunGainScan works on it, and only then can
    // SplitIntoSections below give the positions the CLI is compared with. Both steps are asserted
    // because the rest of the test has no meaning without them.
    ASSERT_EQ(AnalyseFile(file, source.string(), data), ValidMpegFile);
    GainProfileData profile; // the CLI, like the editor, positions by the scanned frame count
    ASSERT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);

    const struct
    {
        const char* option;
        const char* value;
        // Selects the wizard field that receives the value and is also passed to
        // SplitIntoSections, so it must agree with the option in the same row.
        int method;
    } cases[] = {
        {"--count", "4", 1},
        {"--length", "00:00:12:00", 2},
        {"--size", "250", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + c.value);
        // A folder for each case, such as out--count4, keeps the file count below to the outputs
        // of that one run.
        const auto out = dir.Path / (std::string("out") + c.option + c.value);
        fs::create_directory(out);
        const auto run =
            Cli({"split", source.string(), c.option, c.value, "-o", out.string(), "--json"});
        ASSERT_EQ(run.status, 0) << run.err;

        // The fields start afresh from the analysed data in each round, and only the one belonging
        // to the method is overwritten; a value from the previous case can't carry over.
        SplitWizardFields fields = ActivateFields(data);
        (c.method == 1 ? fields.Total : c.method == 2 ? fields.Length : fields.Size) = c.value;
        const auto positions = SplitIntoSections(data, c.method, fields);
        ASSERT_TRUE(positions.has_value());
        // Positions are section boundaries, including the start and the end, so n of them make n -
        // 1 sections. At least two are needed for one section, and the assertion also keeps the
        // unsigned size() - 1 below from wrapping when the list is empty.
        ASSERT_GE(positions->size(), 2u);
        EXPECT_EQ(static_cast<std::size_t>(
                      std::distance(fs::directory_iterator(out), fs::directory_iterator())),
                  positions->size() - 1);
        // Each output is reported with the frames a real decoder finds in it: exactly the
        // wizard's sections, and all of them together every frame of the source.
        long total = 0;
        for (std::size_t k = 0; k + 1 < positions->size(); ++k) {
            // The fixed zero suits section numbers 1 to 9. A case that made ten or more sections
            // would need the padding worked out here.
            const std::string name =
                (out / ("Part 0" + std::to_string(k + 1) + " - long.mp3")).string();
            const test::Decoded decoded = test::DecodeFile(name);
            ASSERT_TRUE(decoded.Opened) << name;
            EXPECT_EQ(decoded.Errors, 0) << name;
            // The file name and its count are searched as one piece of JSON, which ties the number
            // to this file; a right count reported for another section doesn't pass.
            EXPECT_NE(
                run.out.find(name + "\",\"Frames\":" + std::to_string(decoded.FramesDecoded) + ","),
                std::string::npos)
                << name << " holds " << decoded.FramesDecoded << " frames\n"
                << run.out;
            // The end position is exclusive: boundaries 0 and 500 would ask for frames 0 to 499,
            // which is 500 frames.
            const long asked = (*positions)[k + 1] - (*positions)[k];
            EXPECT_EQ(decoded.FramesDecoded, asked) << name;
            total += decoded.FramesDecoded;
        }
        EXPECT_EQ(total, 2000);
    }

    const auto letters = Cli({"split", source.string(), "--size", "lots", "-o", dir.Path.string()});
    EXPECT_EQ(letters.status, 2);
    // --count and --at each decide where the cuts go, so giving both is a usage error even though
    // either value alone is acceptable.
    const auto both = Cli({"split", source.string(), "--count", "2", "--at", "5"});
    EXPECT_EQ(both.status, 2);
}

TEST(CliJobs, UsageErrorsAndFailures)
{
    test::TempDir dir;
    test::TempDir written; // the runs that succeed with a note
    test::WriteFile(dir.File("text.mp3"), std::vector<std::uint8_t>(5000, 'x'));
    test::FrameSpec at48k; // MPEG 1 Layer III stereo like cbr128.mp3, but 48000 Hz
    at48k.SampleRateIndex = 1;
    test::StreamBuilder stream48k;
    stream48k.Frames(at48k, 50);
    stream48k.WriteTo(dir.File("48k.mp3"));
    const std::string own = dir.File("own.mp3").string();
    fs::copy_file(test::FixturePath("cbr128.mp3"), own);
    const std::string out = dir.File("out.mp3").string();
    struct Case
    {
        std::vector<std::string> Args;
        int Status;
        std::string Message;
    };
    const Case cases[] = {
        {{"split", Fixture("cbr128.mp3")}, 2, "--at"},
        {{"split", Fixture("cbr128.mp3"), "--at", "99999"}, 2, "past the end"},
        {{"split", Fixture("cbr128.mp3"), "--at", "1x"}, 2, "not a position"},
        // 1.25 s is frame 52 at 48000 Hz (2.4 hundredths a frame); the file has 50 frames.
        {{"split", dir.File("48k.mp3").string(), "--at", "00:00:01:25"},
         2,
         "position 00:00:01:25 is past the end (frame 50)"},
        {{"split", Fixture("cbr128.mp3"), "--at", "5", "--normalise", "9"}, 2, "--normalise"},
        {{"split", Fixture("cbr128.mp3"), "--at", "5", "--genre", "Nonesuch"}, 2, "--genre"},
        // A missing output folder is named as such.
        {{"split", Fixture("cbr128.mp3"), "--at", "5", "-o", dir.File("none").string()},
         1,
         "mevrada-cli split: " + dir.File("none").string() +
             ": no such folder (-o names the folder for the parts)\n"},
        {{"join", "-o", dir.File("none/j.mp3").string(), Fixture("cbr128.mp3")},
         1,
         "mevrada-cli join: cannot create a temporary file in " + dir.File("none").string() +
             ": No such file or directory\n"},
        {{"export", Fixture("cbr128.mp3"), "--from", "9", "--to", "3", "-o", out}, 2, "--from"},
        // Two frames or two times out of order are refused before the file is read.
        {{"export", dir.File("missing.mp3").string(), "--from", "00:00:01:00", "--to",
          "00:00:00:99", "-o", out},
         2,
         "--from must lie before --to"},
        // 1 s is frame 41 at 48000 Hz (2.4 hundredths a frame), so the section is empty.
        {{"export", dir.File("48k.mp3").string(), "--from", "00:00:01:00", "--to", "41", "-o", out},
         2,
         "--from must lie before --to"},
        // On a copy: were the refusal ever lost, the shared fixture would be overwritten. The
        // file itself as OUT trims it, only with --force.
        {{"export", own, "--from", "0", "--to", "3", "-o", own}, 1, "use --force to replace it"},
        {{"join", "-o", out, Fixture("cbr128.mp3"), Fixture("layer2.mp2")},
         1,
         "You Cannot Mix MPEG Versions or Layers."},
        {{"join", "-o", out, Fixture("cbr128.mp3"), dir.File("text.mp3").string()},
         1,
         "Not a Valid MPEG File."},
        {{"join", "-o", out, Fixture("cbr128.mp3"), dir.File("missing.mp3").string()},
         1,
         "No such file"},
        {{"join", Fixture("cbr128.mp3")}, 2, "-o"},
        // A joined stream must not change its sample rate or channel count midway: refused
        // as files of another version or layer are.
        {{"join", "-o", out, Fixture("cbr128.mp3"), Fixture("crc.mp3"), Fixture("mono.mp3")},
         1,
         "mono.mp3: 44100 Hz mono, but the first file is 44100 Hz stereo"},
        {{"join", "-o", out, Fixture("cbr128.mp3"), dir.File("48k.mp3").string()},
         1,
         "48k.mp3: 48000 Hz stereo, but the first file is 44100 Hz stereo"},
        {{"join", "-o", out, "--fade", "half", Fixture("cbr128.mp3")}, 2, "--fade"},
        // A request that cannot be met fails; it never ends in success with nothing written.
        {{"split", Fixture("cbr128.mp3"), "--count", "0"}, 2, "--count takes"},
        {{"split", Fixture("cbr128.mp3"), "--count", "2", "--sections", "even", "-o",
          dir.Path.string()},
         1,
         "nothing to write"},
        // Two cuts that snap to one frame start: the section is named, not dropped.
        {{"split", Fixture("split_drops_sections.mp3"), "--at", "1,2", "-o", dir.Path.string()},
         1,
         "section 2 (frames 1 to 2) cannot be cut"},
        // A part of one frame that the analyser reads as another stream (sync words in the
        // frame's body) is no result either.
        {{"split", Fixture("fuzz/one_frame_part_reads_as_another_stream.mp3"), "--at", "0", "-o",
          dir.Path.string()},
         1,
         "Part 01 - one_frame_part_reads_as_another_stream.mp3: not written: it would not read "
         "back as MPEG audio (the audio found in it is not the stream written)"},
        // A part the analyser would reject is a failure named with the reason, never a success.
        {{"split", Fixture("fuzz/split_writes_part_info_rejects.mp3"), "--count", "4", "-o",
          dir.Path.string()},
         1,
         "Part 01 - split_writes_part_info_rejects.mp3: not written: it would not read back as "
         "MPEG audio (Not a Valid MPEG File.)"},
        // ID3 v1 holds 30 bytes of Windows-1252: a character outside it becomes '?' and a longer
        // text is cut, each with a note (the ID3 v2 tag takes the whole text); bytes that are
        // not UTF-8 are refused.
        {{"split", Fixture("cbr128.mp3"), "--at", "5", "--title", "Tick \u2713", "-o",
          written.Path.string(), "--force"},
         0,
         "--title: an ID3 v1 tag gets \"Tick ?\""},
        {{"split", Fixture("cbr128.mp3"), "--at", "5", "--album", "caf\xE9"}, 2, "not valid UTF-8"},
        {{"split", Fixture("cbr128.mp3"), "--at", "5", "--title", std::string(31, 'x'), "-o",
          written.Path.string(), "--force"},
         0,
         "(Windows-1252, 30 characters at most); the ID3 v2 tag the whole text"},
    };
    for (const Case& c : cases) {
        const auto run = Cli(c.Args);
        EXPECT_EQ(run.status, c.Status) << c.Args[0] << " " << c.Args.back() << "\n" << run.err;
        EXPECT_NE(run.err.find(c.Message), std::string::npos) << run.err;
    }
    EXPECT_FALSE(fs::exists(out));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 3);
    EXPECT_EQ(test::ReadFile(own), test::ReadFile(test::FixturePath("cbr128.mp3")));
}

TEST(CliJobs, ExportOntoItsOwnFileWithForceTrimsItInPlace)
{
    test::TempDir dir;
    const std::string own = dir.File("own.mp3").string();
    const std::string other = dir.File("other.mp3").string();
    fs::copy_file(test::FixturePath("cbr128.mp3"), own);
    const auto apart = Cli({"export", own, "--from", "5", "--to", "30", "-o", other});
    ASSERT_EQ(apart.status, 0) << apart.err;
    const auto trim = Cli({"export", own, "--from", "5", "--to", "30", "-o", own, "--force"});
    ASSERT_EQ(trim.status, 0) << trim.err;
    EXPECT_NE(trim.err.find("note: trims " + own + " in place to the section: "), std::string::npos)
        << trim.err;
    EXPECT_NE(trim.err.find(" is gone"), std::string::npos) << trim.err;
    EXPECT_EQ(test::ReadFile(own), test::ReadFile(other)) << "the section, as written elsewhere";
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 2)
        << "no temporary file left";
}

TEST(CliJobs, LimitedOrIgnoredRequestsAreTold)
{
    test::TempDir dir;
    struct Case
    {
        std::vector<std::string> Args;
        std::string Note;
    };
    const Case cases[] = {
        // 86 frames are 2.2 s: the split wizard's 5-second sections make one.
        {{"split", Fixture("cbr128.mp3"), "--count", "1000"},
         "--count 1000 gives 1 section: a section lasts at least 5 seconds"},
        {{"split", Fixture("cbr128.mp3"), "--length", "00:00:01:00"},
         // The whole file after the scan: 86 frames of 2.6122 hundredths.
         "--length 00:00:01:00 was limited to 00:00:02:24"},
        {{"export", Fixture("layer2.mp2"), "--from", "0", "--to", "20", "--normalise", "2",
          "--fade-in", "1", "-o", dir.File("e.mp2").string()},
         "--normalise, --fade-in ignored: layer2.mp2 is MPEG Version 1 Layer II"},
        {{"join", "-o", dir.File("j.mp2").string(), "--fade-out", "1", Fixture("layer2.mp2")},
         "--fade-out ignored: layer2.mp2 is MPEG Version 1 Layer II"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.Args;
        if (args[0] == "split")
            args.insert(args.end(), {"-o", dir.Path.string(), "--force"});
        args.push_back("--json");
        const auto run = Cli(args);
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.err.find("note: " + c.Note), std::string::npos) << run.err;
        EXPECT_NE(run.out.find("\"Notes\":[{\"Note\":\"" + c.Note), std::string::npos) << run.out;
    }
    // A request met as asked has no note.
    const auto plain = Cli({"split", Fixture("cbr128.mp3"), "--count", "1", "-o", dir.Path.string(),
                            "--force", "--json"});
    EXPECT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.err, "");
    EXPECT_EQ(plain.out.find("Notes"), std::string::npos) << plain.out;
}

// Times name the frames of the file's own stream: 2.4 hundredths a frame at 48000 Hz, 3.6 at
// 32000 Hz (1152 samples a frame). The markers the sections command places show which.
TEST(CliSections, TimesAreFramesOfTheStream)
{
    test::TempDir dir;
    struct Case
    {
        // Index 0 stands for 44100 Hz, 1 for 48000 Hz and 2 for 32000 Hz in these MPEG 1 streams.
        int RateIndex;
        const char *From, *To;
        // End is exclusive, so the section holds End - First frames.
        int First, End;
    };
    // Fractions are cut off, not rounded: 110 / 3.6 = 30.6 gives frame 30 and 120 / 2.6122 = 45.9
    // gives 45. Rows with whole quotients alone could not tell the two apart.
    const Case cases[] = {
        {1, "00:00:00:48", "00:00:01:20", 20, 50}, // 48000 Hz: 48 / 2.4, 120 / 2.4
        {2, "00:00:00:36", "00:00:01:08", 10, 30}, // 32000 Hz: 36 / 3.6, 108 / 3.6
        {2, "00:00:00:40", "00:00:01:10", 11, 30}, // 11.1 and 30.6 frames
        {1, "5", "00:00:00:30", 5, 12},            // a frame and a time: 12.5 frames
        {0, "00:00:00:48", "00:00:01:20", 18, 45}, // 44100 Hz: 18.4 and 45.9 frames
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.From) + " " + c.To);
        test::FrameSpec spec;
        spec.SampleRateIndex = c.RateIndex;
        test::StreamBuilder stream;
        stream.Frames(spec, 100);
        const std::string in = dir.File("in.mp3").string();
        stream.WriteTo(in);
        // Two cuts make three sections, and the second one lies exactly between From and To. Its
        // first frame and length therefore reveal how both marks were converted.
        const auto run = Cli({"sections", in, "--at", std::string(c.From) + "," + c.To, "--json"});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::string second = "{\"Section\":2,\"FirstFrame\":" + std::to_string(c.First) +
                                   ",\"Frames\":" + std::to_string(c.End - c.First) + ",";
        EXPECT_NE(run.out.find(second), std::string::npos) << run.out;
        // Export must accept the same pair of marks. The output name is reused for every row,
        // hence --force; only the status is checked here.
        const auto exported = Cli({"export", in, "--from", c.From, "--to", c.To, "-o",
                                   dir.File("out.mp3").string(), "--force"});
        EXPECT_EQ(exported.status, 0) << exported.err;
    }
}

TEST(CliJobs, ExportAndJoinWithTagsAndVolume)
{
    test::TempDir dir;
    const std::string part = dir.File("part.mp3").string();
    const auto exported =
        Cli({"export", Fixture("tagged.mp3"), "--from", "10", "--to", "40", "-o", part, "--title",
             "Cut T\u00EFtle \u20AC", "--normalise", "-2", "--no-id3v2", "--quiet"});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const auto bytes = test::ReadFile(part);
    ASSERT_GT(bytes.size(), 128u);
    EXPECT_EQ(bytes[0], 0xFF); // no leading tag
    const std::vector<std::uint8_t> tail(bytes.end() - 128, bytes.end());
    // Written as Windows-1252 bytes (0xEF, 0x80), as every ID3 v1 reader reads them.
    EXPECT_EQ(tail, test::MakeTagV1("Cut T\xEFtle \x80", "Fixture Artist", "Fixture Album", "2004",
                                    "Fixture comment", 8));

    const std::string joined = dir.File("joined.mp3").string();
    // 30 characters fill the field although their UTF-8 form takes 60 bytes.
    std::string accents;
    for (int i = 0; i < 30; ++i)
        accents += "\u00E9";
    const auto run = Cli({"join", "-o", joined, "--id3v1", "--artist", accents, "--fade-out", "1",
                          Fixture("tagged.mp3"), Fixture("vbr_xing.mp3"), "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto joinedBytes = test::ReadFile(joined);
    // A new ID3 v2 tag with the texts typed, then a VBR header frame.
    ASSERT_EQ(std::string(joinedBytes.begin(), joinedBytes.begin() + 3), "ID3");
    const std::size_t tagSize = static_cast<std::size_t>(
        LeadingTagSize(joinedBytes[6], joinedBytes[7], joinedBytes[8], joinedBytes[9]));
    const auto tagV2 = ReadTagV2(std::span(joinedBytes).first(tagSize));
    ASSERT_TRUE(tagV2);
    EXPECT_EQ(tagV2->Artist, accents);
    EXPECT_EQ(tagV2->Title, "Fixture Title");
    // A VBR header frame, large enough for the first file's LAME tag (64 kbit/s).
    EXPECT_EQ(joinedBytes[tagSize + 2], 0x50);
    EXPECT_EQ(std::string(joinedBytes.begin() + static_cast<long>(tagSize) + 36,
                          joinedBytes.begin() + static_cast<long>(tagSize) + 40),
              "Xing");
    const std::vector<std::uint8_t> joinedTag(joinedBytes.end() - 128, joinedBytes.end());
    EXPECT_EQ(joinedTag, test::MakeTagV1("Fixture Title", std::string(30, '\xE9'), "Fixture Album",
                                         "2004", "Fixture comment", 8));
    EXPECT_NE(run.out.find("\"Bytes\":" + std::to_string(joinedBytes.size())), std::string::npos)
        << run.out;
}

TEST(CliJobs, HelpNamesEveryOption)
{
    for (const char* command : {"split", "export", "join"}) {
        const auto run = Cli({command, "--help"});
        EXPECT_EQ(run.status, 0);
        for (const char* option : {"--keep-id3v2", "--id3v1", "--title", "--genre", "--normalise",
                                   "--fade-in", "--fade-out", "--quiet", "--json", "--force"})
            EXPECT_NE(run.out.find(option), std::string::npos) << command << " " << option;
    }
    // These two options are checked outside the loop because each is looked for in the help of one
    // command only.
    EXPECT_NE(Cli({"split", "--help"}).out.find("--sections"), std::string::npos);
    EXPECT_NE(Cli({"join", "--help"}).out.find("--fade each|whole"), std::string::npos);
}

TEST(CliToWav, BesideEachFileOrIntoAFolder)
{
    test::TempDir dir;
    fs::copy_file(Fixture("mono.mp3"), dir.File("mono.mp3"));
    fs::copy_file(Fixture("layer2.mp2"), dir.File("layer2.mp2"));
    const auto beside =
        Cli({"towav", dir.File("mono.mp3").string(), dir.File("layer2.mp2").string(), "--quiet"});
    ASSERT_EQ(beside.status, 0) << beside.err;
    EXPECT_EQ(test::FolderEntries(dir.Path),
              (std::vector<std::string>{"layer2.mp2", "layer2.wav", "mono.mp3", "mono.wav"}));
    EXPECT_NE(beside.out.find(dir.File("mono.wav").string()), std::string::npos) << beside.out;

    fs::create_directory(dir.File("out"));
    const auto json =
        Cli({"towav", Fixture("mpeg2.mp3"), "-o", dir.File("out").string(), "--json"});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_EQ(test::FolderEntries(dir.File("out")), std::vector<std::string>{"mpeg2.wav"});
    EXPECT_NE(
        json.out.find("\"Bytes\":" + std::to_string(fs::file_size(dir.File("out/mpeg2.wav")))),
        std::string::npos)
        << json.out;

    // Existing WAV files are refused without --force and replaced with it.
    const auto refused = Cli({"towav", dir.File("mono.mp3").string()});
    EXPECT_EQ(refused.status, 1);
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(Cli({"towav", dir.File("mono.mp3").string(), "--force"}).status, 0);
    EXPECT_EQ(test::FolderEntries(dir.Path).size(), 5u) << "no temporary file stays";
}

TEST(CliToWav, UsageErrorsAndBadInputWriteNothing)
{
    test::TempDir dir;
    test::WriteFile(dir.File("text.mp3"), std::vector<std::uint8_t>(5000, 'x'));
    fs::copy_file(Fixture("mono.mp3"), dir.File("mono.mp3"));
    fs::create_directory(dir.File("other"));
    fs::copy_file(Fixture("cbr128.mp3"), dir.File("other/mono.mp3"));
    const std::string text = dir.File("text.mp3").string();
    struct Case
    {
        std::vector<std::string> Args;
        int Status;
        std::string Message;
    };
    const Case cases[] = {
        {{"towav"}, 2, "give the files"},
        {{"towav", dir.File("mono.mp3").string(), text}, 1, "Not a Valid MPEG File."},
        {{"towav", dir.File("missing.mp3").string()}, 1, "missing.mp3"},
        {{"towav", dir.File("mono.mp3").string(), "-o", text}, 1, "not a folder"},
        {{"towav", dir.File("mono.mp3").string(), "-o", text + "/sub"}, 1, "not a folder"},
        {{"towav", dir.File("mono.mp3").string(), dir.File("other/mono.mp3").string(), "-o",
          dir.Path.string()},
         1,
         "two files"},
    };
    for (const Case& c : cases) {
        const auto run = Cli(c.Args);
        EXPECT_EQ(run.status, c.Status) << c.Args.back() << ": " << run.err;
        EXPECT_NE(run.err.find(c.Message), std::string::npos) << run.err;
        EXPECT_EQ(test::FolderEntries(dir.Path),
                  (std::vector<std::string>{"mono.mp3", "other", "text.mp3"}))
            << c.Args.back();
        EXPECT_EQ(test::FolderEntries(dir.File("other")), std::vector<std::string>{"mono.mp3"});
    }
    const auto help = Cli({"towav", "--help"});
    for (const char* option : {"--output", "--force", "--quiet", "--json"})
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
}

} // namespace
} // namespace mevrada

namespace mevrada {
namespace {

// towav reports the frames the decoder gave, not the analyser's estimate from the first frame's
// size: one 128 kbit/s frame before 100 of 160 kbit/s makes the estimate 125 frames.
TEST(CliToWav, ReportsTheFramesDecoded)
{
    test::TempDir dir;
    test::FrameSpec first, rest;
    rest.BitrateIndex = 10;
    const fs::path source = dir.File("mixed.mp3");
    test::StreamBuilder().Frame(first).Frames(rest, 100).WriteTo(source);
    const auto info = test::Cli({"info", "--json", source.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    ASSERT_EQ(info.out.find("\"FrameCount\":101,"), std::string::npos) << "the estimate is right";
    for (const char* workers : {"1", "2"}) {
        // With two workers two files run at once, each decoded on threads.
        const auto run = test::Cli({"towav", source.string(), test::Fixture("cbr128.mp3"), "-o",
                                    dir.Path.string(), "--force", "--json", "--jobs", workers});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_NE(run.out.find("mixed.wav\",\"Frames\":101,"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("cbr128.wav\",\"Frames\":86,"), std::string::npos) << run.out;
        EXPECT_EQ(test::CountSamples(source.string()).Samples, 101 * 1152);
    }
}

} // namespace
} // namespace mevrada

namespace mevrada {
namespace {

// info's length is that of the frames there are, as the window shows it once its scan walked
// them, also where the analysis estimates the count from the stream's size (a stream without a
// Xing count); FrameCount stays the analysis' own figure.
TEST(CliInfo, LengthIsThatOfTheFramesThereAre)
{
    test::TempDir dir;
    // Frames padded as an encoder pads them to keep the bitrate (a byte in about 24 of 25 at
    // 128 kbit/s and 44100 Hz): the first frame is unpadded, so the estimate by its length
    // counts 6 frames too many in 2600 (00:01:08 for a stream of 00:01:07).
    const auto padded = [](test::FrameSpec spec, int frames, int coefficient, int bitrate,
                           int rate) {
        test::StreamBuilder stream;
        long rest = 0;
        for (int i = 0; i < frames; ++i) {
            rest += static_cast<long>(coefficient) * bitrate * 1000 % rate;
            spec.Padding = rest >= rate ? 1 : 0;
            if (rest >= rate)
                rest -= rate;
            stream.Frame(spec);
        }
        return stream;
    };
    test::FrameSpec mpeg2;
    mpeg2.VersionCode = 2;
    mpeg2.BitrateIndex = 8; // 64 kbit/s at 22050 Hz: 208 or 209 bytes
    test::FrameSpec first, rest;
    rest.BitrateIndex = 10;
    struct Case
    {
        const char* Name;
        test::StreamBuilder Stream;
        int Frames, SamplesPerFrame;
        bool Estimated; // the analysis' count is not the stream's
    };
    const Case cases[] = {
        {"padded.mp3", padded({}, 2600, 144, 128, 44100), 2600, 1152, true},
        {"padded_mpeg2.mp3", padded(mpeg2, 3000, 72, 64, 22050), 3000, 576, true},
        {"mixed.mp3", test::StreamBuilder().Frame(first).Frames(rest, 100), 101, 1152, true},
        {"plain.mp3", test::StreamBuilder().Frames(first, 500), 500, 1152, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const fs::path source = dir.File(c.Name);
        c.Stream.WriteTo(source);
        const test::SampleCount decoded = test::CountSamples(source.string());
        ASSERT_EQ(decoded.Samples, static_cast<std::int64_t>(c.Frames) * c.SamplesPerFrame);
        const std::int64_t hundredths = decoded.Samples * 100 / decoded.Rate;

        const auto json = test::Cli({"info", "--json", source.string()});
        ASSERT_EQ(json.status, 0) << json.err;
        EXPECT_NE(json.out.find("\"ScannedFrameCount\":" + std::to_string(c.Frames) + ","),
                  std::string::npos)
            << json.out;
        EXPECT_NE(json.out.find("\"LengthHundredths\":" + std::to_string(hundredths)),
                  std::string::npos)
            << json.out;
        EXPECT_EQ(json.out.find("\"FrameCount\":" + std::to_string(c.Frames) + ",") ==
                      std::string::npos,
                  c.Estimated)
            << json.out;
        const auto text = test::Cli({"info", source.string()});
        ASSERT_EQ(text.status, 0) << text.err;
        EXPECT_NE(text.out.find("Length of Song:  " + ShortTimeText(hundredths) + "\n"),
                  std::string::npos)
            << text.out;
    }
}

// A split cuts where markers would stand: at most 1000 of them, the start and the end among
// them, as the editor holds; more positions are refused with the reason, before anything is
// written.
TEST(CliSplit, TakesAtMostTheMarkersTheEditorAllows)
{
    test::TempDir dir;
    const fs::path source = dir.File("long.mp3");
    test::StreamBuilder().Frames(test::FrameSpec{}, 2000).WriteTo(source);
    const fs::path out = dir.File("out");
    fs::create_directory(out);
    const auto cuts = [](int count) {
        std::string at;
        for (int i = 1; i <= count; ++i)
            at += (i > 1 ? "," : "") + std::to_string(2 * i); // two frames a part
        return at;
    };
    const auto tooMany =
        test::Cli({"split", source.string(), "--at", cuts(999), "-o", out.string()});
    EXPECT_EQ(tooMany.status, 2);
    EXPECT_NE(tooMany.err.find("at most 1000 markers, the start and the end among them: 1001 "
                               "positions with them (give at most 998 cuts inside the file)"),
              std::string::npos)
        << tooMany.err;
    EXPECT_TRUE(fs::is_empty(out));
    // The start and the end given again count once.
    const auto most = test::Cli({"split", source.string(), "--at", "0," + cuts(998) + ",2000", "-o",
                                 out.string(), "--quiet"});
    ASSERT_EQ(most.status, 0) << most.err;
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 999);
}

} // namespace
} // namespace mevrada
