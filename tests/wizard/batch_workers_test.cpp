// Batch Mode on several workers: a cancel mid-run leaves every file either as it was or as a
// run of one worker rewrites it, and the result names exactly the files rewritten.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "frame_synth.h"
#include "jobs/file_workers.h"
#include "wizard/batch.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;

// Asks for a cancel from the moment the job with the given index starts, and goes on asking until
// the run ends. An index of -1 matches no job, so such a report lets a run finish.
class CancellingReport final : public JobReport
{
public:
    explicit CancellingReport(int at) : m_at(at) {}
    void JobStarted(int index, int, const std::string&) override
    {
        if (index == m_at)
            m_cancel = true;
    }
    void StepStarted(std::string_view) override {}
    void SetPosition(int) override {}
    bool CancelRequested() override { return m_cancel; }

private:
    int m_at;
    bool m_cancel = false;
};

// Numbers start at 10 so that the names keep two digits and sort as text in the order they were
// made, which the check of the result's order needs. The four fixtures take turns: file 4 is
// cbr128.mp3 again.
std::vector<std::string> Copies(const fs::path& folder, int count)
{
    const char* fixtures[] = {"cbr128.mp3", "tagged.mp3", "vbr_xing.mp3", "crc.mp3"};
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        const fs::path path = folder / ("song" + std::to_string(10 + i) + ".mp3");
        fs::copy_file(test::FixturePath(fixtures[i % 4]), path);
        files.push_back(path.string());
    }
    return files;
}

TEST(BatchWorkers, CancelLeavesEachFileWholeOrRewrittenAndListsTheRewrittenOnes)
{
    // More files than the workers may have under way (SlotCount): whatever the speed of the
    // machine, files are still waiting when the cancel comes at the fifth file's turn.
    const int Count = static_cast<int>(SlotCount(3)) + 14;
    BatchOptions options;
    options.Volume.Mode = Normalisation::Fixed;
    options.Volume.SliderPosition = 8 + 2;
    // One tree is rewritten in full by a single worker to give the expected bytes; the other is
    // cancelled again and again.
    test::TempDir whole, cut;
    const auto wholeFiles = Copies(whole.Path, Count);
    const auto cutFiles = Copies(cut.Path, Count);
    std::vector<std::vector<uint8_t>> original, rewritten;
    for (const std::string& file : wholeFiles)
        original.push_back(test::ReadFile(file));
    CancellingReport never(-1);
    const BatchResult complete = RunBatch(wholeFiles, options, never, 1);
    ASSERT_EQ(complete.Count(BatchOutcome::Rewritten), Count);
    for (const std::string& file : wholeFiles)
        rewritten.push_back(test::ReadFile(file));

    // A cancel at the very first file, and one at the fifth, when four files are due to be
    // finished.
    for (const int cancelAt : {0, 4}) {
        SCOPED_TRACE(cancelAt);
        // The round before has rewritten some of the files, and a second gain change on top would
        // match neither of the expected contents.
        for (std::size_t i = 0; i < cutFiles.size(); ++i)
            test::WriteFile(cutFiles[i], original[i]);
        CancellingReport report(cancelAt);
        const BatchResult result = RunBatch(cutFiles, options, report, 3);
        EXPECT_TRUE(result.Cancelled);
        std::map<std::string, BatchOutcome> listed;
        std::string previous;
        for (const BatchFile& file : result.Files) {
            // Strictly ascending, so a file listed twice fails here as well as one out of order,
            // however the three workers finished.
            EXPECT_LT(previous, file.File) << "in the order of the files";
            previous = file.File;
            listed[file.File] = file.Outcome;
        }
        // Files before the cancelled one must be complete. Those under way with other workers may
        // or may not be, so their number is just held below Count.
        EXPECT_GE(result.Count(BatchOutcome::Rewritten), cancelAt);
        EXPECT_LT(result.Count(BatchOutcome::Rewritten), Count);
        for (std::size_t i = 0; i < cutFiles.size(); ++i) {
            const auto bytes = test::ReadFile(cutFiles[i]);
            // The result decides which content is expected, so a rewrite that is not reported
            // fails just like a report without a rewrite. A file that is not listed counts as left
            // alone.
            const bool isRewritten =
                listed.contains(cutFiles[i]) && listed[cutFiles[i]] == BatchOutcome::Rewritten;
            EXPECT_TRUE(bytes == (isRewritten ? rewritten[i] : original[i]))
                << cutFiles[i] << (isRewritten ? " rewritten" : " left");
            if (i < static_cast<std::size_t>(cancelAt)) {
                EXPECT_TRUE(isRewritten) << cutFiles[i];
            }
        }
        // Workers stopped in the middle of a file must have removed their temporary files too.
        for (const auto& entry : fs::directory_iterator(cut.Path))
            EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

} // namespace
} // namespace mevrada
