#pragma once
// The header frame of an output (a Xing or Info frame before its audio): whether a job writes
// one, the stream fields it copies, and the LAME tag it carries (the delay and padding a
// gapless decoder drops).

#include <cstdint>
#include <optional>

#include "analysis/analysis_file.h"
#include "analysis/lame_tag.h"
#include "analysis/mpeg_data.h"
#include "jobs/job_list.h"

namespace mevrada {

// For a source whose BitrateText is "VBR": VbrHeader and VbrSeekInfo set and the header fields
// taken from it; otherwise both flags cleared.
void TakeVbrFields(JobStacker& job, const MPEGData& data);
// The VBR header fields of `data`'s first frame, without touching the flags.
void CopyVbrHeaderFields(JobStacker& job, const MPEGData& data);

// A LAME tag for frames of no known encoder: everything zero, the encoder string "LAME3.90".
LameTag BlankLameTag();

// The LAME tag of `data`'s header frame (the Xing or Info frame before its audio), or nullopt.
std::optional<LameTag> SourceLameTag(AnalysisFile& file, const MPEGData& data);

// The LAME tag of a job (its byte range set) whose output holds frames from `from` on of a
// source whose tag is `source` (nullopt: none), after `lead` frames that only feed the decoder
// (silent ones included). Without exactness only a source tag's delay (for an output from the
// first frame) and padding (to the last) are kept. Exact, the delay also drops the lead, so a
// gapless decoder gives exactly the source's samples of the stretch. Sets WriteLame, Lame,
// VbrHeader and VbrSeekInfo (and InfoHeader for a constant-bitrate source) when a tag is
// written.
// startSkip and endTrim: samples of the first frame (of the section, after the lead) and of the
// last frame that the output leaves out (exact cuts inside frames).
void TakeLameTag(JobStacker& job, const MPEGData& data, const std::optional<LameTag>& source,
                 std::int32_t from, std::int32_t lead, bool exact, std::int32_t startSkip = 0,
                 std::int32_t endTrim = 0);

} // namespace mevrada
