#pragma once
// Times as the program shows and reads them. One frame counts as FrameHundredths (2.6)
// hundredths of a second; a time text is "HH:MM:SS:XX" (XX hundredths); one Kbyte is 1000
// bytes. Every value is 64-bit, so no product overflows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mevrada {

// Trunc(frames * FrameHundredths), the product formed in extended precision from the widened
// 32-bit constant: 10 frames are 25 hundredths, 100 frames 259. Held at the ends of the 64-bit
// range instead of overflowing.
std::int64_t FramesToHundredths(std::int64_t frames);

// Eight digits HHMMSSXX, each field an 8-bit value as the time field holds it: hours of 100 and
// more take three digits, hours of 256 and more wrap.
std::string FormatTimeText(std::int64_t hundredths);

// "HH:MM:SS": the first six digits of FormatTimeText with colons.
std::string ShortTimeText(std::int64_t hundredths);

// What a masked time field (mask "99:99:99:99") shows for a value: the first eight digits of
// FormatTimeText with colons, "HH:MM:SS:XX". A nine-digit text (100 hours or more) loses its
// last digit, as the mask has room for eight.
std::string TimeFieldText(std::int64_t hundredths);

// ParseTimeText of a masked field's text "HH:MM:SS:XX": the characters at 1-2, 4-5, 7-8 and
// 10-11 as H, M, S, X; seconds and then minutes of 60..99 carry once into the next field.
// Blanks (spaces, or characters missing from a short text) read as 0, so "" gives 0.
// nullopt when a group holds anything else (the text is not a number).
std::optional<std::int32_t> ParseTimeText(std::string_view text);

// True for a complete time text as typed on a command line: exactly "HH:MM:SS:XX" with eight
// digits (no blanks).
bool IsTimeText(std::string_view text);

// A whole number with a thousands separator between groups of three digits.
std::string FormatThousands(std::int64_t value, std::string_view separator = ",");

// bytes div 1000 with thousands separators, followed by "Kb": 12345678 -> "12,345Kb".
std::string KbText(std::int64_t bytes, std::string_view separator = ",");

} // namespace mevrada
