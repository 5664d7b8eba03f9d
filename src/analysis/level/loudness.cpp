#include "analysis/level/loudness.h"

#include <ebur128.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <stdexcept>

namespace mevrada {

struct LoudnessMeter::State
{
    ebur128_state* Meter = nullptr;
    long Rate = 0;
    std::size_t Frames = 0;

    ~State()
    {
        if (Meter != nullptr)
            ebur128_destroy(&Meter);
    }
};

LoudnessMeter::LoudnessMeter(int channels, long rate) : m_state(std::make_unique<State>())
{
    if (channels < 1 || rate <= 0)
        throw std::runtime_error("loudness: no audio format to measure");
    m_state->Meter = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(rate),
                                  EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
    if (m_state->Meter == nullptr)
        throw std::runtime_error("loudness: libebur128 cannot measure " + std::to_string(channels) +
                                 " channels at " + std::to_string(rate) + " Hz");
    m_state->Rate = rate;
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
    m_state->Frames += frames;
}

void LoudnessMeter::Lead(const float* samples, std::size_t frames, std::size_t fadeFrames)
{
    if (frames == 0)
        return;
    const unsigned channels = m_state->Meter->channels;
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
        for (unsigned channel = 0; channel < state.Meter->channels; ++channel) {
            double peak = 0;
            if (ebur128_true_peak(state.Meter, channel, &peak) == EBUR128_SUCCESS)
                result.TruePeak = std::max(result.TruePeak, peak);
        }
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
