// Real encoder output (lame, twolame; see tests/data/README.md). The expected values were
// read off the files with a hex dump and an independent frame walk, and the frame counts are
// checked once more against libmpg123's own scan of each file.
#include <gtest/gtest.h>

#include <ostream>

#include <mpg123.h>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

struct Fixture
{
    const char* file;
    std::int64_t audioStart, audioEnd;
    std::int32_t frameCount; // after analysis
    const char* bitrate;
    int version, layer, protection, channelMode;
    int hasTagV1, hasTagV2, xingFrames;
    std::int32_t framesWalked; // entries of the gain profile: every frame from AudioStart on
    bool gains;                // Layer III (MPEG 1, 2 and 2.5)
};

// Names the case in test output (and in CTest's list) by its file.
void PrintTo(const Fixture& fixture, std::ostream* out)
{
    *out << fixture.file;
}

// Audio frames of a file as libmpg123 counts them in a full scan; like the analyser it takes a
// Xing or Info frame for a header, not for audio.
long DecoderFrameCount(const std::string& path)
{
    int error = MPG123_OK;
    mpg123_handle* handle = mpg123_new(nullptr, &error);
    if (handle == nullptr)
        return -1;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    long frames = -1;
    if (mpg123_open(handle, path.c_str()) == MPG123_OK && mpg123_scan(handle) == MPG123_OK)
        frames = static_cast<long>(mpg123_framelength(handle));
    mpg123_close(handle);
    mpg123_delete(handle);
    return frames;
}

const Fixture Fixtures[] = {
    {"cbr128.mp3", 0, 35944, 86, "128", 3, 1, 1, 0, 0, 0, 0, 86, true},
    {"crc.mp3", 0, 35944, 86, "128", 3, 1, 0, 0, 0, 0, 0, 86, true},
    {"mono.mp3", 0, 17972, 86, "64", 3, 1, 1, 3, 0, 0, 0, 86, true},
    {"mpeg2.mp3", 0, 18181, 87, "64", 2, 1, 1, 1, 0, 0, 0, 87, true},
    {"mpeg25.mp3", 0, 9404, 45, "32", 0, 1, 1, 1, 0, 0, 0, 45, true},
    {"mpeg2_crc_mono.mp3", 0, 9091, 87, "32", 2, 1, 0, 3, 0, 0, 0, 87, true},
    {"mpeg25_crc.mp3", 0, 9404, 45, "32", 0, 1, 0, 0, 0, 0, 0, 45, true},
    {"layer2.mp2", 0, 53210, 85, "192", 3, 2, 1, 0, 0, 0, 0, 85, false},
    {"vbr_xing.mp3", 417, 20893, 86, "VBR", 3, 1, 1, 1, 0, 0, 1, 86, true},
    // lame's "Info" frame of a constant-bitrate file is a header, not audio: the audio starts
    // after it, the stream stays constant-bitrate and its frames are counted from the sizes.
    {"cbr_info.mp3", 417, 36361, 86, "128", 3, 1, 1, 0, 0, 0, 0, 86, true},
    {"tagged.mp3", 702, 36646, 86, "128", 3, 1, 1, 0, 1, 1, 0, 86, true},
};

class FixtureTest : public testing::TestWithParam<Fixture>
{
};

TEST_P(FixtureTest, AnalysisAndScan)
{
    const Fixture& f = GetParam();
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, test::FixturePath(f.file).string(), data), ValidMpegFile);
    EXPECT_EQ(data.AudioStart, f.audioStart);
    EXPECT_EQ(data.AudioEnd, f.audioEnd);
    EXPECT_EQ(data.FrameCount, f.frameCount);
    EXPECT_EQ(data.BitrateText, f.bitrate);
    EXPECT_EQ(data.VersionCode, f.version);
    EXPECT_EQ(data.LayerCode, f.layer);
    EXPECT_EQ(data.ProtectionBit, f.protection);
    EXPECT_EQ(data.ChannelMode, f.channelMode);
    EXPECT_EQ(data.HasTagV1, f.hasTagV1);
    EXPECT_EQ(data.HasTagV2, f.hasTagV2);
    EXPECT_EQ(data.XingFramesValid, f.xingFrames);
    const long decoderFrames = DecoderFrameCount(data.FileName);
    EXPECT_EQ(data.FrameCount, decoderFrames);

    GainProfileData profile;
    ASSERT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);
    EXPECT_EQ(profile.GainProfileLast + 1, f.framesWalked);
    EXPECT_EQ(data.FrameCount, f.framesWalked);
    EXPECT_EQ(data.FrameCount, decoderFrames);
    if (f.gains) {
        // Real music: levels vary, and lame's gains lie well inside 0..255.
        EXPECT_GT(data.AverageGain, 100);
        EXPECT_LT(data.AverageGain, 211);
        const auto [low, high] = std::minmax_element(profile.GainProfile.begin(),
                                                     profile.GainProfile.begin() + f.framesWalked);
        EXPECT_LT(*low, *high);
    } else {
        EXPECT_EQ(data.AverageGain, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Encoded, FixtureTest, testing::ValuesIn(Fixtures), [](const auto& info) {
    std::string name = info.param.file;
    for (auto& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

TEST(FixtureTags, TaggedFileCarriesItsId3v1Texts)
{
    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, test::FixturePath("tagged.mp3").string(), data), ValidMpegFile);
    EXPECT_EQ(TagFieldText(data.TagTitle), "Fixture Title");
    EXPECT_EQ(TagFieldText(data.TagArtist), "Fixture Artist");
    EXPECT_EQ(TagFieldText(data.TagAlbum), "Fixture Album");
    EXPECT_EQ(TagFieldText(data.TagYear), "2004");
    EXPECT_EQ(TagFieldText(data.TagComment), "Fixture comment");
    EXPECT_EQ(data.TagGenre, 8);
    EXPECT_EQ(data.TagV2Size, 285);
}

} // namespace
} // namespace mevrada

namespace mevrada {
namespace {

TEST(LayerOne, PaddedFramesAreWholeSlotsAsTheDecoderCountsThem)
{
    // MPEG 1 Layer I at 32 kbit/s and 44100 Hz holds 8.7 slots of 4 bytes: encoders pad about
    // every third frame with one slot, as here. A padded frame one byte longer would put every
    // later header off by bytes.
    test::StreamBuilder stream;
    constexpr int frames = 60;
    for (int i = 0; i < frames; ++i) {
        test::FrameSpec spec;
        spec.LayerCode = 3;
        spec.BitrateIndex = 1;
        spec.Padding = i % 3 == 1 ? 1 : 0;
        stream.Frame(spec);
    }
    test::TempDir dir;
    const std::string path = dir.File("layer1.mp1").string();
    stream.WriteTo(path);
    ASSERT_EQ(DecoderFrameCount(path), frames);

    AnalysisFile file;
    MPEGData data;
    ASSERT_EQ(AnalyseFile(file, path, data), ValidMpegFile);
    EXPECT_EQ(data.AudioEnd, static_cast<std::int64_t>(stream.Size()));
    EXPECT_EQ(data.BitrateText, "32");

    file.Open(path);
    std::vector<std::int64_t> starts;
    for (std::int64_t position = data.AudioStart; position >= 0;) {
        const FrameStep step = StepFrame(file, data, position, data.FileSize, false);
        if (step.Frame < 0)
            break;
        starts.push_back(step.Frame);
        position = step.Next;
    }
    file.Close();
    // Every step stands for one frame; the last reports the end of the audio it reaches.
    ASSERT_EQ(starts.size(), static_cast<std::size_t>(frames));
    for (int i = 0; i + 1 < frames; ++i)
        EXPECT_EQ(starts[static_cast<std::size_t>(i)],
                  static_cast<std::int64_t>(stream.FrameOffsets()[static_cast<std::size_t>(i)]));
    EXPECT_EQ(starts.back(), data.AudioEnd);
}

} // namespace
} // namespace mevrada
