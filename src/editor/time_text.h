#pragma once
// Times as the program shows and reads them. One frame lasts as long as the samples it decodes
// to: samples per frame / sample rate, the stream's FrameDuration. A time text is "HH:MM:SS:XX"
// (XX hundredths); one Kbyte is 1000 bytes. Every value is 64-bit, so no product overflows.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/mpeg_data.h"

namespace mevrada {

// How long one frame of a stream lasts: SamplesPerFrame / SampleRateHz seconds, so 1152 samples
// at 44100 Hz are 2.612... hundredths, 576 at 22050 Hz too, 1152 at 48000 Hz exactly 2.4. A
// stream without a readable frame header (and a default-made value) is timed at the fixed
// FrameHundredths instead, the 32-bit float 2.6 widened (2.5999999046...).
class FrameDuration
{
public:
    FrameDuration() = default;
    // The fixed duration when either number is not positive.
    FrameDuration(std::int32_t samplesPerFrame, std::int32_t sampleRateHz);

    bool IsFixed() const { return m_samples <= 0; }
    std::int32_t SamplesPerFrame() const { return m_samples; } // 0 when fixed
    std::int32_t SampleRateHz() const { return m_rate; }       // 0 when fixed

private:
    std::int32_t m_samples = 0;
    std::int32_t m_rate = 0;
};

// The duration of the stream a record describes, from its first frame's version, layer and
// sample rate; the fixed duration when those codes are reserved (nothing readable was found).
FrameDuration FrameDurationOf(const MPEGData& data);

// Trunc(frames * samples * 100 / rate), in integers: at 44100 Hz 10 frames are 26 hundredths,
// 100 frames 261. With the fixed duration, Trunc(frames * FrameHundredths) formed in extended
// precision from the widened constant: 10 frames are 25 hundredths. Held at the ends of the
// 64-bit range instead of overflowing.
std::int64_t FramesToHundredths(std::int64_t frames, FrameDuration duration);

// The time shown for the position of frame f: the first hundredth that lies in the frame (the
// frame's start rounded up), so that the text typed back (HundredthsToFrames, a time names the
// frame in which it falls) names the same frame. That holds for every frame of 10 ms or more;
// Layer I frames at 44.1 and 48 kHz (8.7 and 8 ms) may hold no hundredth of their own, and then
// the text names the frame that holds that hundredth, the next one. With the fixed duration,
// FramesToHundredths.
std::int64_t FramePositionHundredths(std::int64_t frame, FrameDuration duration);

// Trunc(hundredths * rate / (samples * 100)), in integers: at 44100 Hz 500 hundredths are 191
// frames. With the fixed duration, Trunc(hundredths / FrameHundredths): 500 hundredths are 192.
std::int64_t HundredthsToFrames(std::int64_t hundredths, FrameDuration duration);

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
