#include "analysis/frame_index.h"

namespace mevrada {

FrameIndex::Entry FrameIndex::Before(std::int32_t frame) const
{
    if (frame < 0 || frame >= m_frames)
        return {};
    const std::int32_t kept = frame / Stride;
    return {kept * Stride, m_starts[static_cast<std::size_t>(kept)]};
}

} // namespace mevrada
