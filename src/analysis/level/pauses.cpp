#include "analysis/level/pauses.h"

#include <algorithm>
#include <cmath>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "analysis/frame_gains.h"
#include "analysis/level/frame_levels.h"
#include "analysis/mpeg_tables.h"

namespace mevrada {
namespace {

// How far above the threshold a frame's estimate may lie and the frame still be decoded. The
// estimate bounds the level from above (a few dB below the decoded level at worst), and for a
// quiet noise floor lies 20 to 40 dB above it (most for white noise at high bitrates); sound a
// listener hears as music lies higher still. A frame or two of a pause above the margin is
// bridged by the joining of stretches below.
constexpr int EstimateMargin = 30;
// Frames decoded beyond each end of a candidate stretch: the level of a frame that straddles
// the end of the sound is only known from its decoded samples.
constexpr std::int32_t EdgeFrames = 3;
// Candidate stretches this close are decoded as one.
constexpr std::int32_t JoinGap = 2 * EdgeFrames + 2;

float MeanLevel(const std::vector<float>& levels, std::size_t from, std::size_t to)
{
    double sum = 0;
    for (std::size_t i = from; i < to; ++i)
        sum += std::pow(10.0, levels[i] / 10.0);
    const double mean = sum / static_cast<double>(to - from);
    return std::max(NoSoundLevel, static_cast<float>(10 * std::log10(std::max(mean, 1e-30))));
}

} // namespace

std::string CheckPauseOptions(const PauseOptions& options)
{
    if (!(options.ThresholdDb >= -96 && options.ThresholdDb <= -1))
        return "the threshold is a level from -96 to -1 dB";
    if (!(options.MinSeconds >= 0.05 && options.MinSeconds <= 3600))
        return "the minimum length is from 0.05 to 3600 seconds";
    if (!(options.Offset >= 0 && options.Offset <= 1))
        return "the offset is a fraction of the pause from 0 to 1";
    return {};
}

double FrameSeconds(const MPEGData& data)
{
    const int rate = SampleRateHz(data.VersionCode, data.SampleRateIndex);
    const int samples = SamplesPerFrame(data.VersionCode, data.LayerCode);
    return rate > 0 && samples > 0 ? static_cast<double>(samples) / rate : 0.026;
}

std::vector<Pause> PausesInLevels(const std::vector<float>& levels, std::int32_t first,
                                  std::int32_t minFrames, const PauseOptions& options)
{
    std::vector<Pause> pauses;
    const auto threshold = static_cast<float>(options.ThresholdDb);
    std::size_t i = 0;
    while (i < levels.size()) {
        if (levels[i] >= threshold) {
            ++i;
            continue;
        }
        std::size_t stop = i;
        while (stop < levels.size() && levels[stop] < threshold)
            ++stop;
        if (static_cast<std::int32_t>(stop - i) >= minFrames) {
            Pause pause;
            pause.Start = first + static_cast<std::int32_t>(i);
            pause.End = first + static_cast<std::int32_t>(stop);
            pause.LevelDb = MeanLevel(levels, i, stop);
            const double place = pause.Start + options.Offset * (pause.End - pause.Start);
            pause.Cut = static_cast<std::int32_t>(std::lround(place));
            if (options.Quietest) {
                // The quietest frame; of equals, the one nearest the offset's place.
                std::size_t best = i;
                for (std::size_t f = i; f < stop; ++f) {
                    const double distance = std::abs(static_cast<double>(first + f) - place);
                    const double bestDistance = std::abs(static_cast<double>(first + best) - place);
                    if (levels[f] < levels[best] ||
                        (levels[f] == levels[best] && distance < bestDistance))
                        best = f;
                }
                pause.Cut = first + static_cast<std::int32_t>(best);
            }
            pauses.push_back(pause);
        }
        i = stop;
    }
    return pauses;
}

std::vector<std::int8_t> EstimateFrameLevels(const MPEGData& data)
{
    const std::int32_t frames = std::max<std::int32_t>(data.FrameCount, 0);
    std::vector<std::int8_t> estimates;
    estimates.reserve(static_cast<std::size_t>(frames));
    AnalysisFile file;
    file.Open(data.FileName);
    const auto estimate = [&](std::int64_t start) {
        const FrameHeader h = FrameHeader::Decode(file.View(start, 4));
        if (!h.IsValid() || h.LayerCode != 1)
            return static_cast<std::int8_t>(SilentBlocksLevel + 1);
        const std::uint8_t* bytes = file.View(start, static_cast<std::size_t>(GainBytesNeeded(h)));
        return static_cast<std::int8_t>(EstimateFrameLevel(h, bytes, ReadFrameGains(h, bytes)));
    };
    try {
        if (data.Frames && data.Frames->BackToBack()) {
            // Every frame ends where the next begins: a walk by the headers' lengths.
            std::int64_t position = data.AudioStart;
            for (std::int32_t f = 0; f < frames; ++f) {
                const FrameHeader h = FrameHeader::Decode(file.View(position, 4));
                estimates.push_back(estimate(position));
                position += h.IsValid() ? h.Length() : 0;
            }
        } else {
            // The analyser's steps, as the gain scan takes them.
            MPEGData frame = data;
            std::int64_t position = data.AudioStart;
            while (position > 0 && static_cast<std::int32_t>(estimates.size()) < frames) {
                const FrameStep step =
                    StepFrame(file, frame, position, data.FileSize, data.HasTagV1 != 0);
                position = step.Next;
                if (step.Start >= 0 && (step.Next > 0 || step.Frame > 0))
                    estimates.push_back(estimate(step.Start));
            }
        }
    } catch (const std::exception&) {
        // A frame cut off at the end of the file: the decoder decides about the rest.
    }
    file.Close();
    estimates.resize(static_cast<std::size_t>(frames),
                     static_cast<std::int8_t>(SilentBlocksLevel + 1));
    return estimates;
}

PauseSearch FindPauses(const MPEGData& data, const PauseOptions& options)
{
    PauseSearch search;
    const std::int32_t frames = data.FrameCount;
    const auto minFrames = std::max<std::int32_t>(
        1, static_cast<std::int32_t>(std::ceil(options.MinSeconds / FrameSeconds(data) - 1e-9)));
    if (!data.Frames || !HasGlobalGain(data.VersionCode, data.LayerCode)) {
        const std::vector<float> levels = DecodeAllFrameLevels(data);
        search.FramesDecoded = static_cast<std::int64_t>(levels.size());
        search.Pauses = PausesInLevels(levels, 0, minFrames, options);
        return search;
    }
    search.FromSideInfo = true;
    const std::vector<std::int8_t> estimates = EstimateFrameLevels(data);
    // Stretches of candidates long enough to hold a pause, joined when close.
    const int ceiling = static_cast<int>(std::floor(options.ThresholdDb)) + EstimateMargin;
    struct Stretch
    {
        std::int32_t Start, End;
    };
    std::vector<Stretch> stretches;
    for (std::int32_t f = 0; f < frames;) {
        if (estimates[static_cast<std::size_t>(f)] >= ceiling) {
            ++f;
            continue;
        }
        std::int32_t stop = f;
        while (stop < frames && estimates[static_cast<std::size_t>(stop)] < ceiling)
            ++stop;
        // The decoded pause may run up to a frame beyond the candidates at either end.
        if (stop - f + 2 >= minFrames) {
            const std::int32_t from = std::max<std::int32_t>(0, f - EdgeFrames);
            const std::int32_t to = std::min(frames, stop + EdgeFrames);
            if (!stretches.empty() && from <= stretches.back().End + JoinGap)
                stretches.back().End = to;
            else
                stretches.push_back({from, to});
        }
        f = stop;
    }
    // The stretches are decoded side by side on every core, each by a decoder of its own.
    std::vector<std::vector<Pause>> found(stretches.size());
    std::vector<std::int64_t> decoded(stretches.size(), 0);
    ForEachOnCores(stretches.size(), [&](std::size_t i) {
        const std::vector<float> levels =
            DecodeFrameLevels(data, stretches[i].Start, stretches[i].End);
        decoded[i] = static_cast<std::int64_t>(levels.size());
        found[i] = PausesInLevels(levels, stretches[i].Start, minFrames, options);
    });
    for (std::size_t i = 0; i < stretches.size(); ++i) {
        search.FramesDecoded += decoded[i];
        search.Pauses.insert(search.Pauses.end(), found[i].begin(), found[i].end());
    }
    return search;
}

} // namespace mevrada
