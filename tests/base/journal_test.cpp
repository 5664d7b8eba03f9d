// The undo journal of changes in place: a complete one puts the old bytes back, one cut short
// or damaged is taken as never written (the file untouched), one whose file was replaced since
// touches nothing, and the clean-up of leftovers applies the journals of dead processes only.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "base/file_error.h"
#include "base/files.h"
#include "base/journal.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The file's bytes with the ranges overwritten by `value`, as a change in progress leaves them.
void Scribble(const fs::path& file, const std::vector<std::pair<std::size_t, std::size_t>>& ranges,
              std::uint8_t value)
{
    Bytes bytes = test::ReadFile(file);
    for (const auto& [at, n] : ranges)
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at), n, value);
    // In place, as the change writes: the inode stays.
    FILE* out = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), out), bytes.size());
    std::fclose(out);
}

struct Fixture
{
    test::TempDir Dir;
    fs::path File = Dir.File("song.mp3");
    Bytes Old = test::CountingBytes(5000);
    // The third range crosses the file's first 4096-byte boundary.
    std::vector<std::pair<std::size_t, std::size_t>> Ranges{{0, 10}, {1234, 1}, {4000, 200}};

    // The change the journal is written for: every range filled with 0xEE.
    std::vector<Bytes> New;

    std::string Journal()
    {
        test::WriteFile(File, Old);
        std::vector<JournalRange> ranges;
        New.clear();
        for (const auto& [at, n] : Ranges)
            New.emplace_back(n, std::uint8_t{0xEE});
        for (std::size_t i = 0; i < Ranges.size(); ++i) {
            const auto [at, n] = Ranges[i];
            ranges.push_back(
                {static_cast<std::int64_t>(at), std::span(Old).subspan(at, n), New[i]});
        }
        return WriteJournal(File.string(), ranges);
    }
};

// A process id that no process has now: a child that has exited and been waited for.
long DeadProcess()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

TEST(Journal, IsNamedAsOurTemporaryFilesAndPutsTheOldBytesBack)
{
    Fixture f;
    const std::string journal = f.Journal();
    const std::string name = fs::path(journal).filename().string();
    EXPECT_TRUE(name.starts_with("jnl")) << name;
    EXPECT_EQ(TempFileOwner(name), static_cast<long>(::getpid()));
    EXPECT_EQ(fs::path(journal).parent_path(), f.Dir.Path);

    Scribble(f.File, f.Ranges, 0xEE);
    ASSERT_NE(test::ReadFile(f.File), f.Old);
    const JournalRecovery recovery = RollBackJournal(journal);
    EXPECT_EQ(recovery.Outcome, JournalOutcome::RolledBack);
    EXPECT_EQ(recovery.Target, f.File.string());
    EXPECT_TRUE(test::ReadFile(f.File) == f.Old);
    EXPECT_FALSE(fs::exists(journal));
}

TEST(Journal, AChangeStoppedAnywhereIsRolledBackButNotAFileChangedSinceByAnother)
{
    struct Case
    {
        const char* Name;
        std::vector<std::pair<std::size_t, std::size_t>> Written; // with the change's 0xEE
        std::vector<std::pair<std::size_t, std::size_t>> Foreign; // with another program's 0x55
        JournalOutcome Outcome;
    };
    const Case cases[] = {
        {"nothing written yet", {}, {}, JournalOutcome::RolledBack},
        {"the first range written", {{0, 10}}, {}, JournalOutcome::RolledBack},
        {"half of a range inside one page written", {{0, 5}}, {}, JournalOutcome::Kept},
        // A kill between the pages of one write: the piece of the range before the boundary
        // new, the one after it old.
        {"a range across a page boundary half written",
         {{4000, 96}},
         {},
         JournalOutcome::RolledBack},
        {"every range written", {{0, 10}, {1234, 1}, {4000, 200}}, {}, JournalOutcome::RolledBack},
        {"a range changed by another", {{0, 10}}, {{4150, 2}}, JournalOutcome::Kept},
        {"bytes outside the ranges changed", {{0, 10}}, {{3000, 8}}, JournalOutcome::RolledBack},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Fixture f;
        const std::string journal = f.Journal();
        Scribble(f.File, c.Written, 0xEE);
        Scribble(f.File, c.Foreign, 0x55);
        const Bytes before = test::ReadFile(f.File);
        const JournalRecovery recovery = RollBackJournal(journal);
        EXPECT_EQ(recovery.Outcome, c.Outcome) << recovery.Reason;
        Bytes expected = f.Old;
        for (const auto& [at, n] : c.Foreign)
            if (at >= 4000 || at < 3000) // inside a range: the file is left as it is
                expected = before;
            else
                std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(at), n, 0x55);
        if (c.Outcome == JournalOutcome::Kept) {
            EXPECT_TRUE(test::ReadFile(f.File) == before);
            EXPECT_TRUE(fs::exists(journal));
        } else {
            EXPECT_TRUE(test::ReadFile(f.File) == expected);
            EXPECT_FALSE(fs::exists(journal));
        }
    }
}

TEST(Journal, OneCutShortOrDamagedIsDiscardedAndTheFileIsNotTouched)
{
    Fixture f;
    const std::string journal = f.Journal();
    const Bytes whole = test::ReadFile(journal);
    // The file as a change that never began leaves it (marked so a touch would show).
    Scribble(f.File, {{2000, 3}}, 0x11);
    const Bytes file = test::ReadFile(f.File);
    struct Damage
    {
        const char* Name;
        std::size_t Keep; // bytes kept of the journal
        std::ptrdiff_t Flip = -1;
    };
    const Damage damages[] = {
        {"empty", 0},
        {"inside the marker", 5},
        {"after the marker", 8},
        {"inside the name", 40},
        {"inside the first range", 70},
        {"without its checksum", whole.size() - 8},
        {"one byte short", whole.size() - 1},
        {"a range byte changed", whole.size(), 75},
        {"the checksum changed", whole.size(), static_cast<std::ptrdiff_t>(whole.size()) - 2},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.Name);
        Bytes damaged(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(d.Keep));
        if (d.Flip >= 0)
            damaged[static_cast<std::size_t>(d.Flip)] ^= 0x40;
        test::WriteFile(journal, damaged);
        const JournalRecovery recovery = RollBackJournal(journal);
        EXPECT_EQ(recovery.Outcome, JournalOutcome::Discarded);
        EXPECT_FALSE(fs::exists(journal));
        EXPECT_TRUE(test::ReadFile(f.File) == file);
    }
}

TEST(Journal, AFileReplacedSinceOrAForeignFileIsLeftAlone)
{
    Fixture f;
    const std::string journal = f.Journal();
    const Bytes kept = test::ReadFile(journal);
    // Another file of the same size under the name (made before the old one goes, so that its
    // inode is another), then no file at all.
    const fs::path other = f.Dir.File("other");
    test::WriteFile(other, test::CountingBytes(5000));
    fs::rename(other, f.File);
    JournalRecovery recovery = RollBackJournal(journal);
    EXPECT_EQ(recovery.Outcome, JournalOutcome::Kept);
    EXPECT_NE(recovery.Reason.find("no longer the one"), std::string::npos) << recovery.Reason;
    EXPECT_TRUE(fs::exists(journal));

    fs::remove(f.File);
    recovery = RollBackJournal(journal);
    EXPECT_EQ(recovery.Outcome, JournalOutcome::Kept);
    EXPECT_TRUE(fs::exists(journal));

    // A user's file that happens to have a name of our pattern is not ours.
    const fs::path foreign = f.Dir.File("jnl1234-1.tmp");
    test::WriteFile(foreign, test::CountingBytes(300));
    EXPECT_EQ(RollBackJournal(foreign.string()).Outcome, JournalOutcome::Kept);
    EXPECT_TRUE(test::ReadFile(foreign) == test::CountingBytes(300));
    EXPECT_EQ(test::ReadFile(journal), kept);
}

TEST(Journal, TheCleanUpRollsBackTheJournalsOfDeadProcessesOnly)
{
    Fixture f;
    const std::string mine = f.Journal();
    Scribble(f.File, f.Ranges, 0xEE);
    const Bytes changed = test::ReadFile(f.File);
    // This process is alive: its journal stays and the file is not touched.
    EXPECT_TRUE(RemoveDeadTempFiles(f.Dir.Path.string()).empty());
    EXPECT_TRUE(fs::exists(mine));
    EXPECT_TRUE(test::ReadFile(f.File) == changed);

    // The same journal left by a process that died.
    const fs::path dead = f.Dir.File("jnl1a2b-" + std::to_string(DeadProcess()) + ".tmp");
    fs::rename(mine, dead);
    const std::vector<std::string> removed = RemoveDeadTempFiles(f.Dir.Path.string());
    ASSERT_EQ(removed.size(), 1u);
    EXPECT_EQ(removed[0], dead.string() + " (" + f.File.string() + " restored as it was)");
    EXPECT_TRUE(test::ReadFile(f.File) == f.Old);
    EXPECT_FALSE(fs::exists(dead));
}

} // namespace
} // namespace mevrada
