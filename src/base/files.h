#pragma once
// Files of the core: the folder of a path, whether two paths name one file, temporary files and
// the safe way to give an output its final name.

#include <memory>
#include <string>
#include <vector>

namespace mevrada {

// Creates a new empty file "<prefix><hex digits>-<process id>.tmp" in `folder` (O_CREAT |
// O_EXCL, trying further numbers on a collision) and returns its path. The name records the
// process that owns the file, so that a later run can tell a file left by a process that died
// (kill -9, a crash, a power cut) from one that is still being written. Throws FileError when
// the folder is missing or not writable.
std::string MakeTempFileName(const std::string& folder, const std::string& prefix);

// The id of the process that owns a temporary file of ours by its name ("mp34d57-812.tmp" gives
// 812, with the prefixes "mp3", "wav", "csv" and "jnl" (journals, base/journal.h)), or 0 when the
// name is not one of ours.
long TempFileOwner(const std::string& fileName);

// Removes the temporary files of ours in `folder` whose owning process no longer exists (regular
// files only; those of this process and of running ones stay). A journal of a change in place
// that such a process left is rolled back first (RollBackJournal): its file holds its old bytes
// again; the path listed then says so ("<journal> (<file> restored as it was)"). A journal that
// cannot be applied stays. Returns the paths removed. Nothing is thrown: a folder that cannot be
// listed has nothing removed.
std::vector<std::string> RemoveDeadTempFiles(const std::string& folder);

// The folders of one run, each swept once by RemoveDeadTempFiles before the run's first
// temporary file there; it keeps what was removed, for the run's report. Safe to use from
// several threads.
class TempFileSweep
{
public:
    TempFileSweep();
    ~TempFileSweep();
    TempFileSweep(const TempFileSweep&) = delete;
    TempFileSweep& operator=(const TempFileSweep&) = delete;

    // Sweeps `folder` unless this object has swept it already.
    void Sweep(const std::string& folder);
    // The files removed so far, in the order they were found.
    std::vector<std::string> Removed() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// Gives tempFile the name destFile in one rename(2): an existing destFile stays whole until the
// new file takes its place, and the new file then keeps its permission bits (and its owner and
// group where the system allows), its data flushed to the disk before. When the rename fails,
// tempFile is removed and FileError thrown; destFile is untouched.
void ReplaceFile(const std::string& tempFile, const std::string& destFile);

// A message about a temporary file told with the name the user asked for: every tempFile in it
// becomes destFile (the user never saw the temporary name).
std::string WithFinalName(std::string message, const std::string& tempFile,
                          const std::string& destFile);

// The absolute path of `path` with every link and "." or ".." resolved (realpath(3)), or "" with
// the system's reason in `error` when it cannot be resolved.
std::string ResolvedPath(const std::string& path, std::string& error);

// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);

// True when both paths name the same existing file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);

} // namespace mevrada
