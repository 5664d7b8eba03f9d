/*
 * Turns byte ranges of an MPEG file into one RMS level per frame by decoding them with libmpg123.
 * A range is read into memory in one go and fed to a decoder of its own, whose frame numbers,
 * counted from the first frame fed, are mapped back to the stream's. A whole stream is cut into
 * pieces that threads take from a shared counter, each piece filling its own part of the result.
 * The decodes share no decoder or file handle, so they can run side by side.
 */
#include "analysis/level/frame_levels.h"

#include <mpg123.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <exception>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "analysis/analysis_file.h"
#include "analysis/frame_offset.h"
#include "analysis/mpeg_decoder.h"
#include "base/cores.h"

namespace mevrada {
namespace {

// Frames decoded before the first one measured. Layer III's bit reservoir reaches at most 511
// bytes back (main_data_begin), five frames of the smallest MPEG 1 size at 32 kbit/s, and
// the synthesis filter bank and the IMDCT overlap carry one granule over; more is cheap.
constexpr std::int32_t Preroll = 8;

// Frames of one piece of a whole-stream decode.
constexpr std::int32_t PieceFrames = 2048;

struct DecoderDeleter
{
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};

std::unique_ptr<mpg123_handle, DecoderDeleter> NewLevelDecoder()
{
    // No samples are trimmed (gapless off), and every frame counts as one, the Xing or Info
    // frame too (it decodes to silence): the decoder's frame numbers are the stream's.
    mpg123_handle* handle = NewDecoder(false, MPG123_ENC_FLOAT_32);
    if (handle == nullptr)
        throw std::runtime_error("cannot set up the decoder");
    // Ownership is taken before the calls below, so the handle is also released when opening the
    // feed fails and throws.
    std::unique_ptr<mpg123_handle, DecoderDeleter> decoder(handle);
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_IGNORE_INFOFRAME, 0);
    if (mpg123_open_feed(handle) != MPG123_OK)
        throw std::runtime_error(std::string("cannot set up the decoder: ") +
                                 mpg123_strerror(handle));
    return decoder;
}

// Squares of the interleaved samples are averaged over all channels together, and 10 log10 of that
// mean gives the level: samples of 0.5 and -0.5 have a mean square of 0.25, about -6.02 dB.
// Silence is caught before the logarithm, which has no finite value at 0.
float LevelOf(const float* samples, std::size_t count)
{
    if (count == 0)
        return NoSoundLevel;
    double sum = 0;
    for (std::size_t i = 0; i < count; ++i)
        sum += double{samples[i]} * samples[i];
    const double meanSquare = sum / static_cast<double>(count);
    if (meanSquare <= 0)
        return NoSoundLevel;
    return std::max(NoSoundLevel, static_cast<float>(10 * std::log10(meanSquare)));
}

} // namespace

std::vector<float> DecodeFrameLevels(const MPEGData& data, std::int32_t first, std::int32_t end)
{
    first = std::max<std::int32_t>(first, 0);
    end = std::min(end, data.FrameCount);
    if (end <= first)
        return {};
    // Starting at 0 dB means that a frame the loop below never reaches reads as loud, not as a
    // pause.
    std::vector<float> levels(static_cast<std::size_t>(end - first), 0.0f);
    // For first = 100 decoding starts at frame 92: decoder frames 0 to 7 are dropped and number 8
    // lands in levels[0]. Near the start of the stream there are fewer frames to drop.
    const std::int32_t from = std::max<std::int32_t>(0, first - Preroll);
    AnalysisFile file;
    const std::int64_t begin = FrameToOffset(file, data, from);
    // One frame more than measured: the decoder sees the header after the last one.
    const std::int64_t stop =
        end + 1 >= data.FrameCount ? data.AudioEnd : FrameToOffset(file, data, end + 1);
    if (begin < 0 || stop <= begin)
        return levels;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stop - begin));
    file.Open(data.FileName);
    file.Read(begin, bytes.data(), bytes.size());
    file.Close();

    const auto decoder = NewLevelDecoder();
    mpg123_feed(decoder.get(), bytes.data(), bytes.size());
    for (;;) {
        off_t number = 0;
        unsigned char* audio = nullptr;
        std::size_t size = 0;
        const int result = mpg123_decode_frame(decoder.get(), &number, &audio, &size);
        // A format announcement comes without samples, so the decoder is asked again.
        if (result == MPG123_NEW_FORMAT)
            continue;
        // Running out of fed bytes also ends here, as the feed has nothing more to give.
        if (result != MPG123_OK)
            break;
        const std::int64_t frame = from + static_cast<std::int64_t>(number);
        if (frame >= end)
            break;
        if (frame >= first)
            levels[static_cast<std::size_t>(frame - first)] =
                LevelOf(reinterpret_cast<const float*>(audio), size / sizeof(float));
    }
    return levels;
}

void ForEachOnCores(std::size_t count, const std::function<void(std::size_t)>& work, int threads)
{
    if (threads <= 0)
        threads = UsableCores();
    threads = static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(threads), std::max<std::size_t>(count, 1)));
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failureLock;
    const auto run = [&] {
        try {
            // The atomic increment hands each index to exactly one thread, so uneven items balance
            // themselves.
            for (std::size_t i; (i = next++) < count;)
                work(i);
        } catch (...) {
            const std::lock_guard lock(failureLock);
            if (!failure)
                failure = std::current_exception();
            // Moves the counter to the end so that no thread takes up further work; items already
            // running still finish.
            next = count;
        }
    };
    std::vector<std::thread> workers;
    for (int i = 1; i < threads; ++i)
        workers.emplace_back(run);
    run();
    // All threads must be joined before failure is read without the lock, and before the locals
    // they hold by reference go away.
    for (std::thread& worker : workers)
        worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

std::vector<float> DecodeAllFrameLevels(const MPEGData& data, int threads)
{
    const std::int32_t frames = std::max<std::int32_t>(data.FrameCount, 0);
    std::vector<float> levels(static_cast<std::size_t>(frames), 0.0f);
    // Rounds up: 5000 frames make 3 pieces, the last covering frames 4096 to 4999.
    const auto pieces = static_cast<std::size_t>((frames + PieceFrames - 1) / PieceFrames);
    ForEachOnCores(
        pieces,
        [&](std::size_t piece) {
            const auto first = static_cast<std::int32_t>(piece) * PieceFrames;
            const std::int32_t end = std::min(frames, first + PieceFrames);
            const std::vector<float> part = DecodeFrameLevels(data, first, end);
            // Pieces cover separate ranges of a vector already at full size, so the threads write
            // without a lock.
            std::copy(part.begin(), part.end(), levels.begin() + first);
        },
        threads);
    return levels;
}

} // namespace mevrada
