#pragma once
// The level of frames measured by decoding them with libmpg123: for the few frames around a
// pause the side information points to, or for a whole stream whose frames carry no gains.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/mpeg_data.h"

namespace mevrada {

// The level given to a frame of digital silence, and the floor of every measured level.
inline constexpr float NoSoundLevel = -120.0f;

// The levels of frames [first, end) of `data`'s file (after a completed gain scan: data.Frames
// set): the RMS of each frame's decoded samples, every channel, in dB below full scale (a
// square wave at full scale is 0 dB), at least NoSoundLevel. Frame n is what a decoder puts
// out for it, so a cut at n starts with that sound. A few frames before `first` are decoded
// first and dropped: they fill the bit reservoir and the filter bank's overlap. A frame the
// decoder gives nothing for gets 0 dB (never taken for quiet). Throws FileError when the file
// cannot be read.
std::vector<float> DecodeFrameLevels(const MPEGData& data, std::int32_t first, std::int32_t end);

// Runs work(0) .. work(count - 1) on up to `threads` threads (0: the cores the process may use),
// the calling one included; the first exception thrown is rethrown once all have stopped.
void ForEachOnCores(std::size_t count, const std::function<void(std::size_t)>& work,
                    int threads = 0);

// The same for every frame, decoded in pieces on `threads` threads (the cores when 0).
std::vector<float> DecodeAllFrameLevels(const MPEGData& data, int threads = 0);

} // namespace mevrada
