// ID3 v2 chapters written by export --chapters and join --chapters, read back by independent
// readers (ffprobe's -show_chapters, mutagen) and by split --by-chapters.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "cli_run.h"

namespace mevrada::test {
namespace {

namespace fs = std::filesystem;

// What a command printed on its standard output; the exit status must be 0.
std::string Output(const std::string& command)
{
    std::string out;
    // The pipe comes from popen, so it has to be closed with pclose, which also waits for the
    // child; as the deleter it runs on each way out of the function.
    const std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    if (!pipe)
        return out;
    std::array<char, 4096> buffer{};
    // fgets takes at most 4095 bytes at a time and stops after a newline. A longer line arrives in
    // pieces that are appended in turn, so the buffer size puts no limit on line length.
    while (fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr)
        out += buffer.data();
    return out;
}

// "start_ms end_ms title" per chapter, as ffprobe reads them.
std::vector<std::string> ProbeChapters(const fs::path& file)
{
    // p=0 drops the section name and nk=1 the keys, which leaves bare values joined by "|", such
    // as "0|2587|Chapter 1". The tests rely on that separator when they parse or match a line.
    const std::string out = Output("ffprobe -v error -show_chapters -of "
                                   "'compact=p=0:nk=1' -show_entries chapter=start,end:"
                                   "chapter_tags=title '" +
                                   file.string() + "'");
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < out.size();) {
        const std::size_t end = out.find('\n', at);
        // On a last line without a newline, end is npos; end - at is then larger than what
        // remains, and substr cuts it down to the rest of the text. Setting at to out.size() ends
        // the loop, and empty output gives an empty list.
        lines.push_back(out.substr(at, end - at));
        at = end == std::string::npos ? out.size() : end + 1;
    }
    return lines;
}

// The source files are encoded once for the whole suite and then only read. The tests write their
// results into the same folder, so each needs output names that no other test uses.
class Chapters : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // Owned by the suite through a raw pointer: it must exist before the first call of File,
        // and TearDownTestSuite deletes it after the last test.
        dir = new TempDir;
        for (const auto& [name, seconds] : {std::pair{"book.mp3", 12}, std::pair{"two.mp3", 3}}) {
            const std::string wav = dir->File(std::string(name) + ".wav").string();
            // -R makes sox's noise the same on each run. The rate is fixed at 44100 Hz for both
            // programs because FrameMs counts with it, and "&&" makes a failure of either program
            // show up in the one status checked below.
            const std::string command =
                "sox -q -R -n -r 44100 -c 2 -b 16 '" + wav + "' synth " + std::to_string(seconds) +
                " pinknoise gain -n -10 && lame --quiet -b 128 --resample 44.1 '" + wav + "' '" +
                dir->File(name).string() + "'";
            ASSERT_EQ(std::system(command.c_str()), 0);
        }
    }
    static void TearDownTestSuite() { delete dir; }
    static std::string File(const char* name) { return dir->File(name).string(); }
    static inline TempDir* dir = nullptr;
};

// lame's delay (576) and the decoder's (529) before the first sample a gapless player gives.
long FrameMs(long frame)
{
    // Multiplying before dividing keeps the milliseconds: frame 100 gives (115200 - 1105) * 1000 /
    // 44100 = 2587, frame 250 gives 6505. Frame 0 would give -25, which is why the first chapter's
    // start is compared with 0 and not with FrameMs(0).
    return (frame * 1152 - 1105) * 1000 / 44100;
}

TEST_F(Chapters, ExportWritesChaptersThatPlayersAndSplitReadBack)
{
    const std::string out = File("chaptered.mp3");
    // Two cuts inside 0..400 make three sections, of 100, 150 and 150 frames, and so three
    // chapters.
    const CliRun run = Cli({"export", File("book.mp3"), "--from", "0", "--to", "400", "-o", out,
                            "--chapters", "--at", "100,250", "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> chapters = ProbeChapters(out);
    // Fatal on a mismatch, because the loop below indexes three entries. The message shows
    // ffprobe's full listing.
    ASSERT_EQ(chapters.size(), 3u) << Output("ffprobe -v error -show_chapters '" + out + "'");
    // Times in ms from the first sample of the section; titles "Chapter n".
    long starts[3], ends[3];
    char title[64];
    for (int i = 0; i < 3; ++i) {
        // The scan set reads up to the end of the line, so the space in "Chapter 1" is kept, and
        // the width of 63 leaves room for the terminator in title.
        ASSERT_EQ(std::sscanf(chapters[static_cast<std::size_t>(i)].c_str(), "%ld|%ld|%63[^\n]",
                              &starts[i], &ends[i], title),
                  3)
            << chapters[static_cast<std::size_t>(i)];
        EXPECT_EQ(std::string(title), "Chapter " + std::to_string(i + 1));
    }
    EXPECT_EQ(starts[0], 0);
    // FrameMs cuts off the fraction: frame 250 is at 6505.55 ms and gives 6505. A writer that
    // rounds would store 6506, hence the tolerance of one.
    EXPECT_NEAR(starts[1], FrameMs(100), 1);
    EXPECT_NEAR(starts[2], FrameMs(250), 1);
    // Neighbouring chapters must meet without a gap or an overlap, so these are compared exactly,
    // with no tolerance.
    EXPECT_EQ(ends[0], starts[1]);
    EXPECT_EQ(ends[1], starts[2]);
    EXPECT_NEAR(ends[2], FrameMs(400), 1);

    // mutagen: one top-level, ordered CTOC over the three CHAP frames.
    const std::string toc =
        Output("/usr/bin/python3 -c \"import mutagen.id3 as m; t = m.ID3('" + out +
               "'); c = t.getall('CTOC')[0]; print(int(c.flags), c.child_element_ids, "
               "len(t.getall('CHAP')))\"");
    // Flags 3 is the sum of 1 for ordered and 2 for top-level. The child ids must be in playing
    // order, and the count of CHAP frames shows that none is left outside the table.
    EXPECT_EQ(toc, "3 ['chp1', 'chp2', 'chp3'] 3\n");

    // Split by its chapters: the sections it was made of, and the parts carry no chapters.
    const fs::path parts = dir->File("parts");
    fs::create_directory(parts);
    const CliRun split = Cli({"split", out, "--by-chapters", "-o", parts.string()});
    ASSERT_EQ(split.status, 0) << split.err;
    // The chapters hold milliseconds while a frame lasts 26.1 ms, so split has to find the exact
    // frame again from the time: 2587 ms must lead back to frame 100, not to 99 or 101.
    EXPECT_NE(split.out.find("Part 01 - chaptered.mp3  100 frames"), std::string::npos)
        << split.out;
    EXPECT_NE(split.out.find("Part 02 - chaptered.mp3  150 frames"), std::string::npos)
        << split.out;
    EXPECT_NE(split.out.find("Part 03 - chaptered.mp3  150 frames"), std::string::npos)
        << split.out;
    EXPECT_TRUE(ProbeChapters(parts / "Part 01 - chaptered.mp3").empty());
    // So does an export of a stretch of it.
    const std::string piece = File("piece.mp3");
    // The stretch 50..120 runs across the cut at frame 100, so a chapter carried over from the
    // source would show here.
    ASSERT_EQ(Cli({"export", out, "--from", "50", "--to", "120", "-o", piece, "--quiet"}).status,
              0);
    EXPECT_TRUE(ProbeChapters(piece).empty());
}

TEST_F(Chapters, TitlesFromACueSheetAndOneChapterPerJoinedFile)
{
    // The temporary stream is closed at the end of this statement, so the sheet is complete on
    // disk before the command opens it. Binary mode writes the bytes as given.
    std::ofstream(dir->File("book.cue"), std::ios::binary)
        << "FILE \"book.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"Pr\xC3\xB3logo\"\n"
           "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Two\"\n    INDEX 01 00:05:00\n";
    const std::string out = File("cued.mp3");
    // No --at here: the cuts come from the sheet. Its second track starts at five seconds, inside
    // the 400 frames (about 10.4 s), so both tracks become chapters.
    const CliRun run = Cli({"export", File("book.mp3"), "--from", "0", "--to", "400", "-o", out,
                            "--chapters", "--cue", dir->File("book.cue").string(), "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<std::string> chapters = ProbeChapters(out);
    ASSERT_EQ(chapters.size(), 2u);
    // The "|" in front ties the text to the start of the title field.
    EXPECT_NE(chapters[0].find("|Pr\xC3\xB3logo"), std::string::npos) << chapters[0];
    EXPECT_NE(chapters[1].find("|Two"), std::string::npos) << chapters[1];

    const std::string joined = File("joined.mp3");
    // The shorter file goes first, so the second chapter's start shows the length of the first
    // file. The titles expected below are the file names without their extension, in the order of
    // the arguments.
    const CliRun join =
        Cli({"join", File("two.mp3"), File("book.mp3"), "-o", joined, "--chapters", "--quiet"});
    ASSERT_EQ(join.status, 0) << join.err;
    const std::vector<std::string> perFile = ProbeChapters(joined);
    ASSERT_EQ(perFile.size(), 2u);
    EXPECT_NE(perFile[0].find("|two"), std::string::npos) << perFile[0];
    EXPECT_NE(perFile[1].find("|book"), std::string::npos) << perFile[1];
    long start = 0, end = 0;
    // Only the two times are converted; the title after the second "|" is left unread, so the
    // result is 2.
    ASSERT_EQ(std::sscanf(perFile[1].c_str(), "%ld|%ld", &start, &end), 2);
    // A frame lasts 1152 / 44100 s = 26.1 ms, so 60 ms leaves room for two frames of encoder
    // padding.
    EXPECT_NEAR(start, 3000, 60); // the first file's three seconds, to a frame or two
}

TEST_F(Chapters, TypedTitlesNameTheChaptersBeforeASheetsAndWrongCountsAreRefused)
{
    // A list on the command line, and a file of UTF-8 lines (a byte order mark, CRLF ends),
    // both over the sheet's titles.
    std::ofstream(dir->File("titles.txt"), std::ios::binary)
        << "\xEF\xBB\xBF\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 1\r\nEpilogue\r\n";
    // The sheet has titles of its own, so the result tells which source won.
    std::ofstream(dir->File("two.cue"), std::ios::binary)
        << "FILE \"book.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"Sheet one\"\n"
           "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Sheet two\"\n"
           "    INDEX 01 00:05:00\n";
    struct Case
    {
        // Added after the common export arguments, so a case brings its own cuts and titles.
        std::vector<std::string> Options;
        // The expected titles in playing order; their number is also the number of chapters
        // expected.
        std::vector<std::string> Titles;
    };
    const Case cases[] = {
        // An empty entry keeps the default title.
        {{"--at", "100,250", "--titles", "Opening,,Close"}, {"Opening", "Chapter 2", "Close"}},
        {{"--cue", dir->File("two.cue").string(), "--titles-file",
          dir->File("titles.txt").string()},
         {"\xD0\x93\xD0\xBB\xD0\xB0\xD0\xB2\xD0\xB0 1", "Epilogue"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Options.back());
        // Both cases write the same file, so the second one finds the first one's result there;
        // the arguments carry --force for that.
        const std::string out = File("titled.mp3");
        std::vector<std::string> args{
            "export", File("book.mp3"), "--from",  "0",      "--to", "400", "-o",
            out,      "--chapters",     "--force", "--quiet"};
        args.insert(args.end(), c.Options.begin(), c.Options.end());
        const CliRun run = Cli(args);
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> chapters = ProbeChapters(out);
        ASSERT_EQ(chapters.size(), c.Titles.size());
        // With the "|" in front, ends_with compares the whole title: "My Opening" would not pass
        // for "Opening".
        for (std::size_t i = 0; i < chapters.size(); ++i)
            EXPECT_TRUE(chapters[i].ends_with("|" + c.Titles[i])) << chapters[i];
    }

    // The texts typed for the tag stay beside the chapters, and so does the source's tag.
    const std::string typed = File("typed.mp3");
    // --title, unlike --titles, names the file itself. One cut gives two chapters, and the check
    // below expects TIT2 and both CHAP frames in the same tag.
    ASSERT_EQ(Cli({"export", File("book.mp3"), "--from", "0", "--to", "400", "-o", typed,
                   "--chapters", "--at", "200", "--title", "My Book", "--quiet"})
                  .status,
              0);
    EXPECT_EQ(ProbeChapters(typed).size(), 2u);
    EXPECT_EQ(Output("/usr/bin/python3 -c \"import mutagen.id3 as m; t = m.ID3('" + typed +
                     "'); print(t['TIT2'].text[0], len(t.getall('CHAP')))\""),
              "My Book 2\n");

    // One title too few or too many, titles without chapters, both lists: usage errors, and
    // nothing written.
    const std::string out = File("refused.mp3");
    // Two cuts need three titles and one cut needs two. In the last case both lists have the right
    // length, two, so only their use together can be the reason for the refusal.
    const std::vector<std::vector<std::string>> refused = {
        {"--chapters", "--at", "100,250", "--titles", "A,B"},
        {"--chapters", "--at", "100", "--titles", "A,B,C"},
        {"--titles", "A"},
        {"--chapters", "--at", "100", "--titles", "A,B", "--titles-file",
         dir->File("titles.txt").string()},
    };
    for (const auto& options : refused) {
        std::vector<std::string> args{
            "export", File("book.mp3"), "--from", "0", "--to", "400", "-o", out, "--quiet"};
        args.insert(args.end(), options.begin(), options.end());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, 2) << options.back() << ": " << run.err;
        // The cases share one output name, so a file left by an earlier case would fail the later
        // ones too.
        EXPECT_FALSE(fs::exists(out)) << options.back();
    }
    // The first refused case again, this time for its message: it must give both counts, and two
    // cuts count as three chapters.
    const CliRun few = Cli({"export", File("book.mp3"), "--from", "0", "--to", "400", "-o", out,
                            "--chapters", "--at", "100,250", "--titles", "A,B"});
    EXPECT_NE(few.err.find("--titles gives 2 titles for 3 chapters"), std::string::npos) << few.err;
}

TEST_F(Chapters, AFileWithoutChaptersAndOptionsWithoutChaptersAreRefused)
{
    const fs::path parts = dir->File("none");
    fs::create_directory(parts);
    const CliRun split = Cli({"split", File("book.mp3"), "--by-chapters", "-o", parts.string()});
    // Status 1, not 2: the arguments are well formed and it is the file that lacks what they ask
    // for. The export below has a mistake in the arguments themselves, --at without --chapters,
    // and gives 2.
    EXPECT_EQ(split.status, 1);
    EXPECT_NE(split.err.find("no ID3 v2 chapters"), std::string::npos) << split.err;
    EXPECT_TRUE(fs::is_empty(parts));
    EXPECT_EQ(Cli({"export", File("book.mp3"), "--from", "0", "--to", "100", "-o", File("x.mp3"),
                   "--at", "50"})
                  .status,
              2);
    EXPECT_FALSE(fs::exists(File("x.mp3")));
}

} // namespace
} // namespace mevrada::test
