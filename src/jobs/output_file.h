#pragma once
// Byte files of the job runner. The temporary names and the safe way to give an output its
// final name are in base/files.h, which comes with this header.

#include "base/files.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mevrada {

// A file opened for positioned reads and writes (or reads only). Every failure throws
// FileError with the path and the system's error text.
class ByteFile
{
public:
    ByteFile() = default;
    ~ByteFile();
    ByteFile(const ByteFile&) = delete;
    ByteFile& operator=(const ByteFile&) = delete;

    // Opens an existing file read-only.
    void OpenRead(const std::string& path);
    // Opens for reading and writing, creating the file or emptying it.
    void Create(const std::string& path);
    // Opens an existing file for reading and writing, keeping its bytes.
    void OpenWrite(const std::string& path);
    // Closes; throws when the system reports a failure of earlier writes.
    void Close();
    // Closes without reporting anything (cleanup after a failure).
    void Abandon() noexcept;
    bool IsOpen() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    std::int64_t Size() const;
    // Reads up to count bytes at pos; returns the number read (0 at the end of the file).
    std::size_t ReadAt(std::int64_t pos, void* out, std::size_t count) const;
    // Writes all count bytes at pos.
    void WriteAt(std::int64_t pos, const void* data, std::size_t count);
    // Copies up to count bytes of `source` at `from` to this file at pos; returns the number
    // copied, fewer only when the source ends first. The kernel copies them (copy_file_range)
    // where the file systems allow it, without passing them through this process; where it
    // refuses, they go through `buffer` by read and write. The bytes written are the same.
    std::size_t CopyFrom(const ByteFile& source, std::int64_t from, std::int64_t pos,
                         std::size_t count, std::vector<std::uint8_t>& buffer);
    // Flushes the data to the disk (fsync).
    void Sync();

private:
    [[noreturn]] void Fail(const std::string& what) const;

    int m_fd = -1;
    std::string m_path;
};

// Tests only: false makes every ByteFile::CopyFrom go by read and write, as on a file system that
// refuses in-kernel copies (true, the default, lets the kernel copy where it can).
void UseKernelCopies(bool use);

} // namespace mevrada
