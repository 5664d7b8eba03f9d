#include "analysis/level/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <numbers>
#include <stdexcept>
#include <vector>

namespace mevrada {

namespace {

// The true peak is the costly part of a measurement: libebur128 oversamples every sample four
// times through its interpolation filter. An interpolated value is a weighted sum of a few input
// samples around it, so it is at most G times the largest of them, G being the largest sum of
// the filter's absolute weights. A stretch whose samples (with the ones before it that its
// interpolated values reach back to) stay below the highest true peak found so far divided by G
// cannot raise that peak, and is not oversampled: the true peak of the whole is the same.
//
// The samples an interpolated value can depend on before a stretch, with room to spare (the
// filter reaches back twelve samples), and the stretch length the decision is made for.
constexpr std::size_t PeakHistoryFrames = 32;
constexpr std::size_t PeakStretchFrames = 1024;

// An upper bound of G for libebur128's interpolator at `rate`, found by feeding it an impulse
// one sample per call: each call gives the largest absolute weight it reached among the
// filter's phases for that input (the first call also the impulse itself); their sum is at
// least the sum of any one phase's weights.
double InterpolationBound(unsigned long rate)
{
    ebur128_state* probe = ebur128_init(1, rate, EBUR128_MODE_TRUE_PEAK);
    if (probe == nullptr)
        return std::numeric_limits<double>::infinity();
    double bound = 0;
    for (int i = 0; i < 4 * static_cast<int>(PeakHistoryFrames); ++i) {
        const float sample = i == 0 ? 1.0f : 0.0f;
        double peak = 0;
        if (ebur128_add_frames_float(probe, &sample, 1) != EBUR128_SUCCESS ||
            ebur128_prev_true_peak(probe, 0, &peak) != EBUR128_SUCCESS) {
            bound = std::numeric_limits<double>::infinity();
            break;
        }
        bound += peak;
    }
    ebur128_destroy(&probe);
    // A little more, for the rounding of the sums.
    return bound * 1.001;
}

} // namespace

struct LoudnessMeter::State
{
    ebur128_state* Meter = nullptr; // the gated loudness
    ebur128_state* Peaks = nullptr; // the true peak, fed only the stretches that can raise it
    unsigned Channels = 0;
    long Rate = 0;
    std::size_t Frames = 0;
    double Bound = std::numeric_limits<double>::infinity();
    double TruePeak = 0; // the highest so far, linear
    // The last PeakHistoryFrames frames given (interleaved), and whether the true-peak meter's
    // last input was the frame just before the next one.
    std::vector<float> Tail;
    bool PeaksCurrent = true;

    ~State()
    {
        if (Meter != nullptr)
            ebur128_destroy(&Meter);
        if (Peaks != nullptr)
            ebur128_destroy(&Peaks);
    }

    void AddPeaks(const float* samples, std::size_t frames)
    {
        for (std::size_t done = 0; done < frames;) {
            const std::size_t count = std::min(PeakStretchFrames, frames - done);
            const float* stretch = samples + done * Channels;
            float highest = 0;
            for (float value : Tail)
                highest = std::max(highest, std::fabs(value));
            for (std::size_t i = 0; i < count * Channels; ++i)
                highest = std::max(highest, std::fabs(stretch[i]));
            if (highest > 0 && highest * Bound > TruePeak) {
                // The filter starts from the samples before the stretch, as if it had run on.
                if (!PeaksCurrent && !Tail.empty())
                    Feed(Tail.data(), Tail.size() / Channels);
                Feed(stretch, count);
                for (unsigned channel = 0; channel < Channels; ++channel) {
                    double peak = 0;
                    if (ebur128_prev_true_peak(Peaks, channel, &peak) == EBUR128_SUCCESS)
                        TruePeak = std::max(TruePeak, peak);
                }
                PeaksCurrent = true;
            } else {
                PeaksCurrent = false;
            }
            Tail.insert(Tail.end(), stretch, stretch + count * Channels);
            const std::size_t keep = PeakHistoryFrames * Channels;
            if (Tail.size() > keep)
                Tail.erase(Tail.begin(), Tail.end() - static_cast<std::ptrdiff_t>(keep));
            done += count;
        }
    }

private:
    void Feed(const float* samples, std::size_t frames)
    {
        if (ebur128_add_frames_float(Peaks, samples, frames) != EBUR128_SUCCESS)
            throw std::runtime_error("loudness: libebur128 refused the samples");
    }
};

LoudnessMeter::LoudnessMeter(int channels, long rate) : m_state(std::make_unique<State>())
{
    if (channels < 1 || rate <= 0)
        throw std::runtime_error("loudness: no audio format to measure");
    m_state->Meter = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                  EBUR128_MODE_I);
    m_state->Peaks = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                  EBUR128_MODE_TRUE_PEAK);
    if (m_state->Meter == nullptr || m_state->Peaks == nullptr)
        throw std::runtime_error("loudness: libebur128 cannot measure " + std::to_string(channels) +
                                 " channels at " + std::to_string(rate) + " Hz");
    m_state->Channels = static_cast<unsigned>(channels);
    m_state->Rate = rate;
    // One probe per rate for the whole process.
    static std::mutex lock;
    static std::map<long, double> bounds;
    const std::lock_guard<std::mutex> hold(lock);
    auto known = bounds.find(rate);
    if (known == bounds.end())
        known = bounds.emplace(rate, InterpolationBound(static_cast<unsigned long>(rate))).first;
    m_state->Bound = known->second;
}

LoudnessMeter::~LoudnessMeter() = default;
LoudnessMeter::LoudnessMeter(LoudnessMeter&&) noexcept = default;
LoudnessMeter& LoudnessMeter::operator=(LoudnessMeter&&) noexcept = default;

void LoudnessMeter::Add(const float* samples, std::size_t frames)
{
    if (frames == 0)
        return;
    if (ebur128_add_frames_float(m_state->Meter, samples, frames) != EBUR128_SUCCESS)
        throw std::runtime_error("loudness: libebur128 refused the samples");
    m_state->AddPeaks(samples, frames);
    m_state->Frames += frames;
}

void LoudnessMeter::Lead(const float* samples, std::size_t frames, std::size_t fadeFrames)
{
    if (frames == 0)
        return;
    const unsigned channels = m_state->Channels;
    std::vector<float> faded(samples, samples + frames * channels);
    fadeFrames = std::min(fadeFrames, frames);
    for (std::size_t i = 0; i < fadeFrames; ++i) {
        // A raised cosine from 0 to 1: no edge for the interpolator to ring on.
        const double x = static_cast<double>(i) / static_cast<double>(fadeFrames);
        const auto weight = static_cast<float>(0.5 - 0.5 * std::cos(std::numbers::pi * x));
        for (unsigned c = 0; c < channels; ++c)
            faded[i * channels + c] *= weight;
    }
    if (ebur128_add_frames_float(m_state->Meter, faded.data(), frames) != EBUR128_SUCCESS)
        throw std::runtime_error("loudness: libebur128 refused the samples");
    m_state->AddPeaks(faded.data(), frames);
}

Loudness LoudnessMeter::Measure() const
{
    return MeasureTogether({this});
}

Loudness MeasureTogether(const std::vector<const LoudnessMeter*>& meters)
{
    Loudness result;
    std::vector<ebur128_state*> states;
    for (const LoudnessMeter* meter : meters) {
        const LoudnessMeter::State& state = *meter->m_state;
        states.push_back(state.Meter);
        result.Seconds += static_cast<double>(state.Frames) / static_cast<double>(state.Rate);
        result.TruePeak = std::max(result.TruePeak, state.TruePeak);
    }
    double lufs = 0;
    // libebur128 gives -HUGE_VAL when no block passes the gates.
    if (!states.empty() &&
        ebur128_loudness_global_multiple(states.data(), states.size(), &lufs) == EBUR128_SUCCESS &&
        std::isfinite(lufs))
        result.Lufs = lufs;
    return result;
}

double Loudness::TruePeakDb() const
{
    return TruePeak > 0 ? 20 * std::log10(TruePeak) : -std::numeric_limits<double>::infinity();
}

double StepFactor(int steps)
{
    return std::pow(2.0, steps / 4.0);
}

GainPlan PlanGain(double loudness, double truePeak, double target, double maxPeakDb, int gainMin,
                  int gainMax)
{
    GainPlan plan;
    plan.Wanted = static_cast<int>(std::lround((target - loudness) / GainStepDb));
    plan.Steps = plan.Wanted;
    // The clip guard: the largest number of steps whose gain keeps the true peak at or below
    // the maximum (a tiny margin keeps a peak exactly on a step boundary).
    if (truePeak > 0) {
        const double room = maxPeakDb - 20 * std::log10(truePeak);
        const int most = static_cast<int>(std::floor(room / ExactGainStepDb + 1e-9));
        if (plan.Steps > most) {
            plan.Steps = most;
            plan.Limit = GainLimit::Peak;
        }
    }
    if (gainMin <= gainMax) {
        const int up = 255 - gainMax;
        const int down = -gainMin;
        if (plan.Steps > up || plan.Steps < down) {
            plan.Steps = std::clamp(plan.Steps, down, up);
            plan.Limit = GainLimit::Range;
        }
    }
    plan.ResidualDb = target - loudness - plan.Steps * ExactGainStepDb;
    plan.PeakAfter = truePeak * StepFactor(plan.Steps);
    return plan;
}

namespace {

std::string Decibels(std::optional<double> value, const char* unit)
{
    if (!value || !std::isfinite(*value))
        return std::string("-inf ") + unit;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %s", *value, unit);
    return text;
}

} // namespace

std::string LufsText(const Loudness& loudness)
{
    return Decibels(loudness.Lufs, "LUFS");
}

std::string TruePeakText(const Loudness& loudness)
{
    return Decibels(loudness.TruePeakDb(), "dBTP");
}

} // namespace mevrada
