#pragma once
// The options split, export and join share: the tag and volume pages of the save wizard as
// command-line options, their help texts, and --jobs.

#include <optional>
#include <string>
#include <vector>

#include "cli/command.h"
#include "wizard/save_options.h"

namespace mevrada::cli {

// The options every job command takes (tags, volume, --force, --quiet, --json).
std::vector<OptionSpec> JobOptionSpecs(bool join);

// The help text of those options.
extern const char* const JobOptionsHelp;

// The help text of --exact (split, export, batch).
extern const char* const ExactHelp;

// Sets the tag and volume pages of `options` from the command line. Returns an error text, or
// "" when the options are good. What a text option's ID3 v1 field gets when the text does not
// fit it is added to `notes`.
std::string ReadJobOptions(const Arguments& args, bool join, SaveOptions& options,
                           std::vector<std::string>& notes);

// The --jobs option of the commands that work on many files: its spec and help line.
inline const OptionSpec JobsOptionSpec{"--jobs", "", true};
inline constexpr const char* JobsOptionHelp =
    "  --jobs N             work on N files at once (default: the number of cores)\n";

// The number of workers --jobs asks for (DefaultWorkerCount() without it), or nullopt when its
// value is not a whole number 1..256.
std::optional<int> ReadJobsOption(const Arguments& args);

} // namespace mevrada::cli
