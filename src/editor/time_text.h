#pragma once
// Times and sizes as the program shows them. One frame counts as FrameHundredths (2.6)
// hundredths of a second; one Kbyte is 1000 bytes.

#include <cstdint>
#include <string>
#include <string_view>

namespace mevrada {

// Trunc(frames * FrameHundredths), the product formed in extended precision; held at the
// int32 range when it does not fit.
std::int32_t FramesToHundredths(std::int64_t frames);

// Eight digits HHMMSSXX (hours may take three digits), each field an 8-bit value.
std::string FormatTimeText(std::int32_t hundredths);

// "HH:MM:SS": the first six digits of FormatTimeText with colons.
std::string ShortTimeText(std::int32_t hundredths);

// A whole number with a thousands separator between groups of three digits.
std::string FormatThousands(std::int64_t value, std::string_view separator = ",");

// bytes div 1000 with thousands separators, followed by "Kb": 12345678 -> "12,345Kb".
std::string KbText(std::int64_t bytes, std::string_view separator = ",");

} // namespace mevrada
