#include "base/files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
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

} // namespace

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first
    {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string MakeTempFileName(const std::string& folder, const std::string& prefix)
{
    const std::string folderName = folder.empty() ? "." : folder;
    std::string base = folderName;
    if (base.back() != '/')
        base += '/';
    std::random_device seed;
    std::mt19937 numbers(seed());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        char digits[8];
        // Four or five hex digits, like the names other programs' temporary files have.
        std::snprintf(digits, sizeof digits, "%x",
                      static_cast<unsigned>(numbers() % 0xF000 + 0x1000));
        const std::string path = base + prefix + digits + ".tmp";
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        // The message names the folder the user chose, not a name of ours they never saw.
        if (errno != EEXIST) {
            const int error = errno;
            throw FileError("cannot create a temporary file in " + folderName + ": " +
                                SystemError(error),
                            error);
        }
    }
    throw FileError("no free temporary file name in " + folderName, EEXIST);
}

void ReplaceFile(const std::string& tempFile, const std::string& destFile)
{
    struct stat old
    {
    };
    if (::stat(destFile.c_str(), &old) == 0) {
        // The new file takes the place of one the user had: it keeps its permissions and its
        // data must be on the disk before the name moves, or a crash could leave an empty file
        // where the old one was.
        const int fd = ::open(tempFile.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        // Owner and group too, where the system allows it (root rewriting a user's files in
        // Batch Mode); a user who may not give the file away keeps it as the new owner. Before
        // the mode, since a change of owner clears the set-user-ID bits.
        if (fd >= 0 && ::fchown(fd, old.st_uid, old.st_gid) != 0)
            (void)::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        bool ok = fd >= 0 && ::fchmod(fd, old.st_mode & 07777) == 0 && ::fsync(fd) == 0;
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            ::unlink(tempFile.c_str());
            throw FileError(destFile + ": cannot prepare the replacement: " + SystemError(error),
                            error);
        }
    }
    if (::rename(tempFile.c_str(), destFile.c_str()) != 0) {
        const int error = errno;
        ::unlink(tempFile.c_str());
        throw FileError(destFile + ": cannot rename " + tempFile + ": " + SystemError(error),
                        error);
    }
}

} // namespace mevrada
