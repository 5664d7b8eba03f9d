/*
 * Plays a span of one MPEG audio file to a sound device or into a WAV file, decoding on a thread
 * of its own. The library handles come first, then the input, then the output stream, and only
 * then can a play start. Callers set request flags under m_lock; the thread looks at them between
 * blocks and answers through m_mode and m_changed. The decoder and output handles have no lock of
 * their own, so seeking and closing first join the thread.
 */
#include "jobs/player.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <out123.h>
#include <vector>

#include <mpg123.h>

#include "base/file_error.h"
#include "base/large_files.h"

namespace mevrada {
namespace {

// Rounds down: 66150 samples at 44100 Hz give 1500 ms. A rate of 0 gives 0 instead of a division
// by zero.
std::int64_t Milliseconds(std::int64_t samples, long rate)
{
    return rate > 0 ? samples * 1000 / rate : 0;
}

} // namespace

Player::Player() = default;

Player::~Player()
{
    try {
        // This reaches JoinThread through Close; destroying a std::thread that is still joinable
        // would end the program.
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
    m_decoder.Load();
    m_out = out123_new();
    if (m_out == nullptr) {
        // Undone so that a failed Load does not leave the decoder loaded without an output handle.
        m_decoder.Unload();
        Fail("libout123", "cannot set up the audio output");
    }
    out123_param_int(m_out, OUT123_ADD_FLAGS, OUT123_QUIET);
}

void Player::Unload()
{
    if (!Initialized())
        return;
    // Close throws when the WAV file is incomplete. The handles are still released before the
    // error goes on, and by then the thread has been joined.
    try {
        Close();
    } catch (...) {
        out123_del(m_out);
        m_decoder.Unload();
        m_out = nullptr;
        throw;
    }
    out123_del(m_out);
    m_decoder.Unload();
    m_out = nullptr;
}

void Player::Open(const std::string& input, PlayerOutput output, const std::string& outputName)
{
    if (!Initialized())
        Fail(input, "the player is not loaded");
    // Runs before the names change, so that an error from closing the previous output names that
    // output.
    Close();
    m_input = input;
    m_output = output;
    m_outputName = outputName;
    m_decoder.Open(input);
    m_inputOpen = true;
    m_rate = m_decoder.Format().Rate;
    m_channels = m_decoder.Format().Channels;
    m_encoding = m_decoder.Format().Encoding;
    m_lengthMs = Milliseconds(m_decoder.Length(), m_rate);
    m_mode = PlayerMode::Ready;
}

void Player::Start(const std::string& input, PlayerOutput output, const std::string& outputName,
                   std::size_t bufferSize)
{
    Load();
    // The size must be set before InitStream, which hands it to the WAV file; the decoding block
    // takes it too.
    SetBufferSize(bufferSize);
    Open(input, output, outputName);
    InitStream();
}

std::string Player::Finish()
{
    // No stop is requested here, so this waits for the play to reach its own end, through a pause
    // as well.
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
    if (m_output == PlayerOutput::WavFile) {
        // Every decoded block goes to the file at once: a full disk shows as the play's error.
        m_wav.Create(m_outputName, m_rate, m_channels, m_bufferSize);
    } else {
        const char* driver = std::getenv(AudioDriverVariable);
        // Not libout123's own default list: it goes on to drivers (openal, jack) that can hang
        // without a sound card, and ends at "dummy", which would play a preview nobody hears.
        if (driver == nullptr || *driver == '\0')
            driver = DefaultAudioDrivers;
        const std::string target = std::string("audio output ") + driver;
        if (out123_open(m_out, driver, nullptr) != OUT123_OK)
            Fail(target, std::string("cannot open: ") + out123_strerror(m_out));
        if (out123_start(m_out, m_rate, m_channels, m_encoding) != OUT123_OK) {
            // Copied before the close, as the text describes the handle's present state.
            const std::string reason = out123_strerror(m_out);
            out123_close(m_out);
            Fail(target, "cannot start: " + reason);
        }
    }
    m_streamOpen = true;
    m_outputFailed = false;
}

void Player::Play(std::int64_t startMs, std::int64_t endMs)
{
    // At 44100 Hz, 1500 to 2000 ms become samples 66150 to 88200. A negative end stays -1, which
    // means up to the end of the stream.
    PlaySamples(startMs > 0 ? startMs * m_rate / 1000 : 0, endMs < 0 ? -1 : endMs * m_rate / 1000);
}

void Player::PlaySamples(std::int64_t startSample, std::int64_t endSample)
{
    if (!m_streamOpen || m_mode.load() != PlayerMode::Ready)
        Fail(m_input, "the player is not ready to play");
    // The mode turns Ready shortly before the old thread returns, and assigning to a std::thread
    // that is still joinable would end the program.
    JoinThread();
    startSample = std::max<std::int64_t>(startSample, 0);
    if (startSample > 0) {
        if (mpg123_seek(m_decoder.Handle(), static_cast<off_t>(startSample), SEEK_SET) < 0)
            Fail(m_input, std::string("cannot seek: ") + mpg123_strerror(m_decoder.Handle()));
    }
    {
        // Close, which Open calls, leaves a stop request behind; uncleared, it would end the new
        // play before its first block.
        std::lock_guard<std::mutex> hold(m_lock);
        m_pauseRequested = false;
        m_stopRequested = false;
        m_playError.clear();
    }
    m_samplesDone = startSample;
    // Set before the thread exists: a Pause right after this call finds Playing, and a very short
    // play cannot have its final Ready overwritten.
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
    // Waits until the device has played what it still buffers. After a stop or an error the rest
    // is not waited for.
    if (m_output == PlayerOutput::AudioDevice && !stopped && error.empty())
        out123_drain(m_out);
    // The number of the frame the next read would decode: the frames decoded so far.
    m_framesDecoded = std::max<std::int64_t>(0, mpg123_tellframe(m_decoder.Handle()));
    // The error and the mode change under one lock, so whoever wakes to Ready also finds the error
    // of this play.
    std::lock_guard<std::mutex> hold(m_lock);
    m_playError = error;
    m_mode = PlayerMode::Ready;
    m_changed.notify_all();
}

std::string Player::DecodeBlocks(std::int64_t endSample, bool& stopped)
{
    const bool device = m_output == PlayerOutput::AudioDevice;
    const auto frameBytes = static_cast<std::int64_t>(m_decoder.FrameBytes());
    std::vector<unsigned char> block(m_bufferSize);
    for (;;) {
        {
            // Held only while the requests are examined, not while decoding, so a request takes
            // effect at the next block boundary.
            std::unique_lock<std::mutex> hold(m_lock);
            if (m_pauseRequested && !m_stopRequested) {
                if (device)
                    out123_pause(m_out);
                m_mode = PlayerMode::Paused;
                m_changed.notify_all();
                // The wait releases m_lock, which Resume and Stop need to change the flags. Stop
                // ends a pause too, without a Resume.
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
            // With endSample 88200, 88000 samples done and 4 bytes per sample of all channels, 800
            // bytes are left, and the last read is cut to that.
            const std::int64_t left = (endSample - m_samplesDone.load()) * frameBytes;
            if (left <= 0)
                return {};
            want = static_cast<std::size_t>(std::min<std::int64_t>(left, std::ssize(block)));
        }
        std::size_t got = 0;
        const int result = mpg123_read(m_decoder.Handle(), block.data(), want, &got);
        // Handled before the result is examined, so that bytes arriving together with MPG123_DONE
        // are still written.
        if (got > 0) {
            if (!device && !m_wav.Write(block.data(), got)) {
                // The system's reason: a full disk, a file size limit.
                m_outputFailed = true;
                return std::strerror(errno);
            }
            if (device && out123_play(m_out, block.data(), got) < got) {
                m_outputFailed = true;
                return std::string("cannot write: ") + out123_strerror(m_out);
            }
            // Counted only once the output has taken the block; the count starts at startSample,
            // so Position is measured from the start of the file.
            m_samplesDone += static_cast<std::int64_t>(got) / frameBytes;
        }
        if (result == MPG123_DONE)
            return {};
        if (result == MPG123_ERR)
            return std::string("decoding failed: ") + mpg123_strerror(m_decoder.Handle());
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
    // Waits for the thread to hold, or for Ready if the play ends first; waiting for Paused alone
    // could then last forever.
    m_changed.wait(hold, [&] { return m_mode.load() != PlayerMode::Playing; });
}

void Player::Resume()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_pauseRequested = false;
    m_changed.notify_all();
    // Returns once the thread has left Paused; otherwise a Pause called right afterwards could
    // still see the old mode and do nothing.
    m_changed.wait(hold, [&] { return m_mode.load() != PlayerMode::Paused; });
}

void Player::Stop()
{
    {
        // The lock ends with this block, before the join: the thread needs it to see the request
        // and to finish.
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
    // The thread must be gone before the output and decoder it uses are closed.
    Stop();
    bool wavComplete = true;
    const bool wav = m_streamOpen && m_output == PlayerOutput::WavFile;
    if (m_streamOpen) {
        // A WAV file gets its final RIFF and data sizes here.
        if (wav)
            wavComplete = m_wav.Close();
        else
            out123_close(m_out);
        m_streamOpen = false;
    }
    if (m_inputOpen) {
        m_decoder.Close();
        m_inputOpen = false;
    }
    m_mode = PlayerMode::Closed;
    // Thrown last, when all is closed and the mode is Closed, so a second Close finds no stream
    // and does not fail again.
    if (!wavComplete)
        Fail(m_outputName, "the WAV file could not be written completely (is the disk full?)");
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
    // Returns at once when nothing plays, and early on a pause or the end; the caller reads the
    // mode to tell these from a timeout.
    m_changed.wait_for(hold, std::chrono::milliseconds(ms),
                       [&] { return m_mode.load() != PlayerMode::Playing; });
}

} // namespace mevrada
