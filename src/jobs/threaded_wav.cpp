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

// As the Player: signed 16-bit samples in the format of the stream's first frame.
constexpr int SampleEncoding = MPG123_ENC_SIGNED_16;
constexpr int BytesPerSample = 2;
// libmpg123 counts the decoder's own delay of 529 samples into the encoder delay and padding
// of a LAME tag when it trims a stream gaplessly.
constexpr std::int64_t DecoderDelay = 529;
// Bytes a Layer III frame's main data may begin before its own: main_data_begin has 9 bits in
// MPEG 1 and 8 bits in MPEG 2 and 2.5.
constexpr int ReservoirMpeg1 = 511;
constexpr int ReservoirMpeg2 = 255;
// Stretch decoders start at frames that are a multiple of this: the decoders' internal buffers
// then take the same turns as in one decoder from the start of the stream (the synthesis
// filter's ring of 16 blocks, the alternating frame buffers), which keeps rounding identical.
constexpr std::int64_t StartAlignment = 16;
// Recent frames the header walk remembers to find where a stretch's decoder starts.
constexpr std::int64_t WalkMemory = 4096;
// Bytes the header walk reads at once.
constexpr std::size_t WalkBlock = 1 << 20;
// Bytes of samples a decoding thread asks libmpg123 for at once (about 0.2 s of CD audio, a
// millisecond of work): between two such blocks it looks whether the run is paused or stopped.
constexpr std::size_t DecodeBlock = 32 * 1024;

// A decoder as the Player sets it up: quiet, 16-bit output at every rate. Gapless trimming is
// left on for the whole stream and taken off for stretches, which the owner trims itself.
mpg123_handle* NewDecoder(bool gapless)
{
    int error = MPG123_OK;
    mpg123_handle* decoder = mpg123_new(nullptr, &error);
    if (decoder == nullptr)
        return nullptr;
    mpg123_param(decoder, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    if (!gapless)
        mpg123_param(decoder, MPG123_REMOVE_FLAGS, MPG123_GAPLESS, 0);
    mpg123_format_none(decoder);
    const long* rates = nullptr;
    std::size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (std::size_t i = 0; i < rateCount; ++i)
        mpg123_format(decoder, rates[i], MPG123_MONO | MPG123_STEREO, SampleEncoding);
    return decoder;
}

// Bytes in memory offered to libmpg123 as a stream.
struct MemoryStream
{
    const std::uint8_t* Bytes = nullptr;
    std::size_t Size = 0;
    std::size_t Position = 0;
};

mpg123_ssize_t ReadMemory(void* handle, void* buffer, size_t count)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    const std::size_t n = std::min(count, stream->Size - stream->Position);
    std::memcpy(buffer, stream->Bytes + stream->Position, n);
    stream->Position += n;
    return static_cast<mpg123_ssize_t>(n);
}

off_t SeekMemory(void* handle, off_t offset, int whence)
{
    auto* stream = static_cast<MemoryStream*>(handle);
    off_t to = offset;
    if (whence == SEEK_CUR)
        to += static_cast<off_t>(stream->Position);
    else if (whence == SEEK_END)
        to += static_cast<off_t>(stream->Size);
    if (to < 0 || to > static_cast<off_t>(stream->Size))
        return -1;
    stream->Position = static_cast<std::size_t>(to);
    return to;
}

// Reads count bytes at pos; false when the file ends before them or a read fails.
bool ReadAt(int fd, std::int64_t pos, std::uint8_t* out, std::size_t count)
{
    while (count > 0) {
        const ssize_t got = ::pread(fd, out, count, static_cast<off_t>(pos));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        pos += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

// Reads the file in large blocks and hands out the bytes at a position.
class BlockReader
{
public:
    explicit BlockReader(int fd) : m_fd(fd), m_bytes(WalkBlock) {}
    // need bytes at pos, or nullptr when the file ends before them.
    const std::uint8_t* At(std::int64_t pos, std::size_t need)
    {
        if (pos < m_start ||
            pos + static_cast<std::int64_t>(need) > m_start + static_cast<std::int64_t>(m_length)) {
            m_start = pos;
            m_length = 0;
            while (m_length < m_bytes.size()) {
                const ssize_t got =
                    ::pread(m_fd, m_bytes.data() + m_length, m_bytes.size() - m_length,
                            static_cast<off_t>(pos) + static_cast<off_t>(m_length));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                m_length += static_cast<std::size_t>(got);
            }
            if (need > m_length)
                return nullptr;
        }
        return m_bytes.data() + (pos - m_start);
    }

private:
    int m_fd;
    std::vector<std::uint8_t> m_bytes;
    std::int64_t m_start = 0;
    std::size_t m_length = 0;
};

// Bytes of a Layer III frame that carry main data: what follows the header, the CRC and the
// side information. libmpg123 adds these up to know how far back a frame's main data may begin.
std::int64_t MainDataBytes(const FrameHeader& header)
{
    return header.Length() - 4 - header.Layer3SideInfoBytes() - (header.ProtectionBit == 0 ? 2 : 0);
}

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

bool SameStream(const FrameHeader& a, const FrameHeader& b)
{
    return a.VersionCode == b.VersionCode && a.LayerCode == b.LayerCode &&
           a.SampleRateIndex == b.SampleRateIndex && a.IsMono() == b.IsMono();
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
    if (m_fd >= 0)
        ::close(m_fd);
}

bool ThreadedWav::Prepare(const std::string& input)
{
    m_input = input;
    m_stretches.clear();
    const auto refuse = [this](const std::string& why) {
        m_whyNot = why;
        m_stretches.clear();
        return false;
    };
    int threads = m_threading.Threads;
    if (threads <= 0)
        threads = DefaultWavThreads();
    if (threads < 2)
        return refuse("one decoding thread");
    m_threading.Threads = threads;

    AnalysisFile analysed;
    MPEGData data;
    try {
        if (AnalyseFile(analysed, input, data) != ValidMpegFile)
            return refuse("not a stream the analyser takes");
    } catch (const std::exception&) {
        return refuse("the analysis failed");
    }
    analysed.Close();
    // libmpg123 reads on past the last frame: tags it does not know there may hold bytes that
    // look like frames.
    if (data.TrailingTagsSize != 0 ||
        data.AudioEnd + (data.HasTagV1 != 0 ? 128 : 0) != data.FileSize)
        return refuse("bytes after the last frame");

    // The stretches read through this descriptor: the file stays readable for them even if it
    // is renamed or deleted while they run.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return refuse("cannot open the file");

    // The whole stream as the Player decodes it: its format and its gapless trimming.
    {
        mpg123_handle* whole = NewDecoder(true);
        if (whole == nullptr)
            return refuse("cannot set up a decoder");
        std::vector<std::uint8_t> head(static_cast<std::size_t>(
            std::min<std::int64_t>(data.FileSize - data.StreamStart, 64 * 1024)));
        bool opened = ReadAt(m_fd, data.StreamStart, head.data(), head.size());
        // Only the first frames are read: the length comes from the Xing or Info frame, the
        // trimming from its LAME tag.
        MemoryStream stream{head.data(), head.size(), 0};
        long delay = -1;
        long padding = -1;
        off_t length = -1;
        if (opened) {
            mpg123_replace_reader_handle(whole, ReadMemory, SeekMemory, nullptr);
            opened = mpg123_open_handle(whole, &stream) == MPG123_OK &&
                     mpg123_getformat(whole, &m_rate, &m_channels, &m_encoding) == MPG123_OK;
        }
        if (opened) {
            double unused = 0;
            mpg123_getstate(whole, MPG123_ENC_DELAY, &delay, &unused);
            mpg123_getstate(whole, MPG123_ENC_PADDING, &padding, &unused);
            length = mpg123_length(whole);
            mpg123_close(whole);
        }
        mpg123_delete(whole);
        if (!opened)
            return refuse("libmpg123 does not open the stream");

        // Walk every frame header from the first frame to the end of the audio.
        BlockReader reader(m_fd);
        std::int64_t pos = data.StreamStart;
        const std::uint8_t* bytes = reader.At(pos, 4);
        if (bytes == nullptr)
            return refuse("no first frame");
        const FrameHeader first = FrameHeader::Decode(bytes);
        if (!first.IsValid())
            return refuse("no first frame");
        if (data.AudioStart != data.StreamStart) {
            if (data.AudioStart - data.StreamStart != first.Length())
                return refuse("bytes between the header frame and the audio");
            pos = data.AudioStart;
        }
        m_streamStart = data.StreamStart;
        m_samplesPerFrame = first.SamplesPerFrame();
        const bool layer3 = first.LayerCode == 1;
        const int reservoir = first.VersionCode == 3 ? ReservoirMpeg1 : ReservoirMpeg2;
        const std::int64_t pcmPerFrame =
            static_cast<std::int64_t>(m_samplesPerFrame) * m_channels * BytesPerSample;
        std::int64_t stretchFrames = m_threading.StretchFrames;
        if (stretchFrames <= 0)
            stretchFrames = std::max<std::int64_t>(1, StretchPcmBytes / pcmPerFrame);

        std::vector<std::int64_t> offsets(WalkMemory);
        std::vector<std::int64_t> mainData(WalkMemory);
        std::int64_t frame = 0;
        for (; pos < data.AudioEnd; ++frame) {
            bytes = reader.At(pos, 4);
            if (bytes == nullptr)
                return refuse("the file ends inside a frame");
            const FrameHeader header = FrameHeader::Decode(bytes);
            if (!header.IsValid() || !SameStream(header, first))
                return refuse("frames of another format or bytes between frames");
            if (pos + header.Length() > data.AudioEnd)
                return refuse("the last frame is cut short");
            offsets[frame % WalkMemory] = pos;
            mainData[frame % WalkMemory] = layer3 ? MainDataBytes(header) : 0;
            if (frame % stretchFrames == 0) {
                // Where the decoder of the stretch starting here starts. Layer III: the bytes
                // of the frames before frame - 2 must fill libmpg123's whole bit reservoir, so
                // that the two frames before this one (whose overlap and filter memory it
                // needs) decode as in the whole stream. Layers I and II: two frames for the
                // synthesis filter's memory.
                std::int64_t from = frame - 2;
                if (layer3) {
                    std::int64_t bytesBefore = 0;
                    from = frame - 3;
                    while (from >= 0 && frame - from < WalkMemory - StartAlignment) {
                        bytesBefore += mainData[from % WalkMemory];
                        if (bytesBefore >= reservoir)
                            break;
                        --from;
                    }
                    if (from >= 0 && bytesBefore < reservoir)
                        return refuse("the bit reservoir reaches too far back");
                }
                from = std::max<std::int64_t>(from, 0) / StartAlignment * StartAlignment;
                // A decoder that starts confirms its first frame by the header after it: each
                // stretch's bytes end with the next frame's header, which alone is not decoded.
                if (!m_stretches.empty())
                    m_stretches.back().DecodeEnd = pos + 4;
                m_stretches.push_back(
                    {from == 0 ? m_streamStart : offsets[from % WalkMemory], 0, from, frame, 0});
            }
            pos += header.Length();
        }
        if (frame == 0)
            return refuse("no audio frame");
        for (std::size_t i = 0; i < m_stretches.size(); ++i)
            m_stretches[i].EndFrame = i + 1 < m_stretches.size() ? m_stretches[i + 1].Frame : frame;
        m_stretches.back().DecodeEnd = data.AudioEnd;

        // The trimming libmpg123 applies to the whole stream: the LAME tag's encoder delay and
        // padding, both with the decoder's delay added, over the header frame's frame count.
        // The length it reports shows that it counts the frames the walk found.
        const std::int64_t total = frame * m_samplesPerFrame;
        if (delay >= 0 || padding >= 0) {
            if (!layer3 || delay < 0 || padding < 0)
                return refuse("an encoder delay without padding");
            m_trimBegin = delay + DecoderDelay;
            m_trimEnd = total - padding + DecoderDelay;
            // A delay past the second frame makes libmpg123 skip whole frames undecoded.
            if (m_trimBegin >= 2 * m_samplesPerFrame || m_trimEnd > total ||
                m_trimEnd <= m_trimBegin || length != m_trimEnd - m_trimBegin)
                return refuse("an encoder delay, padding or frame count libmpg123 reads otherwise");
        } else {
            if ((data.AudioStart != data.StreamStart || data.XingFramesValid != 0) &&
                length != total)
                return refuse("a frame count that is not the number of frames");
            m_trimBegin = 0;
            m_trimEnd = total;
        }
    }
    if (m_stretches.size() < 2)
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
    if (out123_start(m_out, m_rate, m_channels, m_encoding) != OUT123_OK) {
        const std::string reason = out123_strerror(m_out);
        out123_close(m_out);
        throw FileError(output + ": cannot start: " + reason);
    }
    m_streamOpen = true;
    m_done.clear();
    m_done.resize(m_stretches.size());
    m_ready.assign(m_stretches.size(), false);
    const auto threads =
        std::min<std::size_t>(static_cast<std::size_t>(m_threading.Threads), m_stretches.size());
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
                       (!m_paused && m_nextToDecode < m_stretches.size() &&
                        m_nextToDecode < m_nextToWrite + m_ahead);
            });
            if (m_stop || !m_decodeError.empty() || m_nextToDecode >= m_stretches.size())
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
            decoded = DecodeStretch(m_stretches[index], file, pcm, error);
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

bool ThreadedWav::DecodeStretch(const Stretch& stretch, std::vector<std::uint8_t>& file, Pcm& pcm,
                                std::string& error)
{
    file.resize(static_cast<std::size_t>(stretch.DecodeEnd - stretch.DecodeFrom));
    if (!ReadAt(m_fd, stretch.DecodeFrom, file.data(), file.size())) {
        error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    // A decoder of its own for every stretch: nothing of another stretch's state may remain.
    mpg123_handle* decoder = NewDecoder(false);
    if (decoder == nullptr) {
        error = "cannot set up a decoder";
        return false;
    }
    MemoryStream stream{file.data(), file.size(), 0};
    long rate = 0;
    int channels = 0;
    int encoding = 0;
    mpg123_replace_reader_handle(decoder, ReadMemory, SeekMemory, nullptr);
    if (mpg123_open_handle(decoder, &stream) != MPG123_OK ||
        mpg123_getformat(decoder, &rate, &channels, &encoding) != MPG123_OK || rate != m_rate ||
        channels != m_channels || encoding != m_encoding) {
        error = "not the stream's format";
        mpg123_delete(decoder);
        return false;
    }
    mpg123_format_none(decoder);
    mpg123_format(decoder, rate, channels, encoding);
    const std::int64_t frameBytes = static_cast<std::int64_t>(channels) * BytesPerSample;
    const std::int64_t firstSample = stretch.FirstFrame * m_samplesPerFrame;
    const auto expected =
        static_cast<std::size_t>((stretch.EndFrame * m_samplesPerFrame - firstSample) * frameBytes);
    // One spare block shows a decoder that gives more than the frames hold.
    const std::size_t room = expected + 4096;
    if (pcm.Capacity < room) {
        pcm.Bytes.reset(new std::uint8_t[room]);
        pcm.Capacity = room;
    }
    std::size_t filled = 0;
    int result = MPG123_OK;
    bool stopped = false;
    while (result != MPG123_DONE && result != MPG123_ERR && filled < room) {
        if (!HoldWhilePaused()) {
            stopped = true;
            break;
        }
        std::size_t got = 0;
        result = mpg123_read(decoder, pcm.Bytes.get() + filled,
                             std::min(DecodeBlock, room - filled), &got);
        filled += got;
        m_bytesDecoded += static_cast<std::int64_t>(got);
    }
    if (stopped) {
        mpg123_close(decoder);
        mpg123_delete(decoder);
        return false;
    }
    if (result == MPG123_ERR)
        error = std::string("decoding failed: ") + mpg123_strerror(decoder);
    mpg123_close(decoder);
    mpg123_delete(decoder);
    if (result == MPG123_ERR)
        return false;
    if (filled != expected) {
        error = "decoded " + std::to_string(filled) + " bytes, not " + std::to_string(expected);
        return false;
    }
    // Keep the stretch's own frames, within the stream's trimming.
    const std::int64_t keepFrom =
        std::max(stretch.Frame * m_samplesPerFrame, m_trimBegin) - firstSample;
    const std::int64_t keepEnd =
        std::min(stretch.EndFrame * m_samplesPerFrame, m_trimEnd) - firstSample;
    pcm.From = static_cast<std::size_t>(std::max<std::int64_t>(keepFrom, 0) * frameBytes);
    pcm.Size = keepEnd > keepFrom ? static_cast<std::size_t>((keepEnd - keepFrom) * frameBytes) : 0;
    return true;
}

ThreadedWav::State ThreadedWav::WriteReady(int waitMs)
{
    std::unique_lock<std::mutex> hold(m_lock);
    const std::size_t count = m_stretches.size();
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
        m_samplesWritten += static_cast<std::int64_t>(pcm.Size) / (m_channels * BytesPerSample);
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
    const std::int64_t total = m_trimEnd - m_trimBegin;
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
