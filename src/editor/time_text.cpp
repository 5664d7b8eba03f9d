#include "editor/time_text.h"

#include <limits>

#include "analysis/mpeg_tables.h"

namespace mevrada {
namespace {

void AppendField(std::string& text, unsigned value)
{
    if (value < 10)
        text += '0';
    text += std::to_string(value);
}

} // namespace

std::int32_t FramesToHundredths(std::int64_t frames)
{
    // The float constant is widened, not rounded to 2.6, so products fall just short of the
    // exact multiple: 10 frames are 25 hundredths. Above about 826 million frames the product
    // no longer fits the 32-bit result, which then holds its largest value (and the smallest
    // below zero) instead of an undefined conversion.
    const long double product =
        static_cast<long double>(frames) * static_cast<long double>(FrameHundredths);
    constexpr auto Largest = std::numeric_limits<std::int32_t>::max();
    constexpr auto Smallest = std::numeric_limits<std::int32_t>::min();
    if (product >= static_cast<long double>(Largest))
        return Largest;
    if (product <= static_cast<long double>(Smallest))
        return Smallest;
    return static_cast<std::int32_t>(product);
}

std::string FormatTimeText(std::int32_t hundredths)
{
    const double v = hundredths;
    // Hours and minutes are kept in 8-bit fields: hours of 256 and more wrap around.
    const auto h = static_cast<std::uint8_t>(static_cast<std::int64_t>(v / 360000));
    const auto m = static_cast<std::uint8_t>(static_cast<std::int64_t>(v / 6000) - 60 * h);
    const auto s = static_cast<std::uint8_t>(static_cast<std::int64_t>(v / 100) % 60);
    const auto x = static_cast<std::uint8_t>(hundredths - 100 * static_cast<std::int64_t>(v / 100));
    std::string text;
    AppendField(text, h);
    AppendField(text, m);
    AppendField(text, s);
    AppendField(text, x);
    return text;
}

std::string ShortTimeText(std::int32_t hundredths)
{
    const std::string digits = FormatTimeText(hundredths);
    return digits.substr(0, 2) + ':' + digits.substr(2, 2) + ':' + digits.substr(4, 2);
}

std::string FormatThousands(std::int64_t value, std::string_view separator)
{
    const bool negative = value < 0;
    std::string digits = std::to_string(negative ? -value : value);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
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
