#pragma once
// What split, export and join share: the options of the save wizard's pages, the run with its
// progress line, and the result report.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/gain_scan.h"
#include "analysis/mpeg_data.h"
#include "cli/command.h"
#include "jobs/job_list.h"
#include "jobs/job_runner.h"
#include "wizard/job_building.h" // PlannedOutput
#include "wizard/save_options.h"

namespace mevrada::cli {

// The options every job command takes (tags, volume, --force, --quiet, --json).
std::vector<OptionSpec> JobOptionSpecs(bool join);

// The help text of those options.
extern const char* const JobOptionsHelp;

// The help text of --exact (split, export, batch).
extern const char* const ExactHelp;

// A position of exact mode in seconds with a fraction and a trailing 's' ("83.25s"): the frame
// that holds the source's decoded sample at that time (as a gapless decoder counts, from its
// first sample) and the samples of that frame before it.
struct SamplePosition
{
    std::int64_t Frame = 0;
    std::int32_t Inside = 0;
    bool Moved = false; // a Layer I or II stream: the nearest frame start instead (FrameSample)
};
// The note for a position in seconds that names the nearest frame start instead.
std::string MovedPositionNote(std::string_view text, std::int64_t frame, const MPEGData& data);
bool IsSecondsText(std::string_view text);
// The number of seconds of such a text; nullopt when it is not one.
std::optional<double> ParseSeconds(std::string_view text);
// nullopt when the text is not such a time.
std::optional<SamplePosition> SecondsPosition(std::string_view text, AnalysisFile& file,
                                              const MPEGData& data);

// Sets the tag and volume pages of `options` from the command line. Returns an error text, or
// "" when the options are good. What a text option's ID3 v1 field gets when the text does not
// fit it is added to `notes`.
std::string ReadJobOptions(const Arguments& args, bool join, SaveOptions& options,
                           std::vector<std::string>& notes);

// Analyses path as the editor does when it opens a file: the analysis, then the gain scan, which
// gives the frame count that positions run to and the average gain that automatic
// normalisation starts from. The scan shows its progress on a terminal and stops on Ctrl-C.
// Returns ExitOk, ExitFailed (the reason written to err) or ExitCancelled.
// `reason`, when given, receives the reason of a failure.
int OpenSource(const std::string& path, AnalysisFile& file, MPEGData& data,
               GainProfileData& profile, Output& output, std::string* reason = nullptr);

// Analyses a file given on the command line. false, with "FILE: reason" written, when it is not
// MPEG audio or cannot be read (the reason is the system's when there is one, and is also put
// into `reason` when given).
bool AnalyseListFile(const std::string& path, AnalysisFile& file, MPEGData& data, Output& output,
                     std::string* reason = nullptr);

// With --json, the result object of a run that ended before it wrote anything (a source that
// cannot be read, outputs that exist, a temporary file that cannot be made, a scan cancelled):
// its Outcome, no Outputs, and for a failure the file and the reason. Returns `status`.
int NothingWritten(Output& output, const Arguments& args, int status, const std::string& file,
                   const std::string& reason);

// The reason of a core failure whose message starts with `file` and ": ": the rest; otherwise
// the whole message.
std::string ReasonAbout(const std::string& file, const std::string& message);

// The --jobs option of the commands that work on many files: its spec and help line.
inline const OptionSpec JobsOptionSpec{"--jobs", "", true};
inline constexpr const char* JobsOptionHelp =
    "  --jobs N             work on N files at once (default: the number of cores)\n";

// The number of workers --jobs asks for (DefaultWorkerCount() without it), or nullopt when its
// value is not a whole number 1..256.
std::optional<int> ReadJobsOption(const Arguments& args);

// The run's progress line on a terminal stderr (unless quiet), with Ctrl-C as cancel.
std::unique_ptr<JobReport> MakeCliJobReport(Output& output, bool quiet);

// Tests only: sees every report of a job run of the commands, in the thread that reports, before
// the terminal line shows it, so that a test can act at a chosen point of a run: ("job", index)
// when a job starts, (step text, -1) when a step starts, ("position", percent) as the run moves.
// An empty function removes it.
using RunReportHook = std::function<void(std::string_view what, int number)>;
void SetRunReportHook(RunReportHook hook);

// The note that says which temporary files of runs that died were removed ("" for none).
std::string LeftoversNote(const std::vector<std::string>& removed);

// The note for volume options given for a stream whose gain cannot be changed (only Layer III
// frames carry global_gain fields), or "" when there is nothing to say.
std::string VolumeOptionsNote(const Arguments& args, const MPEGData& data);

// Runs the jobs with a progress line on a terminal stderr (unless --quiet) and Ctrl-C as cancel,
// then prints the outputs (text, or one JSON object with --json). Each note (a request that was
// limited or partly ignored) goes to stderr first and into the JSON's "Notes". With no output
// planned nothing is run: that is a failure (exit 1), never a success that wrote nothing.
// Returns the exit status. A list of independent files (MP3 -> WAV) runs on `workers` threads.
int RunAndReport(JobList& jobs, const std::vector<PlannedOutput>& outputs, const Arguments& args,
                 Output& output, const std::string& command,
                 const std::vector<std::string>& notes = {}, int workers = 1);

} // namespace mevrada::cli
