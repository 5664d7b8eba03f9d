#pragma once
// The global_gain values of a Layer III frame, read and rewritten in place, and the frame CRC
// that covers them (ISO/IEC 11172-3 for MPEG 1, ISO/IEC 13818-3 for MPEG 2 and 2.5).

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

// Number of global_gain values in a frame: one per granule and channel (4 or 2 in MPEG 1, 2 or
// 1 in MPEG 2 and 2.5).
inline constexpr int GainValueCount(const FrameHeader& h)
{
    return h.Granules() * (h.IsMono() ? 1 : 2);
}

// Location of global_gain value number i (0-based, granule-major) in a Layer III frame. Bits
// are counted from the top of the first side-information byte.
//
// MPEG 1: main_data_begin 9 bits, private bits 5 (mono) or 3, scfsi 4 bits per channel; then per
// granule and channel 59 bits: part2_3_length 12, big_values 9, global_gain 8,
// scalefac_compress 4, window_switching_flag 1, 22 bits of block or region information,
// preflag, scalefac_scale, count1table_select. The first global_gain is at bit 39 (mono) or 41.
//
// MPEG 2 and 2.5: one granule, main_data_begin 8 bits, private bits 1 (mono) or 2, no scfsi;
// per channel 63 bits: the same fields with a 9-bit scalefac_compress and no preflag. The
// first global_gain is at bit 30 (mono) or 31, the second channel's 63 bits later.
inline constexpr GainLocation GainValueLocation(const FrameHeader& h, int i)
{
    const bool mpeg1 = h.Granules() == 2;
    const int first = mpeg1 ? (h.IsMono() ? 39 : 41) : (h.IsMono() ? 30 : 31);
    const int bit = first + (mpeg1 ? 59 : 63) * i;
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

// The values of one frame, in side-information order (gr0 ch0, gr0 ch1, gr1 ch0, gr1 ch1 in
// MPEG 1; ch0, ch1 in MPEG 2 and 2.5; a mono frame has the channel 0 values only).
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
// points to. The frame is taken as Layer III (the caller checks HasGlobalGain), with the side
// information layout of its version.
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

// The side information of one granule and channel, 59 bits in MPEG 1 (63 in MPEG 2 and 2.5,
// whose scalefac_compress has 9 bits and which have no preflag):
//   part2_3_length 12, big_values 9, global_gain 8, scalefac_compress 4,
//   window_switching_flag 1, then either block_type 2, mixed_block_flag 1, table_select 2 x 5,
//   subblock_gain 3 x 3, or table_select 3 x 5, region0_count 4, region1_count 3;
//   then preflag 1, scalefac_scale 1, count1table_select 1.
// An upper estimate of the level of the loudest block of a Layer III frame, in dB
// below full scale, from its side information alone: no decoded value is larger than the
// quantiser step of global_gain (2^((gain - 210) / 4), 1.5 dB per step) times the largest
// quantised magnitude its Huffman tables can code (15 plus the table's linbits) to the power
// 4/3; scale factors and subblock gains only make values smaller. Measured by decoding, a frame
// is at most a few dB louder than the estimate (a bound on the largest value says little of the
// RMS), and usually 10 to 40 dB quieter.
// SilentBlocksLevel when every block is zero (part2_3_length 0).
inline constexpr int SilentBlocksLevel = -128;
int EstimateFrameLevel(const FrameHeader& h, const std::uint8_t* frame, const FrameGains& gains);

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
