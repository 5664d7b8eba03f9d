#pragma once
// The times of an open file as the sources of markers read and write them: seconds as a
// gapless player counts them, from the first sample after the encoder's and the decoder's
// delay.

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "editor/marker_sources/source_markers.h"

namespace mevrada {

// The file's frame count, samples per frame, end time and name, and the conversions between
// times and frames (FrameOfSecond and its inverse), for `data` after a completed gain scan.
// Reads the LAME tag once through `file`.
SourceTimes SourceTimesOf(AnalysisFile& file, const MPEGData& data);

} // namespace mevrada
