/*
 * Turns a position such as 83.25s into a frame and the samples before the cut inside it, and words
 * the note for a cut that had to move. The shape test only sorts texts by their ending; the number
 * itself is checked when it is parsed, and the opened file then maps it to a frame.
 */
#include "cli/seconds_positions.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "wizard/source_times.h"

namespace mevrada::cli {

bool IsSecondsText(std::string_view text)
{
    // A lone "s" fails, but "abcs" passes here and is refused by ParseSeconds.
    return text.size() >= 2 && text.back() == 's';
}

std::optional<double> ParseSeconds(std::string_view text)
{
    if (!IsSecondsText(text))
        return std::nullopt;
    const std::string_view number = text.substr(0, text.size() - 1);
    // Digits, and a fraction after a point: no sign, exponent or other spelling of a number.
    const std::size_t point = number.find('.');
    // An empty part counts as digits, so "5." and ".5" are taken; the lone point therefore needs
    // its own test below.
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (number.empty() || number == "." || !digits(number.substr(0, point)) ||
        (point != std::string_view::npos && !digits(number.substr(point + 1))))
        return std::nullopt;
    double seconds = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), seconds);
    if (error != std::errc() || end != number.data() + number.size() || seconds > 1e7)
        return std::nullopt;
    return seconds;
}

std::optional<SamplePosition> SecondsPosition(std::string_view text, AnalysisFile& file,
                                              const MPEGData& data)
{
    const std::optional<double> seconds = ParseSeconds(text);
    if (!seconds)
        return std::nullopt;
    const FrameSample at = FrameOfSecond(file, data, *seconds);
    return SamplePosition{at.Frame, at.Inside, at.Moved};
}

std::string MovedPositionNote(std::string_view text, std::int64_t frame, const MPEGData& data)
{
    const FrameHeader h = HeaderOf(data);
    // The cast comes first so that the division keeps its fraction: frame 100 of 1152 samples at
    // 44100 Hz shows as 2.6122.
    const double seconds = static_cast<double>(frame) * h.SamplesPerFrame() / h.SampleRateHz();
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.4f", seconds);
    return "position " + std::string(text) + " lies inside a frame of a Layer " +
           (h.LayerCode == 2 ? "II" : "I") +
           " stream, which cannot be cut there: cut at the nearest frame start, frame " +
           std::to_string(frame) + " (" + shown + "s)";
}

} // namespace mevrada::cli
