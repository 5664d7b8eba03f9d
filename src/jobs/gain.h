#pragma once
// Volume changes in the compressed domain. A Layer III decoder scales each granule by
// 2^((global_gain - 210) / 4) (ISO/IEC 11172-3; the same for MPEG 2 and 2.5 in ISO/IEC
// 13818-3), so adding one to a global_gain raises that
// granule by 1.5 dB. Normalisation adds a constant; fades scale the values down towards 0.

#include <cstddef>
#include <cstdint>

namespace mevrada {

// Average global_gain that automatic normalisation aims at.
inline constexpr int TargetGain = 177;
// Limits of a gain change, in steps of 1.5 dB.
inline constexpr int MaxGainChange = 8;

// Steps for a difference d = TargetGain - average gain: +2 for d >= 5, +1 for 2..4, 0 for
// -1..1, -1 for -4..-2, -2 for d <= -5.
std::int32_t QuantiseGainChange(int d);

// The fade curve: Trunc((1 - x^5) * g) for x in 0..1 (x = 1 is silence, x = 0 no change).
int FadeCurve(int g, double x);

struct JobStacker;

// The value a global_gain g of frame e of a job's gain span gets in the adjusting pass: g plus
// `change` steps, then the job's fade-in or fade-out curve at that frame (frames before the span,
// e below 0, as silent as the fade-in's first), held in 0..255.
int AdjustedGain(const JobStacker& job, int g, std::int64_t e, int change);

} // namespace mevrada
