// The catalogue CSV: exact lines for real and
// synthesised files, the whole file read back by an RFC 4180 reader, the file's life.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "analysis/analyser.h"
#include "base/file_error.h"
#include "frame_synth.h"
#include "job_test_support.h"
#include "jobs/catalog.h"
#include "jobs/job_runner.h"
#include "unprivileged.h"
#include "wizard/directory_scan.h"
#include "wizard/list_jobs.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Record = std::vector<std::string>;

// RFC 4180: records end in CR LF, fields are quoted, "" inside a quoted field is one quote.
std::vector<Record> ReadCsv(const std::string& text)
{
    std::vector<Record> records;
    Record record;
    std::string field;
    // True between an opening quote and its closing one. Commas and line ends read in that state
    // belong to the field, which is how a file name with a line break survives.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            // The doubled quote must be tested before the single one, or the first of the pair
            // would close the field. The text "a""b" gives a"b: the first inner quote is kept and
            // the second is skipped.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            record.push_back(field);
            field.clear();
        } else if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            // A comma ends only the field before it, so the last field of a record is pushed here,
            // together with the record.
            record.push_back(field);
            records.push_back(record);
            record.clear();
            field.clear();
            // Steps over the LF, which would otherwise be reported below as a character outside
            // quotes.
            ++i;
        } else {
            // Stricter than the standard, which also permits bare fields: an unquoted value, or a
            // lone CR or LF between fields, fails the test.
            ADD_FAILURE() << "character outside quotes: " << static_cast<int>(c);
        }
    }
    // Both are cleared at each CR LF, so anything left over was read after the last line end.
    EXPECT_TRUE(record.empty() && field.empty()) << "the last line has no CR LF";
    return records;
}

// Takes the file byte for byte, so comparisons see CR LF and non-ASCII bytes exactly as they were
// written.
std::string Text(const fs::path& path)
{
    const auto bytes = test::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

// Analyses one file and formats its row directly, without a scan or a run. The check is an EXPECT
// because ASSERT macros need a function returning void; after a failed analysis the row is still
// built and the comparison in the caller fails too.
std::string RowOf(const fs::path& path, bool tags)
{
    AnalysisFile file;
    MPEGData data;
    EXPECT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile) << path;
    return CatalogRowLine(data, tags);
}

// 1000 frames of one kind, optionally with an ID3 v1 tag.
void Synthesise(const fs::path& path, test::FrameSpec spec, const std::vector<uint8_t>& tag = {})
{
    // The tag goes in after the last frame, since ID3 v1 is found in the last 128 bytes of a file.
    // A default frame takes 144 * 128000 / 44100 = 417 whole bytes, so 1000 frames and a tag make
    // the 417128 bytes expected in the rows below.
    test::StreamBuilder stream;
    stream.Frames(spec, 1000);
    if (!tag.empty())
        stream.Append(tag);
    stream.WriteTo(path);
}

// The 17 columns every catalogue has, without the line end, so that the tag columns can follow.
// The raw strings need the delimiter c because a closing parenthesis followed by a quote, as after
// HH:MM:SS, would end a plain raw string.
const std::string Header =
    R"c("File Name","File Path","File Size","MPEG Version","MPEG Layer","MPEG Bit Rate",)c"
    R"c("MPEG Frames Total","Play Length (HH:MM:SS)","Sampling Rate","Channel Mode",)c"
    R"c("Mode Extension","Emphasis","Copyrighted","Original","Check Sum","ID3 v1 Tag","ID3 v2 Tag")c";
// Begins with a comma because it is appended straight to Header. Its six columns take indexes 17
// (title) to 22 (comment) in a record.
const std::string TagHeader =
    R"c(,"ID3 Title","ID3 Artist","ID3 Album","ID3 Year","ID3 Genre","ID3 Comment")c";

TEST(CatalogLines, CsvValueDoublesQuotesOnly)
{
    EXPECT_EQ(CsvValue("plain, text"), "\"plain, text\"");
    EXPECT_EQ(CsvValue("12\" Mix, Part 2"), "\"12\"\" Mix, Part 2\"");
    EXPECT_EQ(CsvValue(""), "\"\"");
    // Each of the two quotes is doubled, which makes four, and the enclosing pair brings the
    // result to six.
    EXPECT_EQ(CsvValue("\"\""), "\"\"\"\"\"\"");
}

TEST(CatalogLines, HeaderLines)
{
    EXPECT_EQ(CatalogHeaderLine(false), Header + "\r\n");
    EXPECT_EQ(CatalogHeaderLine(true), Header + TagHeader + "\r\n");
}

TEST(CatalogLines, RowsOfRealAndSynthesisedFiles)
{
    test::TempDir dir;
    const std::string folder = dir.Path.string() + "/";
    for (const char* name : {"cbr128.mp3", "vbr_xing.mp3", "crc.mp3", "mono.mp3", "mpeg2.mp3",
                             "mpeg25.mp3", "tagged.mp3", "layer2.mp2"})
        fs::copy_file(test::FixturePath(name), dir.File(name));
    // The file sizes in the table follow from these settings: 72 * 64000 / 22050 gives 208 whole
    // bytes a frame, so 208000 for 1000 frames, and 72 * 8000 / 8000 gives 72, so 72000.
    test::FrameSpec mpeg2;
    mpeg2.VersionCode = 2;
    mpeg2.BitrateIndex = 8;    // 64 kbit/s
    mpeg2.SampleRateIndex = 0; // 22050 Hz
    Synthesise(dir.File("s22050.mp3"), mpeg2);
    test::FrameSpec mpeg25;
    mpeg25.VersionCode = 0;
    mpeg25.BitrateIndex = 1;    // 8 kbit/s
    mpeg25.SampleRateIndex = 2; // 8000 Hz
    mpeg25.ChannelMode = 3;
    Synthesise(dir.File("s8000.mp3"), mpeg25);
    test::FrameSpec plain;
    Synthesise(dir.File("blues.mp3"), plain,
               test::MakeTagV1("Song", "Band", "Record", "1999", "note", 0));
    // Genre 200 has no name in the catalogue and leaves the cell empty, as 255 does for the next
    // file. Genre 0 is a real one, Blues, and must not be taken for a missing value.
    Synthesise(dir.File("genre200.mp3"), plain, test::MakeTagV1("T", "A", "B", "2001", "", 200));
    // Windows-1252 0xE9 is U+00E9; the title holds a quote and a comma.
    Synthesise(dir.File("quote.mp3"), plain,
               test::MakeTagV1("12\" Mix, Part 2", "Caf\xE9", "", "", "", 255));

    struct Case
    {
        const char* Name;
        bool Tags;
        std::string Values; // every value after the folder
    };
    // 1000 frames: 1152 samples at 44100 Hz and 576 at 22050 Hz are 26.12 s each, 576 at
    // 8000 Hz are 72 s.
    const std::string cbr = R"c("MPEG Version 1","Layer III","128","1000","00:00:26","44100",)c"
                            R"c("Stereo","Intensity OFF MS OFF","None","False","False","False",)c";
    // The fixtures of 86 frames play 86 * 1152 / 44100 = 2.25 s, shown as 00:00:02, so the play
    // length is cut to whole seconds. Rows with tags on carry six more cells, which are empty but
    // still present when the file has no tag.
    const Case cases[] = {
        {"cbr128.mp3", false,
         R"c("35944","MPEG Version 1","Layer III","128","86","00:00:02","44100","Stereo",)c"
         R"c("Intensity OFF MS OFF","None","False","True","False","False","False")c"},
        {"vbr_xing.mp3", false,
         R"c("20893","MPEG Version 1","Layer III","VBR","86","00:00:02","44100",)c"
         R"c("Joint Stereo (Stereo)","Intensity OFF MS ON","None","False","True","False",)c"
         R"c("False","False")c"},
        {"crc.mp3", false,
         R"c("35944","MPEG Version 1","Layer III","128","86","00:00:02","44100","Stereo",)c"
         R"c("Intensity OFF MS OFF","None","False","True","True","False","False")c"},
        {"mono.mp3", true,
         R"c("17972","MPEG Version 1","Layer III","64","86","00:00:02","44100",)c"
         R"c("Single Channel (Mono)","Intensity OFF MS OFF","None","False","True","False",)c"
         R"c("False","False","","","","","","")c"},
        {"mpeg2.mp3", false,
         R"c("18181","MPEG Version 2","Layer III","64","87","00:00:02","22050",)c"
         R"c("Joint Stereo (Stereo)","Intensity OFF MS ON","None","False","True","False",)c"
         R"c("False","False")c"},
        {"tagged.mp3", true,
         R"c("36774","MPEG Version 1","Layer III","128","86","00:00:02","44100","Stereo",)c"
         R"c("Intensity OFF MS OFF","None","False","True","False","True","True",)c"
         R"c("Fixture Title","Fixture Artist","Fixture Album","2004","Jazz","Fixture comment")c"},
        {"s22050.mp3", false,
         R"c("208000","MPEG Version 2","Layer III","64","1000","00:00:26","22050","Stereo",)c"
         R"c("Intensity OFF MS OFF","None","False","False","False","False","False")c"},
        {"s8000.mp3", false,
         R"c("72000","MPEG Version 2.5","Layer III","8","1000","00:01:12","8000",)c"
         R"c("Single Channel (Mono)","Intensity OFF MS OFF","None","False","False","False",)c"
         R"c("False","False")c"},
        {"blues.mp3", true,
         "\"417128\"," + cbr + R"c("True","False","Song","Band","Record","1999","Blues","note")c"},
        {"genre200.mp3", true,
         "\"417128\"," + cbr + R"c("True","False","T","A","B","2001","","")c"},
        {"quote.mp3", true,
         "\"417128\"," + cbr +
             "\"True\",\"False\",\"12\"\" Mix, Part 2\",\"Caf\xC3\xA9\",\"\","
             "\"\",\"\",\"\""},
    };
    for (const Case& c : cases) {
        // The name and folder depend on the temporary directory and are put in front here. The
        // folder cell ends with a slash.
        const std::string expected =
            "\"" + std::string(c.Name) + "\",\"" + folder + "\"," + c.Values + "\r\n";
        EXPECT_EQ(RowOf(dir.File(c.Name), c.Tags), expected) << c.Name;
    }
}

// A scan, the jobs of the catalogue rule and the run, as the wizard's Start does them.
RunResult MakeCatalog(const fs::path& folder, const fs::path& csv, bool tags, bool sub = false,
                      test::ScriptedReport* scripted = nullptr)
{
    // The order matters: BuildCatalogJobs works on the list that the scan has filled. The scan
    // must succeed even when it finds nothing, as with an empty folder.
    JobList jobs;
    ScanReport quiet;
    EXPECT_TRUE(ScanDirectory(jobs, folder.string(), "*.mp3", sub, quiet));
    BuildCatalogJobs(jobs, csv.string(), tags);
    test::ScriptedReport report;
    // Callers that need to cancel pass their own report; the others get a fresh one that is left
    // at its defaults.
    return RunJobs(jobs, scripted ? *scripted : report);
}

TEST(CatalogFile, ReadsBackAsTheRightCells)
{
    test::TempDir dir;
    fs::create_directory(dir.File("music"));
    // The names are chosen to strain the format: a comma with quotes here, then a line break, then
    // a byte that is not valid UTF-8.
    fs::copy_file(test::FixturePath("tagged.mp3"), dir.File("music/B, \"best\".mp3"));
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("music/a.mp3"));
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("music/line\nbreak.mp3"));
    fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("music/bad\xFFname.mp3"));
    test::WriteFile(dir.File("music/text.mp3"), std::vector<uint8_t>(3000, 'x'));
    const fs::path csv = dir.File("out.csv");
    ASSERT_EQ(MakeCatalog(dir.File("music"), csv, true).Outcome, RunOutcome::Finished);

    const auto records = ReadCsv(Text(csv));
    ASSERT_EQ(records.size(), 5u); // header and four MPEG files; text.mp3 has no row
    // 17 fixed columns and 6 tag columns; untagged files must have the empty cells as well.
    for (const Record& record : records)
        EXPECT_EQ(record.size(), 23u);
    EXPECT_EQ(records[0][0], "File Name");
    EXPECT_EQ(records[0][22], "ID3 Comment");
    // Name order, case-insensitive: a, B, bad, line.
    EXPECT_EQ(records[1][0], "a.mp3");
    // Plain byte order would put the capital B before a. Among the names starting with b, the
    // comma sorts before the letter a, so this one precedes bad.
    EXPECT_EQ(records[2][0], "B, \"best\".mp3");
    EXPECT_EQ(records[2][17], "Fixture Title");
    EXPECT_EQ(records[2][21], "Jazz");
    // The stray byte 0xFF is written as U+FFFD, three bytes in UTF-8, so the CSV stays valid text.
    EXPECT_EQ(records[3][0], "bad\xEF\xBF\xBDname.mp3");
    EXPECT_EQ(records[4][0], "line\nbreak.mp3");
    EXPECT_EQ(records[1][1], dir.File("music").string() + "/");
    EXPECT_EQ(records[1][2], "35944");
}

// A cell starting with =, +, -, @, a tab or a carriage return gets an apostrophe in front, whether
// the text came from a tag or from the file name. Only the first character counts.
TEST(CatalogFile, CellsASpreadsheetWouldRunAsFormulasAreMadeText)
{
    test::TempDir dir;
    fs::create_directory(dir.File("music"));
    // A real file whose tag holds =HYPERLINK(...), +1+1 and @SUM(1).
    fs::copy_file(test::FixturePath("csv_formula_in_tag.mp3"), dir.File("music/found.mp3"));
    test::FrameSpec plain;
    Synthesise(dir.File("music/=1+1.mp3"), plain,
               test::MakeTagV1("-2", "\tTab", "\rReturn", "1999", "a=b, not a formula", 0));
    const fs::path csv = dir.File("out.csv");
    ASSERT_EQ(MakeCatalog(dir.File("music"), csv, true).Outcome, RunOutcome::Finished);

    const auto records = ReadCsv(Text(csv));
    ASSERT_EQ(records.size(), 3u);
    const Record& synthesised = records[1]; // "=1+1.mp3" sorts before "found.mp3"
    EXPECT_EQ(synthesised[0], "'=1+1.mp3");
    EXPECT_EQ(synthesised[17], "'-2");
    EXPECT_EQ(synthesised[18], "'\tTab");
    EXPECT_EQ(synthesised[19], "'\rReturn");
    EXPECT_EQ(synthesised[20], "1999");
    // The equals sign is not the first character, so the comment is left unchanged.
    EXPECT_EQ(synthesised[22], "a=b, not a formula");
    const Record& found = records[2];
    EXPECT_EQ(found[0], "found.mp3");
    // Without the apostrophe this is 30 characters, the full width of an ID3 v1 title, which is
    // why the formula breaks off in the middle.
    EXPECT_EQ(found[17], "'=HYPERLINK(\"http://example.inv");
    EXPECT_EQ(found[18], "'+1+1");
    EXPECT_EQ(found[19], "Album");
    EXPECT_EQ(found[22], "'@SUM(1)");
    // The header line is the program's own text and stays as it is.
    EXPECT_EQ(records[0][0], "File Name");
}

TEST(CatalogFile, UnreadableFilesGetNoRowAndAreNamedInTheResult)
{
    // A file the system will not let us read is not the same as one that is not MPEG audio:
    // neither gets a row, but the run names the unreadable ones with the system's reason.
    test::TempDir dir;
    ::chmod(dir.Path.c_str(), 0777);
    // The test directory was opened to everyone because the run below works as another user, who
    // has to create out.csv in it.
    fs::create_directory(dir.File("music"));
    ::chmod(dir.File("music").c_str(), 0755);
    const auto place = [&](const char* name, mode_t mode) {
        fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File(name));
        ::chmod(dir.File(name).c_str(), mode);
    };
    place("music/a.mp3", 0644);
    place("music/b locked.mp3", 0);
    // Write permission alone does not allow reading, so mode 0200 has to be reported just like
    // mode 0.
    place("music/c locked.mp3", 0200);
    test::WriteFile(dir.File("music/text.mp3"), std::vector<uint8_t>(3000, 'x'));
    ::chmod(dir.File("music/text.mp3").c_str(), 0644);
    // The whole list is compared, so order counts, and text.mp3, which can be read but holds no
    // audio, must not appear in it.
    const std::vector<std::string> expected{
        dir.File("music/b locked.mp3").string() + ": cannot open: Permission denied",
        dir.File("music/c locked.mp3").string() + ": cannot open: Permission denied"};
    // Root can read files whatever their mode, so the run needs an ordinary user. The lambda
    // reports by its return value: an empty string is success, any other text says what went
    // wrong.
    const auto failure = test::AsUnprivilegedUser([&]() -> std::string {
        const RunResult result = MakeCatalog(dir.File("music"), dir.File("out.csv"), false);
        if (result.Outcome != RunOutcome::Finished)
            return "the run did not finish: " + result.Message;
        if (result.Unreadable != expected)
            return "unreadable: " + std::to_string(result.Unreadable.size()) + " files";
        const auto records = ReadCsv(Text(dir.File("out.csv")));
        if (records.size() != 2 || records[1][0] != "a.mp3")
            return std::to_string(records.size()) + " records";
        return {};
    });
    // No value at all means the user could not be changed, which is a skip; an empty string means
    // the checks ran and passed.
    if (!failure)
        GTEST_SKIP() << "running as root and cannot become another user";
    EXPECT_EQ(*failure, "");
}

TEST(CatalogFile, NoValidFileGivesTheHeaderOnly)
{
    test::TempDir dir;
    fs::create_directory(dir.File("empty"));
    ASSERT_EQ(MakeCatalog(dir.File("empty"), dir.File("none.csv"), false).Outcome,
              RunOutcome::Finished);
    EXPECT_EQ(Text(dir.File("none.csv")), Header + "\r\n");
    fs::create_directory(dir.File("junk"));
    // The name matches the scan pattern, but 500 zero bytes contain no frame sync, so the file
    // reaches the catalogue and gets no row.
    test::WriteFile(dir.File("junk/a.mp3"), std::vector<uint8_t>(500, 0));
    ASSERT_EQ(MakeCatalog(dir.File("junk"), dir.File("junk.csv"), true).Outcome,
              RunOutcome::Finished);
    EXPECT_EQ(Text(dir.File("junk.csv")), Header + TagHeader + "\r\n");
    // Only the two CSV files and the folders: no temporary file is left.
    int files = 0;
    // The iterator does not descend into folders, so junk/a.mp3 is not counted and the two files
    // are none.csv and junk.csv.
    for (const auto& entry : fs::directory_iterator(dir.Path))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

TEST(CatalogFile, ExistingCsvIsReplacedOnlyWhenTheRunFinishes)
{
    test::TempDir dir;
    fs::create_directory(dir.File("music"));
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("music") / name);
    const fs::path csv = dir.File("out.csv");
    test::WriteFile(csv, {'o', 'l', 'd'});
    test::ScriptedReport cancelling;
    // Stops the run once it is under way. The old text can survive only because rows go to a
    // temporary file until the run finishes.
    cancelling.CancelAtJob = 2;
    EXPECT_EQ(MakeCatalog(dir.File("music"), csv, false, false, &cancelling).Outcome,
              RunOutcome::Cancelled);
    EXPECT_EQ(Text(csv), "old");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir.Path))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1) << "the temporary CSV is removed";
    EXPECT_EQ(MakeCatalog(dir.File("music"), csv, false).Outcome, RunOutcome::Finished);
    // The header and one row for each of the three files.
    EXPECT_EQ(ReadCsv(Text(csv)).size(), 4u);
}

TEST(CatalogFile, MissingDestinationFolderFailsBeforeAnything)
{
    test::TempDir dir;
    JobList jobs;
    // The destination is checked while the jobs are built, so a wrong folder shows up before any
    // source file is analysed for its row.
    EXPECT_THROW(BuildCatalogJobs(jobs, dir.File("no/such/out.csv").string(), false), FileError);
    EXPECT_TRUE(jobs.empty());
}

TEST(CatalogFile, ReadOnlyDestinationFailsAndKeepsTheOldCsv)
{
    test::TempDir dir;
    fs::create_directory(dir.File("src"));
    fs::create_directory(dir.File("ro"));
    test::WriteFile(dir.File("src/out.csv"), {'o', 'l', 'd'});
    const fs::path folder = dir.File("ro");
    // An ordinary user is stopped by mode 0555 on the folder. Root ignores mode bits, so the rest
    // of the test needs a file system that is itself read-only.
    if (::geteuid() != 0) {
        ::chmod(dir.File("src").c_str(), 0555);
        JobList jobs;
        EXPECT_THROW(BuildCatalogJobs(jobs, dir.File("src/out.csv").string(), false), FileError);
        ::chmod(dir.File("src").c_str(), 0755);
        return;
    }
    // Two calls are needed because Linux ignores the read-only flag while a bind mount is being
    // made; the remount applies it. If only the second call fails, the bind mount is already in
    // place, so it is detached before the skip.
    if (::mount(dir.File("src").c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
        ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0) {
        ::umount2(folder.c_str(), MNT_DETACH);
        GTEST_SKIP() << "running as root without permission to make a read-only bind mount";
    }
    JobList jobs;
    bool threw = false;
    // Caught by hand because EXPECT_THROW checks the type only, and the message must show that the
    // read-only mount was the cause. It also lets the mount be detached before any result is
    // judged.
    try {
        BuildCatalogJobs(jobs, (folder / "out.csv").string(), false);
    } catch (const FileError& error) {
        threw = std::string(error.what()).find("Read-only") != std::string::npos;
    }
    ::umount2(folder.c_str(), MNT_DETACH);
    EXPECT_TRUE(threw);
    // Read through src, the folder that was mounted on ro, so it is the same file the build was
    // aimed at.
    EXPECT_EQ(Text(dir.File("src/out.csv")), "old");
}

} // namespace
} // namespace mevrada
