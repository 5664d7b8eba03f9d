#pragma once
// The player: decodes an MPEG audio file with libmpg123 on a thread of its own and sends the
// samples either into a WAV file or through libout123 to an audio device. The owner drives it
// from one thread (load, open, init stream, play, pause, resume, stop, close, unload) and polls
// Mode() while it plays; the decoding thread touches nothing but the player's own state.
//
// The thread is the player's own, not one of a run's WorkPool: a preview plays at the pace of
// the sound card for as long as the user listens, and the window that started it goes on
// serving events meanwhile; a pool thread held that long would be taken from the run's work.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "analysis/mpeg_decoder.h"
#include "jobs/wav_file.h"

struct out123_struct;

namespace mevrada {

// The player's modes, as its owner polls them.
enum class PlayerMode : int
{
    Closed = 0,  // nothing open
    Ready = 2,   // opened and ready to play (also after playing ended)
    Playing = 4, // the decoding thread runs
    Paused = 5,  // the decoding thread waits for Resume
};

enum class PlayerOutput
{
    WavFile,     // a 16-bit PCM WAV file named by the output name
    AudioDevice, // DefaultAudioDrivers, or the driver named by MEVRADA_AUDIO_DRIVER
};

// Environment variable that names the libout123 driver of audio output ("pulse", "alsa", "test",
// or a comma-separated list tried in order).
inline constexpr const char* AudioDriverVariable = "MEVRADA_AUDIO_DRIVER";
// The drivers tried, in order, when the variable is not set.
inline constexpr const char* DefaultAudioDrivers = "pulse,alsa";

// One player per operation. Every failing operation throws FileError naming the file and the
// library's message. The destructor stops, closes and unloads whatever is still active.
class Player
{
public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Sets up the library handles; throws when the library cannot be set up.
    void Load();
    // Releases the handles (closing first when something is open).
    void Unload();
    bool Initialized() const { return m_decoder.Loaded(); }

    // Decoding block of the player thread in bytes (default 32768); set before Play.
    void SetBufferSize(std::size_t bytes) { m_bufferSize = bytes < 4096 ? 4096 : bytes; }

    // Opens `input` for decoding into `output`; outputName is the WAV file's path (unused for a
    // device). Fails for a file that is not MPEG audio. Mode Ready afterwards.
    void Open(const std::string& input, PlayerOutput output, const std::string& outputName = {});
    // Opens the output (creates the WAV file, or opens the audio device) in the input's format.
    void InitStream();
    // Starts decoding from startMs to endMs (-1: to the end) on the player thread; Mode Playing.
    void Play(std::int64_t startMs = 0, std::int64_t endMs = -1);
    // The same from sample startSample to endSample (per channel; -1: to the end).
    void PlaySamples(std::int64_t startSample, std::int64_t endSample = -1);
    // Holds the decoding after its current block; returns when it holds (Mode Paused).
    void Pause();
    // Lets a paused decoding go on (Mode Playing).
    void Resume();
    // Ends the decoding and waits for the thread (Mode Ready).
    void Stop();
    // Stops, then closes the output and the input: a WAV file gets its final RIFF sizes. Throws
    // when the output could not be completed (a full disk). Mode Closed.
    void Close();

    // The whole sequence before Play, as every owner uses it: Load, SetBufferSize, Open and
    // InitStream.
    void Start(const std::string& input, PlayerOutput output, const std::string& outputName,
               std::size_t bufferSize);
    // The whole sequence after playing: what ended the play early, or "" after Close and
    // Unload when nothing did (the destructor closes an output cut short). Throws as Close.
    std::string Finish();

    PlayerMode Mode() const { return m_mode.load(); }
    // The length of the opened input in milliseconds (0 when nothing is open), measured when it
    // was opened: the decoder handle belongs to the decoding thread while it plays.
    std::int64_t Size() const { return m_inputOpen ? m_lengthMs : 0; }
    // Milliseconds decoded so far in the current play.
    std::int64_t Position() const;
    // The sample (per channel) the samples written so far have reached, from the stream's start.
    std::int64_t SamplesDone() const { return m_samplesDone.load(); }
    // What ended the last play early ("" when it ran to its end or was stopped).
    std::string PlayError() const;
    // The audio frames the decoder gave in the last play, once it has ended.
    std::int64_t FramesDecoded() const { return m_framesDecoded.load(); }
    // The play ended because the output refused the samples (a full disk): PlayError then
    // tells about the output, not the input. Read it when the play has ended.
    bool OutputFailed() const { return m_outputFailed.load(); }
    // Waits up to `ms` milliseconds for the mode to leave Playing (returns at once otherwise).
    void WaitWhilePlaying(int ms);

private:
    // The decoding thread: DecodeBlocks, with anything it throws reported as the play error.
    void Decode(std::int64_t endSample);
    // Returns what ended the play early ("" when nothing did).
    std::string DecodeBlocks(std::int64_t endSample, bool& stopped);
    void JoinThread();
    [[noreturn]] void Fail(const std::string& what, const std::string& detail) const;

    FileDecoder m_decoder;
    out123_struct* m_out = nullptr; // the audio device
    WavFile m_wav;                  // the WAV file
    std::string m_input;
    std::string m_outputName;
    PlayerOutput m_output = PlayerOutput::WavFile;
    long m_rate = 0;
    int m_channels = 0;
    int m_encoding = 0;
    bool m_inputOpen = false;
    bool m_streamOpen = false;
    std::size_t m_bufferSize = 32768;
    std::int64_t m_lengthMs = 0; // length of the input, measured by Open

    std::thread m_thread;
    std::atomic<PlayerMode> m_mode{PlayerMode::Closed};
    std::atomic<std::int64_t> m_samplesDone{0};
    std::atomic<std::int64_t> m_framesDecoded{0};
    std::atomic<bool> m_outputFailed{false};
    mutable std::mutex m_lock; // guards the requests and m_playError
    std::condition_variable m_changed;
    bool m_pauseRequested = false;
    bool m_stopRequested = false;
    std::string m_playError;
};

} // namespace mevrada
