/*
 * Holds one POSIX descriptor and moves bytes at explicit offsets, turning system errors into
 * FileError. Opening drops any descriptor still held and stores the path first, so that a failed
 * open can already be reported by name. Reads stop early only at the end of the file, while writes
 * go on until every byte is taken. Copies try the kernel first and continue through a buffer from
 * the byte it reached. Close reports a late failure, but Abandon and the destructor discard it, so
 * a writer that must know the result calls Close.
 */
#include "jobs/output_file.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_error.h"
#include "base/large_files.h"

namespace mevrada {
namespace {

std::string SystemError(int error)
{
    return std::strerror(error);
}

// Shared by all ByteFile objects of the process. Relaxed order is enough, as the flag publishes no
// other data.
std::atomic<bool> KernelCopies{true};

} // namespace

ByteFile::~ByteFile()
{
    Abandon();
}

void ByteFile::Fail(const std::string& what) const
{
    // Saved before the message is built, since allocating strings may change errno.
    const int error = errno;
    throw FileError(m_path + ": " + what + ": " + SystemError(error), error);
}

void ByteFile::OpenRead(const std::string& path)
{
    Abandon();
    m_path = path;
    m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        Fail("cannot open");
}

void ByteFile::Create(const std::string& path)
{
    Abandon();
    m_path = path;
    // O_NOFOLLOW: the temporary name must not lead somewhere else.
    m_fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (m_fd < 0)
        Fail("cannot create");
}

void ByteFile::OpenWrite(const std::string& path)
{
    Abandon();
    m_path = path;
    m_fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (m_fd < 0)
        Fail("cannot open for writing");
}

void ByteFile::Close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    // Forgotten before the close, so that after a failure the destructor does not close the same
    // number again, which may belong to another file by then.
    m_fd = -1;
    if (::close(fd) != 0)
        Fail("cannot close");
}

void ByteFile::Abandon() noexcept
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

std::int64_t ByteFile::Size() const
{
    struct stat info
    {
    };
    if (::fstat(m_fd, &info) != 0)
        Fail("cannot read the size");
    return info.st_size;
}

std::size_t ByteFile::ReadAt(std::int64_t pos, void* out, std::size_t count) const
{
    auto* bytes = static_cast<char*>(out);
    std::size_t done = 0;
    while (done < count) {
        // A call may return less than asked: with count 10 and 4 bytes read, the next one asks for
        // 6 at pos + 4.
        const ssize_t got =
            ::pread(m_fd, bytes + done, count - done, pos + static_cast<std::int64_t>(done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot read");
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

void ByteFile::WriteAt(std::int64_t pos, const void* data, std::size_t count)
{
    const auto* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < count) {
        const ssize_t put =
            ::pwrite(m_fd, bytes + done, count - done, pos + static_cast<std::int64_t>(done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Fail("cannot write");
        }
        done += static_cast<std::size_t>(put);
    }
}

std::size_t ByteFile::CopyFrom(const ByteFile& source, std::int64_t from, std::int64_t pos,
                               std::size_t count, std::vector<std::uint8_t>& buffer)
{
    std::size_t done = 0;
    // The kernel copies between two regular files without a trip through user space. It may
    // refuse (another file system: EXDEV; a file system or kernel without it: EOPNOTSUPP,
    // ENOSYS, EINVAL; a stricter sandbox: EPERM) or copy nothing although bytes remain; then the
    // rest goes by read and write, which also reports real read and write errors with the file
    // they belong to.
    if (KernelCopies.load(std::memory_order_relaxed)) {
        while (done < count) {
            // Offsets passed by pointer leave both descriptors' own positions alone. They are
            // worked out anew from done in each round.
            loff_t in = from + static_cast<std::int64_t>(done);
            loff_t out = pos + static_cast<std::int64_t>(done);
            const ssize_t copied = ::copy_file_range(source.m_fd, &in, m_fd, &out, count - done, 0);
            if (copied < 0 && errno == EINTR)
                continue;
            if (copied <= 0)
                break;
            done += static_cast<std::size_t>(copied);
        }
    }
    // An empty buffer gets 262144 bytes and stays with the caller for further copies; one that
    // already has a size keeps it.
    if (buffer.empty())
        buffer.resize(1 << 18);
    // Copying 300000 bytes with the kernel path off takes two rounds here, 262144 and then 37856
    // bytes. After a partial kernel copy, done already counts its bytes.
    while (done < count) {
        const std::size_t want = std::min(count - done, buffer.size());
        const std::size_t got =
            source.ReadAt(from + static_cast<std::int64_t>(done), buffer.data(), want);
        if (got == 0)
            break;
        WriteAt(pos + static_cast<std::int64_t>(done), buffer.data(), got);
        done += got;
    }
    return done;
}

void UseKernelCopies(bool use)
{
    KernelCopies.store(use, std::memory_order_relaxed);
}

void ByteFile::Sync()
{
    if (::fsync(m_fd) != 0)
        Fail("cannot flush to the disk");
}

} // namespace mevrada
