/*
 * Converts between seconds as a gapless player counts them and samples of the stream counted from
 * frame 0. FrameOfSecond and DecodedSamples each work out the first sample played from the LAME
 * tag and the header frame, so the two must keep the same rule; SourceTimesOf gets it by asking
 * FrameOfSecond for second 0.
 */
#include "wizard/source_times.h"

#include <algorithm>
#include <cmath>

#include "analysis/lame_tag.h"
#include "base/file_names.h"
#include "wizard/header_frame.h"

namespace mevrada {

FrameSample FrameOfSecond(AnalysisFile& file, const MPEGData& data, double seconds)
{
    const FrameHeader h = HeaderOf(data);
    const std::int64_t spf = h.SamplesPerFrame();
    // The decoding starts after the source's encoder delay and the decoder's own (a header
    // frame without a LAME tag counts as delay 0).
    const std::optional<LameTag> tag = SourceLameTag(file, data);
    const bool headerFrame = tag || data.StreamStart < data.AudioStart;
    const std::int64_t first = (tag ? tag->Delay : 0) + (headerFrame ? DecoderDelay : 0);
    // With a Delay of 576, a DecoderDelay of 529 and 1152 samples a frame at 44100 Hz, second 1 is
    // sample 45205: frame 39, 277 samples inside.
    const std::int64_t sample = std::llround(seconds * h.SampleRateHz()) + first;
    FrameSample at{sample / spf, static_cast<std::int32_t>(sample % spf)};
    if (h.LayerCode != 1 && at.Inside > 0) {
        // The nearest frame start; halfway goes to the later one.
        at.Frame = (sample + spf / 2) / spf;
        at.Inside = 0;
        at.Moved = true;
    }
    return at;
}

std::int64_t DecodedSamples(AnalysisFile& file, const MPEGData& data)
{
    const std::int64_t spf = HeaderOf(data).SamplesPerFrame();
    const std::optional<LameTag> tag = SourceLameTag(file, data);
    const bool headerFrame = tag || data.StreamStart < data.AudioStart;
    const std::int64_t first = (tag ? tag->Delay : 0) + (headerFrame ? DecoderDelay : 0);
    // The tag's padding counts the decoder's delay too, so only the part beyond it is cut: with a
    // DecoderDelay of 529, padding 1000 takes 471 samples off the end.
    const std::int64_t end = static_cast<std::int64_t>(data.FrameCount) * spf -
                             (tag ? std::max<std::int64_t>(tag->Padding - DecoderDelay, 0) : 0);
    return std::max<std::int64_t>(end - first, 0);
}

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
    // Both conversions capture plain numbers by value, so they stay usable after file and data are
    // gone.
    times.PlaceOf = [=](double seconds) {
        const std::int64_t sample = std::llround(seconds * rate) + first;
        return TimePlace{sample / spf, static_cast<std::int32_t>(sample % spf)};
    };
    times.TimeOf = [=](std::int64_t frame) {
        // Frames that start before the first played sample get time 0 rather than a negative one.
        return static_cast<double>(std::max<std::int64_t>(frame * spf - first, 0)) / rate;
    };
    times.EndSeconds = times.TimeOf(data.FrameCount);
    return times;
}

} // namespace mevrada
