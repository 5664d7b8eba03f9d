#include "jobs/wav_file.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <unistd.h>

#include "base/file_error.h"

namespace mevrada {
namespace {

constexpr int BitsPerSample = 16;

void PutLe16(std::uint8_t* at, std::uint32_t value)
{
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

void PutLe32(std::uint8_t* at, std::uint32_t value)
{
    PutLe16(at, value & 0xFFFF);
    PutLe16(at + 2, value >> 16);
}

// A RIFF size field: the 32-bit value, or all ones when the file has grown past it.
std::uint32_t SizeField(std::int64_t bytes)
{
    constexpr std::int64_t Largest = std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(std::min(bytes, Largest));
}

// The canonical header: offsets 0 "RIFF", 4 the RIFF size (what follows it), 8 "WAVE",
// 12 "fmt ", 16 its size 16, 20 format 1 (PCM), 22 channels, 24 sample rate, 28 bytes per
// second, 32 bytes per sample frame, 34 bits per sample, 36 "data", 40 the samples' bytes.
std::array<std::uint8_t, WavHeaderBytes> Header(long rate, int channels, std::int64_t dataBytes)
{
    std::array<std::uint8_t, WavHeaderBytes> h{};
    const auto blockAlign = static_cast<std::uint32_t>(channels * BitsPerSample / 8);
    std::memcpy(&h[0], "RIFF", 4);
    PutLe32(&h[4], SizeField(dataBytes + WavHeaderBytes - 8));
    std::memcpy(&h[8], "WAVEfmt ", 8);
    PutLe32(&h[16], 16);
    PutLe16(&h[20], 1);
    PutLe16(&h[22], static_cast<std::uint32_t>(channels));
    PutLe32(&h[24], static_cast<std::uint32_t>(rate));
    PutLe32(&h[28], static_cast<std::uint32_t>(rate) * blockAlign);
    PutLe16(&h[32], blockAlign);
    PutLe16(&h[34], BitsPerSample);
    std::memcpy(&h[36], "data", 4);
    PutLe32(&h[40], SizeField(dataBytes));
    return h;
}

// Writes all of `count` bytes, going on after a partial write; false with errno set otherwise.
bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t count)
{
    while (count > 0) {
        const ssize_t done = ::write(fd, bytes, count);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        bytes += done;
        count -= static_cast<std::size_t>(done);
    }
    return true;
}

} // namespace

WavFile::~WavFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void WavFile::Create(const std::string& path, long rate, int channels, std::size_t blockBytes)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (m_fd < 0) {
        const int reason = errno;
        throw FileError(path + ": cannot open: " + std::strerror(reason), reason);
    }
    m_path = path;
    m_rate = rate;
    m_channels = channels;
    m_blockBytes = std::max<std::size_t>(blockBytes, 1);
    m_dataBytes = 0;
    m_failed = false;
    m_reason = 0;
    // The header goes out with the first block, sizes 0 until Close: a file cut short by a
    // crash still shows what it is.
    const auto header = Header(rate, channels, 0);
    m_buffer.reserve(std::min(m_blockBytes, WavBlockBytes) + WavHeaderBytes);
    m_buffer.assign(header.begin(), header.end());
}

void WavFile::Fail()
{
    m_failed = true;
    m_reason = errno;
}

bool WavFile::Flush()
{
    if (m_failed) {
        errno = m_reason;
        return false;
    }
    if (m_buffer.empty())
        return true;
    const bool written = WriteAll(m_fd, m_buffer.data(), m_buffer.size());
    m_buffer.clear();
    if (!written)
        Fail();
    return written;
}

bool WavFile::Write(const std::uint8_t* bytes, std::size_t count)
{
    if (m_fd < 0 || m_failed) {
        // The reason of the write that failed first.
        errno = m_fd < 0 ? EBADF : m_reason;
        return false;
    }
    m_dataBytes += static_cast<std::int64_t>(count);
    if (m_buffer.size() + count < m_blockBytes) {
        m_buffer.insert(m_buffer.end(), bytes, bytes + count);
        return true;
    }
    if (!Flush())
        return false;
    if (count >= m_blockBytes) {
        const bool written = WriteAll(m_fd, bytes, count);
        if (!written)
            Fail();
        return written;
    }
    m_buffer.assign(bytes, bytes + count);
    return true;
}

bool WavFile::Close()
{
    if (m_fd < 0)
        return false;
    bool complete = Flush();
    if (complete) {
        const auto header = Header(m_rate, m_channels, m_dataBytes);
        std::size_t done = 0;
        while (done < header.size()) {
            const ssize_t n = ::pwrite(m_fd, header.data() + done, header.size() - done,
                                       static_cast<off_t>(done));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        complete = done == header.size();
    }
    complete = ::close(m_fd) == 0 && complete;
    m_fd = -1;
    m_buffer.clear();
    m_buffer.shrink_to_fit();
    return complete;
}

} // namespace mevrada
