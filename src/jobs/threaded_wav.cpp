#include "jobs/threaded_wav.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <out123.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mpg123.h>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "analysis/frame_header.h"
#include "base/file_error.h"

namespace mevrada {
namespace {

// Bytes of one 16-bit sample.
constexpr int BytesPerSample = 2;

int DefaultThreadsOfProcess()
{
    constexpr int MaxDefaultThreads = 16;
    int cores = 0;
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof(allowed), &allowed) == 0)
        cores = CPU_COUNT(&allowed);
    if (cores <= 0)
        cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, MaxDefaultThreads);
}

} // namespace

ThreadedWav::ThreadedWav(const WavThreading& threading) : m_threading(threading) {}

ThreadedWav::~ThreadedWav()
{
    Stop();
    if (m_out != nullptr) {
        if (m_streamOpen)
            out123_close(m_out);
        out123_del(m_out);
    }
}

bool ThreadedWav::Prepare(const std::string& input)
{
    const auto refuse = [this](const std::string& why) {
        m_whyNot = why;
        return false;
    };
    int threads = m_threading.Threads;
    if (threads <= 0)
        threads = DefaultWavThreads();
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
    m_out = out123_new();
    if (m_out == nullptr)
        throw FileError("libout123: cannot set up the audio output");
    out123_param_int(m_out, OUT123_ADD_FLAGS, OUT123_QUIET);
    if (out123_open(m_out, "wav", output.c_str()) != OUT123_OK)
        throw FileError(output + ": cannot open: " + out123_strerror(m_out));
    if (out123_start(m_out, m_plan.Rate(), m_plan.Channels(), m_plan.Encoding()) != OUT123_OK) {
        const std::string reason = out123_strerror(m_out);
        out123_close(m_out);
        throw FileError(output + ": cannot start: " + reason);
    }
    m_streamOpen = true;
    m_done.clear();
    m_done.resize(m_plan.Count());
    m_ready.assign(m_plan.Count(), false);
    const auto threads =
        std::min<std::size_t>(static_cast<std::size_t>(m_threading.Threads), m_plan.Count());
    // At most two stretches per thread are decoded ahead of the writer.
    m_ahead = 2 * threads;
    for (std::size_t i = 0; i < threads; ++i)
        m_threads.emplace_back(&ThreadedWav::Work, this);
}

void ThreadedWav::Work()
{
    std::vector<std::uint8_t> file;
    for (;;) {
        std::size_t index = 0;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            m_changed.wait(hold, [&] {
                return m_stop || !m_decodeError.empty() ||
                       (!m_paused && m_nextToDecode < m_plan.Count() &&
                        m_nextToDecode < m_nextToWrite + m_ahead);
            });
            if (m_stop || !m_decodeError.empty() || m_nextToDecode >= m_plan.Count())
                return;
            index = m_nextToDecode++;
            ++m_decoding;
        }
        Pcm pcm;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (!m_spare.empty()) {
                pcm = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        std::string error;
        bool decoded = false;
        try {
            decoded = DecodeStretch(index, file, pcm, error);
        } catch (const std::exception& e) {
            error = e.what();
        }
        std::lock_guard<std::mutex> hold(m_lock);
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
    if (m_nextToWrite < count && !m_ready[m_nextToWrite])
        m_changed.wait_for(hold, std::chrono::milliseconds(waitMs),
                           [&] { return m_ready[m_nextToWrite] || !m_decodeError.empty(); });
    if (m_nextToWrite < count && m_ready[m_nextToWrite] && m_decodeError.empty()) {
        Pcm pcm = std::move(m_done[m_nextToWrite]);
        m_done[m_nextToWrite] = {};
        m_ready[m_nextToWrite] = false;
        ++m_nextToWrite;
        m_changed.notify_all();
        hold.unlock();
        // Only this thread writes: the decoding threads never touch the output.
        errno = 0;
        const bool written =
            pcm.Size == 0 || out123_play(m_out, pcm.Bytes.get() + pcm.From, pcm.Size) == pcm.Size;
        const int reason = errno;
        hold.lock();
        if (!written) {
            // The WAV writer leaves the system's reason (a full disk) in errno.
            m_outputError = reason != 0 ? std::strerror(reason)
                                        : std::string("cannot write: ") + out123_strerror(m_out);
            return State::OutputFailed;
        }
        m_bytesWritten += static_cast<std::int64_t>(pcm.Size);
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
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_stop = true;
        m_changed.notify_all();
    }
    for (std::thread& thread : m_threads)
        if (thread.joinable())
            thread.join();
    m_threads.clear();
}

void ThreadedWav::Finish()
{
    Stop();
    if (!m_streamOpen)
        return;
    // For a WAV file this writes the final RIFF and data sizes into the header.
    out123_close(m_out);
    m_streamOpen = false;
    // libout123 does not report a failing write when it closes its file, so a disk that filled
    // up shows only as a file shorter than the samples given to it.
    struct stat info
    {
    };
    if (::stat(m_output.c_str(), &info) != 0 || info.st_size < m_bytesWritten + 44)
        throw FileError(m_output +
                        ": the WAV file could not be written completely (is the disk full?)");
}

int DefaultWavThreads()
{
    return DefaultThreadsOfProcess();
}

} // namespace mevrada
