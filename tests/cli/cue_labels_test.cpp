// Cue sheets and label files as sources of markers: a table of sheets (character sets, pre-gaps,
// another FILE name, 99 tracks, bad sheets), label files, and the sheets and label files that
// sections writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "decoder.h"

namespace mevrada::test {
namespace {

namespace fs = std::filesystem;

void WriteText(const fs::path& path, const std::string& text)
{
    // The temporary stream is closed at the end of the statement, so the file is complete before a
    // command reads it. Binary mode keeps byte order marks and line ends as the case wrote them.
    std::ofstream(path, std::ios::binary) << text;
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // Stream buffer iterators skip nothing, so zero bytes and white space come through, which
    // TagTitle needs for its offsets from the end.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The ID3 v1 title of a written part: 30 bytes after "TAG".
std::string TagTitle(const fs::path& path)
{
    // An ID3 v1 tag is the last 128 bytes of a file. The size is tested first, because the
    // subtraction is unsigned and would wrap round on a shorter file.
    const std::string bytes = ReadText(path);
    if (bytes.size() < 128 || bytes.compare(bytes.size() - 128, 3, "TAG") != 0)
        return "(no tag)";
    // The title begins 3 bytes into the tag, at 128 - 3 = 125 bytes from the end. A title that
    // fills its 30 bytes has no zero, and find then returns npos, which keeps them all.
    std::string title = bytes.substr(bytes.size() - 125, 30);
    return title.substr(0, title.find('\0'));
}

std::vector<fs::path> Parts(const fs::path& folder)
{
    std::vector<fs::path> parts;
    for (const auto& entry : fs::directory_iterator(folder))
        parts.push_back(entry.path());
    // A folder is listed in no particular order. Sorting by path puts "Part 01" before "Part 02",
    // and the decoding test needs that order to join the parts.
    std::sort(parts.begin(), parts.end());
    return parts;
}

// One album file is made for the whole suite and only read by the tests, since encoding 110
// seconds for each would be slow. Tests share the folder, so their file names must differ.
class CueSheets : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        dir = new TempDir;
        // 110 seconds of sound, room for 99 tracks a second apart.
        audio = dir->File("album.mp3").string();
        // -R makes the noise the same on each run. lame gets a bit rate but no sample rate, so it
        // picks the rate itself; the tests do not count on 44100 Hz in the encoded file.
        const std::string command = "sox -q -R -n -r 44100 -c 2 -b 16 '" +
                                    dir->File("album.wav").string() +
                                    "' synth 110 pinknoise gain -n -10 && lame --quiet -b 64 '" +
                                    dir->File("album.wav").string() + "' '" + audio + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    static void TearDownTestSuite() { delete dir; }
    static inline TempDir* dir = nullptr;
    static inline std::string audio;
};

std::string Track(int n, const std::string& title, const std::string& index)
{
    // Track numbers have two digits. The title goes in as raw bytes, so a case can use any
    // character set, and index is one or more complete lines, so a case can add an INDEX 00.
    const std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    return "  TRACK " + number + " AUDIO\r\n    TITLE \"" + title + "\"\r\n" + index;
}

TEST_F(CueSheets, TableOfSheets)
{
    std::string many = "FILE \"album.wav\" WAVE\n";
    // Track n starts at n - 1 seconds: track 99 starts at 98 s, written 01:38:00, still inside the
    // 110 seconds. The "0" put before the minutes is right for starts below ten minutes.
    for (int n = 1; n <= 99; ++n)
        many += Track(n, "T" + std::to_string(n),
                      "    INDEX 01 0" + std::to_string((n - 1) / 60) + ":" +
                          std::string((n - 1) % 60 < 10 ? "0" : "") + std::to_string((n - 1) % 60) +
                          ":00\r\n");
    struct Case
    {
        const char* Name;
        std::string Sheet;
        std::vector<std::string> Args; // besides --cue
        int Status;
        // The number of files expected in the output folder; a refused sheet must leave none, even
        // if its first tracks are good.
        std::size_t Parts;
        // Compared only when a case yields two parts or more; the refused cases leave them empty.
        std::string FirstTitle, SecondTitle; // ID3 v1 bytes
        std::string Message;                 // in stderr
    };
    const std::string head = "PERFORMER \"Band\"\r\nFILE \"album.mp3\" MP3\r\n";
    // The accented letters take two bytes each in UTF-8 and one in the ID3 v1 title: C3 A9 must
    // come out as E9.
    const std::string two = Track(1, "Caf\xC3\xA9", "    INDEX 01 00:00:00\r\n") +
                            Track(2, "Na\xC3\xAFve", "    INDEX 01 00:30:00\r\n");
    // String literals are split after "\xF3" because the "d" that follows is a hex digit and would
    // join the escape. In the pre-gap case track 1 starts at two seconds, yet two parts are
    // expected, so the sound before it makes no part of its own. A sheet that names another file
    // is accepted with a message.
    const Case cases[] = {
        {"UTF-8", head + two, {}, 0, 2, "Caf\xE9", "Na\xEFve", ""},
        {"UTF-8 with BOM", "\xEF\xBB\xBF" + head + two, {}, 0, 2, "Caf\xE9", "Na\xEFve", ""},
        {"Windows-1252",
         head + Track(1, "Caf\xE9", "    INDEX 01 00:00:00\r\n") +
             Track(2, "\x93Quoted\x94", "    INDEX 01 00:30:00\r\n"),
         {},
         0,
         2,
         "Caf\xE9",
         "\x93Quoted\x94",
         ""},
        {"named ISO-8859-2",
         head +
             Track(1,
                   "\xB3\xF3"
                   "d\xBC",
                   "    INDEX 01 00:00:00\r\n") +
             Track(2, "B", "    INDEX 01 00:30:00\r\n"),
         {"--cue-encoding", "ISO-8859-2"},
         0,
         2,
         "?\xF3"
         "d?", // no Windows-1252 byte for l-stroke and z-acute
         "B",
         ""},
        {"INDEX 00 pre-gaps",
         head + Track(1, "A", "    INDEX 01 00:02:00\r\n") +
             Track(2, "B", "    INDEX 00 00:28:00\r\n    INDEX 01 00:30:00\r\n"),
         {},
         0,
         2,
         "A",
         "B",
         ""},
        {"another FILE name",
         "FILE \"rip.wav\" WAVE\r\n" + two,
         {},
         0,
         2,
         "Caf\xE9",
         "Na\xEFve",
         "names 'rip.wav'"},
        {"99 tracks", many, {}, 0, 99, "T1", "T2", ""},
        {"a track past the end",
         head + two + Track(3, "C", "    INDEX 01 05:00:00\r\n"),
         {},
         1,
         0,
         "",
         "",
         "track 3 starts at 05:00:00, past the end"},
        {"not a sheet", "Hello, world\n", {}, 1, 0, "", "", "not a cue sheet"},
        {"times out of order",
         head + Track(1, "A", "    INDEX 01 00:30:00\r\n") +
             Track(2, "B", "    INDEX 01 00:10:00\r\n"),
         {},
         1,
         0,
         "",
         "",
         "track 2 starts at 00:10:00, not after track 1"},
        {"an unknown character set",
         head + two,
         {"--cue-encoding", "NO-SUCH-SET"},
         1,
         0,
         "",
         "",
         "unknown character set"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const fs::path sheet = dir->File("sheet" + std::to_string(i) + ".cue");
        // The increment belongs to this second use of i, so the sheet and the folder of a case
        // carry the same number. Each case has its own folder, so the count of parts is not mixed
        // up with another's.
        const fs::path out = dir->File("out" + std::to_string(i++));
        fs::create_directory(out);
        WriteText(sheet, c.Sheet);
        std::vector<std::string> args{"split", audio,        "--cue",  sheet.string(),
                                      "-o",    out.string(), "--quiet"};
        args.insert(args.end(), c.Args.begin(), c.Args.end());
        const CliRun run = Cli(args);
        EXPECT_EQ(run.status, c.Status) << c.Name << ": " << run.err;
        const auto parts = Parts(out);
        EXPECT_EQ(parts.size(), c.Parts) << c.Name;
        if (!c.Message.empty()) {
            EXPECT_NE(run.err.find(c.Message), std::string::npos) << c.Name << ": " << run.err;
        }
        // Keeps the refused cases out, where there is no part to read a title from.
        if (parts.size() >= 2) {
            EXPECT_EQ(TagTitle(out / "Part 01 - album.mp3"), c.FirstTitle) << c.Name;
            EXPECT_EQ(TagTitle(out / "Part 02 - album.mp3"), c.SecondTitle) << c.Name;
        }
    }
}

TEST_F(CueSheets, ExactCutsDecodeBackToBackAsTheSourceAndSectionsWritesSheets)
{
    const fs::path sheet = dir->File("exact.cue");
    // The last field counts 75ths of a second, so 00:10:33 is 10.44 s and 01:02:70 is 62.93 s.
    WriteText(sheet, "FILE \"album.mp3\" MP3\n" + Track(1, "A", "    INDEX 01 00:00:00\n") +
                         Track(2, "B", "    INDEX 01 00:10:33\n") +
                         Track(3, "C", "    INDEX 01 01:02:70\n"));
    const fs::path out = dir->File("exact");
    fs::create_directory(out);
    const CliRun run =
        Cli({"split", audio, "--cue", sheet.string(), "--exact", "-o", out.string(), "--quiet"});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto parts = Parts(out);
    ASSERT_EQ(parts.size(), 3u);
    // Decoded one after another, the parts give the source's samples: as many, each the same
    // but for a rare rounding by one (libmpg123's resynthesis of an MPEG 2 stream after a cut).
    std::vector<std::uint8_t> joined;
    for (const fs::path& part : parts) {
        const Pcm pcm = DecodePcm(part.string());
        joined.insert(joined.end(), pcm.Bytes.begin(), pcm.Bytes.end());
    }
    const std::vector<std::uint8_t> source = DecodePcm(audio).Bytes;
    // Must stop on a mismatch: the loop below runs over the source's size and indexes joined with
    // it.
    ASSERT_EQ(joined.size(), source.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i + 1 < source.size(); i += 2) {
        // The samples are 16-bit with the low byte first. The cast restores the sign: the bytes FF
        // FF make 65535, which becomes -1, so the difference is taken between real sample values.
        const int x = static_cast<std::int16_t>(joined[i] | joined[i + 1] << 8);
        const int y = static_cast<std::int16_t>(source[i] | source[i + 1] << 8);
        EXPECT_LE(std::abs(x - y), 1) << "sample " << i / 2;
        differing += x != y;
    }
    // source.size() / 2 is the number of samples, so at most one in a thousand may differ. For
    // 4,000,000 bytes, that is 2,000,000 samples, 2000 may.
    EXPECT_LE(differing * 1000, source.size() / 2);

    // The sections of the sheet written back as a sheet and a label file, then read again.
    const fs::path cue = dir->File("back.cue"), labels = dir->File("back.txt");
    const CliRun sections = Cli({"sections", audio, "--cue", sheet.string(), "--write-cue",
                                 cue.string(), "--write-labels", labels.string()});
    ASSERT_EQ(sections.status, 0) << sections.err;
    const std::string written = ReadText(cue);
    EXPECT_NE(written.find("TITLE \"B\""), std::string::npos) << written;
    EXPECT_NE(written.find("TRACK 03 AUDIO"), std::string::npos) << written;
    const CliRun again = Cli({"sections", audio, "--cue", cue.string()});
    // The sheet that was written must lead to the same listing as the one it came from, so the
    // times in it have to fall on the same cuts when read back. The label file has to pass the
    // same test.
    EXPECT_EQ(again.out, sections.out);
    const CliRun fromLabels = Cli({"sections", audio, "--labels", labels.string()});
    EXPECT_EQ(fromLabels.out, sections.out) << ReadText(labels);
}

TEST_F(CueSheets, LabelFilesAndTheirErrors)
{
    struct Case
    {
        const char* Name;
        std::string Labels;
        int Status;
        std::size_t Parts;
        std::string Message;
    };
    const Case cases[] = {
        {"three labels", "0.000000\t0.000000\tIntro\n20.5\t21\tVerse\r\n75.25\t80.0\tEnd\n", 0, 3,
         ""},
        {"point labels", "10\n40\n", 0, 3, ""},
        {"not a label file", "<html>\n", 1, 0, "line 1: not a label"},
        {"out of order", "30\t31\tB\n10\t11\tA\n", 1, 0, "line 2: the label starts before"},
        {"end before start", "30\t20\tA\n", 1, 0, "line 1: the label ends before"},
        {"past the end", "10\t11\tA\n500\t501\tB\n", 1, 0, "past the end"},
        {"empty", "\n\n", 1, 0, "no label"},
    };
    int i = 0;
    for (const Case& c : cases) {
        const fs::path file = dir->File("labels" + std::to_string(i) + ".txt");
        const fs::path out = dir->File("lout" + std::to_string(i++));
        fs::create_directory(out);
        WriteText(file, c.Labels);
        const CliRun run =
            Cli({"split", audio, "--labels", file.string(), "-o", out.string(), "--quiet"});
        EXPECT_EQ(run.status, c.Status) << c.Name << ": " << run.err;
        // A refused label file must leave the folder empty, also when an earlier label in it was
        // good.
        EXPECT_EQ(Parts(out).size(), c.Parts) << c.Name;
        if (!c.Message.empty()) {
            EXPECT_NE(run.err.find(c.Message), std::string::npos) << c.Name << ": " << run.err;
        }
    }
}

} // namespace
} // namespace mevrada::test
