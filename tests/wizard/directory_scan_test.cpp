// The directory scan: order, masks, sub-folders, links, bad folders, pause and cancel.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include "frame_synth.h"
#include "unprivileged.h"
#include "wizard/directory_scan.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;

// Feeds scripted answers to a scan and records what the scan reports. Nothing is reset between
// scans: Counts and PauseChecks go on growing, so a scan that needs its own pause or cancel point
// needs a new object.
class RecordingReport final : public ScanReport
{
public:
    int CancelAtEntry = 0; // cancel once this many entries were found (0 = never)
    int PausedPolls = 0;   // PauseRequested answers true this many times
    int PauseChecks = 0;
    std::vector<std::string> Skipped;
    std::vector<int> Counts;

    // Keeps the running count the scan passes and drops the name. The number of counts kept is
    // also what CancelRequested goes by.
    void EntryFound(const std::string&, int count) override { Counts.push_back(count); }
    void FolderSkipped(const std::string& folder, const std::string&) override
    {
        Skipped.push_back(folder);
    }
    // The counter goes up before it is compared: with PausedPolls at 3, calls 1 to 3 answer true
    // and call 4 answers false. With 0 the first call already answers false.
    bool PauseRequested() override { return ++PauseChecks <= PausedPolls; }
    bool CancelRequested() override
    {
        // Once true it stays true, because Counts only grows. The test against 0 comes first, as
        // an empty Counts would otherwise satisfy a limit of 0 and cancel at once.
        return CancelAtEntry > 0 && static_cast<int>(Counts.size()) >= CancelAtEntry;
    }
};

void Touch(const fs::path& path)
{
    // Three bytes that are no MPEG frame are enough, as these tests depend on names and not on
    // contents.
    test::WriteFile(path, {1, 2, 3});
}

// The sources found, relative to root.
std::vector<std::string> Scan(const fs::path& root, const std::string& mask, bool sub,
                              ScanReport* report = nullptr, bool* completed = nullptr)
{
    JobList jobs;
    // Stands in when the caller passes no report. Its zero settings mean it neither pauses nor
    // cancels.
    RecordingReport quiet;
    const bool done = ScanDirectory(jobs, root.string() + "/", mask, sub, report ? *report : quiet);
    if (completed)
        *completed = done;
    std::vector<std::string> found;
    for (const JobStacker& job : jobs) {
        // EXPECT_ and not ASSERT_, because a fatal assertion returns without a value and does not
        // compile in a function that returns a vector.
        EXPECT_TRUE(job.TempFile.empty() && job.DestFile.empty());
        // The extra 1 drops the delimiter after the root: with root "/tmp/t", "/tmp/t/x/b.mp3" is
        // cut at 7 and leaves "x/b.mp3".
        found.push_back(job.SourceFile.substr(root.string().size() + 1));
    }
    return found;
}

using Names = std::vector<std::string>;

// z.mp3 has to come before w/d.mp3 although w sorts before z, since a folder's own files precede
// its sub-folders. Folder x is made before w, so creation order would give another result.
TEST(DirectoryScan, OwnEntriesFirstThenSubFoldersDepthFirst)
{
    test::TempDir dir;
    Touch(dir.File("a.mp3"));
    fs::create_directories(dir.File("x/y"));
    Touch(dir.File("x/b.mp3"));
    Touch(dir.File("x/y/c.mp3"));
    fs::create_directory(dir.File("w"));
    Touch(dir.File("w/d.mp3"));
    Touch(dir.File("z.mp3"));
    EXPECT_EQ(Scan(dir.Path, "*.mp3", true),
              (Names{"a.mp3", "z.mp3", "w/d.mp3", "x/b.mp3", "x/y/c.mp3"}));
    EXPECT_EQ(Scan(dir.Path, "*.mp3", false), (Names{"a.mp3", "z.mp3"}));
    // The folder may be given without its trailing delimiter.
    JobList jobs;
    RecordingReport report;
    ASSERT_TRUE(ScanDirectory(jobs, dir.Path.string(), "*.mp3", false, report));
    // Without an added delimiter the name would run straight on from the folder's, as in
    // "/tmp/ta.mp3".
    EXPECT_EQ(jobs.front().SourceFile, dir.File("a.mp3").string());
}

TEST(DirectoryScan, StarDotStarListsASubFolderAsAnEntry)
{
    test::TempDir dir;
    Touch(dir.File("a.mp3"));
    fs::create_directory(dir.File("x"));
    Touch(dir.File("x/b.mp3"));
    // The folder x has no dot and still matches "*.*". It is listed even with sub-folders off, but
    // its contents are not.
    EXPECT_EQ(Scan(dir.Path, "*.*", false), (Names{"a.mp3", "x"}));
    EXPECT_EQ(Scan(dir.Path, "*.*", true), (Names{"a.mp3", "x", "x/b.mp3"}));
    // In plain byte order README would come before a.mp3, as capitals sort below small letters.
    // Ignoring case puts it between a and x.
    Touch(dir.File("README"));
    EXPECT_EQ(Scan(dir.Path, "*.*", false), (Names{"a.mp3", "README", "x"}));
}

TEST(DirectoryScan, MasksAndOrderIgnoreCase)
{
    test::TempDir dir;
    for (const char* name : {"c.mp3", "B.MP3", "a.Mp3", "d.mp2", "e.mpa", "f.wav", "G.m4a"})
        Touch(dir.File(name));
    EXPECT_EQ(Scan(dir.Path, "*.mp3", false), (Names{"a.Mp3", "B.MP3", "c.mp3"}));
    EXPECT_EQ(Scan(dir.Path, "*.mp*", false), (Names{"a.Mp3", "B.MP3", "c.mp3", "d.mp2", "e.mpa"}));
    EXPECT_EQ(Scan(dir.Path, "*.m*", false),
              (Names{"a.Mp3", "B.MP3", "c.mp3", "d.mp2", "e.mpa", "G.m4a"}));
    EXPECT_TRUE(MaskMatches("*.*", "no-dot"));
    // The mask has to cover the name to its end, so ".mp3" in the middle is not enough.
    EXPECT_FALSE(MaskMatches("*.mp3", "a.mp3.txt"));
}

TEST(DirectoryScan, NamesWithSpacesQuotesNewlinesAndBadBytes)
{
    test::TempDir dir;
    // The byte FF cannot occur in valid UTF-8, so the scan must pass names through as raw bytes.
    // The list is already in scan order, which lets it serve as the expected result too.
    const Names names{"a b.mp3", "c\"d.mp3", "e\nf.mp3", "g\xFFh.mp3"};
    for (const std::string& name : names)
        Touch(dir.Path / name);
    EXPECT_EQ(Scan(dir.Path, "*.mp3", false), names);
}

TEST(DirectoryScan, LinksToFoldersAreNotFollowedLinksToFilesAreListed)
{
    test::TempDir dir;
    fs::create_directory(dir.File("x"));
    Touch(dir.File("x/a.mp3"));
    fs::create_directory_symlink("..", dir.File("x/loop"));     // a loop
    fs::create_directory_symlink(dir.File("x"), dir.File("y")); // the same folder again
    fs::create_symlink(dir.File("x/a.mp3"), dir.File("link.mp3"));
    // Following y would add y/a.mp3, and following x/loop would lead back to the root and into x
    // again.
    EXPECT_EQ(Scan(dir.Path, "*.mp3", true), (Names{"link.mp3", "x/a.mp3"}));
    // Listed as entries when they match, never entered.
    EXPECT_EQ(Scan(dir.Path, "*", true), (Names{"link.mp3", "x", "y", "x/a.mp3", "x/loop"}));
}

TEST(DirectoryScan, MissingFolderAddsNothingAndIsReported)
{
    test::TempDir dir;
    RecordingReport report;
    bool completed = false;
    EXPECT_TRUE(Scan(dir.File("missing"), "*.mp3", true, &report, &completed).empty());
    // A folder that cannot be opened is not a cancel: the scan still counts as completed.
    EXPECT_TRUE(completed);
    ASSERT_EQ(report.Skipped.size(), 1u);
}

TEST(DirectoryScan, UnreadableSubFolderIsSkipped)
{
    test::TempDir dir;
    Touch(dir.File("a.mp3"));
    fs::create_directory(dir.File("locked"));
    Touch(dir.File("locked/b.mp3"));
    fs::create_directory(dir.File("open"));
    Touch(dir.File("open/c.mp3"));
    ::chmod(dir.Path.c_str(), 0755);
    ::chmod(dir.File("locked").c_str(), 0);
    // Root lists any folder: the scan runs as user "nobody".
    const auto failure = test::AsUnprivilegedUser([&]() -> std::string {
        RecordingReport report;
        const auto found = Scan(dir.Path, "*.mp3", true, &report);
        if (found != Names{"a.mp3", "open/c.mp3"})
            return "found " + std::to_string(found.size()) + " files";
        // The skipped folder is reported with its trailing delimiter.
        if (report.Skipped.size() != 1 || report.Skipped[0] != dir.File("locked").string() + "/")
            return "the locked folder was not the one skipped";
        return {};
    });
    ::chmod(dir.File("locked").c_str(), 0755);
    // An empty result means the scan could not be run as another user. The folder's mode is
    // restored before this point, so the skip does not leave it locked.
    if (!failure)
        GTEST_SKIP() << "running as root and cannot become another user";
    EXPECT_EQ(*failure, "") << "the locked folder is skipped, the others scanned";
}

TEST(DirectoryScan, PauseWaitsAndCancelStopsKeepingWhatWasFound)
{
    test::TempDir dir;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3", "d.mp3"})
        Touch(dir.File(name));
    fs::create_directory(dir.File("x"));
    Touch(dir.File("x/e.mp3"));
    RecordingReport paused;
    paused.PausedPolls = 3;
    EXPECT_EQ(Scan(dir.Path, "*.mp3", true, &paused).size(), 5u);
    // More than three checks show that the scan asked again after the three true answers and then
    // went on to find all five files.
    EXPECT_GT(paused.PauseChecks, 3);
    RecordingReport cancelling;
    cancelling.CancelAtEntry = 2;
    bool completed = true;
    EXPECT_EQ(Scan(dir.Path, "*.mp3", true, &cancelling, &completed), (Names{"a.mp3", "b.mp3"}));
    EXPECT_FALSE(completed);
    // The cancel takes effect before a third entry is reported, and the two jobs already added
    // stay in the list.
    EXPECT_EQ(cancelling.Counts, (std::vector<int>{1, 2}));
}

TEST(DirectoryScan, AHundredThousandEntriesInLinearTime)
{
    test::TempDir dir;
    char name[32];
    for (int i = 0; i < 100000; ++i) {
        // Names are made in falling order, so the scan has real sorting to do: i = 0 gives
        // f099999.MP3 and i = 99999 gives f000000.mp3. The mixed case of the extension exercises
        // the mask as well.
        std::snprintf(name, sizeof name, "f%06d.%s", 99999 - i, i % 2 ? "mp3" : "MP3");
        const int fd = ::open(dir.File(name).c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ::close(fd);
    }
    // The clock starts after the files are made, so only the scan is timed.
    const auto start = std::chrono::steady_clock::now();
    const auto found = Scan(dir.Path, "*.mp3", true);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Fatal, because front() and back() below need a list that is not empty.
    ASSERT_EQ(found.size(), 100000u);
    EXPECT_EQ(found.front(), "f000000.mp3");
    EXPECT_EQ(found.back(), "f099999.MP3");
    // Quadratic work on 100,000 entries would take minutes; a loaded or sanitised build takes
    // seconds.
    EXPECT_LT(seconds, 60.0);
}

} // namespace
} // namespace mevrada
