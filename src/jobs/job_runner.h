#pragma once
// The job runner: executes a JobList from its first job to its last, reporting to the window
// (or terminal) that shows the run, which can pause and cancel it.

#include <string>
#include <string_view>
#include <vector>

#include "base/progress.h"
#include "jobs/job_list.h"
#include "jobs/threaded_wav.h"

namespace mevrada {

// What a run shows and how it is paused. SetPosition receives the share of the run done,
// 0..100; CancelRequested is polled at every yield point (at least once per 4097 bytes copied,
// once per frame walked, once per 64 frames the gain step walks).
class JobReport : public Progress
{
public:
    // Job `index` (0-based) of `count` starts; sourceName is the file name without folder.
    virtual void JobStarted(int index, int count, const std::string& sourceName) = 0;
    // A step of the job starts: "Copying MP3 Data...", "Normalising MP3..." and so on.
    virtual void StepStarted(std::string_view text) = 0;
    // Whole seconds since the run started, reported when the number changes.
    virtual void ElapsedSeconds(int seconds) { (void)seconds; }
    // PauseRequested (of Progress): while true, the run waits at its next yield point.
};

enum class RunOutcome
{
    Finished,
    Cancelled,
    Failed,
};

struct RunResult
{
    RunOutcome Outcome = RunOutcome::Finished;
    std::string File;    // the output the failed job was making
    std::string Message; // "<file>: <what failed>: <system error text>"
    int JobsFinished = 0;
    // Catalogue sources that could not be read ("<file>: <system's reason>"), of a finished run;
    // they have no row, as files that are not MPEG audio have none.
    std::vector<std::string> Unreadable;
    // Catalogue sources that were read and are not MPEG audio: they have no row either.
    std::vector<std::string> NotMpeg;
};

// Runs every job in order. Outputs are written under their TempFile names and renamed to
// DestFile atomically by the jobs that finish them. A cancel or a failure stops at once: the
// unfinished temporary output is removed, outputs finished earlier stay. A run whose outputs
// would replace one of its sources fails before writing anything. Never throws FileError.
RunResult RunJobs(JobList& jobs, JobReport& report);

// Throws FileError naming the first output that would replace a file the run reads (RunJobs
// refuses such a run before writing anything).
void CheckOutputsAreNotSources(const JobList& jobs);

// How a run may use the machine's cores.
struct RunSettings
{
    // Threads that decode one file of a WAV job (a run of several files at once gives each
    // file its share of the cores).
    WavThreading Wav;
};
RunResult RunJobs(JobList& jobs, JobReport& report, const RunSettings& settings);

} // namespace mevrada
