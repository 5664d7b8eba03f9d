#pragma once
// WAV output of one MPEG audio file decoded on several threads. The stream is cut into stretches
// of whole frames (StretchPlan); the threads of a WorkPool decode them, each stretch with a
// libmpg123 handle of its own, and the thread that owns the ThreadedWav writes them in order,
// so the file is byte for byte the one PlainWav writes on one thread. Streams the plan refuses
// are decoded by PlainWav.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "jobs/stretch_decoding.h"
#include "jobs/wav_file.h"
#include "jobs/work_pool.h"

namespace mevrada {

// How the decoding of one file is spread over threads.
struct WavThreading
{
    // Decoding threads for one file; 0: the cores the process may use (at most 16), or all
    // of Pool's. 1 decodes on the caller's thread (PlainWav).
    int Threads = 0;
    // Frames per stretch; 0: about StretchPcmBytes of samples. Tests make it small.
    std::int64_t StretchFrames = 0;
    // The run's pool, whose threads decode the stretches; nullptr: a pool for this file alone
    // (Threads threads, the caller among them unless it serves the window's events).
    WorkPool* Pool = nullptr;
};

// The cores this process may run on (a container or taskset may allow fewer than the machine
// has), at most 16: each thread keeps a few stretches of samples in memory.
int DefaultWavThreads();

class ThreadedWav
{
public:
    explicit ThreadedWav(const WavThreading& threading);
    // Stops the threads and closes the WAV file (complete or not).
    ~ThreadedWav();
    ThreadedWav(const ThreadedWav&) = delete;
    ThreadedWav& operator=(const ThreadedWav&) = delete;

    // Walks the frames of `input` and decides whether it can be decoded in stretches. False
    // (with the reason in WhyNot) for a file the Player must decode; never throws FileError.
    bool Prepare(const std::string& input);
    const std::string& WhyNot() const { return m_whyNot; }
    // Stretches the prepared file was cut into.
    std::size_t StretchCount() const { return m_plan.Count(); }

    // Creates the WAV file `output` and starts the decoding. Throws FileError when the file
    // cannot be created.
    void Start(const std::string& output);

    enum class State
    {
        Running,
        Done,         // every sample is written; call Finish
        DecodeFailed, // a stretch did not decode as expected: decode the file with the Player
        OutputFailed, // the WAV file refused samples (Error tells why)
    };
    // Writes the next stretch once it is decoded, waiting up to waitMs for it (a negative
    // waitMs: until it is decoded); writes nothing while paused. One stretch per call, so that
    // the caller looks at pause and cancel between any two stretches. A caller that is itself
    // a thread of the pool decodes stretches while it waits: it does not hold a thread idle.
    State WriteReady(int waitMs);
    // Holds the decoding threads and the writing (true), or lets them go on (false). A pause
    // returns once every thread holds: the threads look at it between blocks of a stretch (a
    // few frames), so it takes hold within a millisecond or two.
    void SetPaused(bool paused);
    // Bytes of samples the threads have decoded so far (tests look at it during a pause).
    std::int64_t BytesDecoded() const { return m_bytesDecoded.load(); }
    // Share of the samples written, 0..1.
    double Share() const;
    // The audio frames of the prepared file, every one of which Done has written.
    std::int64_t Frames() const { return m_plan.Frames(); }
    // What failed, for DecodeFailed and OutputFailed.
    std::string Error() const;
    // Closes the WAV file, which gets its final sizes. Throws FileError naming the file when it
    // could not be written completely.
    void Finish();

private:
    // Decoded samples of a stretch: the bytes From..From+Size of a buffer that is not cleared
    // before use (buffers go back to a pool once written).
    struct Pcm
    {
        std::unique_ptr<std::uint8_t[]> Bytes;
        std::size_t Capacity = 0;
        std::size_t From = 0;
        std::size_t Size = 0;
    };
    // A task of the pool: decodes stretches while there are any to take, then ends.
    void Work();
    // With m_lock held: a stretch may be taken now.
    bool CanTake() const;
    // With m_lock held: posts tasks until as many run as there are stretches to take, at most
    // Threads.
    void TopUp();
    // With `hold` holding m_lock: takes the next stretch, decodes it (without the lock) and
    // keeps the outcome.
    void TakeAndDecode(std::unique_lock<std::mutex>& hold, std::vector<std::uint8_t>& file);
    // Decodes stretch i; returns its samples (between the trims) or sets error. Between its
    // blocks it holds while the run is paused; false with an empty error when the decoding is
    // stopped.
    bool DecodeStretch(std::size_t i, std::vector<std::uint8_t>& file, Pcm& pcm,
                       std::string& error);
    // Called by a decoding thread between two blocks: waits while paused; false once stopped.
    bool HoldWhilePaused();
    void Stop();

    WavThreading m_threading;
    std::string m_output;
    std::string m_whyNot;
    StretchPlan m_plan;

    WavFile m_wav;
    std::unique_ptr<WorkPool> m_ownPool;
    WorkPool* m_pool = nullptr;
    bool m_helps = false;                   // the writing thread is one of the pool's
    std::vector<std::uint8_t> m_helperFile; // the writing thread's buffer for a stretch's bytes
    mutable std::mutex m_lock;              // guards everything below
    std::condition_variable m_changed;
    std::size_t m_ahead = 2;
    std::size_t m_nextToDecode = 0;
    std::size_t m_nextToWrite = 0;
    std::vector<Pcm> m_done;  // decoded stretches waiting to be written
    std::vector<Pcm> m_spare; // written ones, for the next stretches
    std::vector<bool> m_ready;
    bool m_paused = false;
    bool m_stop = false;
    int m_decoding = 0; // threads decoding a stretch and not holding for a pause
    int m_tasks = 0;    // tasks of this file posted to the pool and not ended
    int m_queued = 0;   // ... of which no thread has begun
    std::string m_decodeError;
    std::string m_outputError;
    std::atomic<std::int64_t> m_samplesWritten{0};
    std::atomic<std::int64_t> m_bytesDecoded{0};
};

} // namespace mevrada
