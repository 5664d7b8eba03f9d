#include "base/files.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <random>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_error.h"
#include "base/journal.h"
#include "base/large_files.h"

namespace mevrada {
namespace {

std::string SystemError(int error)
{
    return std::strerror(error);
}

} // namespace

std::string ResolvedPath(const std::string& path, std::string& error)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        error = std::strerror(errno);
        return {};
    }
    std::string resolved = real;
    std::free(real);
    return resolved;
}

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
        char digits[32];
        // Four or five hex digits, like the names other programs' temporary files have, then
        // the owner.
        std::snprintf(digits, sizeof digits, "%x-%ld",
                      static_cast<unsigned>(numbers() % 0xF000 + 0x1000),
                      static_cast<long>(::getpid()));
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

long TempFileOwner(const std::string& fileName)
{
    std::string_view name = fileName;
    const bool ours = name.starts_with("mp3") || name.starts_with("wav") ||
                      name.starts_with("csv") || name.starts_with(JournalPrefix);
    if (!ours || !name.ends_with(".tmp"))
        return 0;
    name = name.substr(3, name.size() - 3 - 4);
    const std::size_t dash = name.find('-');
    if (dash != 4 && dash != 5)
        return 0;
    const std::string_view hex = name.substr(0, dash), pid = name.substr(dash + 1);
    const auto isHex = [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); };
    if (!std::all_of(hex.begin(), hex.end(), isHex) || pid.empty() || pid.size() > 10 ||
        !std::all_of(pid.begin(), pid.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const long owner = std::stol(std::string(pid));
    return owner > 0 ? owner : 0;
}

std::vector<std::string> RemoveDeadTempFiles(const std::string& folder)
{
    std::vector<std::string> removed;
    const std::string folderName = folder.empty() ? "." : folder;
    DIR* listing = ::opendir(folderName.c_str());
    if (listing == nullptr)
        return removed;
    const long self = ::getpid();
    while (const dirent* entry = ::readdir(listing)) {
        const long owner = TempFileOwner(entry->d_name);
        if (owner == 0 || owner == self)
            continue;
        // kill with signal 0 only asks whether the process exists: ESRCH says it does not (EPERM
        // says it does, under another user).
        if (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)
            continue;
        const std::string path = folderName + (folderName.back() == '/' ? "" : "/") + entry->d_name;
        struct stat info
        {
        };
        if (::lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        // The journal of a change in place that its process did not finish: the file it names
        // gets its old bytes back before anything else touches it.
        if (std::string_view(entry->d_name).starts_with(JournalPrefix)) {
            try {
                const JournalRecovery recovery = RollBackJournal(path);
                if (recovery.Outcome == JournalOutcome::RolledBack)
                    removed.push_back(path + " (" + recovery.Target + " restored as it was)");
                else if (recovery.Outcome == JournalOutcome::Discarded)
                    removed.push_back(path);
            } catch (const FileError&) {
                // The file cannot be written now: the journal stays for a later run.
            }
            continue;
        }
        if (::unlink(path.c_str()) == 0)
            removed.push_back(path);
    }
    ::closedir(listing);
    return removed;
}

struct TempFileSweep::State
{
    mutable std::mutex Lock;
    std::set<std::string> Folders;
    std::vector<std::string> Removed;
};

TempFileSweep::TempFileSweep() : m_state(std::make_unique<State>()) {}

TempFileSweep::~TempFileSweep() = default;

void TempFileSweep::Sweep(const std::string& folder)
{
    const std::lock_guard<std::mutex> lock(m_state->Lock);
    if (!m_state->Folders.insert(folder.empty() ? "." : folder).second)
        return;
    for (std::string& path : RemoveDeadTempFiles(folder))
        m_state->Removed.push_back(std::move(path));
}

std::vector<std::string> TempFileSweep::Removed() const
{
    const std::lock_guard<std::mutex> lock(m_state->Lock);
    return m_state->Removed;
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
        throw FileError(destFile + ": the new file cannot take this name: " + SystemError(error),
                        error);
    }
}

std::string WithFinalName(std::string message, const std::string& tempFile,
                          const std::string& destFile)
{
    if (tempFile.empty() || destFile.empty())
        return message;
    for (std::size_t at = message.find(tempFile); at != std::string::npos;
         at = message.find(tempFile, at + destFile.size()))
        message.replace(at, tempFile.size(), destFile);
    return message;
}

} // namespace mevrada
