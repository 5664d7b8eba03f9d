#include "wizard/batch.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "base/file_error.h"
#include "base/file_names.h"
#include "base/files.h"
#include "jobs/file_workers.h"
#include "jobs/output_file.h"

namespace mevrada {
namespace {

// Flushes a folder's entries, so the rename that replaced a file survives a power cut.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A failure is passed over: the file has been replaced by then, and only the durability of the
    // rename is at stake.
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The runner's report for one file, shown as job `index` of the whole batch.
class FileReport final : public JobReport
{
public:
    FileReport(JobReport& outer, int index, int count, std::chrono::steady_clock::time_point start)
        : m_outer(outer), m_index(index), m_count(count), m_start(start)
    {
    }
    void JobStarted(int, int, const std::string& sourceName) override
    {
        // The runner is given one job at a time, so its own numbers are replaced by the file's
        // place in the batch.
        m_outer.JobStarted(m_index, m_count, sourceName);
    }
    void StepStarted(std::string_view text) override { m_outer.StepStarted(text); }
    void ElapsedSeconds(int) override
    {
        // The runner's own seconds are ignored; the time counts from the start of the batch and
        // does not restart with each file.
        m_outer.ElapsedSeconds(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                                    std::chrono::steady_clock::now() - m_start)
                                                    .count()));
    }
    void SetPosition(int percent) override
    {
        // Scales one file's percentage to the batch: the second of four files (index 1) at 50
        // gives (100 + 50) / 4 = 37.
        m_outer.SetPosition((m_index * 100 + percent) / std::max(m_count, 1));
    }
    bool PauseRequested() override { return m_outer.PauseRequested(); }
    bool CancelRequested() override { return m_outer.CancelRequested(); }

private:
    JobReport& m_outer;
    int m_index;
    int m_count;
    std::chrono::steady_clock::time_point m_start;
};

using Inode = std::pair<dev_t, ino_t>;

// Batch Mode on several workers. The calling thread decides, in the order of the files, what
// the sequential run decides before a file (already rewritten in this run, another name of a
// rewritten file) and keeps the inode maps; the workers plan and rewrite the files.
class BatchTasks final : public FileTasks
{
public:
    BatchTasks(const std::vector<std::string>& files, const BatchOptions& options,
               std::size_t slots)
        : m_files(files), m_options(options), m_work(slots)
    {
    }

    // Done means the slot already holds the outcome, OnWorker that Work has to produce it, and
    // AfterEarlier that the decision must wait for an earlier file.
    Start Prepare(std::size_t i, std::size_t slot, bool earlierPending) override
    {
        const std::string& path = m_files[i];
        FileWork& work = m_work[slot];
        // The slot may still hold another file's result. Deliver reads flags such as Cancelled and
        // Rewritten even for files that never reached Work, so all of it is reset.
        work = {};
        struct stat info
        {
        };
        work.Known = ::stat(path.c_str(), &info) == 0;
        // After a failed stat this is zero and means nothing, which is why every comparison asks
        // Known first.
        work.Old = {info.st_dev, info.st_ino};
        std::string error;
        work.Real = ResolvedPath(path, error);
        // A file another worker may still be rewriting under another name (or the same one)
        // waits for that outcome: only then is it known whether it was rewritten already.
        if (earlierPending) {
            // The inode catches hard links. The resolved path catches the same name even when the
            // worker's rename has just given it a new inode.
            for (const auto& [index, pending] : m_pending) {
                if ((work.Known && pending.Known && pending.Old == work.Old) ||
                    (!work.Real.empty() && pending.Real == work.Real))
                    return Start::AfterEarlier;
            }
        }
        // The new inodes are asked first: a file system may hand a freed inode number to a later
        // rewrite, and the number then stands in both maps.
        if (work.Known && m_rewritten.contains(work.Old)) {
            work.File = {path, BatchOutcome::Skipped, "already rewritten in this run"};
            return Start::Done;
        }
        if (work.Known && m_replaced.contains(work.Old)) {
            work.File = {path, BatchOutcome::Skipped,
                         "another name of " + m_replaced[work.Old] +
                             ", which was rewritten as a new file; " + path +
                             " keeps the old content"};
            return Start::Done;
        }
        // Only files that go to a worker are entered; Deliver takes them out again.
        m_pending[i] = {work.Known, work.Old, work.Real};
        return Start::OnWorker;
    }

    void Work(std::size_t i, std::size_t slot, JobReport& report) override
    {
        FileWork& work = m_work[slot];
        if (report.CancelRequested()) {
            work.Cancelled = true;
            return;
        }
        const std::string& path = m_files[i];
        try {
            JobStacker job;
            work.File = PlanBatchFile(path, m_options, true, job);
            if (work.File.Outcome != BatchOutcome::Rewritten)
                return;
            JobList jobs{job};
            const RunResult run = RunJobs(jobs, report);
            if (run.Outcome == RunOutcome::Cancelled) {
                work.Cancelled = true;
                return;
            }
            if (run.Outcome == RunOutcome::Failed) {
                work.File.Outcome = BatchOutcome::Failed;
                work.File.Reason = run.Message;
                return;
            }
            work.Rewritten = true;
            struct stat after
            {
            };
            work.NewKnown = ::stat(job.DestFile.c_str(), &after) == 0;
            work.New = {after.st_dev, after.st_ino};
            // A rename is flushed; a change in place (the inode kept) flushed its file itself.
            if (!(work.Known && work.NewKnown && work.New == work.Old))
                SyncFolder(FolderOf(job.DestFile));
        } catch (const std::exception& error) {
            work.File = {path, BatchOutcome::Failed, error.what()};
        }
    }

    bool Deliver(std::size_t i, std::size_t slot, bool) override
    {
        // After a cancel the files that were rewritten all the same are listed as such.
        FileWork& work = m_work[slot];
        // Files decided in Prepare were never entered; erase does nothing for them.
        m_pending.erase(i);
        if (work.Cancelled) {
            m_result.Cancelled = true;
            return true;
        }
        if (work.Rewritten) {
            // The maps are written here and read in Prepare, both on the calling thread, so they
            // need no lock.
            if (work.Known)
                m_replaced[work.Old] = m_files[i];
            if (work.NewKnown)
                m_rewritten[work.New] = m_files[i];
        }
        m_result.Files.push_back(std::move(work.File));
        return true;
    }

    std::string Name(std::size_t i) const override { return FileNamePart(m_files[i]); }

    BatchResult& Result() { return m_result; }

private:
    struct Pending
    {
        bool Known = false;
        Inode Old{};
        std::string Real;
    };
    // Prepare fills Known, Old and Real with the state before the rewrite, Work adds the outcome
    // and the new inode, and Deliver reads them.
    struct FileWork
    {
        bool Known = false;
        Inode Old{};
        std::string Real;
        BatchFile File;
        bool Cancelled = false;
        bool Rewritten = false;
        bool NewKnown = false;
        Inode New{};
    };

    const std::vector<std::string>& m_files;
    const BatchOptions& m_options;
    // One entry for each slot, not for each file; slots are used again.
    std::vector<FileWork> m_work;
    std::map<std::size_t, Pending> m_pending; // files on workers: what they name
    std::map<Inode, std::string> m_rewritten; // new inode -> the name rewritten
    std::map<Inode, std::string> m_replaced;  // old inode -> the name rewritten
    BatchResult m_result;
};

} // namespace

// Counts only files with an entry; those cut off by a cancel are in no count.
int BatchResult::Count(BatchOutcome outcome) const
{
    int n = 0;
    for (const BatchFile& file : Files)
        n += file.Outcome == outcome ? 1 : 0;
    return n;
}

BatchResult RunBatch(const std::vector<std::string>& files, const BatchOptions& options,
                     JobReport& report, int workers)
{
    // What a run killed earlier left in these folders goes first.
    TempFileSweep sweep;
    for (const std::string& file : files)
        sweep.Sweep(FolderOf(file));
    if (workers > 1 && files.size() > 1) {
        BatchTasks tasks(files, options, SlotCount(workers));
        const bool cancelled = RunFileTasks(files.size(), tasks, report, workers);
        BatchResult result = std::move(tasks.Result());
        result.Cancelled = result.Cancelled || cancelled;
        result.RemovedLeftovers = sweep.Removed();
        report.SetPosition(100);
        return result;
    }
    BatchResult result;
    result.RemovedLeftovers = sweep.Removed();
    const auto start = std::chrono::steady_clock::now();
    const int count = static_cast<int>(files.size());
    // A rewrite gives a file a new inode under its name. The new inodes tell a name given
    // twice (or a link to a rewritten file) from a hard link: another name of the old inode,
    // which the rename did not touch and which still holds the old audio.
    std::map<Inode, std::string> rewritten; // new inode -> the name rewritten
    std::map<Inode, std::string> replaced;  // old inode -> the name rewritten
    for (int i = 0; i < count; ++i) {
        const std::string& path = files[static_cast<std::size_t>(i)];
        FileReport fileReport(report, i, count, start);
        fileReport.JobStarted(0, 1, FileNamePart(path));
        fileReport.SetPosition(0);
        if (report.CancelRequested()) {
            result.Cancelled = true;
            break;
        }
        struct stat info
        {
        };
        const bool known = ::stat(path.c_str(), &info) == 0;
        const Inode inode{info.st_dev, info.st_ino};
        if (known && rewritten.contains(inode)) {
            result.Files.push_back({path, BatchOutcome::Skipped, "already rewritten in this run"});
            continue;
        }
        if (known && replaced.contains(inode)) {
            result.Files.push_back({path, BatchOutcome::Skipped,
                                    "another name of " + replaced[inode] +
                                        ", which was rewritten as a new file; " + path +
                                        " keeps the old content"});
            continue;
        }
        JobStacker job;
        BatchFile planned = PlanBatchFile(path, options, true, job);
        if (planned.Outcome != BatchOutcome::Rewritten) {
            result.Files.push_back(std::move(planned));
            continue;
        }
        JobList jobs{job};
        const RunResult run = RunJobs(jobs, fileReport);
        if (run.Outcome == RunOutcome::Cancelled) {
            result.Cancelled = true;
            break;
        }
        if (run.Outcome == RunOutcome::Failed) {
            planned.Outcome = BatchOutcome::Failed;
            planned.Reason = run.Message;
        } else {
            if (known)
                replaced[inode] = path;
            struct stat after
            {
            };
            const bool newKnown = ::stat(job.DestFile.c_str(), &after) == 0;
            if (newKnown)
                rewritten[{after.st_dev, after.st_ino}] = path;
            // A rename is flushed; a change in place (the inode kept) flushed its file itself.
            if (!(known && newKnown && Inode{after.st_dev, after.st_ino} == inode))
                SyncFolder(FolderOf(job.DestFile));
        }
        result.Files.push_back(std::move(planned));
    }
    report.SetPosition(100);
    return result;
}

} // namespace mevrada
