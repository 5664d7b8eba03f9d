#pragma once
// The three-second previews around a marker: a piece of the open file is copied into a
// temporary file and played to the audio device.

#include <cstdint>
#include <string>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"

namespace mevrada {

enum class PreviewDirection
{
    Before, // "Play 3 Secs Before": the audio that leads up to the marker
    After,  // "Play 3 Secs After": the audio from the marker on
};

// Bytes of the open file a preview copies; Length 0 means nothing to play.
struct PreviewRange
{
    std::int64_t Start = 0;
    std::int64_t Length = 0;
};

// Bytes copied at most (enough for three seconds of any stream up to 320 kbit/s).
inline constexpr std::int64_t PreviewBytes = 131072;
// Frames that lead up to a marker in a "before" preview (Trunc(115 x 2.6) = 298 hundredths).
inline constexpr std::int32_t PreviewLeadFrames = 115;
// Milliseconds a preview plays at most.
inline constexpr std::int64_t PreviewMilliseconds = 3000;

// The byte range of a preview around the marker at `frame` of data's file, cut at AudioEnd.
// A frame whose offset FrameToOffset cannot find gives an empty range.
PreviewRange PreviewByteRange(AnalysisFile& file, const MPEGData& data, std::int32_t frame,
                              PreviewDirection direction);

struct PreviewResult
{
    bool Played = false; // something was played to its end
    std::string Error;   // why nothing (or not all) was played; "" when nothing was to be played
    bool NoSoundDevice = false; // the Error is that the audio device could not be opened
    PreviewRange Range;         // the bytes taken from the file
};

// Plays the preview of the marker at `frame`: copies the range into a new temporary file in the
// user's temporary folder (TMPDIR, else /tmp), plays it through a Player to the audio device
// (at most PreviewMilliseconds), waits for the end while calling ProcessMessages(), and deletes
// the temporary file on every path. Never throws; a missing audio device is an Error.
PreviewResult PlayPreview(AnalysisFile& file, const MPEGData& data, std::int32_t frame,
                          PreviewDirection direction);

} // namespace mevrada
