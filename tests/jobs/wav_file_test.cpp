// The WAV writer: its files are byte for byte what libout123's own WAV driver writes for the same
// samples, however the samples are handed over; a file the system refuses is reported, never
// left looking complete.

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <out123.h>
#include <sys/resource.h>

#include "base/file_error.h"
#include "frame_synth.h"
#include "jobs/wav_file.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The same samples through libout123's WAV driver.
Bytes PeerWav(const fs::path& path, long rate, int channels, const Bytes& samples)
{
    out123_handle* out = out123_new();
    EXPECT_NE(out, nullptr);
    if (out == nullptr)
        return {};
    out123_param_int(out, OUT123_ADD_FLAGS, OUT123_QUIET);
    EXPECT_EQ(out123_open(out, "wav", path.c_str()), OUT123_OK);
    EXPECT_EQ(out123_start(out, rate, channels, MPG123_ENC_SIGNED_16), OUT123_OK);
    if (!samples.empty()) {
        EXPECT_EQ(out123_play(out, const_cast<std::uint8_t*>(samples.data()), samples.size()),
                  samples.size());
    }
    out123_close(out);
    out123_del(out);
    return test::ReadFile(path);
}

TEST(WavFile, EqualsLibout123sWavDriverByteForByte)
{
    test::TempDir dir;
    struct Case
    {
        long Rate;
        int Channels;
        std::size_t Bytes; // of samples
        std::size_t Piece; // handed over in pieces of this many bytes
        std::size_t Block; // the writer's block
    };
    const Case cases[] = {
        {44100, 2, 0, 1, WavBlockBytes},                         // no samples at all
        {44100, 2, 4608, 4608, WavBlockBytes},                   // one frame's, buffered to the end
        {48000, 1, 3 * WavBlockBytes + 2, 32768, WavBlockBytes}, // blocks and a remainder
        {22050, 2, 2 * WavBlockBytes, 2 * WavBlockBytes, WavBlockBytes}, // one large piece
        {8000, 1, 100002, 998, 1},       // every piece written at once
        {32000, 2, 500000, 4096, 32768}, // a player's block
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Rate) + " Hz, " + std::to_string(c.Channels) + " channels, " +
                     std::to_string(c.Bytes) + " bytes in pieces of " + std::to_string(c.Piece));
        const Bytes samples = test::CountingBytes(c.Bytes);
        const fs::path ours = dir.File("ours.wav");
        WavFile wav;
        wav.Create(ours.string(), c.Rate, c.Channels, c.Block);
        for (std::size_t at = 0; at < samples.size(); at += c.Piece)
            ASSERT_TRUE(wav.Write(samples.data() + at, std::min(c.Piece, samples.size() - at)));
        EXPECT_EQ(wav.DataBytes(), static_cast<std::int64_t>(c.Bytes));
        ASSERT_TRUE(wav.Close());
        EXPECT_FALSE(wav.IsOpen());
        const Bytes expected = PeerWav(dir.File("peer.wav"), c.Rate, c.Channels, samples);
        const Bytes got = test::ReadFile(ours);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + WavHeaderBytes, expected.begin()))
            << "the header";
        EXPECT_TRUE(got == expected);
    }
}

TEST(WavFile, AFolderThatIsNotThereFailsWithTheSystemsReason)
{
    test::TempDir dir;
    const std::string path = dir.File("missing/out.wav").string();
    WavFile wav;
    try {
        wav.Create(path, 44100, 2);
        FAIL() << "created in a missing folder";
    } catch (const FileError& e) {
        EXPECT_EQ(std::string(e.what()), path + ": cannot open: " + std::strerror(ENOENT));
        EXPECT_EQ(e.SystemError(), ENOENT);
    }
    EXPECT_FALSE(wav.IsOpen());
}

TEST(WavFile, WritesTheSystemRefusesAreReportedAndTheFileIsNotComplete)
{
    // A file size limit makes writes beyond it fail as on a full disk: the block that crosses
    // it is written in part, the rest refused with EFBIG.
    test::TempDir dir;
    const Bytes samples = test::CountingBytes(3 * WavBlockBytes);
    rlimit old{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    rlimit small = old;
    small.rlim_cur = WavBlockBytes + 1000;
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    WavFile wav;
    wav.Create(dir.File("limited.wav").string(), 44100, 2);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    bool written = true;
    int reason = 0;
    for (std::size_t at = 0; at < samples.size() && written; at += 65536) {
        written = wav.Write(samples.data() + at, 65536);
        reason = errno;
    }
    const bool closed = wav.Close();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(written);
    EXPECT_EQ(reason, EFBIG);
    EXPECT_FALSE(closed);
    EXPECT_EQ(fs::file_size(dir.File("limited.wav")), WavBlockBytes + 1000);
}

} // namespace
} // namespace mevrada
