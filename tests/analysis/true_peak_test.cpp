// The loudness meter oversamples only the stretches that can raise the true peak: its true peak
// must be the very value libebur128 gives when it oversamples every sample, and its loudness
// the same, whatever the signal and however the samples arrive.

#include <gtest/gtest.h>

#include <ebur128.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <vector>

#include "analysis/level/loudness.h"

namespace mevrada {
namespace {

// libebur128 over every sample, as one piece.
Loudness Reference(const std::vector<float>& samples, unsigned channels, unsigned long rate)
{
    ebur128_state* state = ebur128_init(channels, rate, EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    EXPECT_NE(state, nullptr);
    EXPECT_EQ(ebur128_add_frames_float(state, samples.data(), samples.size() / channels),
              EBUR128_SUCCESS);
    Loudness result;
    for (unsigned c = 0; c < channels; ++c) {
        double peak = 0;
        ebur128_true_peak(state, c, &peak);
        result.TruePeak = std::max(result.TruePeak, peak);
    }
    double lufs = 0;
    if (ebur128_loudness_global(state, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
        result.Lufs = lufs;
    ebur128_destroy(&state);
    return result;
}

// Loud bursts, quiet passages, silence and a near-Nyquist tone whose samples miss its peaks
// (its true peak lies well above its sample peak), in several orders.
std::vector<float> Signal(unsigned channels, unsigned long rate, int order)
{
    std::mt19937 random(static_cast<unsigned>(order) + 7);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    struct Part
    {
        double Seconds;
        float Level;
        int Kind; // 0 noise, 1 tone near rate/4 off the sample grid, 2 silence, 3 step
    };
    std::vector<Part> parts = {{0.7, 0.02f, 0}, {0.3, 0.6f, 1},  {1.1, 0.001f, 0}, {0.4, 0, 2},
                               {0.2, 0.9f, 3},  {0.9, 0.05f, 0}, {0.25, 0.5f, 0}};
    std::rotate(parts.begin(), parts.begin() + order % static_cast<int>(parts.size()), parts.end());
    std::vector<float> samples;
    for (const Part& part : parts) {
        const auto frames = static_cast<std::size_t>(part.Seconds * static_cast<double>(rate));
        for (std::size_t i = 0; i < frames; ++i)
            for (unsigned c = 0; c < channels; ++c) {
                float value = 0;
                if (part.Kind == 0)
                    value = part.Level * noise(random);
                else if (part.Kind == 1)
                    value = part.Level * static_cast<float>(std::sin(
                                             std::numbers::pi / 2 * static_cast<double>(i) + 0.78));
                else if (part.Kind == 3)
                    value = (i / 50) % 2 ? part.Level : -part.Level;
                samples.push_back(c == 1 ? -0.7f * value : value);
            }
    }
    return samples;
}

TEST(TruePeak, TheSameAsOversamplingEverySample)
{
    for (const unsigned channels : {1u, 2u}) {
        for (const unsigned long rate : {44100ul, 22050ul, 48000ul}) {
            for (int order = 0; order < 7; ++order) {
                SCOPED_TRACE(std::to_string(channels) + " channels, " + std::to_string(rate) +
                             " Hz, order " + std::to_string(order));
                const std::vector<float> samples = Signal(channels, rate, order);
                const Loudness reference = Reference(samples, channels, rate);
                ASSERT_GT(reference.TruePeak, 0);
                // Pieces of several sizes, as a decoder hands them over.
                for (const std::size_t piece : {std::size_t{1152}, std::size_t{333},
                                                std::size_t{4096}, samples.size() / channels}) {
                    LoudnessMeter meter(static_cast<int>(channels), static_cast<long>(rate));
                    for (std::size_t at = 0; at < samples.size() / channels; at += piece)
                        meter.Add(samples.data() + at * channels,
                                  std::min(piece, samples.size() / channels - at));
                    const Loudness measured = meter.Measure();
                    EXPECT_EQ(measured.TruePeak, reference.TruePeak) << piece;
                    ASSERT_TRUE(measured.Lufs && reference.Lufs);
                    EXPECT_EQ(*measured.Lufs, *reference.Lufs) << piece;
                }
            }
        }
    }
}

// The loudest moment right at the edge of a stretch the meter decides on (1024 frames from the
// start of a piece): a short burst of a tone whose samples miss its peaks, after quiet noise
// that a louder burst before made not worth oversampling. The interpolated values at the edge
// depend on the samples before it, those after it on the burst's last samples.
TEST(TruePeak, ABurstAtTheEdgeOfAStretch)
{
    constexpr std::size_t Frames = 24 * 1024;
    for (const std::size_t at :
         {5 * 1024, 5 * 1024 - 6, 5 * 1024 - 3, 7 * 1024 + 1, 8 * 1024 - 1}) {
        std::mt19937 random(static_cast<unsigned>(at));
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        std::vector<float> samples(Frames);
        for (float& sample : samples)
            sample = noise(random);
        const auto burst = [&](std::size_t start, float level) {
            for (std::size_t i = 0; i < 6; ++i)
                samples[start + i] =
                    level *
                    static_cast<float>(std::sin(std::numbers::pi / 2 * static_cast<double>(i) +
                                                std::numbers::pi / 4));
        };
        burst(700, 0.9f);
        burst(at, 0.95f);
        const Loudness reference = Reference(samples, 1, 44100);
        for (const std::size_t piece :
             {Frames, std::size_t{1024}, std::size_t{4096}, std::size_t{333}}) {
            LoudnessMeter meter(1, 44100);
            for (std::size_t start = 0; start < Frames; start += piece)
                meter.Add(samples.data() + start, std::min(piece, Frames - start));
            EXPECT_EQ(meter.Measure().TruePeak, reference.TruePeak)
                << at << ", pieces of " << piece;
        }
    }
}

} // namespace
} // namespace mevrada
