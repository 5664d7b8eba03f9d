#pragma once
// Pauses: stretches of a file whose level stays below a threshold for a minimum time, found
// from the side information the gain scan reads, then measured by decoding only the frames
// around each candidate.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "analysis/mpeg_data.h"

namespace mevrada {

struct PauseOptions
{
    double ThresholdDb = -48.0; // a frame whose level is below this is quiet (dB below full scale)
    double MinSeconds = 1.0;    // the shortest pause
    double Offset = 0.8;        // where in a pause its cut falls, 0 (start) .. 1 (end)
    bool Quietest = false;      // cut at the quietest frame instead (nearest to Offset on ties)
};

// The limits of the options: threshold -96..-1 dB, minimum length 0.05..3600 s, offset 0..1.
// Returns what is wrong with them, or "" when they are good.
std::string CheckPauseOptions(const PauseOptions& options);

struct Pause
{
    std::int32_t Start = 0; // first quiet frame
    std::int32_t End = 0;   // the frame after the last quiet one
    float LevelDb = 0;      // RMS over the pause, dB below full scale (NoSoundLevel at most)
    std::int32_t Cut = 0;   // where the options put the cut, Start..End
};

struct PauseSearch
{
    std::vector<Pause> Pauses; // in file order
    bool FromSideInfo = false; // candidates came from the frames' gains (MPEG 1 Layer III)
    std::int64_t FramesDecoded = 0;
};

// The pauses of `data`'s file after a completed gain scan (data.Frames set). Layer III: a walk
// of the frames reads each one's side information (EstimateFrameLevels); the frames whose
// estimate could be below the threshold are the candidates, and only stretches of them as long
// as a pause are decoded, with a few frames either side, and measured. Other streams are
// decoded whole on every core. Throws FileError when the file cannot be read.
PauseSearch FindPauses(const MPEGData& data, const PauseOptions& options);

// EstimateFrameLevel of every frame the gain scan walked (Layer III; data.Frames set), in
// frame order; a frame whose side information cannot be read gets SilentBlocksLevel + 1 (a
// candidate, left to the decoder). The gain scan does not compute it, to stay as cheap as
// reading the file.
std::vector<std::int8_t> EstimateFrameLevels(const MPEGData& data);

// The pauses in measured frame levels (one per frame from frame `first`): the stretches of
// at least minFrames frames below the threshold, with their levels and cuts.
std::vector<Pause> PausesInLevels(const std::vector<float>& levels, std::int32_t first,
                                  std::int32_t minFrames, const PauseOptions& options);

// Seconds per frame of the stream (its samples per frame over its sample rate).
double FrameSeconds(const MPEGData& data);

} // namespace mevrada
