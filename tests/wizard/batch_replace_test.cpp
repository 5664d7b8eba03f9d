// Batch Mode replacing files in place: tags at the end stay, a new version that would not read
// back as the same audio is never put in place, and a cancel at the rename is reported as what
// happened.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "analysis/analyser.h"
#include "analysis/id3.h"
#include "analysis/tags/taglib_adaptor.h"
#include "decoder.h"
#include "frame_synth.h"
#include "job_test_support.h"
#include "jobs/in_place_change.h"
#include "wizard/batch.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

BatchOptions PlusTwo()
{
    BatchOptions options;
    options.Volume.Mode = Normalisation::Fixed;
    options.Volume.SliderPosition = 10;
    return options;
}

bool HasTemporaryFiles(const fs::path& folder)
{
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().extension() != ".mp3")
            return true;
    return false;
}

TEST(BatchReplace, ApeTagStaysAndEveryFrameIsKept)
{
    test::TempDir dir;
    const fs::path path = dir.File("song.mp3");
    fs::copy_file(test::FixturePath("ape_tag_before_id3v1.mp3"), path);
    const Bytes before = test::ReadFile(path);
    BatchOptions options;
    options.Tags.SetTitle = true;
    options.Tags.Title = "New";
    test::ScriptedReport report;
    const BatchResult result = RunBatch({path.string()}, options, report);
    ASSERT_EQ(result.Files.size(), 1u);
    EXPECT_EQ(result.Files[0].Outcome, BatchOutcome::Rewritten) << result.Files[0].Reason;

    // The title in a new ID3 v2 tag before the frames; the frames (0 to 16718) and the APE tag
    // (to 16842) unchanged, then the new ID3 v1 tag.
    const Bytes after = test::ReadFile(path);
    ASSERT_GT(after.size(), 10u);
    ASSERT_EQ(std::string(after.begin(), after.begin() + 3), "ID3");
    const auto lead =
        static_cast<std::ptrdiff_t>(LeadingTagSize(after[6], after[7], after[8], after[9]));
    const auto tag = ReadTagV2(std::span(after).first(static_cast<std::size_t>(lead)));
    ASSERT_TRUE(tag);
    EXPECT_EQ(tag->Title, "New");
    ASSERT_EQ(after.size(), before.size() + static_cast<std::size_t>(lead));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 16842, after.begin() + lead));
    EXPECT_EQ(std::string(after.begin() + lead + 16842, after.begin() + lead + 16848), "TAGNew");
    const test::Decoded original = test::DecodeFile(test::FixturePath("ape_tag_before_id3v1.mp3"));
    const test::Decoded rewritten = test::DecodeFile(path.string());
    EXPECT_EQ(rewritten.Errors, 0);
    EXPECT_EQ(rewritten.FramesDecoded, 40);
    EXPECT_EQ(rewritten.FramesDecoded, original.FramesDecoded);
}

TEST(BatchReplace, RewriteThatWouldNotReadBackKeepsTheOriginal)
{
    // Both are accepted by the analyser with an audio range whose rewrite is not a valid file:
    // 11 bytes that hold no frame, and a single frame. The second one's Info frame loses its
    // LAME tag, which a rewrite would keep in a header frame of its own.
    for (const char* fixture : {"batch_output_rejected_a.mp3", "batch_output_rejected_b.mp3"}) {
        test::TempDir dir;
        const fs::path path = dir.File(fixture);
        Bytes source = test::ReadFile(test::FixturePath(fixture));
        if (fixture == std::string("batch_output_rejected_b.mp3"))
            std::fill(source.begin() + 156, source.begin() + 192, 0);
        test::WriteFile(path, source);
        const Bytes before = test::ReadFile(path);
        test::ScriptedReport report;
        const BatchResult result = RunBatch({path.string()}, PlusTwo(), report);
        ASSERT_EQ(result.Files.size(), 1u) << fixture;
        EXPECT_EQ(result.Files[0].Outcome, BatchOutcome::Failed) << fixture;
        EXPECT_NE(result.Files[0].Reason.find("not valid MPEG audio"), std::string::npos)
            << result.Files[0].Reason;
        EXPECT_NE(result.Files[0].Reason.find("left as it was"), std::string::npos)
            << result.Files[0].Reason;
        EXPECT_EQ(test::ReadFile(path), before) << fixture;
        EXPECT_FALSE(HasTemporaryFiles(dir.Path)) << fixture;
    }
}

TEST(BatchReplace, ASingleFrameWithItsLameTagIsRewrittenWithIt)
{
    // With its LAME tag the rewrite keeps a header frame carrying it, and reads back.
    test::TempDir dir;
    const fs::path path = dir.File("single.mp3");
    fs::copy_file(test::FixturePath("batch_output_rejected_b.mp3"), path);
    test::ScriptedReport report;
    const BatchResult result = RunBatch({path.string()}, PlusTwo(), report);
    ASSERT_EQ(result.Files.size(), 1u);
    EXPECT_EQ(result.Files[0].Outcome, BatchOutcome::Rewritten) << result.Files[0].Reason;
    const Bytes after = test::ReadFile(path);
    ASSERT_GT(after.size(), 200u);
    EXPECT_EQ(std::string(after.begin() + 36, after.begin() + 40), "Info");
    EXPECT_EQ(std::string(after.begin() + 156, after.begin() + 165), "LAME3.100");
    const test::Decoded decoded = test::DecodeFile(path.string());
    EXPECT_EQ(decoded.Errors, 0);
    EXPECT_EQ(decoded.FramesDecoded, 1);
}

// Answers CancelRequested as Ctrl-C would after the poll numbered `cancelAt`, and notes the first
// poll at which the file had been replaced (its inode changed).
class RenameWatch final : public JobReport
{
public:
    RenameWatch(fs::path file, int cancelAt) : m_file(std::move(file)), m_cancelAt(cancelAt)
    {
        m_inode = fs::status(m_file).type() == fs::file_type::regular ? Inode() : 0;
    }
    void JobStarted(int, int, const std::string&) override {}
    void StepStarted(std::string_view) override {}
    void SetPosition(int) override {}
    bool PauseRequested() override { return false; }
    bool CancelRequested() override
    {
        ++m_polls;
        if (FirstPollAfterRename == 0 && Inode() != m_inode)
            FirstPollAfterRename = m_polls;
        return m_cancelAt > 0 && m_polls >= m_cancelAt;
    }
    int FirstPollAfterRename = 0;

private:
    ino_t Inode() const
    {
        struct stat info
        {
        };
        return ::stat(m_file.c_str(), &info) == 0 ? info.st_ino : 0;
    }
    fs::path m_file;
    int m_cancelAt;
    ino_t m_inode = 0;
    int m_polls = 0;
};

TEST(BatchReplace, CancelJustBeforeOrJustAfterTheRenameIsReportedAsWhatHappened)
{
    // A run without a cancel finds the first poll after the rename; the same run is then
    // cancelled at that poll (the rename has happened) and at the one before (it has not). The
    // copy and rename, which changes of a file's size take (a change in place has no rename).
    UseChangesInPlace(false);
    struct Restore
    {
        ~Restore() { UseChangesInPlace(true); }
    } restore;
    int renamePoll = 0;
    {
        test::TempDir dir;
        const fs::path path = dir.File("a.mp3");
        fs::copy_file(test::FixturePath("cbr128.mp3"), path);
        fs::copy_file(test::FixturePath("cbr128.mp3"), dir.File("b.mp3"));
        RenameWatch watch(path, 0);
        const BatchResult result =
            RunBatch({path.string(), dir.File("b.mp3").string()}, PlusTwo(), watch);
        ASSERT_EQ(result.Count(BatchOutcome::Rewritten), 2);
        renamePoll = watch.FirstPollAfterRename;
        ASSERT_GT(renamePoll, 1);
    }
    struct Case
    {
        int cancelAt;
        bool rewritten;
    };
    for (const Case c : {Case{renamePoll - 1, false}, Case{renamePoll, true}}) {
        test::TempDir dir;
        const fs::path path = dir.File("a.mp3");
        const fs::path other = dir.File("b.mp3");
        fs::copy_file(test::FixturePath("cbr128.mp3"), path);
        fs::copy_file(test::FixturePath("cbr128.mp3"), other);
        const Bytes original = test::ReadFile(path);
        RenameWatch watch(path, c.cancelAt);
        const BatchResult result = RunBatch({path.string(), other.string()}, PlusTwo(), watch);
        EXPECT_TRUE(result.Cancelled) << c.cancelAt;
        const bool changed = test::ReadFile(path) != original;
        EXPECT_EQ(changed, c.rewritten) << c.cancelAt;
        EXPECT_EQ(result.Count(BatchOutcome::Rewritten), c.rewritten ? 1 : 0) << c.cancelAt;
        if (c.rewritten) {
            ASSERT_EQ(result.Files.size(), 1u);
            EXPECT_EQ(result.Files[0].File, path.string());
            EXPECT_EQ(test::DecodeFile(path.string()).Errors, 0);
        }
        // The second file is never started.
        EXPECT_EQ(test::ReadFile(other), original) << c.cancelAt;
        EXPECT_FALSE(HasTemporaryFiles(dir.Path)) << c.cancelAt;
    }
}

} // namespace
} // namespace mevrada
