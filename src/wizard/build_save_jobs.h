#pragma once
// The jobs of one save per tool, as the save wizard and the command-line tool both build them:
// the tool's checks on its sources and outputs, its job building, and what the list needs
// before it runs. The caller runs the list (or reports why there is none).

#include <string>
#include <vector>

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "base/ask_user.h"
#include "jobs/job_list.h"
#include "jobs/loudness_gain.h"
#include "wizard/job_building.h"
#include "wizard/list_jobs.h"
#include "wizard/output_names.h"
#include "wizard/save_options.h"
#include "wizard/save_request.h"

namespace mevrada {

enum class SaveBuild
{
    Ready,    // the list is built (it may be empty: a section without frames)
    Declined, // the overwrite question was answered Cancel: the list is empty, nothing written
    Refused,  // the sources cannot make these outputs: Message says why
};

struct SaveJobs
{
    SaveBuild Outcome = SaveBuild::Ready;
    std::string Message;
    std::string File; // the output a refusal or a declined question is about, where Message
                      // does not name it
    std::vector<PlannedOutput> Planned; // the outputs of a Ready list, in order
};

// Split: one file per chosen section in `folder`; `ask` is asked the overwrite question when an
// output exists. Throws FileError when the temporary file cannot be made.
SaveJobs BuildSplitSave(JobList& jobs, AnalysisFile& file, const SectionSource& source,
                        const std::string& folder, const SaveOptions& options, AskUser& ask);

// Export of section `section` (1-based) into `outputFile`. `overSource`: the user agreed that
// the output replaces its own source (the open file trimmed to the section). Throws FileError
// when the temporary file cannot be made.
SaveJobs BuildExportSave(JobList& jobs, AnalysisFile& file, const SectionSource& source,
                         int section, const std::string& outputFile, const SaveOptions& options,
                         bool overSource);

// Join: refused when the files' sample rates or channel counts differ (a decoder cannot follow
// such a change midway); otherwise the Joiner's jobs, with a chapter per file when the options
// ask for chapters. Throws FileError when the temporary file
// cannot be made.
SaveJobs BuildJoinSave(JobList& jobs, const std::vector<MPEGData>& files,
                       const std::string& outputFile, const SaveOptions& options);

// MP3 -> WAV: one job per source. With `nameTemplate`, each WAV file is named from it with the
// fields of its source (`names`, one per source) in the folder it goes to. Refused when two
// sources would become one WAV file (File names the last such); `ask` is asked the overwrite
// question naming the WAV files that exist (File names the first of them when declined). Throws
// FileError when a temporary file cannot be made.
SaveJobs BuildWavSave(JobList& jobs, const std::vector<std::string>& sources,
                      const std::string& folder, WavPlacement placement, AskUser& ask,
                      const std::string& nameTemplate = {},
                      const std::vector<NameFields>& names = {});

// The catalogue: a row for each entry a directory scan appended to `jobs`, into `csvFile`.
// Throws FileError when the temporary file cannot be made or written.
SaveJobs BuildCatalogSave(JobList& jobs, const std::string& csvFile, bool tagColumns);

// The note that says which temporary files of runs that died were removed, as sentence text
// without its full stop ("removed 2 temporary files left by runs that ended before they
// finished: DIR/mp3a1b2-4711.tmp, ..."); "" for none.
std::string LeftoversNote(const std::vector<std::string>& removed);

// What a run of `jobs` has to tell beside its outputs: the leftovers its folders were cleared
// of, then job building's own notes (a tag copied unchanged), one sentence each.
std::vector<std::string> RunNotes(const JobList& jobs);

// Batch Mode's "album per folder": every file's album by its folder, numbered in the order the
// folders first appear; the folders, one per album, into `names`.
std::vector<int> AlbumsPerFolder(const std::vector<std::string>& files,
                                 std::vector<std::string>& names);

// Batch Mode's loudness change of `files` as `loudness` asks: each file a track of its own, or
// with Album the files of each folder one album; measured on `workers` workers.
LoudnessChangeRequest BatchLoudnessRequest(const std::vector<std::string>& files,
                                           const LoudnessNormalisation& loudness, int workers);

// The jobs of `request`'s tool by the functions above: split, export, join, WAV, and the
// catalogue of the entries a directory scan has appended to `jobs`. An export with chapters
// (not onto its own source) writes every section from the first marker to the last, a chapter
// each. Batch Mode plans and runs
// its files one at a time (RunBatch): its list stays empty.
SaveJobs BuildSaveJobs(JobList& jobs, const SaveRequest& request, const SaveOptions& options,
                       AskUser& ask);

} // namespace mevrada
