#pragma once
// The MP3 file analyser: the one reader of MPEG frames. It works in three modes:
//  - full analysis: finds the first frame (after a leading tag), a Xing header, a trailing
//    ID3 v1 tag, the end of the audio, constant or variable bitrate and the frame count;
//  - frame stepping: through a file the caller holds open, from one frame to the next;
//  - boundary search: backward from a byte position to a frame boundary.
// Every mode scans byte by byte within a bounded window and calls ProcessMessages() after
// each byte it rejects.

#include <cstdint>
#include <string>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"

namespace mevrada {

// Result of a full analysis.
inline constexpr std::int32_t ValidMpegFile = 100;
inline constexpr std::int32_t NotValid = -1;

// The analyser with all its arguments. Direction 1 scans forward, 0 backward. FileIsOpen = 1
// is frame stepping: `file` is already open and KnownSize is its size. AssumeTagV1 = 1 excludes
// the last 128 bytes without reading them. NextPos is set to -1 on entry. Returns 100 or -1
// for a full analysis, a frame position for stepping, a boundary for a backward search, and -1
// whenever nothing was found or a read failed. Never throws.
std::int64_t AnalyseMpegFile(AnalysisFile& file, std::uint8_t Direction,
                             const std::string& FileName, MPEGData& Data, std::int64_t StartPos,
                             std::uint8_t MatchVersion, std::uint8_t MatchLayer,
                             std::string& BitrateOut, std::uint8_t AssumeTagV1,
                             std::uint8_t FileIsOpen, std::int64_t KnownSize,
                             std::int64_t& NextPos);

// Full analysis of a file into `data`: ValidMpegFile (100) or NotValid (-1). Opens and closes
// `file` itself.
std::int32_t AnalyseFile(AnalysisFile& file, const std::string& path, MPEGData& data);

// One step of a frame walk through the open `file` of `fileSize` bytes, starting at startPos.
// Returns the start of the frame found and sets nextPos to the frame after it. When the frame
// found ends exactly at the end of the audio it returns that end and leaves nextPos at -1; when
// no frame is found (or a read fails) it returns -1 with nextPos -1. `data`'s header fields are
// those of the frame found; data.FileName must name the file `file` holds open. Pass the walk's
// position variable as both startPos and nextPos.
std::int64_t StepFrame(AnalysisFile& file, MPEGData& data, std::int64_t startPos,
                       std::int64_t fileSize, bool assumeTagV1, std::int64_t& nextPos);

// Backward search in the file at `path` (opened and closed here) for a frame of the given
// version and layer codes: returns the start of the frame that holds byte startPos - 4, or
// startPos itself when a frame ends exactly there (startPos 0 = the end of the audio); -1 when
// none is found. bitrateOut receives the bitrate text of the frame that confirmed the result.
std::int64_t FindFrameBoundary(AnalysisFile& file, const std::string& path, MPEGData& data,
                               std::int64_t startPos, std::uint8_t matchVersion,
                               std::uint8_t matchLayer, std::string& bitrateOut);

} // namespace mevrada
