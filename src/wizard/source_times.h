#pragma once
// The times of an open file as the sources of markers read and write them: seconds as a
// gapless player counts them, from the first sample after the encoder's and the decoder's
// delay.

#include <cstdint>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "editor/marker_sources/source_markers.h"

namespace mevrada {

// The frame of `data`'s audio that holds the decoded sample at `seconds` (as a gapless decoder
// counts, from its first sample) and the samples of that frame before it.
// Layers I and II have no encoder delay that decoders honour, so no output can start or end
// inside one of their frames: there the sample names the nearest frame start (Inside 0), and
// Moved tells that it is not the sample asked for.
struct FrameSample
{
    std::int64_t Frame = 0;
    std::int32_t Inside = 0;
    bool Moved = false;
};
FrameSample FrameOfSecond(AnalysisFile& file, const MPEGData& data, double seconds);

// The samples a gapless decoder gives of `data`'s audio: its frames' samples without the
// source's encoder delay and padding (and the decoder's delay behind a header frame).
std::int64_t DecodedSamples(AnalysisFile& file, const MPEGData& data);

// The file's frame count, samples per frame, end time and name, and the conversions between
// times and frames (FrameOfSecond and its inverse), for `data` after a completed gain scan.
// Reads the LAME tag once through `file`.
SourceTimes SourceTimesOf(AnalysisFile& file, const MPEGData& data);

} // namespace mevrada
