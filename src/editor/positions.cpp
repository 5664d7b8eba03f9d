#include "editor/positions.h"

#include <cmath>

#include "analysis/mpeg_tables.h"

namespace mevrada {
namespace {

// The 32-bit constant widened, not rounded to 2.6: products fall just short of multiples.
constexpr long double Hundredths = static_cast<long double>(FrameHundredths);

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

} // namespace

std::int64_t FramesToHundredths64(std::int64_t frames)
{
    return Trunc(static_cast<long double>(frames) * Hundredths);
}

std::int64_t HundredthsToFrames(std::int64_t hundredths)
{
    return Trunc(static_cast<long double>(hundredths) / Hundredths);
}

long double AverageFrameSize(const MPEGData& data)
{
    if (data.FrameCount <= 0)
        return 0;
    return static_cast<long double>(data.AudioEnd - data.AudioStart) / data.FrameCount;
}

std::int64_t FramesToKbytes(std::int64_t frames, long double averageFrameSize)
{
    return Trunc(averageFrameSize * frames / 1000);
}

std::int64_t KbytesToFrames(std::int64_t kbytes, long double averageFrameSize)
{
    if (averageFrameSize <= 0)
        return 0;
    return Trunc(static_cast<long double>(kbytes * 1000) / averageFrameSize);
}

std::int64_t BytesToHundredths(std::int64_t bytes, long double averageFrameSize)
{
    if (averageFrameSize <= 0)
        return 0;
    return Trunc(static_cast<long double>(bytes) * Hundredths / averageFrameSize);
}

std::int64_t HundredthsToKbytes(std::int64_t hundredths, long double averageFrameSize)
{
    return Trunc(static_cast<long double>(hundredths) * averageFrameSize / Hundredths / 1000);
}

std::int64_t WholeAudioKbytes(const MPEGData& data)
{
    return (data.AudioEnd - data.AudioStart) / 1000;
}

std::int32_t DisplayWidthFor(std::int64_t frameCount)
{
    return frameCount >= 4580 ? 460 : static_cast<std::int32_t>(frameCount / 10 + 2);
}

std::int32_t FrameToPixel(std::int64_t frames, std::int64_t frameCount, std::int32_t displayWidth)
{
    if (frameCount <= 0)
        return 0;
    return static_cast<std::int32_t>(
        Trunc(static_cast<long double>(frames) / frameCount * displayWidth));
}

std::int64_t PixelToFrame(std::int64_t x, std::int64_t frameCount, std::int32_t displayWidth)
{
    if (displayWidth <= 0)
        return 0;
    return Trunc(static_cast<long double>(x) / displayWidth * frameCount);
}

std::string FormatTimeText64(std::int64_t hundredths)
{
    // Same steps as FormatTimeText: floating divisions, hours and minutes as bytes.
    const long double v = hundredths;
    const auto h = static_cast<std::uint8_t>(Trunc(v / 360000));
    const auto m = static_cast<std::uint8_t>(Trunc(v / 6000) - 60 * h);
    const auto s = static_cast<std::uint8_t>(Trunc(v / 100) % 60);
    const auto x = static_cast<std::uint8_t>(hundredths - 100 * Trunc(v / 100));
    std::string text;
    AppendField(text, h);
    AppendField(text, m);
    AppendField(text, s);
    AppendField(text, x);
    return text;
}

std::string ShortTimeText64(std::int64_t hundredths)
{
    const std::string d = FormatTimeText64(hundredths);
    return d.substr(0, 2) + ':' + d.substr(2, 2) + ':' + d.substr(4, 2);
}

std::string TimeFieldText(std::int64_t hundredths)
{
    const std::string d = FormatTimeText64(hundredths);
    return d.substr(0, 2) + ':' + d.substr(2, 2) + ':' + d.substr(4, 2) + ':' + d.substr(6, 2);
}

std::optional<std::int32_t> ParseTimeText(std::string_view text)
{
    std::int32_t fields[4] = {};
    for (int f = 0; f < 4; ++f) {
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
    if (s > 59) {
        s -= 60;
        m += 1;
    }
    if (m > 59) {
        m -= 60;
        h += 1;
    }
    return h * 360000 + m * 6000 + s * 100 + x;
}

std::optional<std::int64_t> ParseFieldNumber(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t value = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return negative ? -value : value;
}

std::optional<std::int64_t> ParsePositionText(std::string_view text)
{
    std::int64_t frame = 0;
    const bool timeShape = text.size() == 11 && text[2] == ':' && text[5] == ':' && text[8] == ':';
    if (timeShape) {
        for (std::size_t i : {0, 1, 3, 4, 6, 7, 9, 10})
            if (!IsDigit(text[i]))
                return std::nullopt;
        frame = HundredthsToFrames(*ParseTimeText(text));
    } else {
        if (text.empty() || text.size() > 18)
            return std::nullopt;
        for (const char c : text) {
            if (!IsDigit(c))
                return std::nullopt;
            frame = frame * 10 + (c - '0');
        }
    }
    return frame;
}

std::optional<std::int32_t> ParsePosition(std::string_view text, const MPEGData& data)
{
    const auto frame = ParsePositionText(text);
    if (!frame)
        return std::nullopt;
    return static_cast<std::int32_t>(std::min<std::int64_t>(*frame, data.FrameCount));
}

} // namespace mevrada
