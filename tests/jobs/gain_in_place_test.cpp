// The gain command's volume change in place: once a file carries its gain tags, a further change
// keeps its size and writes only the bytes that change, exactly the bytes the copy and rename
// gives; the patch lists every difference and nothing else.

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>

#include "frame_synth.h"
#include "jobs/gain_rewrite.h"
#include "jobs/in_place_change.h"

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

// A change of `steps` with the undo record and range tags that the gain command writes.
GainRange Change(const fs::path& file, int steps, int undoSoFar)
{
    GainSource source = ReadGainSource(file.string());
    return RewriteGainInPlace(source, {steps, steps, false}, [&](const GainRange& after) {
        GainTagEdit edit;
        edit.ReplayGain.TrackGainDb = -0.25;
        edit.ReplayGain.TrackPeak = 0.5;
        edit.Undo = GainUndo{undoSoFar - steps, undoSoFar - steps, false};
        edit.MinMax = std::pair(after.Min, after.Max);
        return edit;
    });
}

TEST(GainInPlace, AChangeAfterTheFirstIsMadeInPlaceWithTheCopysBytes)
{
    struct Restore
    {
        ~Restore() { UseChangesInPlace(true); }
    } restore;
    for (const char* fixture : {"cbr128.mp3", "crc.mp3", "mpeg2_crc_mono.mp3", "tagged.mp3"}) {
        SCOPED_TRACE(fixture);
        test::TempDir dir;
        const fs::path copied = dir.File("copied.mp3");
        const fs::path inPlace = dir.File("in place.mp3");
        fs::copy_file(test::FixturePath(fixture), copied);
        fs::copy_file(test::FixturePath(fixture), inPlace);
        // The first change adds the tags: the file grows, so it is copied either way.
        Change(copied, 2, 0);
        Change(inPlace, 2, 0);
        ASSERT_EQ(test::ReadFile(copied), test::ReadFile(inPlace));
        for (const int steps : {-3, 1, 4}) {
            SCOPED_TRACE(steps);
            const Bytes before = test::ReadFile(inPlace);
            UseChangesInPlace(false);
            Change(copied, steps, 0);
            UseChangesInPlace(true);
            const ino_t inode = InodeOf(inPlace);
            Change(inPlace, steps, 0);
            const Bytes expected = test::ReadFile(copied);
            EXPECT_NE(expected, before);
            EXPECT_TRUE(test::ReadFile(inPlace) == expected);
            EXPECT_EQ(InodeOf(inPlace), inode);
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path), fs::directory_iterator()), 2);
    }
}

TEST(GainInPlace, ThePatchBetweenTwoVersionsHoldsEveryDifferenceOnly)
{
    Bytes before(200);
    for (std::size_t i = 0; i < before.size(); ++i)
        before[i] = static_cast<std::uint8_t>(i);
    Bytes after = before;
    // Two changes 16 bytes apart join; one 17 bytes further is a range of its own; a byte
    // written with its old value is no change.
    after[10] ^= 1;
    after[26] ^= 1;
    after[44] ^= 1;
    after[199] ^= 0xFF;
    const InPlacePatch patch = InPlacePatch::Between(before, after);
    ASSERT_EQ(patch.Ranges().size(), 3u);
    EXPECT_EQ(patch.Ranges()[0].Offset, 10);
    EXPECT_EQ(patch.Ranges()[0].Length, 17u);
    EXPECT_EQ(patch.Ranges()[1].Offset, 44);
    EXPECT_EQ(patch.Ranges()[1].Length, 1u);
    EXPECT_EQ(patch.Ranges()[2].Offset, 199);
    Bytes rebuilt = before;
    for (const auto& range : patch.Ranges()) {
        const auto old = patch.Before(range);
        EXPECT_TRUE(std::equal(old.begin(), old.end(), before.begin() + range.Offset));
        const auto now = patch.After(range);
        std::copy(now.begin(), now.end(), rebuilt.begin() + range.Offset);
    }
    EXPECT_EQ(rebuilt, after);
    EXPECT_TRUE(InPlacePatch::Between(before, before).Empty());
}

} // namespace
} // namespace mevrada
