/*
 * Supplies what the header's inline walks fall back on: the searching step for a position the
 * window cannot confirm, and a block buffer that answers small reads from memory until one leaves
 * the held range.
 */
#include "analysis/frame_walk.h"

#include <cerrno>
#include <unistd.h>

namespace mevrada {

FrameSteps::FrameSteps(AnalysisFile& file, MPEGData record, std::int64_t from,
                       std::int64_t fileSize, bool assumeTagV1)
    : m_file(file), m_record(std::move(record)), m_position(from), m_fileSize(fileSize),
      m_assumeTagV1(assumeTagV1)
{
}

FrameStep FrameSteps::SearchingStep()
{
    const FrameStep step = StepFrame(m_file, m_record, m_position, m_fileSize, m_assumeTagV1);
    // Until the first search sets this, Next cannot try StepInWindow.
    m_audioEnd = m_record.AudioEnd;
    return step;
}

FileBlocks::FileBlocks(ReadFunction read, std::size_t blockBytes)
    : m_read(std::move(read)), m_bytes(blockBytes)
{
}

FileBlocks::FileBlocks(int fd, std::size_t blockBytes)
    : FileBlocks(
          [fd](std::int64_t pos, std::uint8_t* out, std::size_t count) -> std::size_t {
              for (;;) {
                  const ssize_t got = ::pread(fd, out, count, static_cast<off_t>(pos));
                  // An interrupted read would otherwise pass for the end of the file.
                  if (got < 0 && errno == EINTR)
                      continue;
                  return got < 0 ? 0 : static_cast<std::size_t>(got);
              }
          },
          blockBytes)
{
}

const std::uint8_t* FileBlocks::operator()(std::int64_t pos, std::size_t count)
{
    if (pos < m_start ||
        pos + static_cast<std::int64_t>(count) > m_start + static_cast<std::int64_t>(m_length)) {
        if (count > m_bytes.size())
            m_bytes.resize(count);
        // With 1048576 bytes held from 0, 4 bytes at 1048574 end at 1048578, so the block restarts
        // at 1048574 and holds them in one piece.
        m_start = pos;
        m_length = 0;
        while (m_length < m_bytes.size()) {
            const std::size_t got = m_read(pos + static_cast<std::int64_t>(m_length),
                                           m_bytes.data() + m_length, m_bytes.size() - m_length);
            if (got == 0)
                break;
            m_length += got;
        }
        // The bytes that did arrive stay held, so a shorter request here can still succeed.
        if (count > m_length)
            return nullptr;
    }
    return m_bytes.data() + (pos - m_start);
}

} // namespace mevrada
