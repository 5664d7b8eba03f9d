#pragma once
// Positions in seconds ("83.25s"), which exact mode takes beside frames and times: how they are
// read and which frame and sample they name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"

namespace mevrada::cli {

// A position of exact mode in seconds with a fraction and a trailing 's' ("83.25s"): the frame
// that holds the source's decoded sample at that time (as a gapless decoder counts, from its
// first sample) and the samples of that frame before it.
struct SamplePosition
{
    std::int64_t Frame = 0;
    std::int32_t Inside = 0;
    bool Moved = false; // a Layer I or II stream: the nearest frame start instead (FrameSample)
};
// The note for a position in seconds that names the nearest frame start instead.
std::string MovedPositionNote(std::string_view text, std::int64_t frame, const MPEGData& data);
bool IsSecondsText(std::string_view text);
// The number of seconds of such a text; nullopt when it is not one.
std::optional<double> ParseSeconds(std::string_view text);
// nullopt when the text is not such a time.
std::optional<SamplePosition> SecondsPosition(std::string_view text, AnalysisFile& file,
                                              const MPEGData& data);

} // namespace mevrada::cli
