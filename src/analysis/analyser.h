#pragma once
// The MP3 file analyser: the one reader of MPEG frames. It works in three modes:
//  - full analysis: finds the first frame (after a leading tag), a Xing or Info header frame,
//    a trailing ID3 v1 tag, APEv2 and Lyrics3 v2 tags before it, the end of the audio, constant or
//    variable bitrate and the frame count;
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

// The message of a file that was read and is not MPEG audio.
inline constexpr const char* NotValidText = "Not a Valid MPEG File.";

// Why a full analysis gave NotValid.
struct AnalysisProblem
{
    // The errno when the file could not be looked at, opened or read (ENOENT, EACCES, EIO);
    // 0 when it was read and is not usable MPEG audio (or is a folder, or empty).
    int SystemError = 0;
    // The system's reason ("No such file or directory", "cannot open: Permission denied",
    // "read failed: Input/output error"), "is a folder", "the file is empty", or NotValidText;
    // "" for a valid file.
    std::string Reason;
};

// The same, and why a file was not valid. Throws std::bad_alloc when memory runs out; never
// anything else.
std::int32_t AnalyseFile(AnalysisFile& file, const std::string& path, MPEGData& data,
                         AnalysisProblem& problem);

// One step of a frame walk.
struct FrameStep
{
    // Start of the frame found; the end of the audio when the frame found ends exactly there;
    // -1 when no frame was found or a read failed.
    std::int64_t Frame = -1;
    // Start of the frame after it; -1 when Frame is the end of the audio or -1.
    std::int64_t Next = -1;
    // Start of the frame found, also of the last one (whose step reports the end of the audio
    // in Frame); -1 when none was found.
    std::int64_t Start = -1;
};

// One step of a frame walk through the open `file` of `fileSize` bytes, starting at startPos.
// `data`'s header fields become those of the frame found; data.FileName must name the file
// `file` holds open. The walk continues from Next while Next is above 0.
FrameStep StepFrame(AnalysisFile& file, MPEGData& data, std::int64_t startPos,
                    std::int64_t fileSize, bool assumeTagV1);

struct FrameBoundary
{
    std::int64_t Position = -1; // -1 when no boundary was found
    std::string BitrateText;    // kbit/s of the frame that ends at Position
};

// Backward search in the file at `path` (opened and closed here) for a frame of the given
// version and layer codes: the start of the frame that holds byte startPos - 4, or startPos
// itself when a frame ends exactly there (startPos 0 = the end of the audio).
FrameBoundary FindFrameBoundary(AnalysisFile& file, const std::string& path, MPEGData& data,
                                std::int64_t startPos, std::uint8_t matchVersion,
                                std::uint8_t matchLayer);

} // namespace mevrada
