#pragma once
// Positions and sizes of the file open in the editor. A position is a frame
// index 0..T (T = MPEGData.FrameCount); one frame lasts the stream's FrameDuration (see
// time_text.h); one Kbyte is 1000 bytes. Every conversion truncates toward zero; those that
// involve the average frame size are formed in extended precision (long double). All take and
// give 64-bit values so that no product overflows; a zero divisor (T = 0, no audio) gives 0.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/mpeg_data.h"
#include "editor/time_text.h" // positions are shown and typed as times

namespace mevrada {

// Average frame size A = (AudioEnd - AudioStart) / FrameCount bytes, never rounded; 0 when
// the record has no frames.
long double AverageFrameSize(const MPEGData& data);
// Trunc(A * frames / 1000): a section's size in the main window.
std::int64_t FramesToKbytes(std::int64_t frames, long double averageFrameSize);
// Trunc(kbytes * 1000 / A), kbytes * 1000 formed as an integer: a size typed in the main window.
std::int64_t KbytesToFrames(std::int64_t kbytes, long double averageFrameSize);
// Trunc(bytes * d / A), d the hundredths of one frame: the split wizard's length that belongs
// to a size.
std::int64_t BytesToHundredths(std::int64_t bytes, long double averageFrameSize,
                               FrameDuration duration);
// Trunc(hundredths * A / d / 1000): the split wizard's size of a length.
std::int64_t HundredthsToKbytes(std::int64_t hundredths, long double averageFrameSize,
                                FrameDuration duration);
// (AudioEnd - AudioStart) div 1000: the split wizard's W_kb.
std::int64_t WholeAudioKbytes(const MPEGData& data);

// The display's width for T frames: 460 when T >= 4580, otherwise T div 10 + 2.
std::int32_t DisplayWidthFor(std::int64_t frameCount);
// Trunc(frames / T * displayWidth): the pixel of a position on the display (0 when T = 0).
std::int32_t FrameToPixel(std::int64_t frames, std::int64_t frameCount, std::int32_t displayWidth);
// Trunc(x / displayWidth * T): the position under pixel x (0 when the width is 0).
std::int64_t PixelToFrame(std::int64_t x, std::int64_t frameCount, std::int32_t displayWidth);
// Glyph lefts in the coordinates of VisualPanel1: pixel + MP3Panel left - 4, and back.
inline std::int32_t PixelToGlyphLeft(std::int32_t x, std::int32_t panelLeft)
{
    return panelLeft + x - 4;
}
inline std::int32_t GlyphLeftToPixel(std::int32_t left, std::int32_t panelLeft)
{
    return left - panelLeft + 4;
}

// The key filter of the numeric and time fields: '0'..'9', Backspace (8) and Enter (13) pass;
// every other key is discarded before it reaches the field.
inline bool PassesKeyFilter(int key)
{
    return (key >= '0' && key <= '9') || key == 8 || key == 13;
}

// A decimal number as the numeric fields hold it: digits only, at most 18 of them, optionally
// surrounded by spaces, with an optional leading '-'. nullopt otherwise (also for "").
std::optional<std::int64_t> ParseFieldNumber(std::string_view text);

// A position given as a frame number ("12345", at most 18 digits) or a time text
// ("HH:MM:SS:XX", see IsTimeText, converted with HundredthsToFrames for the stream's frame
// duration), not limited to any file.
// nullopt when the text is neither. The one reader of typed positions: callers clamp a position
// to the file's end or refuse it, as their command says.
std::optional<std::int64_t> ParsePositionText(std::string_view text, FrameDuration duration);

// One item of a position list: the text as typed and the frame it names.
struct TypedPosition
{
    std::string Text;
    std::int64_t Frame = 0;
};

// The positions of a list such as "--at 20,00:01:00:00 --at 900": each value split at commas,
// every item read with ParsePositionText, in the order given. nullopt, with the item in
// badItem, when an item is not a position (an empty item included).
std::optional<std::vector<TypedPosition>> ParsePositionList(const std::vector<std::string>& values,
                                                            FrameDuration duration,
                                                            std::string& badItem);

} // namespace mevrada
