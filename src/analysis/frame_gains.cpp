#include "analysis/frame_gains.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace mevrada {

namespace {

// `count` bits that begin `bit` bits into the side information of block i (granule-major):
// after main_data_begin, the private bits and (MPEG 1) scfsi, blocks of 59 bits in MPEG 1 and
// of 63 in MPEG 2 and 2.5 (see GainValueLocation).
unsigned BlockBits(const FrameHeader& h, const std::uint8_t* frame, int i, int bit, int count)
{
    const bool mpeg1 = h.Granules() == 2;
    const int first = mpeg1 ? (h.IsMono() ? 18 : 20) : (h.IsMono() ? 9 : 10);
    const int at = first + (mpeg1 ? 59 : 63) * i + bit;
    const std::uint8_t* bytes = frame + h.SideInfoOffset() + at / 8;
    // Only the bytes the field touches: the last field of the side information ends in its
    // last byte.
    const int span = at % 8 + count;
    unsigned word = 0;
    for (int b = 0; b < 3; ++b)
        word = word << 8 | (b * 8 < span ? bytes[b] : 0u);
    return (word >> (24 - span)) & ((1u << count) - 1);
}

// The largest magnitude each big-value Huffman table codes (ISO/IEC 11172-3 table B.7):
// tables 0 to 15 code values up to their size less one (4 and 14 are unused); 16 to 31 add
// their linbits to 15.
constexpr std::array<int, 32> TableLargest{0,    1,    2,  2,  0,  3,   3,   5,   5,    5,   7,
                                           7,    7,    15, 0,  15, 16,  18,  22,  30,   78,  270,
                                           1038, 8206, 30, 46, 78, 142, 270, 526, 2062, 8206};

} // namespace

int EstimateFrameLevel(const FrameHeader& h, const std::uint8_t* frame, const FrameGains& gains)
{
    // 20 log10(m^(4/3)) for each table's largest magnitude m, in tenths of a dB.
    static const std::array<int, 32> largestLevel = [] {
        std::array<int, 32> table{};
        for (std::size_t t = 0; t < table.size(); ++t)
            table[t] = static_cast<int>(
                std::lround(200.0 * 4 / 3 * std::log10(std::max(1, TableLargest[t]))));
        return table;
    }();
    int loudest = SilentBlocksLevel * 10;
    for (int i = 0; i < gains.Count; ++i) {
        if (BlockBits(h, frame, i, 0, 12) == 0)
            continue; // part2_3_length 0: all 576 values of the block are zero
        // Without big values only the count1 region (magnitudes 0 and 1) holds values.
        int magnitude = 0;
        if (BlockBits(h, frame, i, 12, 9) > 0) {
            // scalefac_compress is 4 bits in MPEG 1, 9 in MPEG 2 and 2.5.
            const int switching = h.Granules() == 2 ? 33 : 38;
            const bool windowSwitching = BlockBits(h, frame, i, switching, 1) != 0;
            const int tables = windowSwitching ? 2 : 3;
            const int first = switching + (windowSwitching ? 4 : 1);
            for (int t = 0; t < tables; ++t)
                magnitude =
                    std::max(magnitude, largestLevel[BlockBits(h, frame, i, first + 5 * t, 5)]);
        }
        // 20 log10(2^(1/4)) = 1.505 dB per global_gain step.
        const int level =
            (gains.Values[static_cast<std::size_t>(i)] - 210) * 1505 / 100 + magnitude;
        loudest = std::max(loudest, level);
    }
    if (loudest == SilentBlocksLevel * 10)
        return SilentBlocksLevel;
    return std::clamp(loudest / 10, SilentBlocksLevel + 1, 127);
}

void WriteFrameGains(const FrameHeader& h, std::uint8_t* frame, const FrameGains& gains)
{
    for (int i = 0; i < gains.Count; ++i) {
        const GainLocation at = GainValueLocation(h, i);
        std::uint8_t* word = frame + at.ByteOffset;
        const std::uint16_t changed =
            WordWithGain(static_cast<std::uint16_t>(word[0] << 8 | word[1]), at.BitInByte,
                         gains.Values[static_cast<std::size_t>(i)]);
        word[0] = static_cast<std::uint8_t>(changed >> 8);
        word[1] = static_cast<std::uint8_t>(changed);
    }
    RefreshFrameCrc(h, frame);
}

void RefreshFrameCrc(const FrameHeader& h, std::uint8_t* frame)
{
    if (h.ProtectionBit != 0)
        return;
    // The CRC covers header bytes 2 and 3, then what follows the CRC field.
    std::uint16_t crc = MpegCrcBytes(frame + 2, 2, 0xFFFF);
    crc = MpegCrcBytes(frame + h.SideInfoOffset(),
                       static_cast<std::size_t>(h.CrcCoveredBytes() - 2), crc);
    frame[4] = static_cast<std::uint8_t>(crc >> 8);
    frame[5] = static_cast<std::uint8_t>(crc);
}

std::uint16_t MpegCrcStep(std::uint8_t v, std::uint16_t crc)
{
    for (int bit = 7; bit >= 0; --bit) {
        const bool top = (crc & 0x8000) != 0;
        crc = static_cast<std::uint16_t>(crc << 1);
        if (top != (((v >> bit) & 1) != 0))
            crc ^= 0x8005;
    }
    return crc;
}

std::uint16_t MpegCrcBytes(const std::uint8_t* bytes, std::size_t n, std::uint16_t crc)
{
    // The CRC is linear: stepping a byte v from crc equals stepping 0 from crc with v folded
    // into its high byte, and the low byte only shifts up. So one table entry per high byte:
    // Table[0][i] steps i << 8 over one zero byte. Table[k][i] steps it over k + 1 zero bytes,
    // which is what a byte k places before the end of a group of bytes contributes; the
    // contributions of four bytes (and of the CRC, folded into the first two) are independent
    // of each other, so a group of four takes four lookups that need not wait for each other.
    static const auto table = [] {
        std::array<std::array<std::uint16_t, 256>, 4> entries{};
        for (unsigned i = 0; i < 256; ++i)
            entries[0][i] = MpegCrcStep(0, static_cast<std::uint16_t>(i << 8));
        for (std::size_t k = 1; k < entries.size(); ++k)
            for (unsigned i = 0; i < 256; ++i) {
                const std::uint16_t prior = entries[k - 1][i];
                entries[k][i] =
                    static_cast<std::uint16_t>(prior << 8 ^ entries[0][(prior >> 8) & 0xFF]);
            }
        return entries;
    }();
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4)
        crc = static_cast<std::uint16_t>(table[3][(crc >> 8 ^ bytes[i]) & 0xFF] ^
                                         table[2][(crc ^ bytes[i + 1]) & 0xFF] ^
                                         table[1][bytes[i + 2]] ^ table[0][bytes[i + 3]]);
    for (; i < n; ++i)
        crc = static_cast<std::uint16_t>(crc << 8 ^ table[0][(crc >> 8 ^ bytes[i]) & 0xFF]);
    return crc;
}

} // namespace mevrada
