#include "editor/time_text.h"

#include <limits>

#include "analysis/mpeg_tables.h"
#include "editor/positions.h"

namespace mevrada {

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
    // The same digits as the 64-bit form: every int32 is exact in both, and so are the
    // truncated quotients.
    return FormatTimeText64(hundredths);
}

std::string ShortTimeText(std::int32_t hundredths)
{
    return ShortTimeText64(hundredths);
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
