#pragma once
// Batch Mode: every file found is rewritten in place with the options of the tag,
// volume and section-limit pages. Each file is its own small run: it is analysed just before
// its job is built, written to a temporary "mp3" file in its own folder, and the temporary
// file then takes the file's name in one rename (ReplaceFile), so a run killed at any moment
// leaves every file either as it was or completely rewritten.

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "analysis/mpeg_data.h"
#include "jobs/job_list.h"
#include "jobs/job_runner.h"
#include "wizard/section_options.h"

namespace mevrada {

// The section-limit page: the whole audio, or the part that starts at StartHundredths and lasts
// LengthHundredths, cut at frame starts and limited to each file's own end. The times become
// frames with each file's own frame duration (BatchSectionFrames).
struct BatchSectionLimits
{
    bool Custom = false;
    std::int64_t StartHundredths = 0;
    std::int64_t LengthHundredths = 0;
    // Exact mode: the limits in seconds instead (-1: not given so), cut at the sample.
    double StartSeconds = -1;
    double LengthSeconds = -1;
};

// A length that reaches past the end of any file: the rest of each file is kept.
inline constexpr std::int64_t RestOfEachFile = INT32_MAX;

// The frames [first, end) the limits keep of the file a record describes: start and length
// converted with HundredthsToFrames for the file's frame duration, the end limited to the
// file's frame count. Custom limits that leave no audio give first >= end.
std::pair<std::int64_t, std::int64_t> BatchSectionFrames(const BatchSectionLimits& limits,
                                                         const MPEGData& data);

// Limits from the page's two time texts "HH:MM:SS:XX" (ParseTimeText). nullopt when a text is
// not a time.
std::optional<BatchSectionLimits> BatchLimitsFromTimeTexts(const std::string& start,
                                                           const std::string& length);

// Limits from the section-limit page as the user left it: the whole audio when saveAll is ticked
// or neither custom box is; a custom start alone keeps the rest of each file, a custom length
// alone starts at the beginning. nullopt when a ticked box's text is not a time.
std::optional<BatchSectionLimits> BatchLimitsFromPage(bool saveAll, bool customStart,
                                                      const std::string& start, bool customLength,
                                                      const std::string& length);

struct BatchOptions
{
    SectionTagOptions Tags;
    SectionVolumeOptions Volume;
    BatchSectionLimits Limits;
    bool Exact = false; // a limited section starts exactly, as in SaveOptions
};

enum class BatchOutcome
{
    Rewritten, // replaced by its rewritten version (or would be, in a plan)
    Skipped,   // untouched: not MPEG audio, nothing to change, empty limits, no write permission
    Failed,    // untouched: reading or writing failed
};

// What a rewrite changes in one file.
struct BatchChanges
{
    bool Section = false;      // only the part inside the section limits is kept
    bool GainMeasured = false; // automatic normalisation measured while the file is written
    int GainSteps = 0;         // global_gain steps of 1.5 dB added to every frame
    int FadeInSeconds = 0;     // the fades asked for, when the file gets them
    int FadeOutSeconds = 0;
    bool TagV2Removed = false;
    bool TagV1Removed = false;
    bool TagFields = false; // the ticked ID3 v1 fields are written into the file's tag
    // Ticked fields that no tag of this file takes: it has no ID3 v1 tag (Batch Mode writes
    // ID3 v1 fields only into a tag a file already has) and keeps no ID3 v2 tag (which takes
    // them, a new one for a file without).
    bool TagFieldsDropped = false;
};

struct BatchFile
{
    BatchFile() = default;
    BatchFile(std::string file, BatchOutcome outcome, std::string reason)
        : File(std::move(file)), Outcome(outcome), Reason(std::move(reason))
    {
    }
    std::string File;
    BatchOutcome Outcome = BatchOutcome::Skipped;
    std::string Reason;   // why skipped or failed; for a rewrite what changes ("gain +2, tags")
    BatchChanges Changes; // a rewrite's changes (and dropped tag fields of any analysed file)
};

// The job that rewrites `path` in place, or the reason it is skipped. `path` is resolved
// first (a link rewrites its target, which stays a file). With makeTemp the temporary file is
// created in the file's folder (a failure to do so is a Failed outcome); without it TempFile
// stays empty (a dry run). The job is only returned for a Rewritten outcome.
BatchFile PlanBatchFile(const std::string& path, const BatchOptions& options, bool makeTemp,
                        JobStacker& job);

struct BatchResult
{
    std::vector<BatchFile> Files; // in the order run
    bool Cancelled = false;
    // Temporary files of processes that no longer exist, removed from the files' folders before
    // the run.
    std::vector<std::string> RemovedLeftovers;
    int Count(BatchOutcome outcome) const;
};

// Rewrites every file in order (files named twice, or by a link and by their own name, once).
// `report` sees the files as jobs 0..n-1 and the run's share as 0..100 over all of them. A
// failure of one file is recorded and the run goes on; a cancel stops at once, the file being
// written stays as it was and its temporary file is removed.
// With workers > 1 that many files are rewritten at once (see file_workers.h); the files, their
// bytes and the result are those of a run with one worker. Names of one file (the same name
// twice, a link and its target, hard links) are never worked on at the same time: a later name
// waits for the earlier one's outcome, as it would in a run of one file after another. After a
// cancel the result lists, in order, every file whose outcome is known, also files that
// finished on other workers after a file that the cancel stopped.
// What a run with `options` does to the files of a plan (PlanBatchFile for each file found,
// without temporary files), in words for the page the user starts the run from: one phrase per
// kind of change with the number of files it applies to ("set Title in 7 files; +2 steps and
// 5 s fades in 5 files"), then what is left alone and why.
struct BatchPreview
{
    int Rewritten = 0;
    int Skipped = 0;
    int Failed = 0;
    std::string Changes;            // "" when no file changes
    std::vector<std::string> Notes; // "2 files skipped: not a valid MPEG file", ...
};
BatchPreview DescribeBatchPlan(const BatchOptions& options, const std::vector<BatchFile>& plan);

// "1 file", "7 files".
std::string FileCount(int count);

// The ID3 v1 fields a tag page ticks, in page order ("Title, Artist"); "" for none.
std::string TickedTagFields(const SectionTagOptions& tags);

BatchResult RunBatch(const std::vector<std::string>& files, const BatchOptions& options,
                     JobReport& report, int workers = 1);

} // namespace mevrada
