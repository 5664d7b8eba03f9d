// APEv2 and Lyrics3 v2 tags at the end of a file: recognised as tags, not audio, in any order,
// with or without an ID3 v1 tag after them.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "analysis/tags/trailing_tags.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

using Bytes = std::vector<std::uint8_t>;

void PutLittleEndian(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 32 bytes: "APETAGEX", version 2000, size, item count, flags, 8 zero bytes.
Bytes ApeHeaderOrFooter(std::uint32_t size, std::uint32_t flags)
{
    Bytes block(32, 0);
    std::memcpy(block.data(), "APETAGEX", 8);
    PutLittleEndian(block, 8, 2000);
    PutLittleEndian(block, 12, size);
    PutLittleEndian(block, 16, 1);
    PutLittleEndian(block, 20, flags);
    return block;
}

// An APEv2 tag with one item (ReplayGain, as volume tools write it), with or without the
// optional header. The item's value holds bytes that look like a frame header.
Bytes ApeTag(bool withHeader)
{
    const std::string key = "REPLAYGAIN_TRACK_GAIN";
    const std::string value = "-6.20 dB \xff\xfb\x90\x04";
    Bytes item(8, 0);
    PutLittleEndian(item, 0, static_cast<std::uint32_t>(value.size()));
    item.insert(item.end(), key.begin(), key.end());
    item.push_back(0);
    item.insert(item.end(), value.begin(), value.end());
    const auto size = static_cast<std::uint32_t>(item.size() + 32);
    const std::uint32_t hasHeader = withHeader ? 0x80000000u : 0;
    Bytes tag;
    if (withHeader) {
        const Bytes header = ApeHeaderOrFooter(size, hasHeader | 0x20000000u);
        tag.insert(tag.end(), header.begin(), header.end());
    }
    tag.insert(tag.end(), item.begin(), item.end());
    const Bytes footer = ApeHeaderOrFooter(size, hasHeader);
    tag.insert(tag.end(), footer.begin(), footer.end());
    return tag;
}

// A Lyrics3 v2 tag: "LYRICSBEGIN", an IND field, the six-digit size and "LYRICS200".
Bytes LyricsTag(const std::string& begin = "LYRICSBEGIN")
{
    const std::string body = begin + "IND0000210LYR00011\xff\xfb lyrics.";
    char size[7];
    std::snprintf(size, sizeof size, "%06zu", body.size());
    const std::string tag = body + size + "LYRICS200";
    return Bytes(tag.begin(), tag.end());
}

struct TrailingCase
{
    const char* name;
    std::vector<Bytes> tags; // in file order, after the frames
    bool tagV1;
};

class TrailingTags : public testing::TestWithParam<TrailingCase>
{
};

TEST_P(TrailingTags, AudioEndsAtTheLastFrameAndTheTagsAreMeasured)
{
    const TrailingCase& c = GetParam();
    constexpr int Frames = 30;
    test::FrameSpec spec;
    spec.Gains = {150, 151, 152, 153};
    test::StreamBuilder stream;
    stream.Frames(spec, Frames);
    const std::size_t audioEnd = stream.Size();
    std::size_t tagBytes = 0;
    for (const Bytes& tag : c.tags) {
        stream.Append(tag);
        tagBytes += tag.size();
    }
    if (c.tagV1)
        stream.Append(test::MakeTagV1("Title", "", "", "", "", 1));
    test::TempDir dir;
    const auto path = dir.File("tagged.mp3");
    stream.WriteTo(path);

    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile);
    EXPECT_EQ(data.AudioEnd, static_cast<std::int64_t>(audioEnd));
    EXPECT_EQ(data.TrailingTagsSize, static_cast<std::int64_t>(tagBytes));
    EXPECT_EQ(data.HasTagV1, c.tagV1 ? 1 : 0);
    EXPECT_EQ(data.FrameCount, Frames);
    EXPECT_EQ(data.BitrateText, "128");

    // The frame walk of the gain scan ends at the same frame as without the tags.
    test::StreamBuilder plain;
    plain.Frames(spec, Frames);
    const auto plainPath = dir.File("plain.mp3");
    plain.WriteTo(plainPath);
    MPEGData plainData;
    ASSERT_EQ(AnalyseFile(file, plainPath.string(), plainData), ValidMpegFile);
    GainProfileData withTags, without;
    ASSERT_EQ(RunGainScan(file, data, withTags), GainScanResult::Completed);
    ASSERT_EQ(RunGainScan(file, plainData, without), GainScanResult::Completed);
    EXPECT_EQ(data.FrameCount, plainData.FrameCount);
    EXPECT_EQ(withTags.GainProfile, without.GainProfile);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TrailingTags,
    testing::Values(TrailingCase{"ApeWithHeader", {ApeTag(true)}, false},
                    TrailingCase{"ApeWithHeaderThenTagV1", {ApeTag(true)}, true},
                    TrailingCase{"ApeFooterOnlyThenTagV1", {ApeTag(false)}, true},
                    TrailingCase{"LyricsThenTagV1", {LyricsTag()}, true},
                    TrailingCase{"Lyrics", {LyricsTag()}, false},
                    TrailingCase{"LyricsThenApeThenTagV1", {LyricsTag(), ApeTag(true)}, true},
                    TrailingCase{"ApeThenLyrics", {ApeTag(false), LyricsTag()}, false}),
    [](const testing::TestParamInfo<TrailingCase>& info) { return std::string(info.param.name); });

// Footers whose numbers do not describe a tag leave the bytes where they are: the audio is not
// cut short by them.
TEST(TrailingTags, FootersThatDescribeNoTagAreNotTakenAsOne)
{
    struct Broken
    {
        const char* name;
        Bytes tail;
    };
    Bytes tooSmall = ApeHeaderOrFooter(8, 0);
    Bytes tooLarge = ApeHeaderOrFooter(1u << 30, 0);
    const std::string lyrics = "LYRICSBEGININD000021"
                               "00x020"
                               "LYRICS200";
    const Broken cases[] = {
        {"APE size below its footer", tooSmall},
        {"APE size beyond the file", tooLarge},
        {"Lyrics3 size not decimal", Bytes(lyrics.begin(), lyrics.end())},
        {"Lyrics3 without its start marker", LyricsTag("LYRICSBEGXN")},
    };
    for (const Broken& c : cases) {
        test::FrameSpec spec;
        test::StreamBuilder stream;
        stream.Frames(spec, 10);
        stream.Append(c.tail);
        test::TempDir dir;
        const auto path = dir.File("broken.mp3");
        stream.WriteTo(path);
        AnalysisFile file;
        MPEGData data;
        // The bytes are neither audio nor a tag: the audio ends at a frame before them.
        if (AnalyseFile(file, path.string(), data) == ValidMpegFile) {
            EXPECT_EQ(data.TrailingTagsSize, 0) << c.name;
            EXPECT_LE(data.AudioEnd, static_cast<std::int64_t>(stream.Size() - c.tail.size()))
                << c.name;
        }
        file.Open(path.string());
        EXPECT_EQ(TrailingTagsBefore(file, static_cast<std::int64_t>(stream.Size()), 0), 0)
            << c.name;
        file.Close();
    }
}

// A real file (lame output) with an APEv2 tag between its 40 frames and its ID3 v1 tag.
TEST(TrailingTags, ReproducerKeepsAllFortyFrames)
{
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, test::FixturePath("ape_tag_before_id3v1.mp3").string(), data),
              ValidMpegFile);
    EXPECT_EQ(data.AudioEnd, 16718);
    EXPECT_EQ(data.TrailingTagsSize, 16842 - 16718);
    EXPECT_EQ(data.FrameCount, 40);
    EXPECT_EQ(data.HasTagV1, 1);
}

} // namespace
} // namespace mevrada
