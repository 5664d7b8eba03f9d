#pragma once
// The LAME tag: 36 bytes an encoder puts right after the Xing/Info fields of the header frame.
// It carries the encoder's delay and padding, which a gapless decoder uses to drop the samples
// the encoder added at the start and at the end. One field layout serves reading and writing.
//
//   0  encoder string (9)     9 revision / VBR method    10 lowpass      11 replay gain (8)
//  19  flags / ATH type      20 bitrate                 21 delay (12 bits) and padding (12 bits)
//  24  misc                  25 MP3 gain                26 preset / surround (2)
//  28  music length (4): bytes from the header frame's start to the last audio frame's end
//  32  music CRC (2)         34 tag CRC (2): CRC-16 of the header frame's bytes before it

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// DecoderDelay, which a gapless decoder adds to the tag's delay and padding.
#include "analysis/frame_walk.h"

namespace mevrada {

namespace lame {
inline constexpr std::size_t Encoder = 0;
inline constexpr std::size_t Revision = 9;
inline constexpr std::size_t Lowpass = 10;
inline constexpr std::size_t ReplayGain = 11;
inline constexpr std::size_t EncodingFlags = 19;
inline constexpr std::size_t Bitrate = 20;
inline constexpr std::size_t DelayPadding = 21;
inline constexpr std::size_t Misc = 24;
inline constexpr std::size_t Mp3Gain = 25;
inline constexpr std::size_t Preset = 26;
inline constexpr std::size_t MusicLength = 28;
inline constexpr std::size_t MusicCrc = 32;
inline constexpr std::size_t TagCrc = 34;
inline constexpr std::size_t Size = 36;
// The largest delay or padding the 12-bit fields hold.
inline constexpr int MaxDelay = 4095;
} // namespace lame

struct LameTag
{
    std::array<std::uint8_t, 9> Encoder{};
    std::uint8_t Revision = 0;
    std::uint8_t Lowpass = 0;
    std::array<std::uint8_t, 8> ReplayGain{};
    std::uint8_t EncodingFlags = 0;
    std::uint8_t Bitrate = 0;
    int Delay = 0;   // 0..4095
    int Padding = 0; // 0..4095
    std::uint8_t Misc = 0;
    std::uint8_t Mp3Gain = 0;
    std::uint16_t Preset = 0;
    std::uint32_t MusicLength = 0;
    std::uint16_t MusicCrc = 0;
    std::uint16_t TagCrc = 0;
};

// The tag whose first byte `bytes` starts with (at least lame::Size bytes); nullopt when the
// encoder string is not text (a Xing header without a LAME tag is followed by zeros).
std::optional<LameTag> ParseLameTag(std::span<const std::uint8_t> bytes);

// Writes every field (delay and padding held to 0..4095) into `out`.
void WriteLameTag(const LameTag& tag, std::span<std::uint8_t, lame::Size> out);

// Where the LAME tag of a header frame starts: after the Xing fields its flags announce; 0 when
// `frame` is not a Xing/Info frame or ends before the tag's end.
std::size_t LameTagOffset(std::span<const std::uint8_t> frame);

// The LAME tag of a whole header frame, or nullopt.
std::optional<LameTag> LameTagOfFrame(std::span<const std::uint8_t> frame);

// CRC-16 with the reflected polynomial 0x8005 (0xA001) and initial value 0, the checksum of the
// tag's CRC fields.
std::uint16_t LameCrc16(std::span<const std::uint8_t> bytes, std::uint16_t crc = 0);

// Stores the tag CRC of the tag at tagOffset in `frame`: over the frame's bytes before the field.
void SealLameTag(std::span<std::uint8_t> frame, std::size_t tagOffset);

} // namespace mevrada
