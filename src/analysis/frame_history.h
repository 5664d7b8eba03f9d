#pragma once
// What a frame's decoded samples depend on besides its own bytes, so that a stretch of a stream
// can be written in a form a decoder turns into exactly the samples it gives inside the whole
// stream.
//
// A Layer III granule's output overlaps the previous granule's (the IMDCT's second half), and
// the synthesis filter bank keeps the last 16 subband vectors. For MPEG 1 (two granules of 576
// samples per frame) both come from the previous frame alone; for MPEG 2 and 2.5 (one granule of
// 576 samples) the previous frame's own output depends on the frame before it, so two frames
// are needed. A Layer III frame's main data may also begin up to main_data_begin bytes back in
// the main data areas of earlier frames (the bit reservoir). Layers I and II have no reservoir,
// but the filter memory spans one Layer II frame (36 vectors) and two Layer I frames (12 each).

#include <cstdint>
#include <span>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/frame_header.h"
#include "analysis/frame_walk.h"
#include "analysis/mpeg_data.h"

namespace mevrada {

// Frames before a frame whose decoding its output depends on.
int HistoryFrames(const FrameHeader& h);

// The frames a stretch starting at frame s needs before it: a run of whole frames of the source
// that ends where frame s starts, and the bytes of main data the first of them reads from
// before it (empty when it reads none).
struct FrameLead
{
    std::int64_t Offset = -1; // source offset of the first frame of the run
    std::int32_t Frames = 0;  // frames in the run
    FrameHeader First;        // the header of frame s
    std::vector<std::uint8_t> Reservoir;
};

// The lead of frame s of `data`'s file, whose start is at byte sOffset: found from the
// estimate FrameToOffset gives a few frames further back and a walk forward from there to
// sOffset (from the start of the audio when the estimate is not a frame start that leads
// there). Frames == 0 for s == 0. Opens and closes `file` itself. Returns false when no walk
// arrives at sOffset or the bytes there are not a frame header of the same stream (a damaged
// stream).
bool FindFrameLead(AnalysisFile& file, const MPEGData& data, std::int32_t s, std::int64_t sOffset,
                   FrameLead& lead);

// The start of frame f of `data`'s audio by a walk from its first frame, header to header:
// exact where an estimate may miss by a frame, at the cost of reading every header before it.
// -1 when the walk meets bytes that are no frame first. Opens and closes `file` itself.
std::int64_t WalkToFrame(AnalysisFile& file, const MPEGData& data, std::int32_t f);

// A frame with the stream parameters of `like` that decodes to silence (Layer III: all side
// information zero, so main_data_begin 0 and no coded bits; Layers I and II: no bit allocated)
// and whose last bytes are `tail`: the reservoir a following Layer III frame reads. A Layer III
// frame keeps the protection bit of `like` (and gets its CRC), Layers I and II get no CRC; no
// padding; the smallest bitrate whose main data area holds the tail (the largest when none
// does, and then only the tail's last bytes). Empty when `like` holds a reserved
// version, layer, sample-rate or emphasis code.
std::vector<std::uint8_t> MakeSilentFrame(const FrameHeader& like,
                                          std::span<const std::uint8_t> tail);

} // namespace mevrada
