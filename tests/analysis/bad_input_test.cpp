// Files that are not MPEG audio, or not files at all, must give -1: never a crash, a hang or an
// exception that escapes.
#include <gtest/gtest.h>

#include <random>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

using test::FrameSpec;
using test::StreamBuilder;

// The cuts below rely on a default frame taking 417 bytes, so n frames give n * 417 bytes with
// nothing before or after them.
std::vector<std::uint8_t> Frames(int n)
{
    StreamBuilder s;
    s.Frames(FrameSpec{}, n);
    return s.Bytes();
}

// The seed fixes the bytes: the standard defines the output of mt19937, so a failing case fails
// again with the same input. The cast keeps the low 8 bits of each number.
std::vector<std::uint8_t> RandomBytes(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(n);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    return bytes;
}

TEST(BadInput, FilesThatAreNotMpegAudioAreRejected)
{
    test::TempDir dir;
    const auto text = std::string("Dear diary,\nToday I made an MP3 file. Or did I?\n");
    std::vector<std::uint8_t> truncatedInFirstFrame = Frames(1);
    // 200 is less than the 417 bytes of one frame, so the header is whole but its frame is not.
    truncatedInFirstFrame.resize(200);
    std::vector<std::uint8_t> tagOnly = test::MakeLeadingTag(4000);
    // ID3 v2 sizes hold 7 bits in each byte, so four times 0x7F claims 268435455 bytes, far more
    // than the file has.
    std::vector<std::uint8_t> tagPastEnd = test::MakeLeadingTagRaw({0x7F, 0x7F, 0x7F, 0x7F}, 90);
    std::vector<std::uint8_t> trailingTagOnly = test::MakeTagV1("a", "b", "c", "d", "e", 1);

    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        {"empty", {}},
        {"one byte", {0xFF}},
        {"two bytes of a header", {0xFF, 0xFB}},
        {"random bytes", RandomBytes(100000, 7)},
        {"more random bytes", RandomBytes(3000, 11)},
        {"text", std::vector<std::uint8_t>(text.begin(), text.end())},
        {"truncated inside its first frame", truncatedInFirstFrame},
        {"a leading tag and nothing else", tagOnly},
        {"leading tag size past the end", tagPastEnd},
        {"an ID3 v1 tag and nothing else", trailingTagOnly},
    };
    // One object serves all the cases, so a rejected file must be closed again before the next is
    // analysed.
    AnalysisFile file;
    for (const auto& [name, bytes] : cases) {
        const auto path = dir.File("bad.mp3").string();
        test::WriteFile(path, bytes);
        MPEGData data;
        // If the call throws, the assignment never happens and 0 remains, which is not NotValid,
        // so the next check fails as well.
        std::int32_t result = 0;
        EXPECT_NO_THROW(result = AnalyseFile(file, path, data)) << name;
        EXPECT_EQ(result, NotValid) << name;
        EXPECT_FALSE(file.IsOpen()) << name;
    }
}

TEST(BadInput, PathsThatAreNotReadableFilesAreRejectedWithoutOpening)
{
    test::TempDir dir;
    const auto fifo = dir.File("pipe.mp3").string();
    // Stop here on failure: without the FIFO its path would be just another missing file, and the
    // case would pass untested.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    AnalysisFile file;
    MPEGData data;
    // Opening a FIFO for reading would block until a writer came: it must not be opened.
    for (const auto& path :
         {dir.File("missing.mp3").string(), dir.Path.string(), fifo, std::string()}) {
        EXPECT_EQ(AnalyseFile(file, path, data), NotValid) << path;
    }
}

TEST(BadInput, UnreadableFileIsRejected)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads files whatever their permission bits";
    test::TempDir dir;
    const auto path = dir.File("locked.mp3").string();
    // Thirty whole frames would be accepted if they could be read, so only the permission bits can
    // cause the rejection.
    test::WriteFile(path, Frames(30));
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    AnalysisFile file;
    MPEGData data;
    EXPECT_EQ(AnalyseFile(file, path, data), NotValid);
}

TEST(BadInput, StreamCutInsideAFrameEndsAtTheLastWholeFrame)
{
    // A download that stopped part-way through a frame still opens; its audio ends where the
    // last whole frame ends, and the walk stops there without reading past the end.
    test::TempDir dir;
    auto bytes = Frames(50);
    // 49 * 417 + 100 = 20533 bytes: 49 whole frames and the first 100 bytes of the fiftieth.
    bytes.resize(49 * 417 + 100);
    const auto path = dir.File("cut.mp3").string();
    test::WriteFile(path, bytes);
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, path, data), ValidMpegFile);
    EXPECT_EQ(data.AudioEnd, 49 * 417);

    GainProfileData profile;
    EXPECT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);
    // GainProfileLast is the index of the last entry, hence the + 1 for a count.
    EXPECT_EQ(profile.GainProfileLast + 1, 49);

    // The same holds for a stream cut inside its second frame: one whole frame.
    bytes = Frames(2);
    bytes.resize(600);
    test::WriteFile(path, bytes);
    // data still holds the results for 49 frames, so this analysis must replace them.
    ASSERT_EQ(AnalyseFile(file, path, data), ValidMpegFile);
    EXPECT_EQ(data.AudioEnd, 417);
    EXPECT_EQ(data.FrameCount, 1);
}

TEST(BadInput, FileShrunkAfterAnalysisFailsTheScanCleanly)
{
    test::TempDir dir;
    const auto path = dir.File("shrinks.mp3").string();
    test::WriteFile(path, Frames(300));
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, path, data), ValidMpegFile);
    // Taken before the scan, which receives data and may update its count.
    const auto frameCount = data.FrameCount;
    // The path stays but holds no bytes, so the scan finds no frames; after the removal below
    // there is no file to open, which gives the other result.
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);

    GainProfileData profile;
    EXPECT_EQ(RunGainScan(file, data, profile), GainScanResult::TooShort);
    EXPECT_EQ(data.FrameCount, frameCount);
    EXPECT_EQ(data.AverageGain, 0);
    EXPECT_FALSE(file.IsOpen());

    std::filesystem::remove(path);
    EXPECT_EQ(RunGainScan(file, data, profile), GainScanResult::ReadFailed);
}

} // namespace
} // namespace mevrada
