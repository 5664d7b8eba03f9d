#include <gtest/gtest.h>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

using test::FrameSpec;
using test::StreamBuilder;

// MPEG 1 Layer III, 44100 Hz, stereo, no CRC.
FrameSpec Frame128()
{
    return FrameSpec{};
}
FrameSpec FrameAt(int bitrateIndex)
{
    FrameSpec spec;
    spec.BitrateIndex = bitrateIndex;
    return spec;
}

class AnalyserTest : public testing::Test
{
protected:
    std::int32_t Analyse(const StreamBuilder& stream)
    {
        m_path = m_dir.File("in.mp3").string();
        stream.WriteTo(m_path);
        return AnalyseFile(m_file, m_path, m_data);
    }
    std::int32_t AnalyseBytes(const std::vector<std::uint8_t>& bytes)
    {
        m_path = m_dir.File("in.mp3").string();
        test::WriteFile(m_path, bytes);
        return AnalyseFile(m_file, m_path, m_data);
    }

    test::TempDir m_dir;
    std::string m_path;
    AnalysisFile m_file;
    MPEGData m_data;
};

TEST_F(AnalyserTest, ConstantBitrateStream)
{
    StreamBuilder s;
    s.Frames(Frame128(), 40);
    ASSERT_EQ(Analyse(s), ValidMpegFile);
    EXPECT_EQ(m_data.FileName, m_path);
    EXPECT_EQ(m_data.FileSize, 40 * 417);
    EXPECT_EQ(m_data.AudioStart, 0);
    EXPECT_EQ(m_data.AudioEnd, 40 * 417);
    EXPECT_EQ(m_data.FrameCount, 40);
    EXPECT_EQ(m_data.BitrateText, "128");
    EXPECT_EQ(m_data.VersionCode, 3);
    EXPECT_EQ(m_data.LayerCode, 1);
    EXPECT_EQ(m_data.ProtectionBit, 1);
    EXPECT_EQ(m_data.HasTagV1, 0);
    EXPECT_EQ(m_data.HasTagV2, 0);
    EXPECT_FALSE(m_file.IsOpen());
}

TEST_F(AnalyserTest, HeaderFieldsOfTheFirstFrameAreKeptRaw)
{
    FrameSpec spec;
    spec.VersionCode = 2;
    spec.BitrateIndex = 8; // 64 kbit/s in MPEG 2
    spec.SampleRateIndex = 1;
    spec.ProtectionBit = 0;
    spec.PrivateBit = 1;
    spec.ChannelMode = 1;
    spec.ModeExtension = 2;
    spec.CopyrightBit = 1;
    spec.OriginalBit = 1;
    spec.Emphasis = 3;
    StreamBuilder s;
    s.Frames(spec, 30);
    ASSERT_EQ(Analyse(s), ValidMpegFile);
    EXPECT_EQ(m_data.VersionCode, 2);
    EXPECT_EQ(m_data.SampleRateIndex, 1);
    EXPECT_EQ(m_data.ProtectionBit, 0);
    EXPECT_EQ(m_data.PrivateBit, 1);
    EXPECT_EQ(m_data.ChannelMode, 1);
    EXPECT_EQ(m_data.ModeExtension, 2);
    EXPECT_EQ(m_data.CopyrightBit, 1);
    EXPECT_EQ(m_data.OriginalBit, 1);
    EXPECT_EQ(m_data.Emphasis, 3);
    EXPECT_EQ(m_data.BitrateText, "64");
    EXPECT_EQ(m_data.FrameCount, 30); // 72 * 64000 / 24000 = 192 bytes each
}

TEST_F(AnalyserTest, PaddedFirstFrameCountsFramesWithItsPaddedLength)
{
    FrameSpec padded = Frame128();
    padded.Padding = 1;
    StreamBuilder s;
    s.Frame(padded).Frames(Frame128(), 41);
    ASSERT_EQ(Analyse(s), ValidMpegFile);
    EXPECT_EQ(m_data.FrameCount, (418 + 41 * 417) / 418);
}

TEST_F(AnalyserTest, AHeaderCountsOnlyWhenAnotherFollowsWhereItsFrameEnds)
{
    // A lone header whose frame is followed by no header is passed over.
    FrameSpec lone = Frame128();
    lone.Length = 300;
    StreamBuilder s;
    s.Frame(lone).Frames(Frame128(), 30);
    ASSERT_EQ(Analyse(s), ValidMpegFile);
    EXPECT_EQ(m_data.AudioStart, 300);

    StreamBuilder one;
    one.Frame(Frame128());
    EXPECT_EQ(Analyse(one), NotValid);
}

TEST_F(AnalyserTest, TheFirstFrameIsConfirmedByTheNextHeadersFirstTwoBytes)
{
    // A sync word at byte 0 whose "frame" ends at two bytes that begin a header of the same
    // version and layer, inside the body of the real first frame at byte 100. The confirmation
    // reads only those two bytes: whatever the rest of that header holds (a bitrate index or
    // sample rate no frame has, another rate), the frame at byte 0 is the first one; a third
    // byte that ends the pattern elsewhere sends the search on to byte 100.
    struct Case
    {
        const char* what;
        std::array<std::uint8_t, 4> following;
        std::int64_t audioStart;
    };
    const Case cases[] = {
        {"bitrate index 15", {0xFF, 0xFB, 0xF0, 0x00}, 0},
        {"bitrate index 0", {0xFF, 0xFB, 0x00, 0x00}, 0},
        {"reserved sample rate", {0xFF, 0xFB, 0x9C, 0x00}, 0},
        {"reserved emphasis", {0xFF, 0xFB, 0x90, 0x02}, 0},
        {"48000 Hz", {0xFF, 0xFB, 0x94, 0x00}, 0},
        {"another bitrate with a CRC", {0xFF, 0xFA, 0x50, 0xC0}, 0},
        {"another layer", {0xFF, 0xFD, 0x90, 0x00}, 100},
        {"another version", {0xFF, 0xF3, 0x90, 0x00}, 100},
        {"no sync", {0xFF, 0x7B, 0x90, 0x00}, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StreamBuilder s;
        const auto header = test::HeaderBytes(Frame128());
        s.Append(std::vector<std::uint8_t>(header.begin(), header.end()))
            .Fill(96)
            .Frames(Frame128(), 20);
        std::vector<std::uint8_t> bytes = s.Bytes();
        std::copy(c.following.begin(), c.following.end(), bytes.begin() + 417);
        StreamBuilder damaged;
        damaged.Append(bytes);
        ASSERT_EQ(Analyse(damaged), ValidMpegFile);
        EXPECT_EQ(m_data.AudioStart, c.audioStart);
        EXPECT_EQ(m_data.AudioEnd, 100 + 20 * 417);
    }
}

TEST_F(AnalyserTest, ShortStreamsFromTwoFramesUpAreValid)
{
    // Every backward search looks back at least 8192 bytes, down to byte 0 itself, and a
    // bitrate sample whose origin lies before the end of the first frame + 4 takes the first
    // frame's bitrate. One frame is still not enough: the forward scan needs a second header
    // to confirm the first. With an "Info" frame ahead, the audio starts after it.
    struct Case
    {
        int frames;
        bool infoFrame;
        bool valid;
    };
    const Case cases[] = {{1, false, false}, {2, false, true}, {5, false, true}, {17, false, true},
                          {18, false, true}, {2, true, true},  {5, true, true},  {17, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.frames << " frames, info frame " << c.infoFrame);
        test::XingSpec info;
        info.Marker = "Info";
        info.Frames = 999; // never read from an "Info" frame
        StreamBuilder s;
        if (c.infoFrame)
            s.Xing(Frame128(), info);
        s.Frames(Frame128(), c.frames);
        ASSERT_EQ(Analyse(s) == ValidMpegFile, c.valid);
        if (!c.valid)
            continue;
        const std::int64_t audioStart = c.infoFrame ? 417 : 0;
        EXPECT_EQ(m_data.AudioStart, audioStart);
        EXPECT_EQ(m_data.AudioEnd, audioStart + 417 * c.frames);
        EXPECT_EQ(m_data.FrameCount, c.frames);
        EXPECT_EQ(m_data.BitrateText, "128");
        EXPECT_EQ(m_data.XingFramesValid, 0);
        // The scan counts every audio frame, the last one too.
        GainProfileData profile;
        ASSERT_EQ(RunGainScan(m_file, m_data, profile), GainScanResult::Completed);
        EXPECT_EQ(m_data.FrameCount, c.frames);
    }
}

TEST_F(AnalyserTest, InfoFrameIsAHeaderOfAConstantStream)
{
    // The frame count of an "Info" frame is not used, and the stream is counted with the
    // length of the "Info" frame: a padded one (418 bytes) counts 418-byte frames.
    FrameSpec padded = Frame128();
    padded.Padding = 1;
    test::XingSpec info;
    info.Marker = "Info";
    info.Frames = 7;
    for (int i = 0; i < 100; ++i)
        info.Toc[i] = static_cast<std::uint8_t>(i + 1);
    StreamBuilder s;
    s.Xing(padded, info).Frames(Frame128(), 40);
    ASSERT_EQ(Analyse(s), ValidMpegFile);
    EXPECT_EQ(m_data.AudioStart, 418);
    EXPECT_EQ(m_data.FrameCount, 40 * 417 / 418);
    EXPECT_EQ(m_data.BitrateText, "128");
    EXPECT_EQ(m_data.XingFramesValid, 0);
    EXPECT_EQ(m_data.XingTocValid, 0);

    // A stream of another bitrate behind it still shows the bitrate of the "Info" frame when
    // all samples agree with it, and "VBR" when one does not.
    StreamBuilder other;
    other.Xing(Frame128(), info).Frames(FrameAt(10), 40);
    ASSERT_EQ(Analyse(other), ValidMpegFile);
    EXPECT_EQ(m_data.AudioStart, 417);
    EXPECT_EQ(m_data.BitrateText, "VBR");
}

TEST_F(AnalyserTest, HeaderFrameLongerThanTheFileIsNotValid)
{
    // A Xing frame of 1440 bytes (320 kbit/s at 32000 Hz) in a file that ends before it does,
    // with two frames inside its length: the audio would start after the end of the file.
    FrameSpec big;
    big.BitrateIndex = 14;
    big.SampleRateIndex = 2;
    test::XingSpec xing;
    xing.Frames = 5;
    auto bytes = test::MakeXingFrame(big, xing);
    bytes.resize(100);
    StreamBuilder s;
    s.Append(bytes).Frames(Frame128(), 2);
    EXPECT_EQ(Analyse(s), NotValid);

    // Nor is a file that is only a header frame.
    StreamBuilder lone;
    lone.Xing(Frame128(), xing);
    EXPECT_EQ(Analyse(lone), NotValid);
}

TEST_F(AnalyserTest, InvalidHeaderCodesAreSkipped)
{
    // Each bad header is followed by a good one where its frame would end, so only the
    // validity rules can reject it.
    const auto bad = [](auto change) {
        FrameSpec spec = Frame128();
        change(spec);
        spec.Length = 417;
        return spec;
    };
    const FrameSpec cases[] = {
        bad([](FrameSpec& f) { f.VersionCode = 1; }),
        bad([](FrameSpec& f) { f.LayerCode = 0; }),
        bad([](FrameSpec& f) { f.BitrateIndex = 0; }),
        bad([](FrameSpec& f) { f.BitrateIndex = 15; }),
        bad([](FrameSpec& f) { f.SampleRateIndex = 3; }),
        bad([](FrameSpec& f) { f.Emphasis = 2; }),
    };
    for (const auto& spec : cases) {
        StreamBuilder s;
        s.Frame(spec).Frames(Frame128(), 30);
        ASSERT_EQ(Analyse(s), ValidMpegFile);
        EXPECT_EQ(m_data.AudioStart, 417);
    }
}

TEST_F(AnalyserTest, LeadingTagIsSkippedForEachMarker)
{
    for (const char* marker : {"ID3", "MP3", "TAG"}) {
        StreamBuilder s;
        s.Append(test::MakeLeadingTag(267, marker)).Frames(Frame128(), 30);
        ASSERT_EQ(Analyse(s), ValidMpegFile) << marker;
        EXPECT_EQ(m_data.HasTagV2, 1);
        EXPECT_EQ(m_data.TagV2Size, 267);
        EXPECT_EQ(m_data.AudioStart, 267);
        EXPECT_EQ(m_data.FrameCount, 30);
    }
}

TEST_F(AnalyserTest, LeadingTagSizeReachingTheEndIsIgnored)
{
    // A size that points past the end: the tag is not believed and the scan starts at byte 0,
    // finding the first frame behind the real 300 tag bytes.
    StreamBuilder s;
    s.Append(test::MakeLeadingTagRaw({0x7F, 0x7F, 0x7F, 0x7F}, 290)).Frames(Frame128(), 30);
    ASSERT_EQ(Analyse(s), ValidMpegFile);
    EXPECT_EQ(m_data.HasTagV2, 0);
    EXPECT_EQ(m_data.TagV2Size, 0);
    EXPECT_EQ(m_data.AudioStart, 300);
}

TEST_F(AnalyserTest, TrailingTagIsReadAndExcludedFromTheAudio)
{
    StreamBuilder s;
    s.Frames(Frame128(), 30)
        .Append(test::MakeTagV1("Title", "Artist", "Album", "1999", "Comment", 17));
    ASSERT_EQ(Analyse(s), ValidMpegFile);
    EXPECT_EQ(m_data.HasTagV1, 1);
    EXPECT_EQ(m_data.AudioEnd, 30 * 417);
    EXPECT_EQ(m_data.FrameCount, 30);
    EXPECT_EQ(TagFieldText(m_data.TagTitle), "Title");
    EXPECT_EQ(TagFieldText(m_data.TagArtist), "Artist");
    EXPECT_EQ(TagFieldText(m_data.TagAlbum), "Album");
    EXPECT_EQ(TagFieldText(m_data.TagYear), "1999");
    EXPECT_EQ(TagFieldText(m_data.TagComment), "Comment");
    EXPECT_EQ(m_data.TagGenre, 17);
}

TEST_F(AnalyserTest, XingHeaderGivesVbrFrameCountAndSeekTable)
{
    struct Case
    {
        int version, channelMode, bitrateIndex;
    };
    // Offsets 36 (MPEG 1 stereo), 21 (MPEG 1 mono and MPEG 2 stereo), 13 (MPEG 2 mono).
    const Case cases[] = {{3, 0, 9}, {3, 3, 9}, {2, 1, 8}, {2, 3, 8}, {0, 0, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " mode " << c.channelMode);
        FrameSpec spec;
        spec.VersionCode = c.version;
        spec.ChannelMode = c.channelMode;
        spec.BitrateIndex = c.bitrateIndex;
        test::XingSpec xing;
        xing.Frames = 1234;
        for (int i = 0; i < 100; ++i)
            xing.Toc[i] = static_cast<std::uint8_t>(i * 2);
        StreamBuilder s;
        s.Xing(spec, xing).Frames(spec, 20);
        ASSERT_EQ(Analyse(s), ValidMpegFile);
        EXPECT_EQ(m_data.BitrateText, "VBR");
        EXPECT_EQ(m_data.AudioStart, test::FrameLength(spec));
        EXPECT_EQ(m_data.FrameCount, 1234);
        EXPECT_EQ(m_data.XingFramesValid, 1);
        EXPECT_EQ(m_data.XingTocValid, 1);
        EXPECT_EQ(m_data.XingToc[99], 198);
    }
}

TEST_F(AnalyserTest, XingSeekTableWithAZeroInItsSecondHalfIsUnusable)
{
    for (int zeroAt : {0, 49, 50, 99}) {
        test::XingSpec xing;
        xing.Frames = 20;
        xing.Toc.fill(7);
        xing.Toc[zeroAt] = 0;
        StreamBuilder s;
        s.Xing(Frame128(), xing).Frames(Frame128(), 20);
        ASSERT_EQ(Analyse(s), ValidMpegFile);
        EXPECT_EQ(m_data.XingTocValid, zeroAt < 50 ? 1 : 0) << "zero at " << zeroAt;
    }
}

TEST_F(AnalyserTest, XingWithoutFrameCountCountsFromTheSampledBitrates)
{
    test::XingSpec xing;
    xing.Frames = 0; // flag set, count 0
    StreamBuilder s;
    s.Xing(Frame128(), xing).Frames(Frame128(), 40);
    ASSERT_EQ(Analyse(s), ValidMpegFile);
    EXPECT_EQ(m_data.XingFramesValid, 0);
    EXPECT_EQ(m_data.BitrateText, "VBR");
    // Four samples of 128 kbit/s: average length Trunc(417.96) = 417.
    EXPECT_EQ(m_data.FrameCount, 40);
}

TEST_F(AnalyserTest, OneOtherBitrateWhereAQuarterSampleLooksMakesTheStreamVbr)
{
    // 40 frames, one of them at 160 kbit/s (522 bytes). The quarter sample reports the frame
    // before the one holding byte FileSize/4 - 4: frame 8 when frame 8 is the long one, but
    // frame 8 again (at 128) when frame 9 is.
    const auto build = [](int odd) {
        StreamBuilder s;
        for (int i = 0; i < 40; ++i)
            s.Frame(i == odd ? FrameAt(10) : Frame128());
        return s;
    };
    ASSERT_EQ(Analyse(build(8)), ValidMpegFile);
    EXPECT_EQ(m_data.BitrateText, "VBR");
    // Average of 160, 128, 128 and 128 = 136 kbit/s: Trunc(444.08) = 444 bytes a frame.
    EXPECT_EQ(m_data.FrameCount, (39 * 417 + 522) / 444);

    ASSERT_EQ(Analyse(build(9)), ValidMpegFile);
    EXPECT_EQ(m_data.BitrateText, "128");
    EXPECT_EQ(m_data.FrameCount, (39 * 417 + 522) / 417);
}

TEST_F(AnalyserTest, ForwardScanStopsAtATenthOfTheFile)
{
    // 120 frames (50040 bytes) behind junk: the window is a tenth of the file.
    for (const auto& [junk, valid] : {std::pair{5000, true}, std::pair{6000, false}}) {
        StreamBuilder s;
        s.Fill(static_cast<size_t>(junk), 0x11).Frames(Frame128(), 120);
        const bool found = Analyse(s) == ValidMpegFile;
        EXPECT_EQ(found, valid) << junk << " junk bytes in a file of " << s.Size();
        if (valid) {
            EXPECT_EQ(m_data.AudioStart, junk);
        }
    }
}

TEST_F(AnalyserTest, LeadingTagLargerThanAQuarterOfTheFileIsStillValid)
{
    // Cover art often makes the leading tag larger than the audio: the quarter and half
    // samples then fall inside the tag, where no frame can be found behind them.
    StreamBuilder s;
    s.Append(test::MakeLeadingTag(60000)).Frames(Frame128(), 60);
    ASSERT_GT(60000, static_cast<int>(s.Size() / 2));
    ASSERT_EQ(Analyse(s), ValidMpegFile);
    EXPECT_EQ(m_data.AudioStart, 60000);
    EXPECT_EQ(m_data.BitrateText, "128");
    EXPECT_EQ(m_data.FrameCount, 60);

    // The same with a stream of varying bitrate still reads as variable.
    StreamBuilder vbr;
    vbr.Append(test::MakeLeadingTag(60000));
    for (int i = 0; i < 60; ++i)
        vbr.Frame(i >= 55 ? FrameAt(10) : Frame128());
    ASSERT_EQ(Analyse(vbr), ValidMpegFile);
    EXPECT_EQ(m_data.BitrateText, "VBR");
}

class FrameWalkTest : public AnalyserTest
{
};

TEST_F(FrameWalkTest, SteppingReportsEveryFrameButTheLast)
{
    StreamBuilder s;
    FrameSpec padded = Frame128();
    padded.Padding = 1;
    s.Frames(Frame128(), 13).Frame(padded).Frames(Frame128(), 14);
    s.Append(test::MakeTagV1("", "", "", "", "", 0));
    const auto& offsets = s.FrameOffsets();
    ASSERT_EQ(Analyse(s), ValidMpegFile);

    m_file.Open(m_path);
    MPEGData work = m_data;
    std::vector<std::int64_t> reported;
    std::int64_t position = m_data.AudioStart;
    std::int64_t last = 0;
    do {
        const FrameStep step = StepFrame(m_file, work, position, m_data.FileSize, true);
        last = step.Frame;
        position = step.Next;
        if (position > 0)
            reported.push_back(last);
    } while (position != -1);
    const std::vector<std::int64_t> expected(offsets.begin(), offsets.end() - 1);
    EXPECT_EQ(reported, expected);
    // The last call returns the end of the audio and leaves the position at -1.
    EXPECT_EQ(last, m_data.AudioEnd);
    EXPECT_TRUE(m_file.IsOpen());
}

TEST_F(FrameWalkTest, ElevenArgumentFormServesAllThreeModes)
{
    // 20 frames at 128 kbit/s, then 20 at 160 (522 bytes): variable bitrate, no Xing frame.
    StreamBuilder s;
    s.Frames(Frame128(), 20).Frames(FrameAt(10), 20);
    m_path = m_dir.File("in.mp3").string();
    s.WriteTo(m_path);

    // Full analysis, with the record's own bitrate text as BitrateOut: it keeps "VBR".
    std::int64_t next = 5;
    ASSERT_EQ(
        AnalyseMpegFile(m_file, 1, m_path, m_data, 0, 0, 0, m_data.BitrateText, 0, 0, 0, next),
        ValidMpegFile);
    EXPECT_EQ(next, -1);
    EXPECT_EQ(m_data.BitrateText, "VBR");
    EXPECT_FALSE(m_file.IsOpen());

    // Stepping, with one position variable as StartPos and NextPos.
    m_file.Open(m_path);
    MPEGData work = m_data;
    std::string bitrate;
    std::int64_t position = 19 * 417;
    EXPECT_EQ(AnalyseMpegFile(m_file, 1, m_path, work, position, 0, 0, bitrate, 0, 1,
                              m_data.FileSize, position),
              19 * 417);
    EXPECT_EQ(position, 20 * 417);
    EXPECT_EQ(bitrate, "128");
    EXPECT_EQ(AnalyseMpegFile(m_file, 1, m_path, work, position, 0, 0, bitrate, 0, 1,
                              m_data.FileSize, position),
              20 * 417);
    EXPECT_EQ(bitrate, "160");
    EXPECT_TRUE(m_file.IsOpen());
    m_file.Close();

    // Backward search from the middle of frame 25.
    MPEGData temp;
    EXPECT_EQ(AnalyseMpegFile(m_file, 0, m_path, temp, 20 * 417 + 5 * 522 + 100, 3, 1, bitrate, 0,
                              0, 0, next),
              20 * 417 + 5 * 522);
    EXPECT_EQ(bitrate, "160");
    EXPECT_EQ(next, -1);
}

TEST_F(FrameWalkTest, BoundarySearchSnapsBackToAFrameStart)
{
    StreamBuilder s;
    s.Frames(Frame128(), 60);
    ASSERT_EQ(Analyse(s), ValidMpegFile);
    struct Case
    {
        std::int64_t origin, boundary;
    };
    const Case cases[] = {
        {0, 60 * 417},          // the end of the audio
        {5 * 417, 5 * 417},     // a frame ends exactly at the origin
        {5 * 417 + 4, 5 * 417}, // byte origin - 4 is the first byte of frame 5
        {5 * 417 + 3, 4 * 417}, // ... and here the last byte of frame 4
        {5 * 417 + 200, 5 * 417},
    };
    for (const auto& c : cases) {
        MPEGData temp;
        const FrameBoundary found = FindFrameBoundary(m_file, m_path, temp, c.origin, 3, 1);
        EXPECT_EQ(found.Position, c.boundary) << "origin " << c.origin;
        EXPECT_EQ(found.BitrateText, "128");
    }
    MPEGData temp;
    EXPECT_EQ(FindFrameBoundary(m_file, m_path, temp, 0, 2, 1).Position, -1) << "other version";
    EXPECT_EQ(FindFrameBoundary(m_file, m_path, temp, 0, 3, 2).Position, -1) << "other layer";
}

TEST(FrameWalkAcrossLayers, EveryFrameIsReportedWhereTheStreamChangesLayer)
{
    // Layer III frames, a block of Layer II frames, Layer III again; the walk steps from frame
    // to frame and reports each start, the frames before each change of layer included.
    test::FrameSpec layer3;
    test::FrameSpec layer2;
    layer2.LayerCode = 2;
    layer2.BitrateIndex = 10; // 192 kbit/s, 626 bytes
    test::StreamBuilder stream;
    stream.Frames(layer3, 12).Frames(layer2, 5).Frames(layer3, 12);
    test::TempDir dir;
    const auto path = dir.File("layers.mp3");
    stream.WriteTo(path);
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile);
    file.Open(path.string());
    std::vector<std::size_t> starts;
    for (std::int64_t position = data.AudioStart; position >= 0;) {
        const FrameStep step = StepFrame(file, data, position, data.FileSize, false);
        if (step.Start < 0)
            break;
        starts.push_back(static_cast<std::size_t>(step.Start));
        position = step.Next;
    }
    file.Close();
    EXPECT_EQ(starts, stream.FrameOffsets());
}

} // namespace
} // namespace mevrada
