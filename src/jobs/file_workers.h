#pragma once
// Runs over many files on the threads of a WorkPool. A few workers (tasks of the pool) work on
// files at once while the calling thread (the window's, or the command-line tool's main thread)
// keeps the run's report: it polls cancel and pause, shows the overall progress and takes each
// file's result in the order of the files, so that what the run writes and reports does not
// depend on which worker finished first. Only a few results wait to be taken at any time, however
// many files there are: a worker does not start file i before file i - SlotCount(workers) is taken.

#include <cstddef>
#include <string>

#include "jobs/job_runner.h"

namespace mevrada {

class WorkPool;

// The number of workers a run uses unless told otherwise: the cores this process may run on
// (its CPU affinity, which `taskset` or a container may narrow), at least 1.
int DefaultWorkerCount();

// What a run does with each of its files. Results live in the implementation, in one of
// SlotCount(workers) places: `slot` names the place of file i while it is under way.
class FileTasks
{
public:
    enum class Start
    {
        OnWorker,     // Work(i) runs on a worker thread
        Done,         // Prepare made the result: no worker needed
        AfterEarlier, // ask again once every earlier file's result has been taken
    };

    virtual ~FileTasks() = default;

    // Calling thread, files in order, before file i starts. `earlierPending` tells whether an
    // earlier file's result is still to be taken; AfterEarlier is only taken as such then.
    virtual Start Prepare(std::size_t i, std::size_t slot, bool earlierPending) = 0;
    // A worker thread: the work of file i. `report` may be used from that thread: it keeps the
    // file's progress and step for the calling thread and answers cancel and pause of the run.
    // Must not throw.
    virtual void Work(std::size_t i, std::size_t slot, JobReport& report) = 0;
    // Calling thread, files in order: takes the result of file i. `cancelled`: the run was
    // cancelled before this result was taken (the file may still have finished). false stops
    // the run (a failure): no file starts after it and the running ones are asked to stop;
    // their results are still taken.
    virtual bool Deliver(std::size_t i, std::size_t slot, bool cancelled) = 0;
    // The file name shown while file i is the oldest one under way.
    virtual std::string Name(std::size_t i) const = 0;
};

// The places for results a run with `workers` workers needs.
std::size_t SlotCount(int workers);

// Runs files 0..count-1 on `workers` threads (at least 1). report.JobStarted names the oldest
// file under way, SetPosition gives the share of all files done (partly done ones counted by
// their own progress), ElapsedSeconds the run's time. A cancel (report.CancelRequested) starts
// no further file; the files under way see it at their next poll. A pause holds the workers at
// their next poll and starts nothing. Every file that was started is delivered before this
// returns. Returns true when the run ended by a cancel before every file was delivered.
bool RunFileTasks(std::size_t count, FileTasks& tasks, JobReport& report, int workers);
// The same on the threads of `pool`, at most `workers` files at once; the files' own work may
// post tasks to the same pool.
bool RunFileTasks(std::size_t count, FileTasks& tasks, JobReport& report, WorkPool& pool,
                  int workers);

// RunJobs on `workers` threads for a list whose jobs are independent files: MP3 -> WAV (every
// job its own output) and the catalogue (rows computed on the workers, written in order by the
// calling thread). Any other list, and workers <= 1, runs as RunJobs does. The result, the
// files written and their bytes are the same as RunJobs would give: outputs are renamed in the
// order of the jobs, and a failure or a cancel keeps the outputs renamed before it and removes
// all later ones.
RunResult RunJobsOnWorkers(JobList& jobs, JobReport& report, int workers);

} // namespace mevrada
