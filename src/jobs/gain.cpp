#include "jobs/gain.h"

#include <algorithm>
#include <cmath>

#include "jobs/job_list.h"

namespace mevrada {

std::int32_t QuantiseGainChange(int d)
{
    if (d >= 5)
        return 2;
    if (d >= 2)
        return 1;
    if (d >= -1)
        return 0;
    if (d >= -4)
        return -1;
    return -2;
}

int FadeCurve(int g, double x)
{
    // The level falls steeply only near the silent end: global_gain is already logarithmic.
    return static_cast<int>((1.0 - std::pow(x, 5.0)) * g);
}

int AdjustedGain(const JobStacker& job, int g, std::int64_t e, int change)
{
    const bool fadeIn = job.Fade == 1 && job.FadeInFrames > 0;
    const bool fadeOut = job.Fade == 1 && job.FadeOutFrames > 0;
    g += change;
    if (fadeIn && e <= job.FadeInFrames) {
        // Lead frames of an exact cut count below 0: as silent as the fade's first frame.
        g = FadeCurve(g,
                      std::min(1.0, static_cast<double>(job.FadeInFrames - e) / job.FadeInFrames));
    } else if (fadeOut && e >= job.FadeOutStart) {
        // The counting pass put the start so that the last frame is silent.
        g = FadeCurve(g,
                      std::min(1.0, static_cast<double>(e - job.FadeOutStart) / job.FadeOutFrames));
    }
    return std::clamp(g, 0, 255);
}

} // namespace mevrada
