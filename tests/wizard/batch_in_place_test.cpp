// Batch Mode changing files in place: the bytes are those of the copy to a temporary file, a
// process killed at any moment of the change leaves the old or the new file once the next run has
// looked, and a file that may not be written fails cleanly.

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/file_error.h"
#include "base/journal.h"
#include "frame_synth.h"
#include "job_test_support.h"
#include "jobs/in_place_change.h"
#include "unprivileged.h"
#include "wizard/batch.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

ino_t InodeOf(const fs::path& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Files of ours beside the audio (temporary files, journals).
std::vector<std::string> Leftovers(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".tmp")
            names.push_back(entry.path().filename().string());
    return names;
}

// Restores the default (changes in place allowed, no hook) whatever a test did.
struct InPlaceDefaults
{
    ~InPlaceDefaults()
    {
        UseChangesInPlace(true);
        SetInPlaceHook({});
    }
};

// A variable bitrate stream without a header frame: MPEG 1 frames of three bitrates with gains
// that vary from frame to frame, with or without CRCs, and an ID3 v1 tag.
Bytes VbrStream(bool crc)
{
    test::StreamBuilder stream;
    const int bitrates[] = {9, 11, 5, 13};
    for (int i = 0; i < 60; ++i) {
        test::FrameSpec spec;
        spec.ProtectionBit = crc ? 0 : 1;
        spec.BitrateIndex = bitrates[i % 4];
        spec.ChannelMode = i % 7 == 0 ? 1 : 0;
        const auto g = static_cast<std::uint8_t>(140 + (i * 13) % 100);
        spec.Gains = {g, static_cast<std::uint8_t>(g - 5), static_cast<std::uint8_t>(g + 3), 252};
        stream.Frame(spec);
    }
    stream.Append(test::MakeTagV1("Old title", "Artist", "Album", "1999", "", 12));
    return stream.Bytes();
}

// An encoder's file with an ID3 v1 tag appended.
Bytes WithTagV1(const char* fixture)
{
    Bytes bytes = test::ReadFile(test::FixturePath(fixture));
    const Bytes tag = test::MakeTagV1("Fixture", "Someone", "", "2001", "a comment", 3);
    bytes.insert(bytes.end(), tag.begin(), tag.end());
    return bytes;
}

struct Source
{
    const char* Name;
    Bytes Content;
    bool InPlace; // the job keeps every byte where it was
};

std::vector<Source> Sources()
{
    const auto fixture = [](const char* name) { return test::ReadFile(test::FixturePath(name)); };
    return {
        {"cbr128", fixture("cbr128.mp3"), true},
        {"crc", fixture("crc.mp3"), true},
        {"mono", fixture("mono.mp3"), true},
        {"mpeg2", fixture("mpeg2.mp3"), true},
        {"mpeg25", fixture("mpeg25.mp3"), true},
        {"mpeg2_crc_mono", fixture("mpeg2_crc_mono.mp3"), true},
        {"mpeg25_crc_tag_v1", WithTagV1("mpeg25_crc.mp3"), true},
        {"cbr128_tag_v1", WithTagV1("cbr128.mp3"), true},
        {"vbr", VbrStream(false), true},
        {"vbr_crc", VbrStream(true), true},
        // A header frame made anew, of the old one's size (an encoder's Info frame, after an
        // ID3 v2 tag and with an ID3 v1 tag in the second): in place.
        {"cbr_info", fixture("cbr_info.mp3"), true},
        {"tagged", fixture("tagged.mp3"), true},
        // A header frame made anew that is smaller than the encoder's: the copy.
        {"vbr_xing", fixture("vbr_xing.mp3"), false},
    };
}

struct Change
{
    const char* Name;
    BatchOptions Options;
    bool TagV1Only = false; // changes nothing in a file without an ID3 v1 tag
};

std::vector<Change> Changes()
{
    std::vector<Change> changes;
    const auto fixed = [](int slider) {
        BatchOptions options;
        options.Volume.Mode = Normalisation::Fixed;
        options.Volume.SliderPosition = slider;
        return options;
    };
    changes.push_back({"+2", fixed(10)});
    changes.push_back({"+8", fixed(16)});
    changes.push_back({"-8", fixed(0)});
    changes.push_back({"-1", fixed(7)});
    BatchOptions automatic;
    automatic.Volume.Mode = Normalisation::Automatic;
    changes.push_back({"automatic", automatic});
    BatchOptions fadeIn;
    fadeIn.Volume.FadeIn = {true, 1};
    changes.push_back({"fade-in", fadeIn});
    BatchOptions fades = fixed(12);
    fades.Volume.FadeIn = {true, 1};
    fades.Volume.FadeOut = {true, 1};
    changes.push_back({"+4 and fades", fades});
    BatchOptions fadeOut;
    fadeOut.Volume.FadeOut = {true, 2};
    changes.push_back({"fade-out", fadeOut});
    BatchOptions title;
    title.Tags.SaveTagV2 = false;
    title.Tags.SetTitle = true;
    title.Tags.Title = "New title";
    title.Tags.SetGenre = true;
    title.Tags.GenreItem = 18;
    changes.push_back({"ID3 v1 title and genre", title, true});
    BatchOptions both = fixed(9);
    both.Tags.SaveTagV2 = false;
    both.Tags.SetArtist = true;
    both.Tags.Artist = "Another";
    changes.push_back({"+1 and ID3 v1 artist", both});
    return changes;
}

bool HasTagV1(const Bytes& bytes)
{
    return bytes.size() >= 128 && std::string(bytes.end() - 128, bytes.end() - 125) == "TAG";
}

BatchResult RunOne(const fs::path& file, const BatchOptions& options)
{
    test::ScriptedReport report;
    return RunBatch({file.string()}, options, report);
}

TEST(BatchInPlace, BytesAreThoseOfTheCopyForEveryChangeAndStream)
{
    const InPlaceDefaults defaults;
    for (const Source& source : Sources()) {
        for (const Change& change : Changes()) {
            SCOPED_TRACE(std::string(source.Name) + ", " + change.Name);
            if (change.TagV1Only && !HasTagV1(source.Content))
                continue;
            test::TempDir dir;
            const fs::path copied = dir.File("copied.mp3");
            const fs::path inPlace = dir.File("in_place.mp3");
            test::WriteFile(copied, source.Content);
            test::WriteFile(inPlace, source.Content);

            UseChangesInPlace(false);
            const BatchResult byCopy = RunOne(copied, change.Options);
            UseChangesInPlace(true);
            const ino_t before = InodeOf(inPlace);
            const BatchResult byPatch = RunOne(inPlace, change.Options);

            ASSERT_EQ(byCopy.Files.size(), 1u);
            ASSERT_EQ(byPatch.Files.size(), 1u);
            ASSERT_EQ(byCopy.Files[0].Outcome, BatchOutcome::Rewritten) << byCopy.Files[0].Reason;
            EXPECT_EQ(byPatch.Files[0].Outcome, BatchOutcome::Rewritten) << byPatch.Files[0].Reason;
            EXPECT_EQ(byPatch.Files[0].Reason, byCopy.Files[0].Reason);
            const Bytes expected = test::ReadFile(copied);
            const Bytes got = test::ReadFile(inPlace);
            EXPECT_NE(expected, source.Content);
            EXPECT_EQ(got.size(), expected.size());
            EXPECT_TRUE(got == expected) << "the change in place differs from the copy";
            // In place the file keeps its inode; the copy gives it a new one.
            // A tag page that drops the ID3 v2 tag shortens a file that has one.
            const bool tagV2 =
                source.Content.size() > 3 &&
                std::string(source.Content.begin(), source.Content.begin() + 3) == "ID3";
            EXPECT_EQ(InodeOf(inPlace) == before,
                      source.InPlace && !(tagV2 && !change.Options.Tags.SaveTagV2));
            EXPECT_TRUE(Leftovers(dir.Path).empty());
        }
    }
}

TEST(BatchInPlace, AFileWithAnotherNameIsCopiedSoTheOtherNameKeepsItsContent)
{
    const InPlaceDefaults defaults;
    test::TempDir dir;
    const fs::path file = dir.File("song.mp3");
    const fs::path other = dir.File("other name.mp3");
    fs::copy_file(test::FixturePath("cbr128.mp3"), file);
    fs::create_hard_link(file, other);
    const Bytes before = test::ReadFile(file);
    BatchOptions options;
    options.Volume.Mode = Normalisation::Fixed;
    options.Volume.SliderPosition = 10;
    const BatchResult result = RunOne(file, options);
    ASSERT_EQ(result.Files.size(), 1u);
    EXPECT_EQ(result.Files[0].Outcome, BatchOutcome::Rewritten);
    EXPECT_NE(test::ReadFile(file), before);
    EXPECT_EQ(test::ReadFile(other), before);
}

// A child process runs a +2 batch over `file` and kills itself with SIGKILL at the n-th call of
// the change's hook with `moment` (1 = the first). Returns whether it died so.
bool KilledAt(const fs::path& file, InPlaceMoment moment, int call)
{
    const pid_t child = ::fork();
    if (child == 0) {
        int calls = 0;
        SetInPlaceHook([=, &calls](InPlaceMoment now, std::size_t) {
            if (now == moment && ++calls == call)
                ::kill(::getpid(), SIGKILL);
        });
        BatchOptions options;
        options.Volume.Mode = Normalisation::Fixed;
        options.Volume.SliderPosition = 10;
        test::ScriptedReport report;
        RunBatch({file.string()}, options, report);
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return false;
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

TEST(BatchInPlace, AKillAtAnyMomentLeavesTheOldOrTheNewFileOnceTheNextRunHasLooked)
{
    const InPlaceDefaults defaults;
    for (const char* fixture : {"crc.mp3", "mpeg2_crc_mono.mp3"}) {
        // The new file, made by a run that is not stopped. The encoder's frames over and over,
        // to at least 1 MB: a patch of several blocks.
        test::TempDir reference;
        const fs::path done = reference.File("song.mp3");
        const Bytes frames = test::ReadFile(test::FixturePath(fixture));
        Bytes old;
        while (old.size() < (1u << 20))
            old.insert(old.end(), frames.begin(), frames.end());
        test::WriteFile(done, old);
        BatchOptions plusTwo;
        plusTwo.Volume.Mode = Normalisation::Fixed;
        plusTwo.Volume.SliderPosition = 10;
        ASSERT_EQ(RunOne(done, plusTwo).Files.at(0).Outcome, BatchOutcome::Rewritten);
        const Bytes changed = test::ReadFile(done);
        ASSERT_NE(changed, old);

        struct Case
        {
            const char* Name;
            InPlaceMoment Moment;
            int Call;
            bool JournalLeft; // the killed run leaves its journal
        };
        const Case cases[] = {
            {"before the journal", InPlaceMoment::BeforeJournal, 1, false},
            {"journal written", InPlaceMoment::JournalWritten, 1, true},
            {"first block written", InPlaceMoment::RangeWritten, 1, true},
            {"in the middle of the patch", InPlaceMoment::RangeWritten, 2, true},
            {"every range written", InPlaceMoment::Patched, 1, true},
            {"checked and flushed, journal not yet removed", InPlaceMoment::Checked, 1, true},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(fixture) + ": " + c.Name);
            test::TempDir dir;
            const fs::path file = dir.File("song.mp3");
            test::WriteFile(file, old);
            ASSERT_TRUE(KilledAt(file, c.Moment, c.Call));
            const std::vector<std::string> left = Leftovers(dir.Path);
            const bool journal = std::any_of(left.begin(), left.end(), [](const std::string& n) {
                return n.starts_with(JournalPrefix);
            });
            EXPECT_EQ(journal, c.JournalLeft);
            // Killed inside the patch: a mix of old and new bytes until the next run looks.
            if (c.Moment == InPlaceMoment::RangeWritten) {
                const Bytes mixed = test::ReadFile(file);
                EXPECT_NE(mixed, old);
                EXPECT_NE(mixed, changed);
            }

            // The next run, here one that changes nothing, looks first.
            test::ScriptedReport report;
            const BatchResult next = RunBatch({file.string()}, BatchOptions{}, report);
            const Bytes after = test::ReadFile(file);
            EXPECT_TRUE(after == old || after == changed);
            // Up to the removal of the journal the change is not complete: the old file.
            EXPECT_TRUE(after == old);
            EXPECT_TRUE(Leftovers(dir.Path).empty());
            // The run's report names the file restored (beside the killed run's empty
            // temporary file).
            const auto restored = std::count_if(
                next.RemovedLeftovers.begin(), next.RemovedLeftovers.end(),
                [](const std::string& text) {
                    return text.find("song.mp3 restored as it was") != std::string::npos;
                });
            EXPECT_EQ(restored, c.JournalLeft ? 1 : 0);
            // And a run after it makes the new file.
            ASSERT_EQ(RunOne(file, plusTwo).Files.at(0).Outcome, BatchOutcome::Rewritten);
            EXPECT_TRUE(test::ReadFile(file) == changed);
        }
    }
}

TEST(BatchInPlace, ACancelAtAnyPollLeavesTheOldOrTheNewFileAsReported)
{
    test::TempDir reference;
    const fs::path done = reference.File("song.mp3");
    fs::copy_file(test::FixturePath("crc.mp3"), done);
    const Bytes old = test::ReadFile(done);
    BatchOptions plusTwo;
    plusTwo.Volume.Mode = Normalisation::Fixed;
    plusTwo.Volume.SliderPosition = 10;
    ASSERT_EQ(RunOne(done, plusTwo).Files.at(0).Outcome, BatchOutcome::Rewritten);
    const Bytes changed = test::ReadFile(done);
    // Every poll of the run in turn, until a run ends before its cancel.
    bool finished = false;
    for (int poll = 1; poll < 1000 && !finished; ++poll) {
        SCOPED_TRACE("cancel at poll " + std::to_string(poll));
        test::TempDir dir;
        const fs::path file = dir.File("song.mp3");
        test::WriteFile(file, old);
        test::ScriptedReport report;
        report.CancelAtPoll = poll;
        const BatchResult result = RunBatch({file.string()}, plusTwo, report);
        finished = !result.Cancelled;
        const Bytes after = test::ReadFile(file);
        EXPECT_TRUE(after == (result.Count(BatchOutcome::Rewritten) == 1 ? changed : old));
        EXPECT_TRUE(Leftovers(dir.Path).empty());
    }
    EXPECT_TRUE(finished);
}

TEST(BatchInPlace, ACheckThatFailsPutsTheOldBytesBack)
{
    test::TempDir dir;
    const fs::path file = dir.File("song.mp3");
    fs::copy_file(test::FixturePath("cbr128.mp3"), file);
    const Bytes old = test::ReadFile(file);
    InPlacePatch patch;
    const Bytes zeros(16, 0);
    patch.Change(100, std::span(old).subspan(100, 16), zeros);
    patch.Change(20000, std::span(old).subspan(20000, 16), zeros);
    bool checked = false;
    try {
        ApplyInPlace(file.string(), patch, [&] {
            checked = true;
            // The check sees the new bytes.
            const Bytes now = test::ReadFile(file);
            EXPECT_TRUE(std::equal(zeros.begin(), zeros.end(), now.begin() + 20000));
            throw FileError(file.string() + ": not rewritten, a test refuses it");
        });
        ADD_FAILURE() << "no error";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("a test refuses it"), std::string::npos);
    }
    EXPECT_TRUE(checked);
    EXPECT_TRUE(test::ReadFile(file) == old);
    EXPECT_TRUE(Leftovers(dir.Path).empty());
}

TEST(BatchInPlace, AFileOrFolderThatMayNotBeWrittenFailsCleanly)
{
    test::TempDir dir;
    fs::permissions(dir.Path, fs::perms::all);
    // A file the user may not write, in a folder they may write; then a file they may write in
    // a folder they may not (no journal can be made beside it).
    const fs::path readOnly = dir.File("read only.mp3");
    fs::copy_file(test::FixturePath("cbr128.mp3"), readOnly);
    fs::permissions(readOnly,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const fs::path locked = dir.File("locked");
    fs::create_directory(locked);
    const fs::path writable = locked / "song.mp3";
    fs::copy_file(test::FixturePath("cbr128.mp3"), writable);
    fs::permissions(writable, fs::perms::all);
    fs::permissions(locked, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const Bytes old = test::ReadFile(readOnly);

    const auto outcome = test::AsUnprivilegedUser([&]() -> std::string {
        for (const fs::path& file : {readOnly, writable}) {
            InPlacePatch patch;
            const Bytes zeros(4, 0);
            patch.Change(500, std::span(old).subspan(500, 4), zeros);
            try {
                ApplyInPlace(file.string(), patch, [] {});
                return file.string() + ": changed";
            } catch (const FileError& error) {
                const std::string text = error.what();
                if (text.find("Permission denied") == std::string::npos)
                    return "unclear message: " + text;
            }
            if (test::ReadFile(file) != old)
                return file.string() + ": its bytes changed";
            if (!Leftovers(file.parent_path()).empty())
                return file.string() + ": a file was left beside it";
        }
        return "";
    });
    if (!outcome)
        GTEST_SKIP() << "cannot become an unprivileged user";
    EXPECT_EQ(*outcome, "");
}

} // namespace
} // namespace mevrada
