#include "jobs/gain.h"

#include <cmath>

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

} // namespace mevrada
