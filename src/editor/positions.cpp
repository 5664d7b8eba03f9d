/*
 * Converts between frames, bytes or Kbytes, hundredths of a second and display pixels, and reads
 * typed numbers and positions. Nothing is stored: callers pass in the average frame size, the
 * frame duration or the display width each time. The arithmetic stays in long double until one
 * final truncation, and the parsers answer nullopt for text they do not accept.
 */
#include "editor/positions.h"

#include <cmath>

#include "analysis/mpeg_tables.h"

namespace mevrada {
namespace {

// The fixed duration: the 32-bit constant widened, not rounded to 2.6.
constexpr long double FixedHundredths = static_cast<long double>(FrameHundredths);

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. The value must fit into 64 bits.
std::int64_t Trunc(long double value)
{
    return static_cast<std::int64_t>(std::trunc(value));
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

} // namespace

long double AverageFrameSize(const MPEGData& data)
{
    // The 0 returned here is what the conversions below test for before they divide by the
    // average.
    if (data.FrameCount <= 0)
        return 0;
    return static_cast<long double>(data.AudioEnd - data.AudioStart) / data.FrameCount;
}

// With A = 417.96, 100 frames are 41796 bytes and give 41. KbytesToFrames turns 41 back into 98
// frames, so a round trip may lose some.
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

std::int64_t BytesToHundredths(std::int64_t bytes, long double averageFrameSize,
                               FrameDuration duration)
{
    if (averageFrameSize <= 0)
        return 0;
    if (duration.IsFixed())
        return Trunc(static_cast<long double>(bytes) * FixedHundredths / averageFrameSize);
    // bytes * (samples * 100 / rate) / A with a single rounding: the products of whole numbers
    // are exact, so a whole result stays whole.
    const auto samples = static_cast<long double>(duration.SamplesPerFrame());
    // With 4000 bytes, A = 400 and 1152 samples at 48000 Hz this is 460800000 / 19200000 = 24. A
    // rounded intermediate quotient could end just below 24 and be cut to 23.
    return Trunc(static_cast<long double>(bytes) * samples * 100 /
                 (static_cast<long double>(duration.SampleRateHz()) * averageFrameSize));
}

// The average is a factor here and not a divisor, so an average of 0 gives 0 without a check. For
// example, 24000 hundredths with A = 400 and 1152 samples at 48000 Hz give 4000.
std::int64_t HundredthsToKbytes(std::int64_t hundredths, long double averageFrameSize,
                                FrameDuration duration)
{
    if (duration.IsFixed())
        return Trunc(static_cast<long double>(hundredths) * averageFrameSize / FixedHundredths /
                     1000);
    // hundredths * A / (samples * 100 / rate) / 1000, dividing once.
    const auto samples = static_cast<long double>(duration.SamplesPerFrame());
    return Trunc(static_cast<long double>(hundredths) * averageFrameSize * duration.SampleRateHz() /
                 (samples * 100 * 1000));
}

std::int64_t WholeAudioKbytes(const MPEGData& data)
{
    return (data.AudioEnd - data.AudioStart) / 1000;
}

std::int32_t DisplayWidthFor(std::int64_t frameCount)
{
    // Both branches meet without a jump: 4579 frames give 459 and 4580 give 460. The added 2 keeps
    // the width above 0 even for an empty file.
    return frameCount >= 4580 ? 460 : static_cast<std::int32_t>(frameCount / 10 + 2);
}

// Frame T maps to displayWidth itself, not to the last column: with T = 10000 and width 460, frame
// 5000 gives 230 and frame 10000 gives 460.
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
    // The result is not limited to the file, so an x outside the display gives a position outside
    // 0..T. Truncation can also shift a round trip: with T = 10000 and width 460, pixel 100 gives
    // frame 2173, which maps back to pixel 99.
    return Trunc(static_cast<long double>(x) / displayWidth * frameCount);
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
    // Eighteen digits always fit into 64 bits, so the loop cannot overflow. The sign is already
    // removed and does not count; a lone "-" is empty by now and is refused.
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

std::optional<std::int64_t> ParsePositionText(std::string_view text, FrameDuration duration)
{
    // The dereference relies on ParseTimeText accepting whatever IsTimeText accepts.
    if (IsTimeText(text))
        return HundredthsToFrames(*ParseTimeText(text), duration);
    // Unlike ParseFieldNumber, this takes neither spaces nor a sign, so the frame is never
    // negative.
    if (text.empty() || text.size() > 18)
        return std::nullopt;
    std::int64_t frame = 0;
    for (const char c : text) {
        if (!IsDigit(c))
            return std::nullopt;
        frame = frame * 10 + (c - '0');
    }
    return frame;
}

std::optional<std::vector<TypedPosition>> ParsePositionList(const std::vector<std::string>& values,
                                                            FrameDuration duration,
                                                            std::string& badItem)
{
    std::vector<TypedPosition> positions;
    for (const std::string& value : values) {
        std::size_t begin = 0;
        while (true) {
            const std::size_t comma = value.find(',', begin);
            // Without a further comma, comma is npos and the count reaches past the end, so substr
            // takes the rest. After a trailing comma, as in "20,", the item is empty and the list
            // is refused.
            const std::string item = value.substr(begin, comma - begin);
            const auto position = ParsePositionText(item, duration);
            if (!position) {
                badItem = item;
                return std::nullopt;
            }
            // Positions are neither sorted nor freed of duplicates here.
            positions.push_back({item, *position});
            if (comma == std::string::npos)
                break;
            begin = comma + 1;
        }
    }
    return positions;
}

} // namespace mevrada
