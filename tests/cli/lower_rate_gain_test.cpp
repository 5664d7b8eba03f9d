// Volume changes of MPEG 2 and 2.5 Layer III files (one granule per frame, their own side
// information layout), checked with real decoders: libmpg123 must give the source's samples
// scaled by 2^(steps / 4), and ffmpeg must find every CRC of a protected file correct.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "analysis/analyser.h"
#include "cli_run.h"
#include "decoder.h"
#include "peer_tools.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::Fixture;

// The global_gain values of every frame from the audio start, read by the test's own reader.
std::vector<std::uint8_t> EveryGain(const fs::path& path)
{
    const auto bytes = test::ReadFile(path);
    std::vector<std::uint8_t> gains;
    std::size_t pos = 0;
    while (pos + 4 <= bytes.size()) {
        const auto spec = test::SpecFromHeader(&bytes[pos]);
        const int length = spec ? test::FrameLength(*spec) : 0;
        if (length == 0 || pos + static_cast<std::size_t>(length) > bytes.size())
            break;
        const auto frame = test::ReadGains(&bytes[pos], static_cast<std::size_t>(length));
        gains.insert(gains.end(), frame.begin(), frame.end());
        // A protected frame carries the CRC of its bytes as they are now.
        if (spec->ProtectionBit == 0) {
            EXPECT_EQ(test::StoredCrc(&bytes[pos]), test::FrameCrc(&bytes[pos], bytes.size() - pos))
                << path << " frame at " << pos;
        }
        pos += static_cast<std::size_t>(length);
    }
    return gains;
}

struct Case
{
    const char* Fixture;
    int Steps;
    bool Crc;
};

TEST(LowerRateGain, DecodedOutputIsTheSourceScaledByTheSteps)
{
    ASSERT_TRUE(test::ToolInstalled("ffmpeg")) << "ffmpeg is needed (scripts/setup-deps.sh)";
    const Case cases[] = {
        {"mpeg2.mp3", 2, false},         // MPEG 2, 22050 Hz, joint stereo
        {"mpeg25.mp3", -3, false},       // MPEG 2.5, 11025 Hz, joint stereo
        {"mpeg2_crc_mono.mp3", 4, true}, // MPEG 2 mono with CRC
        {"mpeg25_crc.mp3", 1, true},     // MPEG 2.5 stereo with CRC
        {"mpeg25_crc.mp3", -8, true},    // the largest cut
    };
    test::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Fixture << " " << c.Steps);
        const std::string source = Fixture(c.Fixture);
        AnalysisFile file;
        MPEGData data;
        ASSERT_EQ(AnalyseFile(file, source, data), ValidMpegFile);
        file.Close();
        const fs::path out = dir.File(std::to_string(c.Steps) + c.Fixture);
        const auto run =
            Cli({"export", source, "--from", "0", "--to", std::to_string(data.FrameCount),
                 "--normalise", std::to_string(c.Steps), "-o", out.string()});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err.find("ignored"), std::string::npos) << run.err;

        // Every value, the last frame's too, moved by the steps; nothing was clipped.
        const auto before = EveryGain(source);
        const auto after = EveryGain(out);
        ASSERT_EQ(after.size(), before.size());
        ASSERT_FALSE(before.empty());
        for (std::size_t i = 0; i < before.size(); ++i) {
            ASSERT_TRUE(before[i] + c.Steps >= 0 && before[i] + c.Steps <= 255);
            ASSERT_EQ(after[i], before[i] + c.Steps) << "value " << i;
        }

        const test::FloatPcm original = test::DecodeFloat(source);
        const test::FloatPcm changed = test::DecodeFloat(out.string());
        ASSERT_GT(original.Rate, 0);
        ASSERT_EQ(changed.Rate, original.Rate);
        ASSERT_EQ(changed.Channels, original.Channels);
        ASSERT_EQ(changed.Samples.size(), original.Samples.size());
        const double scale = std::pow(2.0, c.Steps / 4.0);
        float peak = 0;
        double worst = 0;
        for (std::size_t i = 0; i < original.Samples.size(); ++i) {
            peak = std::max(peak, std::fabs(original.Samples[i]));
            worst = std::max(worst, std::fabs(changed.Samples[i] - original.Samples[i] * scale));
        }
        ASSERT_GT(peak, 0.1f);
        // Float rounding of the decoder only: far below one step of 16-bit audio.
        EXPECT_LT(worst, 1e-5) << "largest difference from the scaled source";

        const test::Decoded decoded = test::DecodeFile(out.string());
        EXPECT_EQ(decoded.Errors, 0);
        if (c.Crc) {
            const auto check =
                test::RunTool({"ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-err_detect",
                               "crccheck", "-i", out.string(), "-f", "null", "-"});
            EXPECT_EQ(check.Status, 0);
            EXPECT_EQ(check.Output, "") << "ffmpeg's CRC check";
        }
    }
}

// The CRC check above can fail: a frame whose side information changed without a new CRC is
// reported by ffmpeg.
TEST(LowerRateGain, FfmpegReportsAStaleCrc)
{
    test::TempDir dir;
    auto bytes = test::ReadFile(test::FixturePath("mpeg25_crc.mp3"));
    bytes[6 + 3] ^= 0x10; // a bit of the first frame's global_gain; the CRC stays
    const fs::path bad = dir.File("stale.mp3");
    test::WriteFile(bad, bytes);
    const auto check =
        test::RunTool({"ffmpeg", "-hide_banner", "-nostdin", "-v", "error", "-err_detect",
                       "crccheck", "-i", bad.string(), "-f", "null", "-"});
    EXPECT_NE(check.Output.find("CRC mismatch"), std::string::npos) << check.Output;
}

} // namespace
} // namespace mevrada
