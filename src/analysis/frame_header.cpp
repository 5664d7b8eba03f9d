#include "analysis/frame_header.h"

#include "analysis/mpeg_tables.h"

namespace mevrada {
namespace {

// Bitrates and whole frame lengths of every code combination, worked out once from the tables:
// a frame walk looks them up for every frame.
struct FrameGeometry
{
    std::uint16_t Kbps[4][4][16];        // [version][layer][bitrate index]
    std::uint16_t Bytes[4][4][16][4][2]; // [version][layer][bitrate index][rate index][padding]
};

const FrameGeometry Geometry = [] {
    FrameGeometry g{};
    for (int version = 0; version < 4; ++version)
        for (int layer = 0; layer < 4; ++layer)
            for (int bitrate = 1; bitrate < 15; ++bitrate) {
                if (version == 1 || layer == 0)
                    continue;
                const int kbps = BitrateKbps(version, layer, bitrate);
                g.Kbps[version][layer][bitrate] = static_cast<std::uint16_t>(kbps);
                for (int rate = 0; rate < 3; ++rate)
                    for (int padding = 0; padding < 2; ++padding)
                        g.Bytes[version][layer][bitrate][rate][padding] =
                            static_cast<std::uint16_t>(
                                FrameLength(version, layer, kbps, rate, padding));
            }
    return g;
}();

} // namespace

FrameHeader FrameHeader::Decode(const std::uint8_t* b)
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

std::array<std::uint8_t, 4> FrameHeader::Encode() const
{
    return {
        0xFF,
        static_cast<std::uint8_t>(0xE0 | (VersionCode & 3) << 3 | (LayerCode & 3) << 1 |
                                  (ProtectionBit & 1)),
        static_cast<std::uint8_t>((BitrateIndex & 15) << 4 | (SampleRateIndex & 3) << 2 |
                                  (Padding & 1) << 1 | (PrivateBit & 1)),
        static_cast<std::uint8_t>((ChannelMode & 3) << 6 | (ModeExtension & 3) << 4 |
                                  (CopyrightBit & 1) << 3 | (OriginalBit & 1) << 2 |
                                  (Emphasis & 3)),
    };
}

int FrameHeader::Kbps() const
{
    return Geometry.Kbps[VersionCode & 3][LayerCode & 3][BitrateIndex & 15];
}

int FrameHeader::SampleRateHz() const
{
    return mevrada::SampleRateHz(VersionCode, SampleRateIndex);
}

std::int64_t FrameHeader::Length() const
{
    return Geometry
        .Bytes[VersionCode & 3][LayerCode & 3][BitrateIndex & 15][SampleRateIndex & 3][Padding & 1];
}

int FrameHeader::SamplesPerFrame() const
{
    return FrameCoefficient(VersionCode, LayerCode) * 8;
}

int FrameHeader::Layer3SideInfoBytes() const
{
    if (VersionCode == 3)
        return IsMono() ? 17 : 32;
    return IsMono() ? 9 : 17;
}

} // namespace mevrada
