/*
 * Checks the texts shown for a stream and its tag against fixtures, a blank record and a record
 * edited by hand. Analysed turns a fixture into an MPEGData, and Values keeps the value of each
 * row in row order. The tests compare that list whole or by position, so a row inserted or moved
 * shifts the indexes used here.
 */
#include <gtest/gtest.h>

#include "analysis/analyser.h"
#include "editor/stream_info.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

std::vector<std::string> Values(const MPEGData& data)
{
    std::vector<std::string> values;
    for (const auto& row : StreamInfoRows(data))
        values.push_back(row.Value);
    return values;
}

MPEGData Analysed(const char* fixture)
{
    AnalysisFile file;
    MPEGData data;
    // A failed expectation does not stop the test: the record is still returned.
    EXPECT_EQ(AnalyseFile(file, test::FixturePath(fixture).string(), data), ValidMpegFile);
    return data;
}

TEST(StreamInfo, NineRowsForRealFiles)
{
    using V = std::vector<std::string>;
    EXPECT_EQ(Values(Analysed("tagged.mp3")),
              (V{"36,774 bytes", "00:00:02", "MPEG Version 1 Layer III", "128 kbps", "44100 Hz",
                 "No", "No", "Yes", "None"}));
    EXPECT_EQ(Values(Analysed("crc.mp3"))[5], "Yes");
    EXPECT_EQ(Values(Analysed("vbr_xing.mp3"))[3], "VBR");
    EXPECT_EQ(Values(Analysed("mpeg2.mp3"))[2], "MPEG Version 2 Layer III");
    EXPECT_EQ(Values(Analysed("mpeg2.mp3"))[4], "22050 Hz");
    EXPECT_EQ(Values(Analysed("mpeg25.mp3"))[2], "MPEG Version 2.5 Layer III");
    EXPECT_EQ(Values(Analysed("mpeg25.mp3"))[4], "11025 Hz");
    EXPECT_EQ(Values(Analysed("layer2.mp2"))[2], "MPEG Version 1 Layer II");

    // The second argument replaces the comma as thousands separator: 35944 gives "35.944 bytes".
    const auto rows = StreamInfoRows(Analysed("cbr128.mp3"), ".");
    EXPECT_EQ(rows[0].Label, "Size:");
    EXPECT_EQ(rows[0].Value, "35.944 bytes");
    EXPECT_EQ(rows[8].Label, "Emphasis:");
}

TEST(StreamInfo, BlankRecordShowsNoneAndEmptyTag)
{
    const MPEGData blank;
    for (const auto& value : Values(blank))
        EXPECT_EQ(value, "None");
    for (const auto& text : TagDisplayTexts(blank))
        EXPECT_EQ(text, "");
    EXPECT_EQ(GenreBoxIndex(blank), 0);
}

TEST(StreamInfo, TagTextsAndGenreBoxEntry)
{
    MPEGData data = Analysed("tagged.mp3");
    const auto texts = TagDisplayTexts(data);
    EXPECT_EQ(texts[0], "Fixture Title");
    EXPECT_EQ(texts[4], "Fixture comment");
    EXPECT_EQ(GenreBoxIndex(data), 9); // Jazz, genre 8, after the empty entry
    // The entry is the genre plus one, so 147 gives 148.
    data.TagGenre = 147;
    EXPECT_EQ(GenreBoxIndex(data), 148);
    data.TagGenre = 255; // no genre: nothing selected
    EXPECT_EQ(GenreBoxIndex(data), -1);
    // The genre is still 255 here, so the missing tag must win over it: 0, the empty entry, and
    // not -1.
    data.HasTagV1 = 0;
    EXPECT_EQ(GenreBoxIndex(data), 0);
}

} // namespace
} // namespace mevrada
