#include "editor/time_text.h"

#include <cmath>
#include <limits>

#include "analysis/mpeg_tables.h"

namespace mevrada {
namespace {

// Rounds toward zero, so -2.7 gives -2. The cast is defined only for results that fit in 64 bits,
// which is why values without a known bound go through Saturated.
std::int64_t Trunc(long double value)
{
    return static_cast<std::int64_t>(std::trunc(value));
}

void AppendField(std::string& text, unsigned value)
{
    if (value < 10)
        text += '0';
    text += std::to_string(value);
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// A value past the 64-bit range held at its ends.
std::int64_t Saturated(long double value)
{
    constexpr auto Largest = std::numeric_limits<std::int64_t>::max();
    constexpr auto Smallest = std::numeric_limits<std::int64_t>::min();
    // The comparison includes equality because Largest can round up to 2^63 where long double has
    // no more precision than double, and casting that value would overflow.
    if (value >= static_cast<long double>(Largest))
        return Largest;
    if (value <= static_cast<long double>(Smallest))
        return Smallest;
    return Trunc(value);
}

// Trunc(value * multiplier / divisor) for positive multiplier and divisor: exact in integers
// while the product fits in 64 bits (every real position and time), floating and held at the
// ends of the range beyond.
std::int64_t MultiplyDivide(std::int64_t value, std::int64_t multiplier, std::int64_t divisor)
{
    constexpr auto Largest = std::numeric_limits<std::int64_t>::max();
    // Dividing the limit tests the product without forming it, so the test itself cannot overflow.
    // With a multiplier of 115200 (1152 samples * 100) the integer path reaches to about 8.0e13
    // frames.
    if (value <= Largest / multiplier && value >= -(Largest / multiplier))
        return value * multiplier / divisor; // integer division truncates toward zero
    return Saturated(static_cast<long double>(value) * multiplier / divisor);
}

} // namespace

FrameDuration::FrameDuration(std::int32_t samplesPerFrame, std::int32_t sampleRateHz)
{
    // Both numbers are stored or neither is. IsFixed looks at the samples alone, so this is what
    // guarantees a nonzero rate wherever the rate is a divisor.
    if (samplesPerFrame > 0 && sampleRateHz > 0) {
        m_samples = samplesPerFrame;
        m_rate = sampleRateHz;
    }
}

FrameDuration FrameDurationOf(const MPEGData& data)
{
    return FrameDuration(SamplesPerFrame(data.VersionCode, data.LayerCode),
                         SampleRateHz(data.VersionCode, data.SampleRateIndex));
}

std::int64_t FramesToHundredths(std::int64_t frames, FrameDuration duration)
{
    if (duration.IsFixed()) {
        // The float constant is widened, not rounded to 2.6, so products fall just short of
        // the exact multiple: 10 frames are 25 hundredths.
        return Saturated(static_cast<long double>(frames) *
                         static_cast<long double>(FrameHundredths));
    }
    return MultiplyDivide(frames, std::int64_t{duration.SamplesPerFrame()} * 100,
                          duration.SampleRateHz());
}

std::int64_t FramePositionHundredths(std::int64_t frame, FrameDuration duration)
{
    const std::int64_t down = FramesToHundredths(frame, duration);
    if (duration.IsFixed() || frame <= 0)
        return down;
    // Up when the frame starts after that hundredth: frame * samples * 100 is not a multiple
    // of the rate.
    const std::int64_t samples = std::int64_t{duration.SamplesPerFrame()} * 100;
    constexpr auto Largest = std::numeric_limits<std::int64_t>::max();
    if (frame > Largest / samples)
        return down;
    return (frame * samples) % duration.SampleRateHz() == 0 ? down : down + 1;
}

std::int64_t HundredthsToFrames(std::int64_t hundredths, FrameDuration duration)
{
    if (duration.IsFixed())
        return Saturated(static_cast<long double>(hundredths) /
                         static_cast<long double>(FrameHundredths));
    return MultiplyDivide(hundredths, duration.SampleRateHz(),
                          std::int64_t{duration.SamplesPerFrame()} * 100);
}

std::string FormatTimeText(std::int64_t hundredths)
{
    // Floating divisions, and hours and minutes kept as bytes, as the time field keeps them.
    const long double v = hundredths;
    const auto h = static_cast<std::uint8_t>(Trunc(v / 360000));
    // The hours may already have wrapped, yet the minutes stay right because 60 * 256 is itself a
    // multiple of 256: for 256 hours 5 minutes, h is 0 and 15365 reduces to 5 in the byte.
    const auto m = static_cast<std::uint8_t>(Trunc(v / 6000) - 60 * h);
    const auto s = static_cast<std::uint8_t>(Trunc(v / 100) % 60);
    const auto x = static_cast<std::uint8_t>(hundredths - 100 * Trunc(v / 100));
    // For 372345 hundredths the fields are h = 1, m = 62 - 60 = 2, s = 3723 % 60 = 3 and x = 45,
    // giving "01020345".
    std::string text;
    AppendField(text, h);
    AppendField(text, m);
    AppendField(text, s);
    AppendField(text, x);
    return text;
}

std::string ShortTimeText(std::int64_t hundredths)
{
    const std::string d = FormatTimeText(hundredths);
    return d.substr(0, 2) + ':' + d.substr(2, 2) + ':' + d.substr(4, 2);
}

std::string TimeFieldText(std::int64_t hundredths)
{
    const std::string d = FormatTimeText(hundredths);
    return d.substr(0, 2) + ':' + d.substr(2, 2) + ':' + d.substr(4, 2) + ':' + d.substr(6, 2);
}

std::optional<std::int32_t> ParseTimeText(std::string_view text)
{
    std::int32_t fields[4] = {};
    for (int f = 0; f < 4; ++f) {
        // Group f starts at position 3 * f, so positions 2, 5 and 8 are skipped and whatever
        // stands there is accepted. A blank still moves the earlier digit up: "1 " reads as 10, "
        // 1" as 1.
        for (std::size_t i = 3 * std::size_t(f); i < 3 * std::size_t(f) + 2; ++i) {
            const char c = i < text.size() ? text[i] : ' ';
            if (c == ' ')
                fields[f] = fields[f] * 10; // an unfilled mask position reads as 0
            else if (IsDigit(c))
                fields[f] = fields[f] * 10 + (c - '0');
            else
                return std::nullopt;
        }
    }
    auto [h, m, s, x] = fields;
    // Seconds go first because their carry can fill up the minutes: "00:59:75:00" becomes 15
    // seconds and 60 minutes, then 1 hour and 0 minutes, 361500 in all. One subtraction is enough,
    // as two digits hold at most 99.
    if (s > 59) {
        s -= 60;
        m += 1;
    }
    if (m > 59) {
        m -= 60;
        h += 1;
    }
    // The largest text, "99:99:99:99", gives 36243999, well within 32 bits.
    return h * 360000 + m * 6000 + s * 100 + x;
}

bool IsTimeText(std::string_view text)
{
    // The length is tested first, so the indexing here and in the loop stays inside the text.
    if (text.size() != 11 || text[2] != ':' || text[5] != ':' || text[8] != ':')
        return false;
    for (const std::size_t i : {0, 1, 3, 4, 6, 7, 9, 10})
        if (!IsDigit(text[i]))
            return false;
    return true;
}

std::string FormatThousands(std::int64_t value, std::string_view separator)
{
    const bool negative = value < 0;
    // The sign is kept apart so that only digits are counted for the grouping: -123456 becomes
    // "-123,456", not "-,123,456".
    std::string digits = std::to_string(negative ? -value : value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // A separator goes in where the digits still to come are a multiple of three: in "12345"
        // that is before the 3. The test on i keeps "123" from starting with one.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            text += separator;
        text += digits[i];
    }
    return negative ? "-" + text : text;
}

std::string KbText(std::int64_t bytes, std::string_view separator)
{
    return FormatThousands(bytes / 1000, separator) + "Kb";
}

} // namespace mevrada
