#pragma once
// The decoded samples of a few frames of a file, for the level display's true waveform when it is
// zoomed in far enough to show single frames, and the display's minimum and maximum per column.
//
// Frames first <= f < end are decoded with libmpg123 from a frame some way before the first: a
// Layer III frame's main data may begin in earlier frames (the bit reservoir, up to 511 bytes in
// MPEG 1 and 255 in MPEG 2 and 2.5), and its output overlaps the previous granule's and passes
// the synthesis filter's memory. The decoder starts far enough back for the whole reservoir at
// the stream's lowest bitrate plus those frames, at a frame number that is a multiple of 16
// (then the decoder's internal buffers take the same turns as in a decoding from the start of
// the stream), so the samples are the ones a decoding of the whole file gives for those frames
// (gapless trimming off: frame f's samples are samples f * SamplesPerFrame onwards).
//
// A Loader decodes on a thread of its own; the newest request replaces any that has not begun.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "analysis/mpeg_data.h"
#include "editor/viewport.h"

namespace mevrada {

struct FrameSamples
{
    std::int64_t FirstFrame = 0, EndFrame = 0;
    int Channels = 0;
    int SamplesPerFrame = 0;
    long Rate = 0;
    // Interleaved signed 16-bit samples of frames FirstFrame .. EndFrame - 1.
    std::vector<std::int16_t> Samples;
    std::string Error; // "" when decoded

    bool Holds(std::int64_t first, std::int64_t end) const
    {
        return Error.empty() && first >= FirstFrame && end <= EndFrame && Channels > 0;
    }
};

// Decodes frames first .. end - 1 of the analysed file `data` (clamped to 0..FrameCount). Never
// throws: a file that cannot be read or decoded gives Error.
FrameSamples DecodeFrames(const MPEGData& data, std::int64_t first, std::int64_t end);

// Lowest and highest sample (over all channels) of each display column 0..view.Visible - 1;
// columns outside the decoded frames or the file get {0, 0} and Covered false.
struct ColumnPeak
{
    std::int16_t Low = 0, High = 0;
    bool Covered = false;
};
std::vector<ColumnPeak> ColumnPeaks(const FrameSamples& samples, const DisplayMapping& view);

// Decodes on a worker thread. Request returns at once; `done` runs on the worker thread with
// the samples (the owner hands them to its own thread). Requests not yet begun are replaced by
// a newer one; the destructor waits for the decoding under way.
class FrameSamplesLoader
{
public:
    using Done = std::function<void(FrameSamples)>;
    explicit FrameSamplesLoader(Done done);
    ~FrameSamplesLoader();
    FrameSamplesLoader(const FrameSamplesLoader&) = delete;
    FrameSamplesLoader& operator=(const FrameSamplesLoader&) = delete;

    void Request(const MPEGData& data, std::int64_t first, std::int64_t end);

private:
    void Run();

    struct Job
    {
        MPEGData Data;
        std::int64_t First = 0, End = 0;
    };
    Done m_done;
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<Job> m_next;
    bool m_quit = false;
    std::thread m_thread;
};

} // namespace mevrada
