#pragma once
// A volume change made in place, as Batch Mode makes its changes: every global_gain of every
// Layer III audio frame of a file (the last frame too) moved by a number of steps, the frame
// CRCs refreshed and the file's tags edited (analysis/tags/taglib_adaptor.h). When the tags keep
// their size (a change after an earlier one) only the bytes that change are written, in place
// under a journal (jobs/in_place_change.h); otherwise the new file is written beside the old one,
// read back and renamed over it in one rename. Either way a failure at any point leaves the file
// as it was (after a kill, once the next run has looked).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "analysis/mpeg_data.h"
#include "analysis/tags/taglib_adaptor.h"

namespace mevrada {

// The global_gain values of a file's Layer III audio frames.
struct GainRange
{
    int Min = 255;
    int Max = 0;
    std::int64_t Frames = 0; // Layer III frames that carry gains

    bool Empty() const { return Frames == 0; }
};

// A file read for a gain change: its analysis, its bytes and its gains' range.
struct GainSource
{
    std::string Path; // the file itself (a link's target)
    MPEGData Data;
    std::vector<std::uint8_t> Bytes;
    GainRange Range;
};

// Reads and analyses `path`. Throws FileError naming the file when it cannot be read, is not
// MPEG audio, or is not writable by this user (then nothing could be changed).
GainSource ReadGainSource(const std::string& path);

// The steps per channel (left is also a mono file's) and whether the values wrap around 0..255
// (only to undo a change that wrapped, as mp3gain may make); otherwise a value is held in 0..255.
struct ChannelSteps
{
    int Left = 0;
    int Right = 0;
    bool Wrap = false;
};

// Changes the gains of `source` by `steps`, edits the tags with what `tags` returns for the
// range the gains then have, and puts the result in place of the file. Throws FileError (the
// file untouched) when the new file cannot be written, does not read back as the same frames,
// or cannot take the file's name. Returns the new range.
GainRange RewriteGainInPlace(GainSource& source, const ChannelSteps& steps,
                             const std::function<GainTagEdit(const GainRange&)>& tags);

} // namespace mevrada
