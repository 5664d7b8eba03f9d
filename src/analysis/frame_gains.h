#pragma once
// The global_gain values of an MPEG 1 Layer III frame, read and rewritten in place, and the
// frame CRC that covers them (ISO/IEC 11172-3).

#include <array>
#include <cstddef>
#include <cstdint>

#include "analysis/frame_header.h"

namespace mevrada {

// Where one global_gain value lies in a frame.
struct GainLocation
{
    int ByteOffset; // from the frame start to the first of two bytes read big-endian
    int BitInByte;  // k: the value is (word >> (8 - k)) & 0xFF
};

// Number of global_gain values in a frame: 2 granules times the channel count.
inline constexpr int GainValueCount(const FrameHeader& h)
{
    return h.IsMono() ? 2 : 4;
}

// Location of global_gain value number i (0-based, granule-major) in an MPEG 1 Layer III frame.
inline constexpr GainLocation GainValueLocation(const FrameHeader& h, int i)
{
    // In the side information the first global_gain of a mono frame starts at bit 39 (9 bits
    // main_data_begin, 5 private bits, 4 scfsi bits, 12 part2_3_length, 9 big_values), 41 with
    // two channels (3 private bits, 8 scfsi bits); each granule/channel block is 59 bits long.
    const int bit = (h.IsMono() ? 39 : 41) + 59 * i;
    return {h.SideInfoOffset() + bit / 8, bit % 8};
}

// The 8-bit value that begins k bits below the top of a big-endian 16-bit word, and the word
// with that value replaced.
inline constexpr std::uint8_t GainFromWord(std::uint16_t word, int k)
{
    return static_cast<std::uint8_t>((word >> (8 - k)) & 0xFF);
}
inline constexpr std::uint16_t WordWithGain(std::uint16_t word, int k, std::uint8_t gain)
{
    const unsigned mask = 0xFFu << (8 - k);
    return static_cast<std::uint16_t>((word & ~mask) | (unsigned{gain} << (8 - k)));
}

// The values of one frame, in side-information order (gr0 ch0, gr0 ch1, gr1 ch0, gr1 ch1; two
// for mono).
struct FrameGains
{
    std::array<std::uint8_t, 4> Values{};
    int Count = 0;

    int Sum() const
    {
        int sum = 0;
        for (int i = 0; i < Count; ++i)
            sum += Values[static_cast<std::size_t>(i)];
        return sum;
    }
};

// Bytes from the frame start that reading and rewriting the gains touch: the header, the CRC
// field when present and the side information.
inline int GainBytesNeeded(const FrameHeader& h)
{
    return h.SideInfoOffset() + h.Layer3SideInfoBytes();
}
// The most GainBytesNeeded gives: a CRC and two-channel MPEG 1 side information.
inline constexpr int MaxGainBytes = 6 + 32;

// The gains of the frame whose header is `h` and whose first GainBytesNeeded(h) bytes `frame`
// points to. The frame is taken as MPEG 1 Layer III, whatever its header says.
inline FrameGains ReadFrameGains(const FrameHeader& h, const std::uint8_t* frame)
{
    FrameGains gains;
    gains.Count = GainValueCount(h);
    for (int i = 0; i < gains.Count; ++i) {
        const GainLocation at = GainValueLocation(h, i);
        const std::uint8_t* word = frame + at.ByteOffset;
        gains.Values[static_cast<std::size_t>(i)] =
            GainFromWord(static_cast<std::uint16_t>(word[0] << 8 | word[1]), at.BitInByte);
    }
    return gains;
}

// Writes the gains into the frame and, when it carries a CRC, refreshes it.
void WriteFrameGains(const FrameHeader& h, std::uint8_t* frame, const FrameGains& gains);

// Recomputes the CRC stored after the header from the bytes it covers (nothing without a CRC).
void RefreshFrameCrc(const FrameHeader& h, std::uint8_t* frame);

// One byte of the frame CRC (polynomial 0x8005, most significant bit first): returns crc
// updated with v.
std::uint16_t MpegCrcStep(std::uint8_t v, std::uint16_t crc);

// MpegCrcStep over n bytes, a byte at a time through a table; the same result.
std::uint16_t MpegCrcBytes(const std::uint8_t* bytes, std::size_t n, std::uint16_t crc);

} // namespace mevrada
