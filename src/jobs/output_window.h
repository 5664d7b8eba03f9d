#pragma once
// A window of an output file held in memory while the gain step rewrites the frames in it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/frame_gains.h"
#include "jobs/output_file.h"

namespace mevrada {

// Window of the output that the gain step reads, changes and writes back.
constexpr std::size_t GainWindowBytes = 4 << 20;

// A window of the output read into memory, changed there and written back as a whole, so that
// rewriting a few bytes per frame costs no system call per field.
class OutputWindow
{
public:
    // A window no larger than the span it works on (a short file needs no 4 MB buffer), and
    // never smaller than the bytes one frame's gains need.
    OutputWindow(ByteFile& file, std::int64_t span)
        : m_file(file), m_bytes(static_cast<std::size_t>(std::clamp<std::int64_t>(
                            span, MaxGainBytes, static_cast<std::int64_t>(GainWindowBytes))))
    {
    }

    // need bytes at pos, or nullptr when the file ends before them.
    std::uint8_t* At(std::int64_t pos, std::size_t need)
    {
        if (pos < m_start ||
            pos + static_cast<std::int64_t>(need) > m_start + static_cast<std::int64_t>(m_length)) {
            Flush();
            m_start = pos;
            m_length = m_file.ReadAt(pos, m_bytes.data(), m_bytes.size());
            if (need > m_length)
                return nullptr;
        }
        return m_bytes.data() + (pos - m_start);
    }
    void MarkChanged() { m_changed = true; }
    void Flush()
    {
        if (m_changed)
            m_file.WriteAt(m_start, m_bytes.data(), m_length);
        m_changed = false;
    }

private:
    ByteFile& m_file;
    std::vector<std::uint8_t> m_bytes;
    std::int64_t m_start = 0;
    std::size_t m_length = 0;
    bool m_changed = false;
};

} // namespace mevrada
