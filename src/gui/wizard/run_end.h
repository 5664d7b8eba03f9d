#pragma once
// How a run of the save wizard ended, in the words of its final page.

#include "jobs/job_list.h"
#include "jobs/job_runner.h"
#include "jobs/loudness_gain.h"
#include "wizard/batch.h"

#include <string>
#include <vector>

namespace mevrada {

struct RunEnd
{
    RunEnd() = default;
    RunEnd(RunOutcome outcome, std::string text, std::string detail)
        : Outcome(outcome), Text(std::move(text)), Detail(std::move(detail))
    {
    }
    RunOutcome Outcome = RunOutcome::Finished;
    std::string Text;   // "Finished", "Cancelled", "Failed"
    std::string Detail; // what was written and where; the failed file and the reason
    // The files written, or for Batch Mode and the catalogue every file with what it got or
    // why not.
    std::vector<std::string> List;
    std::string Folder;          // where the files written are ("" when none or several)
    bool NothingWritten = false; // the overwrite question was answered Cancel
};

// `notes` (RunNotes: the leftovers removed, job building's notes) after the detail, each as a
// sentence of its own.
void AddNotes(RunEnd& end, const std::vector<std::string>& notes);

// The end of a run whose overwrite question was answered Cancel.
RunEnd OverwriteDeclined();

// What the finished jobs of `jobs` wrote, after a run of it ended as `result`; `catalogue`: the
// list made a catalogue (its rows are counted and the files without one named).
RunEnd WrittenBy(const JobList& jobs, const RunResult& result, bool catalogue);

// Batch Mode's run over `fileCount` files of `folder`: the counts, every file with what it got,
// and the first failure.
RunEnd BatchRunEnd(const BatchResult& result, int fileCount, const std::string& folder);

// Batch Mode's loudness change of the files of `folder`: the counts, every file with its
// loudness and change or why not, each album's change, the first failure.
RunEnd LoudnessRunEnd(const LoudnessGainRun& run, const std::string& folder);

// The loudness normalisation of a run's outputs (NormaliseOutputs) after what they are: each
// output's loudness and change in the list, the count in the detail; a failure fails the run.
void AddLoudness(RunEnd& end, const LoudnessGainRun& run);

} // namespace mevrada
