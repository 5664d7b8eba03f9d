#pragma once
// Loudness as a listener hears it: the integrated loudness of EBU R128 / ITU-R BS.1770-4
// (K-weighted, gated at -70 LUFS and 10 LU below the ungated mean) and the true peak (4x
// oversampled), through libebur128. A piece of audio may be measured in several stretches, each by
// a meter of its own; the loudness of all of them together gates the blocks of every stretch as one
// (the loudness of a long file decoded on several threads, or of a whole album).
//
// ReplayGain 2.0 aims at -18 LUFS. A Layer III volume change moves by whole global_gain steps of
// 2^(1/4) in amplitude, 20 log10(2^(1/4)) = 1.505 dB each.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mevrada {

// The loudness ReplayGain 2.0 aims at.
inline constexpr double ReplayGainTargetLufs = -18.0;
// Targets a user may ask for.
inline constexpr double LowestTargetLufs = -70.0;
inline constexpr double HighestTargetLufs = 0.0;
// The true peak a volume change may raise a file to unless told otherwise.
inline constexpr double DefaultMaxPeakDb = -1.0;
// One global_gain step in decibels, as the steps are chosen, and exactly (20 log10 2^(1/4)), as
// what is left for ReplayGain is worked out.
inline constexpr double GainStepDb = 1.505;
inline constexpr double ExactGainStepDb = 1.5051499783199060;
// Limits of --max-peak.
inline constexpr double LowestMaxPeakDb = -30.0;
inline constexpr double HighestMaxPeakDb = 3.0;

// A loudness normalisation asked of a run's outputs (split, export, join): each output measured
// once written, moved by the global_gain steps that bring it nearest the target, the rest left to
// ReplayGain tags. Off unless On.
struct LoudnessNormalisation
{
    bool On = false;
    // The outputs together as one album (the parts of a split; the one output of a join): each
    // gets the album's steps.
    bool Album = false;
    double TargetLufs = ReplayGainTargetLufs;
    double MaxPeakDb = DefaultMaxPeakDb;
};

// What a measurement found.
struct Loudness
{
    // Integrated loudness in LUFS; nullopt when no 400 ms block lies above the gates (silence,
    // or less than 0.4 s of audio).
    std::optional<double> Lufs;
    // The highest true peak of any channel, linear (1.0 is full scale), and in dBTP
    // (-infinity for silence).
    double TruePeak = 0;
    double TruePeakDb() const;
    // Seconds of audio measured.
    double Seconds = 0;
};

// One stretch of audio being measured. Move-only.
class LoudnessMeter
{
public:
    // Throws std::runtime_error when libebur128 cannot measure this format (channels 1..2 are
    // what MPEG audio has; rate in Hz).
    LoudnessMeter(int channels, long rate);
    ~LoudnessMeter();
    LoudnessMeter(LoudnessMeter&&) noexcept;
    LoudnessMeter& operator=(LoudnessMeter&&) noexcept;
    LoudnessMeter(const LoudnessMeter&) = delete;
    LoudnessMeter& operator=(const LoudnessMeter&) = delete;

    // Interleaved float samples (full scale 1.0), `frames` per channel.
    void Add(const float* samples, std::size_t frames);
    // The 300 ms just before a stretch that does not start the audio (the end of the stretch
    // before, which measures them too), given first, so that the stretch's first 400 ms block
    // ends 100 ms into it: the blocks across the edge between two stretches are measured, as a
    // single meter measures them. The filters and the true-peak interpolator would otherwise
    // start from silence, and a loud signal that begins at once rings (a step rings past the
    // samples' peak in the interpolation): the first `fadeFrames` are faded in. They count in
    // the gating blocks but not in Seconds.
    void Lead(const float* samples, std::size_t frames, std::size_t fadeFrames);

    // The loudness of this stretch alone.
    Loudness Measure() const;

    struct State;

private:
    friend Loudness MeasureTogether(const std::vector<const LoudnessMeter*>& meters);
    std::unique_ptr<State> m_state;
};

// The loudness of every meter's audio taken together (one gating over all their blocks), the
// highest true peak of them all and the sum of their seconds.
Loudness MeasureTogether(const std::vector<const LoudnessMeter*>& meters);

// What a loudness gain change does to one file (or to every file of an album alike).
enum class GainLimit
{
    None,
    Peak,  // lowered so that the true peak stays at or below the maximum
    Range, // held so that every global_gain stays within 0..255
};
struct GainPlan
{
    int Wanted = 0; // round((target - loudness) / 1.505)
    int Steps = 0;  // what is applied
    GainLimit Limit = GainLimit::None;
    double ResidualDb = 0; // target - loudness - Steps steps: what a ReplayGain player adds
    double PeakAfter = 0;  // the true peak after the change, linear
};

// The steps that bring `loudness` (LUFS) to `target`: round((target - loudness) / 1.505), then
// lowered until truePeak (linear) times the gain is at most maxPeakDb, then held within what the
// file's global_gain values gainMin..gainMax allow.
GainPlan PlanGain(double loudness, double truePeak, double target, double maxPeakDb, int gainMin,
                  int gainMax);

// The linear factor of `steps` global_gain steps: 2^(steps / 4).
double StepFactor(int steps);

// "-14.32 LUFS", "-0.51 dBTP"; "-inf" where there is no value.
std::string LufsText(const Loudness& loudness);
std::string TruePeakText(const Loudness& loudness);

} // namespace mevrada
