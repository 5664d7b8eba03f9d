#pragma once
// The directory scan: a folder, a file mask and a sub-folder switch become one job per
// entry found, with only SourceFile set.

#include <string>

#include "base/progress.h"
#include "jobs/job_list.h"

namespace mevrada {

// What a scan shows and how it is paused and cancelled (the wizard's final page, the terminal).
// A scan has no share done to show; its pause and cancel are those of Progress: while paused,
// the scan waits before its next entry.
class ScanReport : public Progress
{
public:
    void SetPosition(int) override {}
    // An entry became job number `count` (1-based): Final_Current and Final_Total.
    virtual void EntryFound(const std::string& name, int count)
    {
        (void)name;
        (void)count;
    }
    // A folder could not be listed (missing, no access); the scan goes on without it.
    virtual void FolderSkipped(const std::string& folder, const std::string& reason)
    {
        (void)folder;
        (void)reason;
    }
    bool CancelRequested() override { return false; }
};

// True when `name` matches the mask as on the original system: case-insensitively, with "*.*"
// matching every name (also one without a dot).
bool MaskMatches(const std::string& mask, const std::string& name);

// Appends a job for every entry of `folder` that matches `mask` (files and sub-folders alike,
// "." and ".." never), then, with subFolders, scans each sub-folder the same way, depth first.
// Entries are taken in name order, case-insensitively (then by bytes), so runs are repeatable.
// Symbolic links to folders are listed when they match but never entered (no loops); links to
// files are listed. A folder that cannot be listed adds nothing. The folder may end in '/'.
// Returns false when the report cancelled the scan (the jobs found so far stay in the list).
bool ScanDirectory(JobList& jobs, const std::string& folder, const std::string& mask,
                   bool subFolders, ScanReport& report);

} // namespace mevrada
