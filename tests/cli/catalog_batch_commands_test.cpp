// catalog and batch from the command line: options, exit statuses, reports and files.

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <sys/stat.h>

#include "cli_run.h"
#include "frame_synth.h"
#include "unprivileged.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;

using test::Cli;

// Lays out the folder that the tests share: two files at the top (a.mp3, notes.mp3) and two in
// sub. notes.mp3 has the extension but holds 100 bytes of 'x', so it is found as an entry yet is
// no MPEG file. The counts the tests expect follow from this: 4 entries and 3 usable files with
// --recursive, 2 and 1 without. Adding a file here changes those numbers.
void Tree(const fs::path& root)
{
    // Creates root as well as sub, so callers pass a path that does not exist yet.
    fs::create_directories(root / "sub");
    fs::copy_file(test::FixturePath("cbr128.mp3"), root / "a.mp3");
    // The upper-case extension checks that the search for files ignores case; the recursive counts
    // include this file.
    fs::copy_file(test::FixturePath("tagged.mp3"), root / "sub/B.MP3");
    fs::copy_file(test::FixturePath("mpeg2.mp3"), root / "sub/c.mp3");
    test::WriteFile(root / "notes.mp3", std::vector<uint8_t>(100, 'x'));
}

// Runs the command three times: recursive with a JSON report, then flat with --tags into the same
// CSV, then with relative paths. The content check reads what the second run left, so the order of
// the first two runs matters.
TEST(CliCatalog, WritesTheCsvAndReportsIt)
{
    test::TempDir dir;
    Tree(dir.File("m"));
    const std::string csv = dir.File("out.csv").string();
    auto run = Cli({"catalog", dir.File("m").string(), "-o", csv, "--recursive", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // All four files are entries; notes.mp3 gets no row, which leaves 3.
    EXPECT_NE(run.out.find("\"Entries\":4,\"Rows\":3,"), std::string::npos) << run.out;
    run = Cli({"catalog", dir.File("m").string(), "-o", csv, "--tags"});
    ASSERT_EQ(run.status, 0) << run.err;
    // Without --recursive only a.mp3 and notes.mp3 are seen, and only a.mp3 gives a row.
    EXPECT_NE(run.out.find("1 rows of 2 entries"), std::string::npos) << run.out;
    const auto bytes = test::ReadFile(csv);
    const std::string text(bytes.begin(), bytes.end());
    // One search covers the end of the heading line, the CRLF line ending and the start of the
    // first row.
    EXPECT_NE(text.find("\"ID3 Comment\"\r\n\"a.mp3\""), std::string::npos);
    // A folder given relative is named in full.
    const auto current = fs::current_path();
    // The working directory belongs to the whole process. It is put back before the ASSERT below,
    // because a failing ASSERT leaves the function at once and later tests would then start in a
    // folder already deleted.
    fs::current_path(dir.Path);
    run = Cli({"catalog", "m", "-o", "rel.csv"});
    fs::current_path(current);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto rel = test::ReadFile(dir.File("rel.csv"));
    EXPECT_NE(
        std::string(rel.begin(), rel.end()).find("\"a.mp3\",\"" + dir.Path.string() + "/m/\""),
        std::string::npos);
}

// Status 2 stands for a command line that lacks something, with the message naming the missing
// part; status 1 for a well-formed command that fails on the file system.
TEST(CliCatalog, BadFoldersAndDestinations)
{
    test::TempDir dir;
    Tree(dir.File("m"));
    struct Case
    {
        std::vector<std::string> Args;
        int Status;
        std::string Message;
    };
    const Case cases[] = {
        {{"catalog", dir.File("m").string()}, 2, "-o"},
        {{"catalog", "-o", dir.File("x.csv").string()}, 2, "DIR"},
        {{"catalog", dir.File("missing").string(), "-o", dir.File("x.csv").string()},
         1,
         "No such file"},
        {{"catalog", dir.File("m").string(), "-o", dir.File("no/x.csv").string()},
         1,
         "mevrada-cli catalog: cannot create a temporary file in " + dir.File("no").string() +
             ": No such file or directory\n"},
    };
    for (const Case& c : cases) {
        const auto run = Cli(c.Args);
        EXPECT_EQ(run.status, c.Status) << c.Args.back() << run.err;
        EXPECT_NE(run.err.find(c.Message), std::string::npos) << run.err;
    }
    // Two of the cases name x.csv as their destination, and neither may leave a file there.
    EXPECT_FALSE(fs::exists(dir.File("x.csv")));
}

TEST(CliBatch, DryRunListsAndChangesNothing)
{
    test::TempDir dir;
    Tree(dir.File("m"));
    const auto before = test::ReadFile(dir.File("m/a.mp3"));
    const auto run =
        Cli({"batch", dir.File("m").string(), "--recursive", "--normalise", "2", "--dry-run"});
    // A skipped file is not a failure: the status stays 0 although notes.mp3 is refused.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("would rewrite  " + dir.File("m/a.mp3").string() + "  (gain +2)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(
        run.out.find("skipped  " + dir.File("m/notes.mp3").string() + "  (Not a Valid MPEG File.)"),
        std::string::npos);
    // The MPEG 2 file's gains change too.
    EXPECT_NE(run.out.find("would rewrite  " + dir.File("m/sub/c.mp3").string() + "  (gain +2)"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.out.find("3 to rewrite, 1 skipped, 0 failed"), std::string::npos) << run.out;
    EXPECT_EQ(test::ReadFile(dir.File("m/a.mp3")), before);
    // Counts the four files of Tree plus the folder sub, so an output or temporary file left
    // behind would make it more than 5.
    EXPECT_EQ(std::distance(fs::recursive_directory_iterator(dir.File("m")),
                            fs::recursive_directory_iterator()),
              5);
}

// Mixes a folder and a single file in one call. The single file lies outside m, so it can only be
// reached through its own argument.
TEST(CliBatch, RewritesFilesAndFoldersAndReportsJson)
{
    test::TempDir dir;
    Tree(dir.File("m"));
    fs::copy_file(test::FixturePath("crc.mp3"), dir.File("single.mp3"));
    const auto before = test::ReadFile(dir.File("m/a.mp3"));
    const auto run = Cli({"batch", dir.File("m").string(), dir.File("single.mp3").string(),
                          "--title", "Batch", "--normalise", "-1", "--json"});
    ASSERT_EQ(run.status, 0) << run.err;
    // The title typed goes into a new ID3 v2 tag of the files without a tag.
    EXPECT_NE(run.out.find("\"Changes\":\"gain -1, new ID3 v2 tag\""), std::string::npos)
        << run.out;
    // notes.mp3 lies in the folder too, so this also shows that a file that is not MPEG does not
    // count as failed.
    EXPECT_NE(run.out.find("\"Failed\":[]"), std::string::npos) << run.out;
    EXPECT_NE(test::ReadFile(dir.File("m/a.mp3")), before);
    EXPECT_NE(test::ReadFile(dir.File("single.mp3")), test::ReadFile(test::FixturePath("crc.mp3")));
    // Without --recursive the sub-folder's files stay.
    EXPECT_EQ(test::ReadFile(dir.File("m/sub/B.MP3")),
              test::ReadFile(test::FixturePath("tagged.mp3")));
}

TEST(CliBatch, UsageErrorsAndFailures)
{
    test::TempDir dir;
    Tree(dir.File("m"));
    struct Case
    {
        std::vector<std::string> Args;
        int Status;
        std::string Message;
    };
    // Values that cannot be parsed or are out of range, such as 12 for --normalise, end with
    // status 2; a path that does not exist is found out only while working and ends with 1.
    const Case cases[] = {
        {{"batch"}, 2, "PATH"},
        {{"batch", dir.File("m").string(), "--start", "1:00"}, 2, "HH:MM:SS:XX"},
        {{"batch", dir.File("m").string(), "--length", "00:00:0x:00"}, 2, "HH:MM:SS:XX"},
        {{"batch", dir.File("m").string(), "--normalise", "12"}, 2, "--normalise"},
        {{"batch", dir.File("missing.mp3").string(), "--normalise", "1"}, 1, ""},
    };
    for (const Case& c : cases) {
        const auto run = Cli(c.Args);
        EXPECT_EQ(run.status, c.Status) << run.err << run.out;
        EXPECT_NE(run.err.find(c.Message), std::string::npos) << run.err;
    }
    // The reason for a failed path is part of the report on standard output, so it is looked for
    // in out, where the loop above searches err.
    const auto missing = Cli({"batch", dir.File("missing.mp3").string(), "--normalise", "1"});
    EXPECT_NE(missing.out.find("failed  " + dir.File("missing.mp3").string() +
                               "  (No such file or directory)"),
              std::string::npos)
        << missing.out;
    // --start alone keeps the rest of each file.
    const auto cut = Cli({"batch", dir.File("m/a.mp3").string(), "--start", "00:00:01:00"});
    EXPECT_EQ(cut.status, 0) << cut.err;
    // a.mp3 began as a copy of cbr128.mp3, so leaving out its first second must make it smaller
    // than the fixture.
    EXPECT_LT(fs::file_size(dir.File("m/a.mp3")), fs::file_size(test::FixturePath("cbr128.mp3")));
}

TEST(CliCatalogAndBatch, UnreadableFilesAreNamedWithTheSystemsReason)
{
    // As an ordinary user: a file without read permission has no catalogue line and is named
    // with its count; Batch Mode reports it as failed (not as "not MPEG audio") and fails.
    test::TempDir dir;
    ::chmod(dir.Path.c_str(), 0777);
    // The folders are opened to everyone because the commands run as another user when the test is
    // started by root: that user must create c.csv in the outer folder and rewrite a.mp3 in this
    // one.
    fs::create_directory(dir.File("m"));
    ::chmod(dir.File("m").c_str(), 0777);
    for (const char* name : {"m/a.mp3", "m/locked.mp3"})
        fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File(name));
    ::chmod(dir.File("m/a.mp3").c_str(), 0666);
    ::chmod(dir.File("m/locked.mp3").c_str(), 0222);
    const std::string locked = dir.File("m/locked.mp3").string();
    // Root may read a file whatever its mode, so the commands have to run without privileges. The
    // function checks nothing through gtest; it collects each mismatch as text and returns it, and
    // an empty text means that all was as expected.
    const auto failure = test::AsUnprivilegedUser([&]() -> std::string {
        std::string failures;
        const auto catalog =
            Cli({"catalog", dir.File("m").string(), "-o", dir.File("c.csv").string()});
        // An unreadable file does not fail the catalogue: the status is 0 and the file is only
        // named on standard error. The batch below ends with 1 for the same file.
        if (catalog.status != 0)
            failures += "catalog exit " + std::to_string(catalog.status) + "\n";
        if (catalog.err != "mevrada-cli catalog: " + locked +
                               ": cannot open: Permission denied\n"
                               "mevrada-cli catalog: 1 of 2 files could not be read; they have "
                               "no line\n")
            failures += "catalog said: " + catalog.err;
        if (catalog.out.find("  1 rows of 2 entries  ") == std::string::npos)
            failures += "catalog wrote: " + catalog.out;
        const auto batch = Cli({"batch", dir.File("m").string(), "--normalise", "1"});
        if (batch.status != 1)
            failures += "batch exit " + std::to_string(batch.status) + "\n";
        if (batch.out.find("failed  " + locked + "  (cannot open: Permission denied)\n") ==
                std::string::npos ||
            batch.out.find("1 rewritten, 0 skipped, 1 failed") == std::string::npos)
            failures += "batch wrote: " + batch.out;
        return failures;
    });
    // No value means that the function could not be run as another user. GTEST_SKIP returns from
    // the test, so the result is not dereferenced below.
    if (!failure)
        GTEST_SKIP() << "running as root and cannot become another user";
    EXPECT_EQ(*failure, "");
    ::chmod(locked.c_str(), 0644);
    // The failed file must still hold its old bytes; it was writable throughout, so its mode alone
    // did not protect it.
    EXPECT_EQ(test::ReadFile(locked), test::ReadFile(test::FixturePath("cbr128.mp3")));
}

} // namespace
} // namespace mevrada
