#pragma once
// The loudness gain change of mevrada-cli gain and batch --normalise loudness: the files
// measured, the steps planned per file or per album, each file changed in place.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/command.h"
#include "cli/result.h"
#include "jobs/loudness_gain.h"
#include "wizard/save_options.h"

namespace mevrada::cli {

struct LoudnessGainRequest
{
    std::vector<std::string> Files;
    // Per file: the album it belongs to (its files get the album's steps), numbered from 0;
    // empty, or -1 for a file, for a track of its own.
    std::vector<int> Album;
    // A name for each album in the report (its folder); "" gives "Album".
    std::vector<std::string> AlbumNames;
    double Target = -18;
    double MaxPeak = -1;
    int Workers = 1;
    bool DryRun = false;
    bool Json = false;
    bool Quiet = false;
    std::string Command = "gain";
    // Batch Mode: a file no gain change applies to (no Layer III frames, no loudness) is
    // skipped, as Batch Mode skips a file its options would not change, not a failure.
    bool SkipNothingToChange = false;
};

// Measures, plans and changes; writes the report (text or JSON) and returns the exit status.
int RunLoudnessGain(const LoudnessGainRequest& request, Output& output);

// The decibels `option` gives (`fallback` without it), or nullopt when its value is not a
// decimal number from low to high.
std::optional<double> ReadDecibels(const Arguments& args, std::string_view option, double low,
                                   double high, double fallback);

// Reads --target and --max-peak (their defaults without them) into target and maxPeak. Returns
// the usage error of a value out of range, or "".
std::string ReadTargetAndMaxPeak(const Arguments& args, double& target, double& maxPeak);

// --normalise loudness on split, export and join: the options that go with it (--target,
// --max-peak, and --album-gain where the outputs can form an album), and their reading into
// options.Loudness. Returns a usage error, or "".
std::vector<OptionSpec> LoudnessOptionSpecs(bool album);
std::string LoudnessOptionsHelp(bool album);
std::string ReadLoudnessOptions(const Arguments& args, bool album, SaveOptions& options);

// The outputs of a finished run normalised as jobs.Loudness asks, the messages written to
// stderr; into `report`: Loudness (each output's figures), for an album AlbumLoudness and
// AlbumSteps, and LoudnessFailed. Returns ExitOk when every output was changed, ExitCancelled
// when Ctrl-C stopped the measuring (no output changed), else ExitFailed.
int NormaliseRunOutputs(const JobList& jobs, int jobsFinished, const std::string& command,
                        bool quiet, Result& report, Output& output);

// "+3 steps (+4.5 dB)".
std::string StepsText(int steps);

// A loudness run's report: its messages written to stderr as they came (a file left as it is,
// an album without loudness, a limited change as a note), and its results for the report.
struct LoudnessReport
{
    std::vector<Result> Files;  // each file changed (or planned, in a dry run)
    std::string FileLine;       // the text line of one of them
    std::vector<Result> Albums; // each album with a plan
    std::string AlbumLines;     // their text lines, written
    std::vector<Result> Failed; // File and Reason of each file left as it is
};
LoudnessReport ReportLoudness(const LoudnessGainRun& run, const std::string& command, bool dryRun,
                              Output& output);

} // namespace mevrada::cli
