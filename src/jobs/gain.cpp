#include "jobs/gain.h"

#include <array>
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

std::uint16_t MpegCrcBytes(const std::uint8_t* bytes, std::size_t n, std::uint16_t crc)
{
    // The CRC is linear: stepping a byte v from crc equals stepping 0 from crc with v folded
    // into its high byte, and the low byte only shifts up. So one table entry per high byte.
    static const auto table = [] {
        std::array<std::uint16_t, 256> entries{};
        for (unsigned i = 0; i < 256; ++i)
            entries[i] = MpegCrcStep(0, static_cast<std::uint16_t>(i << 8));
        return entries;
    }();
    for (std::size_t i = 0; i < n; ++i)
        crc = static_cast<std::uint16_t>(crc << 8 ^ table[(crc >> 8 ^ bytes[i]) & 0xFF]);
    return crc;
}

int FadeCurve(int g, double x)
{
    // The level falls steeply only near the silent end: global_gain is already logarithmic.
    return static_cast<int>((1.0 - std::pow(x, 5.0)) * g);
}

} // namespace mevrada
