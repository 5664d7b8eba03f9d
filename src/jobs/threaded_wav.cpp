#include "jobs/threaded_wav.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/file_error.h"
#include "base/process_messages.h"

namespace mevrada {
namespace {

// Bytes of one 16-bit sample.
constexpr int BytesPerSample = 2;
// Stretches in memory at once per decoding thread, decoded and not yet written.
constexpr std::size_t AheadPerThread = 2;

} // namespace

ThreadedWav::ThreadedWav(const WavThreading& threading) : m_threading(threading) {}

ThreadedWav::~ThreadedWav()
{
    Stop();
}

bool ThreadedWav::Prepare(const std::string& input)
{
    const auto refuse = [this](const std::string& why) {
        m_whyNot = why;
        return false;
    };
    int threads = m_threading.Threads;
    if (threads <= 0)
        threads = m_threading.Pool != nullptr ? m_threading.Pool->Threads() : DefaultWavThreads();
    if (threads < 2)
        return refuse("one decoding thread");
    m_threading.Threads = threads;

    if (!m_plan.Prepare(input, m_threading.StretchFrames))
        return refuse(m_plan.WhyNot());
    if (m_plan.Count() < 2)
        return refuse("one stretch");
    return true;
}

void ThreadedWav::Start(const std::string& output)
{
    m_output = output;
    // Each stretch is one large block already (StretchPcmBytes): it goes to the file as it is.
    m_wav.Create(output, m_plan.Rate(), m_plan.Channels(), 1);
    const auto threads =
        std::min<std::size_t>(static_cast<std::size_t>(m_threading.Threads), m_plan.Count());
    m_threading.Threads = static_cast<int>(threads);
    // A writer that may decode counts as one of the file's decoders: on one of the run's pool
    // threads it would idle otherwise, and with a pool of its own it is the thread the pool
    // need not have. The window's thread only writes: its events must not wait for a stretch.
    m_pool = m_threading.Pool;
    if (m_pool == nullptr) {
        m_helps = !ServesMessages();
        m_ownPool = std::make_unique<WorkPool>(m_threading.Threads - (m_helps ? 1 : 0));
        m_pool = m_ownPool.get();
    } else {
        m_helps = WorkPool::Current() == m_pool;
    }
    std::lock_guard<std::mutex> hold(m_lock);
    m_done.clear();
    m_done.resize(m_plan.Count());
    m_ready.assign(m_plan.Count(), false);
    m_ahead = AheadPerThread * threads;
    TopUp();
}

bool ThreadedWav::CanTake() const
{
    return !m_stop && m_decodeError.empty() && !m_paused && m_nextToDecode < m_plan.Count() &&
           m_nextToDecode < m_nextToWrite + m_ahead;
}

void ThreadedWav::TopUp()
{
    const std::size_t takeable =
        CanTake() ? std::min(m_plan.Count(), m_nextToWrite + m_ahead) - m_nextToDecode : 0;
    const int decoders = m_threading.Threads - (m_helps ? 1 : 0);
    while (m_tasks < decoders && static_cast<std::size_t>(m_queued) < takeable) {
        ++m_tasks;
        ++m_queued;
        // Before the files not yet begun: the stretches of a file under way hold its memory.
        m_pool->Post(
            this, [this] { Work(); }, true);
    }
}

void ThreadedWav::Work()
{
    std::vector<std::uint8_t> file;
    std::unique_lock<std::mutex> hold(m_lock);
    --m_queued;
    while (CanTake())
        TakeAndDecode(hold, file);
    --m_tasks;
    m_changed.notify_all();
}

void ThreadedWav::TakeAndDecode(std::unique_lock<std::mutex>& hold, std::vector<std::uint8_t>& file)
{
    const std::size_t index = m_nextToDecode++;
    ++m_decoding;
    Pcm pcm;
    if (!m_spare.empty()) {
        pcm = std::move(m_spare.back());
        m_spare.pop_back();
    }
    hold.unlock();
    std::string error;
    bool decoded = false;
    try {
        decoded = DecodeStretch(index, file, pcm, error);
    } catch (const std::exception& e) {
        error = e.what();
    }
    hold.lock();
    --m_decoding;
    if (!decoded) {
        // An empty error: the decoding was stopped.
        if (m_decodeError.empty() && !error.empty())
            m_decodeError = "stretch " + std::to_string(index) + ": " + error;
    } else {
        m_done[index] = std::move(pcm);
        m_ready[index] = true;
    }
    m_changed.notify_all();
}

bool ThreadedWav::HoldWhilePaused()
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_paused && !m_stop) {
        --m_decoding;
        m_changed.notify_all();
        m_changed.wait(hold, [&] { return !m_paused || m_stop; });
        ++m_decoding;
    }
    return !m_stop;
}

bool ThreadedWav::DecodeStretch(std::size_t i, std::vector<std::uint8_t>& file, Pcm& pcm,
                                std::string& error)
{
    pcm.From = 0;
    pcm.Size = 0;
    return m_plan.Decode(
        i, m_plan.Encoding(), file,
        [this, &pcm](const std::uint8_t* bytes, std::size_t count) {
            m_bytesDecoded += static_cast<std::int64_t>(count);
            if (pcm.Capacity < pcm.Size + count) {
                // A buffer for the stretch's samples, reused by later stretches: grown for a
                // larger one, keeping what it holds.
                const std::size_t room = std::max(2 * pcm.Capacity, pcm.Size + count);
                std::unique_ptr<std::uint8_t[]> larger(new std::uint8_t[room]);
                if (pcm.Size > 0)
                    std::memcpy(larger.get(), pcm.Bytes.get(), pcm.Size);
                pcm.Bytes = std::move(larger);
                pcm.Capacity = room;
            }
            std::memcpy(pcm.Bytes.get() + pcm.Size, bytes, count);
            pcm.Size += count;
        },
        error, [this] { return HoldWhilePaused(); });
}

ThreadedWav::State ThreadedWav::WriteReady(int waitMs)
{
    std::unique_lock<std::mutex> hold(m_lock);
    const std::size_t count = m_plan.Count();
    if (!m_outputError.empty())
        return State::OutputFailed;
    if (!m_decodeError.empty())
        return State::DecodeFailed;
    // A paused run writes nothing either: the file does not grow until it goes on.
    if (m_paused)
        return State::Running;
    const auto ready = [&] { return m_ready[m_nextToWrite] || !m_decodeError.empty(); };
    while (m_nextToWrite < count && !ready()) {
        if (m_helps && CanTake()) {
            TakeAndDecode(hold, m_helperFile);
        } else if (waitMs < 0) {
            // Woken by the stretch's decoder when it is done.
            m_changed.wait(hold, ready);
        } else {
            m_changed.wait_for(hold, std::chrono::milliseconds(waitMs), ready);
            break;
        }
    }
    if (m_nextToWrite < count && m_ready[m_nextToWrite] && m_decodeError.empty()) {
        Pcm pcm = std::move(m_done[m_nextToWrite]);
        m_done[m_nextToWrite] = {};
        m_ready[m_nextToWrite] = false;
        ++m_nextToWrite;
        TopUp();
        hold.unlock();
        // Only this thread writes: the decoding threads never touch the output.
        const bool written = pcm.Size == 0 || m_wav.Write(pcm.Bytes.get() + pcm.From, pcm.Size);
        const int reason = errno;
        hold.lock();
        if (!written) {
            m_outputError = std::strerror(reason);
            return State::OutputFailed;
        }
        m_samplesWritten +=
            static_cast<std::int64_t>(pcm.Size) / (m_plan.Channels() * BytesPerSample);
        m_spare.push_back(std::move(pcm));
    }
    if (!m_decodeError.empty())
        return State::DecodeFailed;
    return m_nextToWrite == count ? State::Done : State::Running;
}

void ThreadedWav::SetPaused(bool paused)
{
    std::unique_lock<std::mutex> hold(m_lock);
    if (m_paused != paused) {
        m_paused = paused;
        m_changed.notify_all();
        // The tasks that found nothing to take while paused have ended.
        if (!paused && m_pool != nullptr)
            TopUp();
    }
    // A pause holds once no thread is in the middle of a block.
    if (paused)
        m_changed.wait(hold, [&] { return m_decoding == 0 || m_stop; });
}

double ThreadedWav::Share() const
{
    const std::int64_t total = m_plan.Samples();
    return total > 0 ? static_cast<double>(m_samplesWritten.load()) / static_cast<double>(total)
                     : 0.0;
}

std::string ThreadedWav::Error() const
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_outputError.empty() ? m_decodeError : m_outputError;
}

void ThreadedWav::Stop()
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_stop = true;
    m_changed.notify_all();
    if (m_pool != nullptr) {
        // Tasks no thread has begun never will; the running ones stop at their next block.
        const auto withdrawn = static_cast<int>(m_pool->Withdraw(this));
        m_tasks -= withdrawn;
        m_queued -= withdrawn;
    }
    m_changed.wait(hold, [&] { return m_tasks == 0; });
}

void ThreadedWav::Finish()
{
    Stop();
    if (!m_wav.IsOpen())
        return;
    // The header gets its final RIFF and data sizes here.
    if (!m_wav.Close())
        throw FileError(m_output +
                        ": the WAV file could not be written completely (is the disk full?)");
}

int DefaultWavThreads()
{
    constexpr int MaxDefaultThreads = 16;
    return std::min(UsableCores(), MaxDefaultThreads);
}

} // namespace mevrada
