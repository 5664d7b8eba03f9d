#include "analysis/analysis_file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/large_files.h"

namespace mevrada {
namespace {
constexpr std::int64_t WindowSize = 128 * 1024;
// A refill keeps this much of the file on the side the scan came from, so that reading a
// header a few bytes behind or ahead of the position that caused it does not refill again.
constexpr std::int64_t WindowSlack = 1024;
constexpr std::int64_t TailSize = 4096;

// Reads exactly `length` bytes at `offset`; returns 0, or the errno of the failure (EIO when
// the file ended early).
int ReadExactly(int fd, std::uint8_t* out, std::int64_t length, std::int64_t offset)
{
    std::int64_t done = 0;
    while (done < length) {
        const ssize_t n =
            ::pread(fd, out + done, static_cast<std::size_t>(length - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO;
        done += n;
    }
    return 0;
}
} // namespace

AnalysisFile::AnalysisFile() = default;

AnalysisFile::~AnalysisFile()
{
    Close();
}

void AnalysisFile::Open(const std::string& path)
{
    Close();
    m_path = path;
    // O_NONBLOCK: opening a FIFO must not wait for a writer; it is refused below.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        const int error = errno;
        Fail(std::string("cannot open: ") + std::strerror(error), error);
    }
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        Fail("not a regular file");
    }
    m_fd = fd;
    m_size = st.st_size;
    m_window.resize(static_cast<std::size_t>(WindowSize));
    m_tailStart = m_size;
}

void AnalysisFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_size = 0;
    m_tail.clear();
    m_windowStart = 0;
    m_windowLength = 0;
}

void AnalysisFile::Fail(const std::string& what, int systemError) const
{
    throw FileError(m_path + ": " + what, systemError);
}

void AnalysisFile::Fill(std::int64_t pos, bool backward)
{
    if (m_fd < 0)
        Fail("file is not open");
    if (pos < 0 || pos >= m_size)
        Fail("read outside the file at byte " + std::to_string(pos));
    std::int64_t start = backward ? pos + WindowSlack - WindowSize : pos - WindowSlack;
    start = std::clamp<std::int64_t>(start, 0, std::max<std::int64_t>(0, m_size - WindowSize));
    const std::int64_t length = std::min(WindowSize, m_size - start);
    if (const int error = ReadExactly(m_fd, m_window.data(), length, start); error != 0) {
        m_windowLength = 0;
        Fail(std::string("read failed: ") + std::strerror(error), error);
    }
    m_windowStart = start;
    m_windowLength = static_cast<std::uint64_t>(length);
}

std::uint8_t AnalysisFile::ReadByteSlow(std::int64_t pos)
{
    // pos >= 0 first: in a file shorter than the tail, m_size - TailSize is negative.
    if (pos >= 0 && pos >= m_size - TailSize && pos < m_size && m_fd >= 0) {
        if (m_tail.empty()) {
            m_tailStart = std::max<std::int64_t>(0, m_size - TailSize);
            m_tail.resize(static_cast<std::size_t>(m_size - m_tailStart));
            if (const int error = ReadExactly(
                    m_fd, m_tail.data(), static_cast<std::int64_t>(m_tail.size()), m_tailStart);
                error != 0) {
                m_tail.clear();
                m_tailStart = m_size;
                Fail(std::string("read failed: ") + std::strerror(error), error);
            }
        }
        return m_tail[static_cast<std::size_t>(pos - m_tailStart)];
    }
    Fill(pos, pos < m_windowStart);
    return m_window[static_cast<std::size_t>(pos - m_windowStart)];
}

const std::uint8_t* AnalysisFile::ViewSlow(std::int64_t pos, std::size_t count)
{
    if (pos < 0 || static_cast<std::int64_t>(count) > m_size - pos ||
        static_cast<std::int64_t>(count) > WindowSize - WindowSlack)
        Fail("read outside the file at byte " + std::to_string(pos));
    // The refill starts WindowSlack bytes before pos (or ends at the end of the file), so the
    // window holds all count bytes.
    Fill(pos, false);
    return m_window.data() + (pos - m_windowStart);
}

void AnalysisFile::ReadSlow(std::int64_t pos, std::uint8_t* out, std::size_t count)
{
    if (count == 0)
        return;
    if (pos < 0 || static_cast<std::int64_t>(count) > m_size - pos)
        Fail("read outside the file at byte " + std::to_string(pos));
    if (pos >= m_size - TailSize) {
        ReadByteSlow(pos); // loads the tail
        std::memcpy(out, m_tail.data() + (pos - m_tailStart), count);
        return;
    }
    while (count > 0) {
        const auto offset = static_cast<std::uint64_t>(pos - m_windowStart);
        if (offset >= m_windowLength)
            Fill(pos, pos < m_windowStart);
        const std::size_t inWindow = static_cast<std::size_t>(
            std::min<std::uint64_t>(count, m_windowLength - (pos - m_windowStart)));
        std::memcpy(out, m_window.data() + (pos - m_windowStart), inWindow);
        out += inWindow;
        pos += static_cast<std::int64_t>(inWindow);
        count -= inWindow;
    }
}

} // namespace mevrada
