#pragma once
// Constant knowledge about MPEG audio frame headers (ISO/IEC 11172-3 and 13818-3).
//
// Every table is indexed by the raw bit values of the header, never by version or layer
// numbers: version code 3 is MPEG 1, 2 is MPEG 2, 0 is MPEG 2.5 (1 is reserved); layer code
// 1 is Layer III, 2 Layer II, 3 Layer I (0 is reserved).
//
// Frame header, 32 bits:  AAAAAAAA AAABBCCD EEEEFFGH IIJJKLMM
//   A sync, B version, C layer, D protection, E bitrate index, F sample-rate index,
//   G padding, H private, I channel mode, J mode extension, K copyright, L original, M emphasis

#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace mevrada {

// The duration given to one frame, in hundredths of a second, when a stream has no readable
// frame header to take its real duration from. It is kept as the 32-bit float nearest to 2.6,
// which lies slightly below it: 10 frames are 25 hundredths.
inline constexpr float FrameHundredths = 2.6f;
static_assert(std::bit_cast<std::uint32_t>(FrameHundredths) == 0x40266666u);

// Bitrate in kbit/s for a bitrate index of 1..14; 0 for any other index or reserved codes.
int BitrateKbps(int versionCode, int layerCode, int bitrateIndex);

// Sample rate in Hz for a sample-rate index of 0..2; 0 for index 3.
int SampleRateHz(int versionCode, int sampleRateIndex);

// Bytes per (bit/s per Hz): 48 for Layer I, 144 for Layer II and MPEG 1 Layer III, 72 for
// MPEG 2/2.5 Layer III.
int FrameCoefficient(int versionCode, int layerCode);

// Samples one frame decodes to: 384 for Layer I, 1152 for Layer II and MPEG 1 Layer III, 576
// for MPEG 2/2.5 Layer III; 0 for a reserved version or layer code.
int SamplesPerFrame(int versionCode, int layerCode);

// Length of a frame in bytes, not yet truncated: coefficient * kbit/s * 1000 / Hz + padding.
// The next frame starts Trunc() of this many bytes later. Layer I frames are whole slots of
// 4 bytes: 4 * (Trunc(12 * kbit/s * 1000 / Hz) + padding).
double FrameLength(int versionCode, int layerCode, int bitrateKbps, int sampleRateIndex,
                   int paddingBit);

// MPEG 1 Layer III (version code 3, layer code 1).
inline constexpr bool IsMpeg1Layer3(int versionCode, int layerCode)
{
    return versionCode == 3 && layerCode == 1;
}

// True for the streams whose global_gain fields the program reads and rewrites: Layer III of
// MPEG 1, MPEG 2 and MPEG 2.5 (layer code 1, any version code but the reserved 1). Layers I
// and II have no global_gain.
inline constexpr bool HasGlobalGain(int versionCode, int layerCode)
{
    return layerCode == 1 && versionCode != 1;
}

// Texts of the header codes, as the information panel and the catalogue show them.
inline constexpr std::array<std::string_view, 4> VersionNames{"MPEG Version 2.5", "reserved",
                                                              "MPEG Version 2", "MPEG Version 1"};
inline constexpr std::array<std::string_view, 4> LayerNames{"reserved", "Layer III", "Layer II",
                                                            "Layer I"};
inline constexpr std::array<std::string_view, 4> ChannelModeNames{
    "Stereo", "Joint Stereo (Stereo)", "Dual Channel (Stereo)", "Single Channel (Mono)"};
inline constexpr std::array<std::string_view, 4> ModeExtensionNames{
    "Intensity OFF MS OFF", "Intensity ON MS OFF", "Intensity OFF MS ON", "Intensity ON MS ON"};
inline constexpr std::array<std::string_view, 4> EmphasisNames{"None", "50/15 ms", "reserved",
                                                               "CCIT J.17"};
// One-bit fields as words; the protection bit reads the other way round (0 = CRC present).
inline constexpr std::array<std::string_view, 2> FalseTrueNames{"False", "True"};
inline constexpr std::array<std::string_view, 2> TrueFalseNames{"True", "False"};

} // namespace mevrada
