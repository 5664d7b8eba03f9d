#pragma once
// The gain scan: one walk through every frame of an open file that reads the global_gain
// values of MPEG 1 Layer III frames into a level profile and the file's average gain.

#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"

namespace mevrada {

// One display value per frame walked: the frame's gain sum divided by twice the number of
// gain values (0..127) for MPEG 1 Layer III, 64 for every other stream.
struct GainProfileData
{
    std::vector<std::uint8_t> GainProfile{0};
    std::int32_t GainProfileLast = -1; // index of the last entry, -1 while empty
};

enum class GainScanResult
{
    Completed, // FrameCount := GainProfileLast, AverageGain := mean of the frames' mean gains
    Cancelled, // ScanCancelled was set: AverageGain := 0, FrameCount kept
    Failed,    // the file could not be read or held no frame to walk: as Cancelled
};

// Walks `data`'s file from AudioStart with the analyser's frame stepping, through `file`
// (opened and closed here). Clears ScanCancelled at the start and stops after the frame in
// progress once it is set (by a handler run from ProcessMessages). setBarPosition receives
// 0..100 about every 5 % of the frames, and 0 at the end. Updates data.FrameCount and
// data.AverageGain as the result says; `profile` keeps the entries read in every case.
GainScanResult RunGainScan(AnalysisFile& file, MPEGData& data, GainProfileData& profile,
                           std::uint8_t& ScanCancelled,
                           const std::function<void(int)>& setBarPosition = {});

} // namespace mevrada
