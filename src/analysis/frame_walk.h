#pragma once
// Walking an MPEG audio stream frame by frame, and the facts of a frame's place in its stream:
// when the next header continues the stream, how far back a Layer III frame's main data may
// begin (the bit reservoir), how many bytes of main data a frame carries, and the delay a
// decoder adds in front of the encoded signal.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "analysis/frame_header.h"
#include "analysis/mpeg_data.h"

namespace mevrada {

// Samples a Layer III decoder's output lags behind the encoded signal (the synthesis filter
// bank and the MDCT overlap): a gapless decoder skips them on top of the encoder delay, and
// drops that many fewer at the end.
inline constexpr int DecoderDelay = 529;

// The deepest a Layer III frame's main data may begin before its own side information:
// main_data_begin has 9 bits in MPEG 1 (ISO/IEC 11172-3, 2.4.1.7) and 8 bits in MPEG 2 and 2.5
// (ISO/IEC 13818-3, 2.4.1.7).
inline constexpr int ReservoirBytesMpeg1 = 511;
inline constexpr int ReservoirBytesLowerRates = 255;

constexpr int MaxReservoirBytes(const FrameHeader& h)
{
    return h.VersionCode == 3 ? ReservoirBytesMpeg1 : ReservoirBytesLowerRates;
}

// main_data_begin of a Layer III frame: the first 9 bits (MPEG 1) or 8 bits (MPEG 2/2.5) of
// the side information. `frame` holds at least the header, the CRC field when there is one and
// two more bytes.
inline int MainDataBegin(const FrameHeader& h, const std::uint8_t* frame)
{
    const std::uint8_t* side = frame + h.SideInfoOffset();
    return h.VersionCode == 3 ? (side[0] << 1 | side[1] >> 7) : side[0];
}

// Bytes of a Layer III frame's main data area: the frame (padding slot included) after its
// header, its CRC word when the protection bit asks for one, and its side information. This is
// what main_data_begin counts back through: the standard's bit reservoir consists of the main
// data areas of earlier frames only, never of their headers, CRC words or side information.
inline int MainDataBytes(const FrameHeader& h)
{
    return static_cast<int>(h.Length()) - h.SideInfoOffset() - h.Layer3SideInfoBytes();
}

// How much of a stream a following header must keep to continue it.
enum class StreamMatch
{
    // The version and the layer: they fix the frame's syntax (its side information, granules
    // and samples per frame). They are the fields of the header's first two bytes, all that a
    // search confirming a candidate frame looks at in the header after it.
    Syntax,
    // And the sample rate: a frame of another rate is another stream's, whose frames neither
    // follow in time nor share a frame duration (a lead of frames before a cut must decode at
    // the cut's own rate).
    Rate,
    // And mono or not: a decoder's output format (rate and channel count) stays the one it
    // started with, so its samples can be taken as one stretch.
    Format,
};

// Whether header b continues the stream that header a belongs to, to the degree `match` asks.
constexpr bool SameStream(const FrameHeader& a, const FrameHeader& b,
                          StreamMatch match = StreamMatch::Syntax)
{
    if (a.VersionCode != b.VersionCode || a.LayerCode != b.LayerCode)
        return false;
    if (match == StreamMatch::Syntax)
        return true;
    if (a.SampleRateIndex != b.SampleRateIndex)
        return false;
    return match == StreamMatch::Rate || a.IsMono() == b.IsMono();
}

// Whether the two bytes at `next` begin a header that continues the stream of the valid header
// h: the sync bits and the same version and layer (StreamMatch::Syntax). Only these two bytes
// are read, so a frame whose successor's later fields are damaged still counts as confirmed.
inline bool NextHeaderContinues(const FrameHeader& h, const std::uint8_t* next)
{
    if (next[0] != 0xFF || next[1] < 0xE0)
        return false;
    const std::uint8_t firstTwo[4] = {next[0], next[1], 0, 0};
    return SameStream(h, FrameHeader::Decode(firstTwo));
}

// One frame of a walk: where it starts, its header, and (Layer III) its main_data_begin.
struct WalkedFrame
{
    std::int64_t Offset = -1;
    FrameHeader Header;
    int MainDataBegin = 0; // 0 for Layers I and II; -1 when the side information is cut off

    std::int64_t End() const { return Offset + Header.Length(); }
};

// A walk from frame to frame: each frame's header is read where the one before ends, nothing
// between them. It needs only a frame start to begin with and stops at the first bytes that are
// no valid header (damage, a tag, the end). It does not search: walks that must step over
// damage use the analyser's frame step (StepFrame), which does.
//
// `Bytes` gives the bytes of the stream: `const std::uint8_t* operator()(std::int64_t pos,
// std::size_t count)` returns count bytes at pos, or nullptr when the stream ends before them.
template <typename Bytes> class FrameWalker
{
public:
    // A walk from the frame start `from` through the frames that start before `end`.
    FrameWalker(Bytes bytes, std::int64_t from, std::int64_t end)
        : m_bytes(bytes), m_position(from), m_end(end)
    {
    }

    // The next frame; false at `end`, or where the bytes are not a valid header (Broken()
    // tells which), and from then on.
    bool Next(WalkedFrame& frame)
    {
        if (m_stopped || m_position >= m_end) {
            m_stopped = true;
            return false;
        }
        const std::uint8_t* bytes = m_bytes(m_position, 4);
        if (bytes == nullptr)
            return Stop();
        frame.Header = FrameHeader::Decode(bytes);
        if (!frame.Header.IsValid())
            return Stop();
        frame.Offset = m_position;
        frame.MainDataBegin = 0;
        if (frame.Header.LayerCode == 1) {
            // A frame cut off inside its side information has no main_data_begin to tell; the
            // caller sees that it is cut short from its end.
            bytes =
                m_bytes(m_position, static_cast<std::size_t>(frame.Header.SideInfoOffset() + 2));
            frame.MainDataBegin =
                bytes != nullptr ? mevrada::MainDataBegin(frame.Header, bytes) : -1;
        }
        m_position += frame.Header.Length();
        return true;
    }

    // Where the next frame would start: after the last frame walked.
    std::int64_t Position() const { return m_position; }
    // The walk stopped at bytes that are no frame header (before `end`).
    bool Broken() const { return m_broken; }

private:
    bool Stop()
    {
        m_stopped = true;
        m_broken = true;
        return false;
    }

    Bytes m_bytes;
    std::int64_t m_position;
    std::int64_t m_end;
    bool m_stopped = false;
    bool m_broken = false;
};

// A walk with the analyser's frame step (StepFrame), which searches past bytes that are no
// frame: what the gain scan counts as the file's frames, and what a walk must repeat to give a
// frame the scan's own number. The steps follow one another from where the last one says the
// next frame begins, until a step reports none (after the last frame of the audio, or where no
// frame follows).
//
// A step that stands on a frame whose end is confirmed is taken from the file's window without
// the analyser's set-up (its tag look-ups, its search window): the header at the position is
// valid and either the frame ends exactly at the end of the audio, or the next header follows
// it (continuing the stream by NextHeaderContinues, or a whole valid header of another version
// or layer). That is what the analyser's step accepts first, with the same result; anything
// else (bytes between frames, the end of the file, a damaged frame) goes to StepFrame, which
// searches.
class FrameSteps
{
public:
    // From `from` through the open `file` of `fileSize` bytes; `record` names the file (it takes
    // the header fields of the frames StepFrame reports). assumeTagV1: an ID3 v1 tag ends the
    // file.
    FrameSteps(AnalysisFile& file, MPEGData record, std::int64_t from, std::int64_t fileSize,
               bool assumeTagV1);

    // The next step; false once a step has reported no next frame (that step itself is still
    // given).
    bool Next(FrameStep& step)
    {
        if (m_ended)
            return false;
        if (m_audioEnd < 0 || !StepInWindow(step))
            step = SearchingStep();
        m_position = step.Next;
        // A step reports the frame after it by a position above 0: the one that follows a frame.
        if (m_position <= 0) {
            m_position = -1;
            m_ended = true;
        }
        return true;
    }
    // Where the next step starts: -1 after the last one.
    std::int64_t Position() const { return m_position; }

private:
    bool StepInWindow(FrameStep& step)
    {
        if (m_position + 4 > m_audioEnd)
            return false;
        const FrameHeader h = FrameHeader::Decode(m_file.View(m_position, 4));
        if (!h.IsValid())
            return false;
        const std::int64_t next = m_position + h.Length();
        if (next == m_audioEnd) {
            step = {m_audioEnd, -1, m_position};
            return true;
        }
        if (next >= m_audioEnd - 3)
            return false;
        // Frames of another version or layer inside the stream: a whole valid header.
        if (!NextHeaderContinues(h, m_file.View(next, 2)) &&
            (next + 4 > m_file.Size() || !FrameHeader::Decode(m_file.View(next, 4)).IsValid()))
            return false;
        step = {m_position, next, m_position};
        return true;
    }
    FrameStep SearchingStep();

    AnalysisFile& m_file;
    MPEGData m_record;
    std::int64_t m_position;
    std::int64_t m_fileSize;
    bool m_assumeTagV1;
    // The end of the audio as every step sees it; known once StepFrame has looked.
    std::int64_t m_audioEnd = -1;
    bool m_ended = false;
};

// The bytes of an open AnalysisFile for a FrameWalker: nullptr past its end; a read the
// system refuses throws FileError.
struct AnalysisFileBytes
{
    AnalysisFile* File;
    const std::uint8_t* operator()(std::int64_t pos, std::size_t count) const
    {
        if (pos < 0 || pos + static_cast<std::int64_t>(count) > File->Size())
            return nullptr;
        return File->View(pos, count);
    }
};

// The bytes of a file for a FrameWalker, read a large block at a time: a walk through a whole
// file makes a system call per block, not per frame.
class FileBlocks
{
public:
    // Reads up to `count` bytes at `pos` into `out`; fewer (0) at the end of the file. May throw.
    using ReadFunction =
        std::function<std::size_t(std::int64_t pos, std::uint8_t* out, std::size_t count)>;

    FileBlocks(ReadFunction read, std::size_t blockBytes);
    // The file open as `fd`, read with pread; a read that fails ends the bytes there.
    explicit FileBlocks(int fd, std::size_t blockBytes = 1 << 20);

    // count bytes at pos, or nullptr when the file ends before them; valid until the next call.
    const std::uint8_t* operator()(std::int64_t pos, std::size_t count);

private:
    ReadFunction m_read;
    std::vector<std::uint8_t> m_bytes;
    std::int64_t m_start = 0;
    std::size_t m_length = 0;
};

} // namespace mevrada
