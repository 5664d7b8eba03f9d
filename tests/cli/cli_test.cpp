/*
 * Runs the info, scan, sections, split and catalog commands inside the test process and checks
 * their exit status, output and error text. Cli passes an argument list to cli::Main with two
 * string streams, and the tests match the collected text whole, by its beginning or in fragments.
 * The statuses seen here are 0 for success, 1 for a file that cannot be used, 2 for wrong
 * arguments and 3 for an interrupted run. The interrupt tests run their command in a forked child,
 * so signals and handlers stay out of the test process. Input is either a stored fixture or a
 * stream built frame by frame in a temporary folder.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/terminal_progress.h"
#include "cli_run.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

using test::Cli;

using test::Fixture;

TEST(CliInfo, ShowsStreamRowsTagAndGenre)
{
    const auto run = Cli({"info", Fixture("tagged.mp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The padding after each label belongs to the match: the values start in column 18, so a
    // changed column width fails as well as a changed value.
    for (const char* line :
         {"Size:            36,774 bytes", "Length of Song:  00:00:02",
          "Type:            MPEG Version 1 Layer III", "Bit Rate:        128 kbps",
          "Sampling Rate:   44100 Hz", "Check Sum:       No", "Title:           Fixture Title",
          "Year:            2004", "Genre:           Jazz"})
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    // A successful run must also be silent on the error stream.
    EXPECT_EQ(run.err, "");
}

TEST(CliInfo, JsonUsesTheRecordFieldNames)
{
    const auto run = Cli({"info", "--json", Fixture("vbr_xing.mp3"), Fixture("tagged.mp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The output is one JSON object a line, in the order of the arguments. The third getline has
    // to fail, which proves that two files give exactly two lines.
    std::istringstream lines(run.out);
    std::string first, second, extra;
    ASSERT_TRUE(std::getline(lines, first));
    ASSERT_TRUE(std::getline(lines, second));
    EXPECT_FALSE(std::getline(lines, extra));
    // LengthHundredths is cut, not rounded: 224.65 becomes 224. Of the table only the first
    // entries are compared, and TagTitle is present but empty when the file has no tag.
    for (const char* field :
         {"\"FileSize\":20893", "\"AudioStart\":417", "\"AudioEnd\":20893", "\"FrameCount\":86",
          "\"XingFramesValid\":1", "\"XingTocValid\":1", "\"XingToc\":[0,10,14,",
          "\"BitrateText\":\"VBR\"", "\"SampleRate\":44100", "\"TagTitle\":\"\"",
          // 86 frames of 1152 samples at 44100 Hz: 2.2465 s.
          "\"LengthHundredths\":224"})
        EXPECT_NE(first.find(field), std::string::npos) << field << "\n" << first;
    // rfind with position 0 can match only at the very start, so this is a "starts with" test; the
    // same form is used further down.
    EXPECT_EQ(first.rfind("{\"FileName\":\"", 0), 0u);
    // JSON gives the genre as its number, 8, where the text output for the same file prints
    // "Jazz".
    for (const char* field : {"\"TagTitle\":\"Fixture Title\"", "\"TagGenre\":8", "\"HasTagV2\":1",
                              "\"TagV2Size\":285"})
        EXPECT_NE(second.find(field), std::string::npos) << field << "\n" << second;
}

TEST(CliInfo, JsonTextIsUtf8AndEscaped)
{
    test::TempDir dir;
    // The quote in the name makes the path itself need escaping, not just the tag texts.
    const auto path = dir.File("quote\"d.mp3");
    test::StreamBuilder s;
    // The tag holds single-byte text: the byte E9 must come out as the two UTF-8 bytes C3 A9,
    // while the quotes and the backslash gain a backslash each.
    s.Frames(test::FrameSpec{}, 30)
        .Append(test::MakeTagV1("Caf\xE9 \"live\"", "AC\\DC", "", "", "", 255));
    s.WriteTo(path);
    const auto run = Cli({"info", "--json", path.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("\"TagTitle\":\"Caf\xC3\xA9 \\\"live\\\"\""), std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("\"TagArtist\":\"AC\\\\DC\""), std::string::npos);
    EXPECT_NE(run.out.find("quote\\\"d.mp3"), std::string::npos);
}

TEST(CliInfo, JsonAudioStartFollowsTheInfoFrame)
{
    // lame's constant-bitrate file: a 417-byte "Info" frame, then 86 frames of 128 kbit/s.
    const auto run = Cli({"info", "--json", Fixture("cbr_info.mp3")});
    ASSERT_EQ(run.status, 0) << run.err;
    // The commas after the numbers stop a longer number with the same beginning, such as 4170,
    // from matching. AudioEnd - AudioStart is 35944 bytes, the 86 frames without the leading one,
    // and XingFramesValid stays 0 because an "Info" frame does not mark a variable bit rate.
    for (const char* field : {"\"AudioStart\":417,", "\"AudioEnd\":36361,", "\"FrameCount\":86,",
                              "\"XingFramesValid\":0,", "\"BitrateText\":\"128\""})
        EXPECT_NE(run.out.find(field), std::string::npos) << field << "\n" << run.out;

    // scan has to agree with info on the count: the "Info" frame is not one of the 86.
    const auto scan = Cli({"scan", Fixture("cbr_info.mp3")});
    ASSERT_EQ(scan.status, 0) << scan.err;
    EXPECT_NE(scan.out.find("FrameCount: 86\n"), std::string::npos) << scan.out;
}

TEST(CliInfo, JsonFileNameOfIllFormedUtf8BecomesValidUtf8)
{
    // File names are bytes: an overlong "/", a surrogate and a code point above U+10FFFF.
    test::TempDir dir;
    const std::filesystem::path path = dir.Path / "a\xC0\xAF-\xED\xA0\x80-\xF4\x90\x80\x80.mp3";
    test::StreamBuilder s;
    s.Frames(test::FrameSpec{}, 30);
    s.WriteTo(path);
    const auto run = Cli({"info", "--json", path.string()});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(
        run.out.find("a\\ufffd\\ufffd-\\ufffd\\ufffd\\ufffd-\\ufffd\\ufffd\\ufffd\\ufffd.mp3\""),
        std::string::npos)
        << run.out;
}

TEST(CliInfo, InvalidFilesAreReportedAndFailTheRun)
{
    test::TempDir dir;
    const auto text = dir.File("notes.txt");
    test::WriteFile(text, {'h', 'e', 'l', 'l', 'o'});
    // The good file stands between two bad ones, so the run has to go on after the first failure
    // for its rows to appear.
    const auto run =
        Cli({"info", text.string(), Fixture("mono.mp3"), dir.File("gone.mp3").string()});
    // One unusable file is enough for status 1, even though another was shown.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(text.string() + ": Not a Valid MPEG File."), std::string::npos);
    EXPECT_NE(run.err.find("gone.mp3: No such file or directory"), std::string::npos) << run.err;
    // The valid file in between is still shown.
    EXPECT_NE(run.out.find("mono.mp3\n"), std::string::npos);
    EXPECT_NE(run.out.find("64 kbps"), std::string::npos);
}

TEST(CliScan, PrintsFramesAverageAndProfile)
{
    const auto text = Cli({"scan", Fixture("cbr128.mp3")});
    ASSERT_EQ(text.status, 0) << text.err;
    // Every frame is counted, the last one too: 86 frames, 86 entries.
    EXPECT_NE(text.out.find("FrameCount: 86\n"), std::string::npos) << text.out;
    // The profile has as many entries as there are frames, so a last frame dropped from either
    // count would show here.
    EXPECT_NE(text.out.find("GainProfileEntries: 86\n"), std::string::npos);
    EXPECT_NE(text.out.find("AverageGain: "), std::string::npos);

    // MPEG 2 Layer III: one value per channel and frame.
    const auto json = Cli({"scan", "--json", Fixture("mpeg2.mp3")});
    ASSERT_EQ(json.status, 0) << json.err;
    EXPECT_NE(json.out.find("\"FrameCount\":87,\"AverageGain\":157,\"GainProfileEntries\":87,"
                            "\"GainProfile\":[86,88,69,"),
              std::string::npos)
        << json.out;
    // Layer II has no global_gain: a flat profile.
    const auto layer2 = Cli({"scan", "--json", Fixture("layer2.mp2")});
    ASSERT_EQ(layer2.status, 0) << layer2.err;
    // The frames are still counted without a gain value: 85 entries, with 0 as the average and 64
    // as the filler in the profile.
    EXPECT_NE(layer2.out.find("\"FrameCount\":85,\"AverageGain\":0,\"GainProfileEntries\":85,"
                              "\"GainProfile\":[64,64,"),
              std::string::npos)
        << layer2.out;
}

// Runs `body` in a forked child with the interrupt handler installed as main installs it;
// returns the child's wait status.
int InChildWithInterruptHandler(const std::function<int()>& body)
{
    // The handler is installed after the fork, in the child alone, so the signal handling of the
    // test process does not change.
    const pid_t child = ::fork();
    // The child leaves through _exit with the body's result, so it never returns into gtest and
    // runs no exit handlers. A body reports only through that number, because an assertion that
    // failed in the child would be lost with it.
    if (child == 0) {
        cli::InstallInterruptHandler();
        ::_exit(body());
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // This is the raw wait status: the caller must first ask WIFEXITED or WIFSIGNALED before it
    // takes out an exit status or a signal number.
    return status;
}

TEST(CliInterrupt, FirstCtrlCCancelsTheCommandAndLeavesNoOutput)
{
    test::TempDir dir;
    struct Case
    {
        std::vector<std::string> Args;
        const char* Output; // what must not exist afterwards ("" = nothing to check)
    };
    // One command that only reads and two that write files, so both a plain stop and the removal
    // of begun output are covered.
    const Case cases[] = {
        {{"scan", Fixture("cbr128.mp3")}, ""},
        {{"split", Fixture("cbr128.mp3"), "--count", "2", "-o", dir.Path.string()},
         "Part 01 - cbr128.mp3"},
        {{"catalog", test::FixturePath("").string(), "-o", dir.File("c.csv").string()}, "c.csv"},
    };
    // Ctrl-C, kill's SIGTERM and SIGHUP (the terminal closed) alike.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        for (const Case& c : cases) {
            // raise returns only after the handler has run, so the request to stop is in place
            // before Cli starts. The result does not depend on timing.
            const int status = InChildWithInterruptHandler([&] {
                ::raise(signal); // before the first step: the command must stop at it
                return Cli(c.Args).status;
            });
            // A normal exit shows that the signal was caught; without the handler the child would
            // have been ended by it.
            ASSERT_TRUE(WIFEXITED(status)) << c.Args.front() << " " << signal;
            EXPECT_EQ(WEXITSTATUS(status), 3) << c.Args.front() << " " << signal;
            if (*c.Output) {
                EXPECT_FALSE(std::filesystem::exists(dir.File(c.Output))) << c.Output;
            }
        }
    }
    // Looks at the whole folder after the nine runs, which also finds leftovers under names that
    // the cases do not list.
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path)) << "no temporary file stays";
}

TEST(CliInterrupt, SecondCtrlCEndsTheProcess)
{
    // SIGTERM and SIGHUP ask the run to stop as Ctrl-C does; whichever comes second ends the
    // process.
    const int pairs[][2] = {
        {SIGINT, SIGINT}, {SIGTERM, SIGHUP}, {SIGHUP, SIGINT}, {SIGINT, SIGTERM}};
    for (const auto& pair : pairs) {
        const int status = InChildWithInterruptHandler([&] {
            ::raise(pair[0]);
            // The first signal must only be noted. The value 10 here, or 0 if the second signal
            // fails to end the child, makes the WIFSIGNALED check below fail, and its message
            // prints the number.
            if (!cli::Interrupted())
                return 10;
            ::raise(pair[1]);
            return 0;
        });
        ASSERT_TRUE(WIFSIGNALED(status)) << pair[0] << " " << WEXITSTATUS(status);
        // The child must die of the second signal itself and not exit with a status. In the mixed
        // pairs this also shows which one ended it: SIGTERM then SIGHUP has to give SIGHUP.
        EXPECT_EQ(WTERMSIG(status), pair[1]);
    }
}

TEST(CliSections, JsonListsTheSectionsOfTheMarkers)
{
    // SizeKb counts thousands of bytes and drops the rest: 40 frames are 16718 bytes and give 16,
    // 46 frames are 19226 bytes and give 19. Dividing by 1024 would give 18 for the second.
    const auto run = Cli({"sections", Fixture("cbr128.mp3"), "--at", "40", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // 44100 Hz, 1152 samples: 40 frames are 104.5 hundredths, 46 are 120.2, 86 are 224.7; the
    // 35944 bytes of audio over 86 frames are 417.95 bytes a frame. Frame 40 starts at
    // 1.044898 s, which its marker shows as the first hundredth inside it, 1.05.
    EXPECT_EQ(run.out, "[{\"Section\":1,\"FirstFrame\":0,\"Frames\":40,\"Length\":\"00:00:01:04\","
                       "\"SizeKb\":16,\"Start\":\"00:00:00:00\",\"StartSeconds\":0.000000},"
                       "{\"Section\":2,\"FirstFrame\":40,\"Frames\":46,"
                       "\"Length\":\"00:00:01:20\",\"SizeKb\":19,\"Start\":\"00:00:01:05\","
                       "\"StartSeconds\":1.044898}]\n");
    // Without a marker the whole file is one section. The option stands before the file here and
    // after it above; both orders must work.
    const auto whole = Cli({"sections", "--json", Fixture("cbr128.mp3")});
    ASSERT_EQ(whole.status, 0) << whole.err;
    EXPECT_EQ(whole.out,
              "[{\"Section\":1,\"FirstFrame\":0,\"Frames\":86,\"Length\":\"00:00:02:24\","
              "\"SizeKb\":35,\"Start\":\"00:00:00:00\",\"StartSeconds\":0.000000}]\n");
}

TEST(CliSections, TimesDuplicatesAndText)
{
    test::TempDir dir;
    const auto path = dir.File("long.mp3");
    test::FrameSpec spec;
    spec.SampleRateIndex = 1; // 48 kHz: 384-byte frames of 2.4 hundredths
    test::StreamBuilder s;
    s.Frames(spec, 300);
    s.WriteTo(path);
    // Frame numbers and times may be mixed in one list, --at may be repeated, and the positions
    // need not be in order: the 0 comes last and still makes the first cut.
    const auto run =
        Cli({"sections", path.string(), "--at", "100,00:00:02:40", "--at", "0", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // 00:00:02:40 is frame 100 again (240 / 2.4) and moves one frame on; a marker at 0 moves
    // to 1. 99 frames are 237.6 hundredths. Frame 1 starts at 2.4 hundredths: its marker shows
    // 3, the first hundredth inside it.
    for (const char* section :
         {"{\"Section\":1,\"FirstFrame\":0,\"Frames\":1,\"Length\":\"00:00:00:02\",\"SizeKb\":0,"
          "\"Start\":\"00:00:00:00\",\"StartSeconds\":0.000000}",
          "{\"Section\":2,\"FirstFrame\":1,\"Frames\":99,\"Length\":\"00:00:02:37\",\"SizeKb\":38,"
          "\"Start\":\"00:00:00:03\",\"StartSeconds\":0.024000}",
          "{\"Section\":3,\"FirstFrame\":100,\"Frames\":1,", "{\"Section\":4,\"FirstFrame\":101,"})
        EXPECT_NE(run.out.find(section), std::string::npos) << section << "\n" << run.out;
    const auto text = Cli({"sections", path.string(), "--at", "150"});
    ASSERT_EQ(text.status, 0) << text.err;
    // The end of the range is exclusive: 0..150 holds 150 frames, and at 2.4 hundredths each that
    // is 360, shown as 3 seconds and 60 hundredths.
    EXPECT_EQ(text.out.rfind("Section 1: frames 0..150 (150), 00:00:03:60, ", 0), 0u) << text.out;
}

TEST(CliSections, PresetsApplyToOneSection)
{
    // A frame lasts 2.612 hundredths, so one second holds 38.28 of them and the section gets the
    // 38 whole ones. The other 48 of the 86 go to a second section.
    const auto length =
        Cli({"sections", Fixture("cbr128.mp3"), "--length", "00:00:01:00", "--json"});
    ASSERT_EQ(length.status, 0) << length.err;
    EXPECT_EQ(length.out.rfind("[{\"Section\":1,\"FirstFrame\":0,\"Frames\":38,", 0), 0u)
        << length.out;
    EXPECT_NE(length.out.find("{\"Section\":2,\"FirstFrame\":38,\"Frames\":48,"),
              std::string::npos);
    // 5000 bytes hold 11 whole frames of 417.95 bytes. Those last 28.7 hundredths, cut to 28, and
    // 28 hundredths hold 10 whole frames, hence 10 and not 11.
    const auto size = Cli({"sections", Fixture("cbr128.mp3"), "--at", "40", "--size", "5",
                           "--section", "1", "--json"});
    ASSERT_EQ(size.status, 0) << size.err;
    EXPECT_EQ(size.out.rfind("[{\"Section\":1,\"FirstFrame\":0,\"Frames\":10,", 0), 0u) << size.out;
    const auto tiny = Cli({"sections", Fixture("cbr128.mp3"), "--size", "0", "--json"});
    ASSERT_EQ(tiny.status, 0) << tiny.err; // raised to 3 Kbytes: 7 frames, 6 as a length
    EXPECT_EQ(tiny.out.rfind("[{\"Section\":1,\"FirstFrame\":0,\"Frames\":6,", 0), 0u) << tiny.out;
}

TEST(CliSections, BadInput)
{
    const std::string file = Fixture("cbr128.mp3");
    // A trailing comma counts as an empty position and is refused. Section 9 is out of range
    // because without --at the file has a single section.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"sections", file, "--at", "xx"}, "POS must be"},
        {{"sections", file, "--at", "-5"}, "POS must be"},
        {{"sections", file, "--at", "40,"}, "POS must be"},
        {{"sections", file, "--length", "5"}, "TIME must be"},
        {{"sections", file, "--length", "aa:00:00:00"}, "TIME must be"},
        {{"sections", file, "--size", "abc"}, "KB must be"},
        {{"sections", file, "--size", "-1"}, "KB must be"},
        {{"sections", file, "--size", "5", "--length", "00:00:01:00"}, "not both"},
        {{"sections", file, "--section", "1"}, "needs --length or --size"},
        {{"sections", file, "--size", "5", "--section", "9"}, "only 1 sections"},
        {{"sections"}, "exactly one FILE"},
    };
    for (const auto& [args, text] : cases) {
        const auto run = Cli(args);
        EXPECT_EQ(run.status, 2) << text;
        EXPECT_NE(run.err.find(text), std::string::npos) << text << "\n" << run.err;
    }
    // The arguments are well formed here and only the file is missing, so the status is 1 and not
    // the 2 of the cases above.
    EXPECT_EQ(Cli({"sections", "/nonexistent/a.mp3"}).status, 1);
    // Past the end is the end: a marker at T moves one frame earlier.
    const auto far = Cli({"sections", file, "--at", "99:99:99:99", "--json"});
    ASSERT_EQ(far.status, 0) << far.err;
    EXPECT_NE(far.out.find("{\"Section\":2,\"FirstFrame\":85,\"Frames\":1,"), std::string::npos)
        << far.out;
}

TEST(CliUsage, HelpAndErrors)
{
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* text; // in stdout for status 0, in stderr otherwise
    };
    // Asking for help succeeds and prints the usage on standard output; giving no command at all
    // prints the same usage as an error, with status 2. A path that exists but is a folder fails
    // as a file does, with status 1.
    const Case cases[] = {
        {{"--help"}, 0, "Usage: mevrada-cli COMMAND"},
        {{"info", "--help"}, 0, "Usage: mevrada-cli info"},
        {{"scan", "--help"}, 0, "Usage: mevrada-cli scan"},
        {{"sections", "--help"}, 0, "Usage: mevrada-cli sections"},
        {{"--version"}, 0, "mevrada-cli " MEVRADA_VERSION "\n"},
        {{}, 2, "Usage: mevrada-cli COMMAND"},
        {{"info"}, 2, "no FILE given"},
        {{"scan", "a.mp3", "b.mp3"}, 2, "exactly one FILE"},
        {{"info", "--frobnicate", "a.mp3"}, 2, "unknown option --frobnicate"},
        {{"info", "--json=yes", "a.mp3"}, 2, "option --json takes no value"},
        {{"frobnicate", "a.mp3"}, 2, "unknown command 'frobnicate'"},
        {{"scan", "/nonexistent/a.mp3"}, 1, "/nonexistent/a.mp3: No such file or directory"},
        {{"info", "/"}, 1, "/: is a folder"},
    };
    for (const auto& c : cases) {
        const auto run = Cli(c.args);
        EXPECT_EQ(run.status, c.status);
        // Help and version text belong on standard output and complaints on the error stream, so
        // the expected status also decides where to look.
        const std::string& where = c.status == 0 ? run.out : run.err;
        EXPECT_NE(where.find(c.text), std::string::npos) << c.text << "\n" << where;
    }
}

} // namespace
} // namespace mevrada
