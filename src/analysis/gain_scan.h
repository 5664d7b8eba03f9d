#pragma once
// The gain scan: one walk through every frame of an open file that reads the global_gain
// values of Layer III frames (MPEG 1, 2 and 2.5) into a level profile and the file's average gain.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "base/progress.h"

namespace mevrada {

// One display value per frame walked: the frame's gain sum divided by twice the number of
// gain values (0..127) for Layer III, 64 for Layers I and II.
struct GainProfileData
{
    std::vector<std::uint8_t> GainProfile{0};
    std::int32_t GainProfileLast = -1; // index of the last entry, -1 while empty
};

// How a scan ended. Compares equal to its Kind: `RunGainScan(...) == GainScanResult::Completed`.
struct GainScanResult
{
    enum Kind
    {
        Completed,  // FrameCount := the frames walked, AverageGain := mean of the frames' mean
                    // gains, Frames := where they begin
        Cancelled,  // the user cancelled: AverageGain := 0, FrameCount kept
        TooShort,   // the file was read, but it holds no frame to walk: as Cancelled
        ReadFailed, // the file could not be opened or read: as Cancelled, Reason says why
    };

    GainScanResult(Kind outcome = Completed, std::string reason = {})
        : Outcome(outcome), Reason(std::move(reason))
    {
    }
    bool operator==(Kind kind) const { return Outcome == kind; }

    Kind Outcome;
    std::string Reason; // ReadFailed: the file and what failed ("x.mp3: Permission denied")
};

// Walks `data`'s file from AudioStart with the analyser's frame stepping, through `file`
// (opened and closed here). After every frame it polls progress.CancelRequested() (the progress
// window's Cancel sets it from a handler run by ProcessMessages) and stops once it is true.
// The bar position, 0..100, goes to progress.SetPosition about every 5 % of the frames, and 0
// at the end. Every frame walked gets an entry, the last one of the audio too. Updates
// data.FrameCount, data.AverageGain and data.Frames as the result says (Frames is null unless
// the walk completed); `profile` keeps the entries read in every case.
GainScanResult RunGainScan(AnalysisFile& file, MPEGData& data, GainProfileData& profile,
                           Progress& progress);
// The same without a bar and without cancelling.
GainScanResult RunGainScan(AnalysisFile& file, MPEGData& data, GainProfileData& profile);

} // namespace mevrada
