// The Joiner and WAV lists: which files they take, how rows move, and the texts and totals the
// tools show.

#include "analysis/analyser.h"
#include "editor/file_list.h"
#include "frame_synth.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace mevrada {
namespace {

// A record as the analyser would leave it; only the fields the list reads are set.
MPEGData Record(const std::string& name, std::uint8_t version, std::uint8_t layer,
                std::int32_t frames = 10, std::int64_t size = 5000)
{
    MPEGData data;
    data.FileName = "/music/" + name;
    data.VersionCode = version;
    data.LayerCode = layer;
    data.FrameCount = frames;
    data.FileSize = size;
    data.AudioStart = 100;
    data.AudioEnd = size - 128;
    data.BitrateText = "128";
    return data;
}

std::vector<std::string> Names(const FileList& list)
{
    std::vector<std::string> names;
    for (int row = 0; row < list.Count(); ++row)
        names.push_back(list.Record(row).FileName.substr(7));
    return names;
}

TEST(FileListTest, JoinerTakesOnlyTheFirstRowsVersionAndLayer)
{
    const struct
    {
        const char* name;
        FileList::Kind kind;
        std::uint8_t version, layer;
        int expected;
    } cases[] = {
        // The first row is MPEG 1 Layer III (3, 1).
        {"same version and layer", FileList::Kind::Joiner, 3, 1, AddedToList},
        {"MPEG 2", FileList::Kind::Joiner, 2, 1, MixedVersionOrLayer},
        {"Layer II", FileList::Kind::Joiner, 3, 2, MixedVersionOrLayer},
        {"the WAV list takes any stream", FileList::Kind::Wav, 0, 2, AddedToList},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FileList list(c.kind);
        ASSERT_EQ(list.Add(Record("first.mp3", 3, 1)), AddedToList);
        EXPECT_EQ(list.Add(Record("second.mp3", c.version, c.layer)), c.expected);
        EXPECT_EQ(list.Count(), c.expected == AddedToList ? 2 : 1);
    }

    // An empty Joiner list takes MPEG 2 and then refuses MPEG 1.
    FileList list(FileList::Kind::Joiner);
    EXPECT_EQ(list.Add(Record("a.mp3", 2, 1)), AddedToList);
    EXPECT_EQ(list.Add(Record("b.mp3", 3, 1)), MixedVersionOrLayer);
    // The same file may be added again.
    EXPECT_EQ(list.Add(Record("a.mp3", 2, 1)), AddedToList);
    EXPECT_EQ(Names(list), (std::vector<std::string>{"a.mp3", "a.mp3"}));
}

TEST(FileListTest, AddFileReturnsTheAnalysersResultForFilesThatAreNotMpeg)
{
    test::TempDir temp;
    test::WriteFile(temp.File("notes.txt"), {'n', 'o', 't', 'e', 's'});
    AnalysisFile file;
    FileList list(FileList::Kind::Wav);
    EXPECT_EQ(list.AddFile(file, temp.File("notes.txt").string()), NotValid);
    EXPECT_EQ(list.AddFile(file, temp.File("missing.mp3").string()), NotValid);
    EXPECT_EQ(list.AddFile(file, test::FixturePath("mono.mp3").string()), AddedToList);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Record(0).ChannelMode, 3);
}

TEST(FileListTest, UnreadableFileIsRefusedAndTheListGoesOn)
{
    // Root reads any file; as an ordinary user a file without read permission is refused like
    // one that is not MPEG audio, and a readable one after it is still taken.
    test::TempDir temp;
    ::chmod(temp.Path.c_str(), 0755);
    const auto bytes = test::ReadFile(test::FixturePath("mono.mp3"));
    test::WriteFile(temp.File("locked.mp3"), bytes);
    test::WriteFile(temp.File("open.mp3"), bytes);
    ::chmod(temp.File("locked.mp3").c_str(), 0);
    ::chmod(temp.File("open.mp3").c_str(), 0644);
    const auto failure = test::AsUnprivilegedUser([&]() -> std::string {
        AnalysisFile file;
        FileList list(FileList::Kind::Joiner);
        if (list.AddFile(file, temp.File("locked.mp3").string()) != NotValid)
            return "the unreadable file was not refused";
        if (list.AddFile(file, temp.File("open.mp3").string()) != AddedToList)
            return "the readable file was not added";
        return list.Count() == 1 ? "" : "the list has " + std::to_string(list.Count()) + " rows";
    });
    if (!failure)
        GTEST_SKIP() << "running as root and cannot become another user";
    EXPECT_EQ(*failure, "");
}

TEST(FileListTest, MovesAndDeletesKeepTheBlankRecordAndRefuseImpossibleRows)
{
    FileList list(FileList::Kind::Wav);
    for (const char* name : {"a", "b", "c"})
        list.Add(Record(name, 3, 1));
    using Names3 = std::vector<std::string>;

    EXPECT_FALSE(list.MoveUp(0));   // the first row cannot go up
    EXPECT_FALSE(list.MoveDown(2)); // nor the last down
    EXPECT_FALSE(list.Delete(3));
    EXPECT_FALSE(list.Delete(-1));
    EXPECT_EQ(Names(list), (Names3{"a", "b", "c"}));

    EXPECT_TRUE(list.MoveDown(0));
    EXPECT_EQ(Names(list), (Names3{"b", "a", "c"}));
    EXPECT_TRUE(list.MoveUp(1)); // and back: the order is restored
    EXPECT_EQ(Names(list), (Names3{"a", "b", "c"}));
    EXPECT_TRUE(list.MoveUp(2));
    EXPECT_EQ(Names(list), (Names3{"a", "c", "b"}));

    EXPECT_TRUE(list.Delete(1));
    EXPECT_EQ(Names(list), (Names3{"a", "b"}));
    EXPECT_EQ(list.RowTexts(1)[0], "2"); // numbers follow the rows
    EXPECT_EQ(list.Record(-1).FileSize, 0);

    list.Delete(0);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.Record(-1).FileSize, 0); // the blank record stays behind
    list.Add(Record("d", 3, 1));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(FileListTest, RowTextsAndTotals)
{
    FileList list(FileList::Kind::Joiner);
    MPEGData vbr = Record("a-very-long-name-of-a-live-recording-from-the-archive.mp3", 3, 1,
                          /*frames=*/1000, /*size=*/1234567);
    vbr.BitrateText = "VBR";
    list.Add(vbr);
    // Each row is timed by its own stream: this one runs at 32000 Hz, 3.6 hundredths a frame.
    MPEGData tiny = Record("tiny.mp3", 3, 1, /*frames=*/3, /*size=*/999);
    tiny.SampleRateIndex = 2;
    ASSERT_EQ(list.Add(tiny), AddedToList);

    // 57-character name: its first 6 characters, "..." and its last 41. 1000 frames of 1152
    // samples at 44100 Hz are Trunc(1000 x 115200 / 44100) = 2612 hundredths.
    EXPECT_EQ(
        list.RowTexts(0, "."),
        (std::array<std::string, 5>{"1", "'a-very...-of-a-live-recording-from-the-archive.mp3'",
                                    "VBR", "00:00:26", "1.234Kb"}));
    EXPECT_EQ(list.RowTexts(1),
              (std::array<std::string, 5>{"2", "'tiny.mp3'", "128kbps", "00:00:00", "0Kb"}));

    // Each row's length is truncated first (2612, and 3 x 3.6 = 10.8 for the tiny one), then
    // summed.
    EXPECT_EQ(list.TotalHundredths(), 2612 + 10);
    EXPECT_EQ(list.TotalAudioBytes(), (1234567 - 228) + (999 - 228));
}

} // namespace
} // namespace mevrada
