/*
 * Reduces an analysed file to three numbers, samples per frame, rate and first audible sample,
 * which both conversion closures copy, so they outlive `file` and `data`.
 */
#include "jobs/source_times.h"

#include <algorithm>
#include <cmath>

#include "base/file_names.h"
#include "jobs/job_list.h"

namespace mevrada {

SourceTimes SourceTimesOf(AnalysisFile& file, const MPEGData& data)
{
    const FrameHeader h = HeaderOf(data);
    const std::int64_t spf = h.SamplesPerFrame();
    const double rate = h.SampleRateHz();
    // The decoded sample that a gapless player gives first, counted from frame 0.
    const FrameSample zero = FrameOfSecond(file, data, 0.0);
    const std::int64_t first = zero.Frame * spf + zero.Inside;
    SourceTimes times;
    times.FrameCount = data.FrameCount;
    times.SamplesPerFrame = static_cast<std::int32_t>(spf);
    times.FileName = FileNamePart(data.FileName);
    // With 1152 samples per frame, 44100 Hz and first = 1105, second 1.0 is sample 45205: frame
    // 39, sample 277 inside it.
    times.PlaceOf = [=](double seconds) {
        const std::int64_t sample = std::llround(seconds * rate) + first;
        return TimePlace{sample / spf, static_cast<std::int32_t>(sample % spf)};
    };
    // Frames starting before the first audible sample would get negative times; they count as 0.
    times.TimeOf = [=](std::int64_t frame) {
        return static_cast<double>(std::max<std::int64_t>(frame * spf - first, 0)) / rate;
    };
    times.EndSeconds = times.TimeOf(data.FrameCount);
    return times;
}

} // namespace mevrada
