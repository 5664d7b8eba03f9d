#pragma once
// One MPEG audio frame header, decoded from its four bytes, and everything that follows from
// it: bitrate, length, samples, where the side information lies and what the CRC covers.
//
// Frame header, 32 bits:  AAAAAAAA AAABBCCD EEEEFFGH IIJJKLMM
//   A sync, B version, C layer, D protection, E bitrate index, F sample-rate index,
//   G padding, H private, I channel mode, J mode extension, K copyright, L original, M emphasis

#include <array>
#include <cstdint>

#include "analysis/mpeg_tables.h"

namespace mevrada {

struct FrameHeader
{
    std::uint8_t Sync = 0;            // byte 0: all eight bits of A (0xFF)
    std::uint8_t Byte1 = 0;           // byte 1 whole: the last three bits of A make it >= 0xE0
    std::uint8_t VersionCode = 0;     // B: 3 MPEG 1, 2 MPEG 2, 0 MPEG 2.5, 1 reserved
    std::uint8_t LayerCode = 0;       // C: 1 Layer III, 2 Layer II, 3 Layer I, 0 reserved
    std::uint8_t ProtectionBit = 0;   // D: 0 = a CRC follows the header
    std::uint8_t BitrateIndex = 0;    // E: 1..14; 0 (free format) and 15 are not used
    std::uint8_t SampleRateIndex = 0; // F: 0..2; 3 is reserved
    std::uint8_t Padding = 0;         // G: one slot more (4 bytes in Layer I, 1 byte otherwise)
    std::uint8_t PrivateBit = 0;      // H
    std::uint8_t ChannelMode = 0;     // I: 3 = single channel
    std::uint8_t ModeExtension = 0;   // J
    std::uint8_t CopyrightBit = 0;    // K
    std::uint8_t OriginalBit = 0;     // L
    std::uint8_t Emphasis = 0;        // M: 2 is reserved

    // The fields of the four bytes at `bytes`, without any check.
    static FrameHeader Decode(const std::uint8_t* bytes);
    // The four bytes of the fields (Sync and Byte1 are not used: the sync bits are always set).
    std::array<std::uint8_t, 4> Encode() const;

    // The one validity check: the sync bits are set and no field holds a reserved or unusable
    // code.
    bool IsValid() const
    {
        return Sync == 0xFF && Byte1 >= 0xE0 && VersionCode != 1 && LayerCode != 0 &&
               BitrateIndex != 0 && BitrateIndex != 15 && SampleRateIndex != 3 && Emphasis != 2;
    }

    // The following hold for valid headers only.
    int Kbps() const;
    int SampleRateHz() const;
    // Length of the frame in whole bytes, padding included.
    std::int64_t Length() const;
    // 384 for Layer I, 1152 for Layer II and MPEG 1 Layer III, 576 for MPEG 2/2.5 Layer III.
    int SamplesPerFrame() const;

    constexpr bool IsMono() const { return ChannelMode == 3; }
    bool IsMpeg1Layer3() const { return mevrada::IsMpeg1Layer3(VersionCode, LayerCode); }
    // True for the frames whose global_gain fields the program reads and rewrites: Layer III
    // of every version.
    bool HasGlobalGain() const { return mevrada::HasGlobalGain(VersionCode, LayerCode); }
    // MPEG 1 Layer III has two granules per frame; MPEG 2 and 2.5 (the lower sample rates of
    // ISO/IEC 13818-3) have one.
    constexpr int Granules() const { return VersionCode == 3 ? 2 : 1; }
    // Where the side information starts: after the header and, when present, the CRC.
    constexpr int SideInfoOffset() const { return ProtectionBit == 0 ? 6 : 4; }
    // Layer III side information: 32 bytes for MPEG 1 with two channels, 17 for MPEG 1 mono and
    // MPEG 2/2.5 with two channels, 9 for MPEG 2/2.5 mono.
    int Layer3SideInfoBytes() const;
    // Bytes of side information of this frame's layer (0 for Layers I and II, which have none).
    int SideInfoBytes() const { return LayerCode == 1 ? Layer3SideInfoBytes() : 0; }
    // Where an encoder puts the "Xing" or "Info" tag of a header frame: right after the header
    // and the Layer III side information of a frame without CRC (36, 21 or 13), whatever the
    // layer and the protection bit say.
    int XingOffset() const { return 4 + Layer3SideInfoBytes(); }
    // The bytes the CRC covers after the header's first two: header bytes 2 and 3, then the
    // side information (ISO/IEC 11172-3, 2.4.3.1). For Layers I and II the bit allocation
    // belongs to it too; the program never rewrites those frames.
    int CrcCoveredBytes() const { return 2 + SideInfoBytes(); }
};

// Bitrates and whole frame lengths of every code combination, worked out once from the tables:
// a frame walk looks them up for every frame, so the lookups below are inline.
struct FrameGeometry
{
    std::uint16_t Kbps[4][4][16];        // [version][layer][bitrate index]
    std::uint16_t Bytes[4][4][16][4][2]; // [version][layer][bitrate index][rate index][padding]
};
extern const FrameGeometry FrameGeometryTable;

inline FrameHeader FrameHeader::Decode(const std::uint8_t* b)
{
    FrameHeader h;
    h.Sync = b[0];
    h.Byte1 = b[1];
    h.VersionCode = (b[1] >> 3) & 3;
    h.LayerCode = (b[1] >> 1) & 3;
    h.ProtectionBit = b[1] & 1;
    h.BitrateIndex = b[2] >> 4;
    h.SampleRateIndex = (b[2] >> 2) & 3;
    h.Padding = (b[2] >> 1) & 1;
    h.PrivateBit = b[2] & 1;
    h.ChannelMode = b[3] >> 6;
    h.ModeExtension = (b[3] >> 4) & 3;
    h.CopyrightBit = (b[3] >> 3) & 1;
    h.OriginalBit = (b[3] >> 2) & 1;
    h.Emphasis = b[3] & 3;
    return h;
}

inline int FrameHeader::Kbps() const
{
    return FrameGeometryTable.Kbps[VersionCode & 3][LayerCode & 3][BitrateIndex & 15];
}

inline int FrameHeader::Layer3SideInfoBytes() const
{
    if (VersionCode == 3)
        return IsMono() ? 17 : 32;
    return IsMono() ? 9 : 17;
}

inline std::int64_t FrameHeader::Length() const
{
    return FrameGeometryTable
        .Bytes[VersionCode & 3][LayerCode & 3][BitrateIndex & 15][SampleRateIndex & 3][Padding & 1];
}

} // namespace mevrada
