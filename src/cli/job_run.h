#pragma once
// Running a job list from the command line: the progress line, Ctrl-C as cancel, and the
// report of what the run wrote (text, or one JSON object with --json).

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "jobs/job_list.h"
#include "jobs/job_runner.h"
#include "wizard/build_save_jobs.h" // LeftoversNote
#include "wizard/planned_output.h"

namespace mevrada::cli {

// With --json, the result object of a run that ended before it wrote anything (a source that
// cannot be read, outputs that exist, a temporary file that cannot be made, a scan cancelled):
// its Outcome, no Outputs, and for a failure the file and the reason. Returns `status`.
int NothingWritten(Output& output, const Arguments& args, int status, const std::string& file,
                   const std::string& reason);

// The reason of a core failure whose message starts with `file` and ": ": the rest; otherwise
// the whole message.
std::string ReasonAbout(const std::string& file, const std::string& message);

// The run's progress line on a terminal stderr (unless quiet), with Ctrl-C as cancel.
std::unique_ptr<JobReport> MakeCliJobReport(Output& output, bool quiet);

// Tests only: sees every report of a job run of the commands, in the thread that reports, before
// the terminal line shows it, so that a test can act at a chosen point of a run: ("job", index)
// when a job starts, (step text, -1) when a step starts, ("position", percent) as the run moves.
// An empty function removes it.
using RunReportHook = std::function<void(std::string_view what, int number)>;
void SetRunReportHook(RunReportHook hook);

// Runs the jobs with a progress line on a terminal stderr (unless --quiet) and Ctrl-C as cancel,
// then prints the outputs (text, or one JSON object with --json). Each note (a request that was
// limited or partly ignored) goes to stderr first and into the JSON's "Notes". With no output
// planned nothing is run: that is a failure (exit 1), never a success that wrote nothing.
// Returns the exit status. A list of independent files (MP3 -> WAV) runs on `workers` threads.
int RunAndReport(JobList& jobs, const std::vector<PlannedOutput>& outputs, const Arguments& args,
                 Output& output, const std::string& command,
                 const std::vector<std::string>& notes = {}, int workers = 1);

} // namespace mevrada::cli
