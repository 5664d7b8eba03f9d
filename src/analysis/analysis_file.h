#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_error.h"

namespace mevrada {

// The analyser's read-only byte file. Reads are positioned; a read before the start or past the
// end of the file throws FileError. A window of the file is kept in memory, so scans that go
// byte by byte, forward or backward, cost a memory access per byte and a system call per
// window.
class AnalysisFile
{
public:
    AnalysisFile();
    ~AnalysisFile();
    AnalysisFile(AnalysisFile&&) = delete;
    AnalysisFile(const AnalysisFile&) = delete;
    AnalysisFile& operator=(const AnalysisFile&) = delete;

    // Opens the file read-only (closing any file open before). Throws FileError.
    void Open(const std::string& path);
    void Close();
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }
    // Size in bytes at the time of opening.
    std::int64_t Size() const { return m_size; }

    std::uint8_t ReadByte(std::int64_t pos)
    {
        const auto offset = static_cast<std::uint64_t>(pos - m_windowStart);
        if (offset < m_windowLength)
            return m_window[offset];
        return ReadByteSlow(pos);
    }
    // Reads count bytes at pos into out. Throws FileError when they are not all in the file.
    void Read(std::int64_t pos, std::uint8_t* out, std::size_t count)
    {
        const auto offset = static_cast<std::uint64_t>(pos - m_windowStart);
        if (offset < m_windowLength && count <= m_windowLength - offset)
            std::memcpy(out, m_window.data() + offset, count);
        else if (pos >= m_tailStart && !m_tail.empty() &&
                 static_cast<std::int64_t>(count) <= m_size - pos)
            std::memcpy(out, m_tail.data() + (pos - m_tailStart), count);
        else
            ReadSlow(pos, out, count);
    }
    // The `count` bytes at pos, read in place: valid until the next call on the file. Meant
    // for walks that go forward through the file: a refill keeps a little of what lies before
    // pos. count is at most 64 KiB. Throws FileError when they are not all in the file.
    const std::uint8_t* View(std::int64_t pos, std::size_t count)
    {
        const auto offset = static_cast<std::uint64_t>(pos - m_windowStart);
        if (offset < m_windowLength && count <= m_windowLength - offset)
            return m_window.data() + offset;
        return ViewSlow(pos, count);
    }
    // A big-endian 16-bit word at pos.
    std::uint16_t ReadWord(std::int64_t pos)
    {
        const std::uint8_t high = ReadByte(pos);
        return static_cast<std::uint16_t>(high << 8 | ReadByte(pos + 1));
    }

private:
    std::uint8_t ReadByteSlow(std::int64_t pos);
    void ReadSlow(std::int64_t pos, std::uint8_t* out, std::size_t count);
    const std::uint8_t* ViewSlow(std::int64_t pos, std::size_t count);
    void Fill(std::int64_t pos, bool backward);
    // Throws FileError naming the file; systemError is the errno of a failed call, 0 for a read
    // outside the file.
    [[noreturn]] void Fail(const std::string& what, int systemError = 0) const;

    int m_fd = -1;
    std::string m_path;
    std::int64_t m_size = 0;
    std::vector<std::uint8_t> m_window;
    std::int64_t m_windowStart = 0;
    std::uint64_t m_windowLength = 0;
    // The last bytes of the file (where an ID3 v1 tag lies), kept apart so that looking at the
    // tag between two frames of a walk does not move the main window.
    std::vector<std::uint8_t> m_tail;
    std::int64_t m_tailStart = 0;
};

} // namespace mevrada
