#include "jobs/player.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <out123.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <mpg123.h>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "base/file_error.h"
#include "base/large_files.h"

namespace mevrada {
namespace {

// Every stream is decoded to signed 16-bit samples: what a PCM WAV file of the usual kind holds
// and what every audio device takes.
constexpr int SampleEncoding = MPG123_ENC_SIGNED_16;
constexpr int BytesPerSample = 2;

std::int64_t Milliseconds(std::int64_t samples, long rate)
{
    return rate > 0 ? samples * 1000 / rate : 0;
}

// The decoder reads the file from its first MPEG frame, as the analyser found it: a leading tag
// whose size field is wrong (one that claims to reach past the end, say) would otherwise make
// libmpg123 skip or refuse the audio. The first frame is the Xing or Info frame when there is
// one, so that the decoder still takes its counts and encoder delays. The decoder sees offset 0
// at `start`.
struct StreamReader
{
    int Fd = -1;
    off_t Start = 0;
};

mpg123_ssize_t ReadStream(void* handle, void* buffer, size_t count)
{
    const auto* reader = static_cast<StreamReader*>(handle);
    for (;;) {
        const ssize_t got = ::read(reader->Fd, buffer, count);
        if (got >= 0 || errno != EINTR)
            return got;
    }
}

off_t SeekStream(void* handle, off_t offset, int whence)
{
    const auto* reader = static_cast<StreamReader*>(handle);
    const off_t to =
        ::lseek(reader->Fd, whence == SEEK_SET ? offset + reader->Start : offset, whence);
    return to < 0 ? to : to - reader->Start;
}

void CloseStream(void* handle)
{
    const auto* reader = static_cast<StreamReader*>(handle);
    ::close(reader->Fd);
    delete reader;
}

// Where the decoder starts reading `path`: the analyser's first frame, or 0 for a file the
// analyser does not take (libmpg123 then decides for itself).
off_t DecodingStart(const std::string& path)
{
    AnalysisFile file;
    MPEGData data;
    try {
        if (AnalyseFile(file, path, data) == ValidMpegFile)
            return static_cast<off_t>(data.StreamStart);
    } catch (const std::bad_alloc&) {
        // Memory ran out while analysing: decode from the start of the file.
    }
    return 0;
}

} // namespace

Player::Player() = default;

Player::~Player()
{
    try {
        Unload();
    } catch (const std::exception&) {
        // A player that goes with an error left has nobody to tell.
    }
}

void Player::Fail(const std::string& what, const std::string& detail) const
{
    throw FileError(what + ": " + detail);
}

void Player::Load()
{
    if (Initialized())
        return;
    int error = MPG123_OK;
    m_decoder = mpg123_new(nullptr, &error);
    if (m_decoder == nullptr)
        Fail("libmpg123",
             std::string("cannot set up the decoder: ") + mpg123_plain_strerror(error));
    mpg123_param(m_decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    mpg123_format_none(m_decoder);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(m_decoder, rates[i], MPG123_MONO | MPG123_STEREO, SampleEncoding);
    m_out = out123_new();
    if (m_out == nullptr) {
        mpg123_delete(m_decoder);
        m_decoder = nullptr;
        Fail("libout123", "cannot set up the audio output");
    }
    out123_param_int(m_out, OUT123_ADD_FLAGS, OUT123_QUIET);
}

void Player::Unload()
{
    if (!Initialized())
        return;
    try {
        Close();
    } catch (...) {
        out123_del(m_out);
        mpg123_delete(m_decoder);
        m_out = nullptr;
        m_decoder = nullptr;
        throw;
    }
    out123_del(m_out);
    mpg123_delete(m_decoder);
    m_out = nullptr;
    m_decoder = nullptr;
}

void Player::Open(const std::string& input, PlayerOutput output, const std::string& outputName)
{
    if (!Initialized())
        Fail(input, "the player is not loaded");
    Close();
    m_input = input;
    m_output = output;
    m_outputName = outputName;
    const int fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        Fail(input, std::string("cannot open: ") + std::strerror(errno));
    auto* reader = new StreamReader{fd, DecodingStart(input)};
    if (::lseek(fd, reader->Start, SEEK_SET) < 0) {
        CloseStream(reader);
        Fail(input, std::string("cannot open: ") + std::strerror(errno));
    }
    // From here on mpg123_close (or a failed open) gives the reader to CloseStream.
    if (mpg123_replace_reader_handle(m_decoder, ReadStream, SeekStream, CloseStream) != MPG123_OK) {
        CloseStream(reader);
        Fail(input, std::string("cannot open: ") + mpg123_strerror(m_decoder));
    }
    if (mpg123_open_handle(m_decoder, reader) != MPG123_OK) {
        const std::string reason = mpg123_strerror(m_decoder);
        mpg123_close(m_decoder);
        Fail(input, "cannot open: " + reason);
    }
    m_inputOpen = true;
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    if (mpg123_getformat(m_decoder, &rate, &channels, &encoding) != MPG123_OK) {
        const std::string reason = mpg123_strerror(m_decoder);
        mpg123_close(m_decoder);
        m_inputOpen = false;
        Fail(input, "not MPEG audio that can be decoded (" + reason + ")");
    }
    // The format stays fixed from here on, whatever later frames say.
    mpg123_format_none(m_decoder);
    mpg123_format(m_decoder, rate, channels, encoding);
    m_rate = rate;
    m_channels = channels;
    m_encoding = encoding;
    // libmpg123 handles are not thread-safe: the length is asked for here, before any decoding
    // thread uses the handle.
    const off_t samples = mpg123_length(m_decoder);
    m_lengthMs = samples < 0 ? 0 : Milliseconds(samples, m_rate);
    m_mode = PlayerMode::Ready;
}

void Player::Start(const std::string& input, PlayerOutput output, const std::string& outputName,
                   std::size_t bufferSize)
{
    Load();
    SetBufferSize(bufferSize);
    Open(input, output, outputName);
    InitStream();
}

std::string Player::Finish()
{
    JoinThread();
    // An output cut short by the failure is closed by the destructor: its own complaint about
    // the incomplete file would hide the reason.
    if (std::string error = PlayError(); !error.empty())
        return error;
    Close();
    Unload();
    return {};
}

void Player::InitStream()
{
    if (!m_inputOpen)
        Fail(m_input, "nothing is open to play");
    if (m_streamOpen)
        return;
    const char* driver = nullptr;
    const char* device = nullptr;
    std::string target;
    if (m_output == PlayerOutput::WavFile) {
        driver = "wav";
        device = m_outputName.c_str();
        target = m_outputName;
    } else {
        driver = std::getenv(AudioDriverVariable);
        // Not libout123's own default list: it goes on to drivers (openal, jack) that can hang
        // without a sound card, and ends at "dummy", which would play a preview nobody hears.
        if (driver == nullptr || *driver == '\0')
            driver = DefaultAudioDrivers;
        target = std::string("audio output ") + driver;
    }
    if (out123_open(m_out, driver, device) != OUT123_OK)
        Fail(target, std::string("cannot open: ") + out123_strerror(m_out));
    if (out123_start(m_out, m_rate, m_channels, m_encoding) != OUT123_OK) {
        const std::string reason = out123_strerror(m_out);
        out123_close(m_out);
        Fail(target, "cannot start: " + reason);
    }
    m_streamOpen = true;
    m_bytesWritten = 0;
    m_outputFailed = false;
}

void Player::Play(std::int64_t startMs, std::int64_t endMs)
{
    PlaySamples(startMs > 0 ? startMs * m_rate / 1000 : 0, endMs < 0 ? -1 : endMs * m_rate / 1000);
}

void Player::PlaySamples(std::int64_t startSample, std::int64_t endSample)
{
    if (!m_streamOpen || m_mode.load() != PlayerMode::Ready)
        Fail(m_input, "the player is not ready to play");
    JoinThread();
    startSample = std::max<std::int64_t>(startSample, 0);
    if (startSample > 0) {
        if (mpg123_seek(m_decoder, static_cast<off_t>(startSample), SEEK_SET) < 0)
            Fail(m_input, std::string("cannot seek: ") + mpg123_strerror(m_decoder));
    }
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_pauseRequested = false;
        m_stopRequested = false;
        m_playError.clear();
    }
    m_samplesDone = startSample;
    m_mode = PlayerMode::Playing;
    m_thread = std::thread(&Player::Decode, this, endSample);
}

void Player::Decode(std::int64_t endSample)
{
    std::string error;
    bool stopped = false;
    try {
        error = DecodeBlocks(endSample, stopped);
    } catch (const std::exception& e) {
        // Nothing may leave the thread: an exception there would end the program.
        error = std::string("decoding failed: ") + e.what();
    } catch (...) {
        error = "decoding failed: an unknown error";
    }
    if (m_output == PlayerOutput::AudioDevice && !stopped && error.empty())
        out123_drain(m_out);
    // The number of the frame the next read would decode: the frames decoded so far.
    m_framesDecoded = std::max<std::int64_t>(0, mpg123_tellframe(m_decoder));
    std::lock_guard<std::mutex> hold(m_lock);
    m_playError = error;
    m_mode = PlayerMode::Ready;
    m_changed.notify_all();
}

std::string Player::DecodeBlocks(std::int64_t endSample, bool& stopped)
{
    const bool device = m_output == PlayerOutput::AudioDevice;
    const auto frameBytes = static_cast<std::int64_t>(m_channels) * BytesPerSample;
    std::vector<unsigned char> block(m_bufferSize);
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(m_lock);
            if (m_pauseRequested && !m_stopRequested) {
                if (device)
                    out123_pause(m_out);
                m_mode = PlayerMode::Paused;
                m_changed.notify_all();
                m_changed.wait(hold, [&] { return !m_pauseRequested || m_stopRequested; });
                if (device)
                    out123_continue(m_out);
                m_mode = PlayerMode::Playing;
                m_changed.notify_all();
            }
            if (m_stopRequested) {
                stopped = true;
                return {};
            }
        }
        std::size_t want = block.size();
        if (endSample >= 0) {
            const std::int64_t left = (endSample - m_samplesDone.load()) * frameBytes;
            if (left <= 0)
                return {};
            want = static_cast<std::size_t>(std::min<std::int64_t>(left, std::ssize(block)));
        }
        std::size_t got = 0;
        const int result = mpg123_read(m_decoder, block.data(), want, &got);
        if (got > 0) {
            errno = 0;
            if (out123_play(m_out, block.data(), got) < got) {
                // The WAV writer leaves the system's reason (a full disk) in errno; a device
                // has only the library's text.
                const int reason = errno;
                m_outputFailed = true;
                if (!device && reason != 0)
                    return std::strerror(reason);
                return std::string("cannot write: ") + out123_strerror(m_out);
            }
            m_bytesWritten += static_cast<std::int64_t>(got);
            m_samplesDone += static_cast<std::int64_t>(got) / frameBytes;
        }
        if (result == MPG123_DONE)
            return {};
        if (result == MPG123_ERR)
            return std::string("decoding failed: ") + mpg123_strerror(m_decoder);
        // MPG123_NEW_FORMAT cannot change the output: the format was fixed when opening.
    }
}

void Player::Pause()
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_mode.load() != PlayerMode::Playing)
        return;
    m_pauseRequested = true;
    m_changed.notify_all();
    m_changed.wait(hold, [&] { return m_mode.load() != PlayerMode::Playing; });
}

void Player::Resume()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_pauseRequested = false;
    m_changed.notify_all();
    m_changed.wait(hold, [&] { return m_mode.load() != PlayerMode::Paused; });
}

void Player::Stop()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stopRequested = true;
        m_changed.notify_all();
    }
    JoinThread();
}

void Player::JoinThread()
{
    if (m_thread.joinable())
        m_thread.join();
}

void Player::Close()
{
    Stop();
    const bool checkWav = m_streamOpen && m_output == PlayerOutput::WavFile;
    if (m_streamOpen) {
        // For a WAV file this writes the final RIFF and data sizes into the header.
        out123_close(m_out);
        m_streamOpen = false;
    }
    if (m_inputOpen) {
        mpg123_close(m_decoder);
        m_inputOpen = false;
    }
    m_mode = PlayerMode::Closed;
    if (checkWav) {
        // libout123 does not report a failing write when it closes its file, so a disk that
        // filled up shows only as a file shorter than the samples given to it.
        struct stat info
        {
        };
        if (::stat(m_outputName.c_str(), &info) != 0 || info.st_size < m_bytesWritten + 44)
            Fail(m_outputName, "the WAV file could not be written completely (is the disk full?)");
    }
}

std::int64_t Player::Position() const
{
    return Milliseconds(m_samplesDone.load(), m_rate);
}

std::string Player::PlayError() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_playError;
}

void Player::WaitWhilePlaying(int ms)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_changed.wait_for(hold, std::chrono::milliseconds(ms),
                       [&] { return m_mode.load() != PlayerMode::Playing; });
}

} // namespace mevrada
