/*
 * Works out bitrate and frame length for the usable header codes once, so that the inline lookups
 * in a frame walk cost only an array access. The rest packs the decoded fields back into four
 * bytes and takes sample rate and sample count from the shared tables.
 */
#include "analysis/frame_header.h"

#include "analysis/mpeg_tables.h"

namespace mevrada {
const FrameGeometry FrameGeometryTable = [] {
    FrameGeometry g{};
    for (int version = 0; version < 4; ++version)
        for (int layer = 0; layer < 4; ++layer)
            for (int bitrate = 1; bitrate < 15; ++bitrate) {
                // Reserved codes keep the zeros of the value-initialised table, as do bitrate
                // indexes 0 and 15 and rate index 3, so Length() gives 0 for them.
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

std::array<std::uint8_t, 4> FrameHeader::Encode() const
{
    // Each mask keeps an oversized field out of its neighbours' bits. MPEG 1 Layer III without CRC
    // gives 0xE0 | 0x18 | 0x02 | 0x01 = 0xFB as second byte.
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

int FrameHeader::SampleRateHz() const
{
    // The qualifier is needed: the member of the same name hides the free function.
    return mevrada::SampleRateHz(VersionCode, SampleRateIndex);
}

int FrameHeader::SamplesPerFrame() const
{
    // The coefficient counts bytes, hence the 8: 144 gives 1152 samples.
    return FrameCoefficient(VersionCode, LayerCode) * 8;
}

} // namespace mevrada
