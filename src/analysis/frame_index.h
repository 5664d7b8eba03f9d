#pragma once
// Where the frames of a completely walked file begin, kept sparsely: the start of every
// 32nd frame. The start of any other frame is a short walk from the nearest kept one.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace mevrada {

class FrameIndex
{
public:
    // One start kept for this many frames: 8 bytes per 32 frames, about 35 KB for an hour
    // of 44.1 kHz Layer III and under 120 KB for the densest stream (Layer I at 48 kHz).
    static constexpr std::int32_t Stride = 32;

    // Counts the next frame of the walk, which begins at byte `start`.
    void Add(std::int64_t start)
    {
        if (m_frames % Stride == 0)
            m_starts.push_back(start);
        ++m_frames;
    }

    // Frames counted.
    std::int32_t Frames() const { return m_frames; }

    // Whether the frames counted lie back to back from the start to the end of the audio, each
    // a whole frame of its header's length: then any stretch from one frame start to another
    // (or to the end of the audio) is nothing but whole frames.
    bool BackToBack() const { return m_backToBack; }
    // Something else lies between frames, or a frame is not as long as its header says.
    void MarkGap() { m_backToBack = false; }

    // A frame whose start is kept and its start.
    struct Entry
    {
        std::int32_t Frame = 0;
        std::int64_t Start = -1;
    };
    // The kept frame nearest at or before `frame` (0 <= frame < Frames()); Start -1 when
    // nothing was counted or `frame` is outside the frames counted.
    Entry Before(std::int32_t frame) const;
    // The kept frame that begins nearest at or before byte `offset`; Start -1 when none does.
    Entry BeforeOffset(std::int64_t offset) const;

    // Bytes held for the starts.
    std::size_t MemoryBytes() const { return m_starts.capacity() * sizeof(std::int64_t); }

private:
    std::vector<std::int64_t> m_starts;
    std::int32_t m_frames = 0;
    bool m_backToBack = true;
};

} // namespace mevrada
