#include "analysis/frame_gains.h"

namespace mevrada {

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
