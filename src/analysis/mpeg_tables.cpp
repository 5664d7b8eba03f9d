#include "analysis/mpeg_tables.h"

namespace mevrada {
namespace {

// kbit/s by bitrate index 1..14 (index 0, free format, and 15 are never valid here).
constexpr std::array<std::array<int, 14>, 5> BitrateTables{{
    {32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}, // MPEG 1 Layer I
    {32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},    // MPEG 1 Layer II
    {32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},     // MPEG 1 Layer III
    {32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256},    // MPEG 2/2.5 Layer I
    {8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},         // MPEG 2/2.5 II, III
}};

// Hz, read at (offset of the version + sample-rate index).
constexpr std::array<int, 9> SampleRates{44100, 48000, 32000, 22050, 24000,
                                         16000, 11025, 12000, 8000};

int BitrateTable(int versionCode, int layerCode)
{
    if (versionCode == 3)
        return layerCode == 3 ? 0 : layerCode == 2 ? 1 : 2;
    return layerCode == 3 ? 3 : 4;
}

int SampleRateOffset(int versionCode)
{
    return versionCode == 3 ? 0 : versionCode == 2 ? 3 : 6;
}

} // namespace

int BitrateKbps(int versionCode, int layerCode, int bitrateIndex)
{
    if (bitrateIndex < 1 || bitrateIndex > 14 || layerCode < 1 || layerCode > 3)
        return 0;
    return BitrateTables[BitrateTable(versionCode, layerCode)][bitrateIndex - 1];
}

int SampleRateHz(int versionCode, int sampleRateIndex)
{
    if (sampleRateIndex < 0 || sampleRateIndex > 2)
        return 0;
    return SampleRates[SampleRateOffset(versionCode) + sampleRateIndex];
}

int FrameCoefficient(int versionCode, int layerCode)
{
    if (layerCode == 3)
        return 48;
    if (layerCode == 1 && versionCode != 3)
        return 72; // MPEG 2/2.5 Layer III frames hold one granule, half the samples
    return 144;
}

int SamplesPerFrame(int versionCode, int layerCode)
{
    if (versionCode < 0 || versionCode > 3 || versionCode == 1 || layerCode < 1 || layerCode > 3)
        return 0;
    // The coefficient is the bytes of one bit/s per Hz: samples per frame / 8 bits.
    return FrameCoefficient(versionCode, layerCode) * 8;
}

double FrameLength(int versionCode, int layerCode, int bitrateKbps, int sampleRateIndex,
                   int paddingBit)
{
    const int rate = SampleRateHz(versionCode, sampleRateIndex);
    if (layerCode == 3) {
        // Layer I counts in slots of 4 bytes: 12 * bit/s / Hz whole slots, and padding adds a
        // slot (ISO/IEC 11172-3, 2.4.3.1).
        const std::int32_t slots = 12 * bitrateKbps * 1000 / rate + paddingBit;
        return static_cast<double>(slots) * 4;
    }
    // The product stays within 32 bits: at most 144 * 384 * 1000 = 55296000.
    const std::int32_t product = FrameCoefficient(versionCode, layerCode) * bitrateKbps * 1000;
    return static_cast<double>(product) / rate + paddingBit;
}

} // namespace mevrada
