#include "wizard/directory_scan.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <vector>

#include "base/process_messages.h"

namespace mevrada {
namespace {

struct Entry
{
    std::string Name;
    std::string Key;       // the name with ASCII letters folded, for the order
    bool IsFolder = false; // a real folder, not a link to one
};

// Serves the message queue, waits while paused; false when the scan is cancelled.
bool Yield(ScanReport& report)
{
    ProcessMessages();
    return WaitWhilePaused(report);
}

bool ListFolder(const std::string& folder, std::vector<Entry>& entries, std::string& error)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        error = std::strerror(errno);
        return false;
    }
    while (const dirent* item = ::readdir(dir)) {
        Entry entry;
        entry.Name = item->d_name;
        if (entry.Name == "." || entry.Name == "..")
            continue;
        entry.Key = entry.Name;
        for (char& c : entry.Key)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        if (item->d_type == DT_DIR) {
            entry.IsFolder = true;
        } else if (item->d_type == DT_UNKNOWN) {
            struct stat info
            {
            };
            const std::string path = folder + entry.Name;
            entry.IsFolder = ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
        }
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.Key != b.Key ? a.Key < b.Key : a.Name < b.Name;
    });
    return true;
}

bool Scan(JobList& jobs, const std::string& folder, const std::string& mask, bool subFolders,
          ScanReport& report)
{
    std::vector<Entry> entries;
    std::string error;
    if (!ListFolder(folder, entries, error)) {
        report.FolderSkipped(folder, error);
        return Yield(report);
    }
    // First pass: the folder's own entries.
    for (const Entry& entry : entries) {
        if (!Yield(report))
            return false;
        if (!MaskMatches(mask, entry.Name))
            continue;
        AddJob(jobs, "", "", folder + entry.Name);
        report.EntryFound(entry.Name, static_cast<int>(jobs.size()));
    }
    if (!subFolders)
        return true;
    // Second pass: the sub-folders, depth first, in the same order.
    for (const Entry& entry : entries) {
        if (!Yield(report))
            return false;
        if (entry.IsFolder && !Scan(jobs, folder + entry.Name + "/", mask, subFolders, report))
            return false;
    }
    return true;
}

} // namespace

bool MaskMatches(const std::string& mask, const std::string& name)
{
    // On the system the masks come from, "*.*" lists every entry, with or without a dot.
    if (mask == "*.*" || mask == "*")
        return true;
    return ::fnmatch(mask.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
}

bool ScanDirectory(JobList& jobs, const std::string& folder, const std::string& mask,
                   bool subFolders, ScanReport& report)
{
    std::string start = folder.empty() ? "./" : folder;
    if (start.back() != '/')
        start += '/';
    return Scan(jobs, start, mask, subFolders, report);
}

} // namespace mevrada
