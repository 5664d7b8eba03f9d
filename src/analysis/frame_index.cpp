#include "analysis/frame_index.h"

#include <algorithm>

namespace mevrada {

FrameIndex::Entry FrameIndex::Before(std::int32_t frame) const
{
    if (frame < 0 || frame >= m_frames)
        return {};
    const std::int32_t kept = frame / Stride;
    return {kept * Stride, m_starts[static_cast<std::size_t>(kept)]};
}

FrameIndex::Entry FrameIndex::BeforeOffset(std::int64_t offset) const
{
    // The starts rise with the frame number: the last one at or before the offset.
    const auto after = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    if (after == m_starts.begin())
        return {};
    const auto kept = static_cast<std::int32_t>(after - m_starts.begin() - 1);
    return {kept * Stride, m_starts[static_cast<std::size_t>(kept)]};
}

} // namespace mevrada
