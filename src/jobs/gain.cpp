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

std::uint16_t MpegCrcStep(std::uint8_t v, std::uint16_t crc)
{
    for (int bit = 7; bit >= 0; --bit) {
        const bool top = (crc & 0x8000) != 0;
        crc = static_cast<std::uint16_t>(crc << 1);
        if (top != (((v >> bit) & 1) != 0))
            crc ^= 0x8005;
    }
    return crc;
}

int FadeCurve(int g, double x)
{
    // The level falls steeply only near the silent end: global_gain is already logarithmic.
    return static_cast<int>((1.0 - std::pow(x, 5.0)) * g);
}

} // namespace mevrada
