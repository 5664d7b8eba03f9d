// mevrada-cli batch: Batch Mode, every MPEG file of the paths rewritten in place.

#include <algorithm>
#include <climits>
#include <ostream>
#include <sstream>
#include <sys/stat.h>

#include "analysis/level/loudness.h"
#include "base/file_names.h"
#include "base/files.h"
#include "cli/command.h"
#include "cli/job_options.h"
#include "cli/job_run.h"
#include "cli/loudness_gain.h"
#include "cli/result.h"
#include "cli/scan_report.h"
#include "cli/seconds_positions.h"
#include "editor/time_text.h"
#include "wizard/batch.h"
#include "wizard/build_save_jobs.h"
#include "wizard/directory_scan.h"

namespace mevrada::cli {
namespace {

// The wording of an outcome in the text report. In a dry run Rewritten means only that the file
// would be rewritten, so that one outcome needs two wordings.
std::string_view OutcomeName(BatchOutcome outcome, bool dryRun)
{
    switch (outcome) {
    case BatchOutcome::Rewritten:
        return dryRun ? "would rewrite" : "rewritten";
    case BatchOutcome::Skipped:
        return "skipped";
    case BatchOutcome::Failed:
        return "failed";
    }
    // Reached only by a value outside the three outcomes. The switch has no default, so a compiler
    // can warn when an outcome is added without a name here.
    return "";
}

// Run settles the options first, then collects the files, then takes one of three ways: the
// loudness gain, a dry run that only plans, or the real batch. The last two end in the same
// BatchResult and share Print; the loudness way leaves its report to RunLoudnessGain. Every usage
// error returns before a file is rewritten.
class BatchCommand final : public Command
{
public:
    std::string_view Name() const override { return "batch"; }
    std::string_view Synopsis() const override
    {
        return "batch PATH... [--mask MASK] [--recursive]   rewrite MP3 files in place";
    }
    std::string_view Help() const override
    {
        // Static because the function returns a view: the joined text must outlive the call. It is
        // put together once, on the first call.
        static const std::string text =
            std::string(R"(Usage: mevrada-cli batch PATH... [OPTIONS]

Batch Mode: rewrites every MPEG audio file given, or found in a folder given, in place, frame by
frame, with the tag and volume options below and an optional section limit. A change that keeps
every byte where it was (a volume change, fades, new ID3 v1 fields) writes only the bytes that
change, after a journal of their old values ("jnl....tmp") is flushed to the disk beside the
file; any other change writes the file to a temporary file ("mp3....tmp") in its own folder that
then takes the file's name in one rename, with the file's permissions, its data flushed to the
disk first. A run killed at any moment leaves every file either as it was or completely
rewritten once the next run has looked: each run first puts back the old bytes of a change that
a killed run left unfinished, and removes what such a run left. Files that are not MPEG
audio, that the options would not change, that the limits leave empty, or that have no write
permission are skipped and untouched. A link is followed to its file; a file is rewritten once.

  --mask MASK          for folders: file mask, matched case-insensitively (default *.mp3)
  --recursive          for folders: include sub-folders (links to folders are not followed)
  --start TIME         keep the audio from TIME (HH:MM:SS:XX, cut at a frame start)
  --length TIME        keep TIME of audio (to the end of each file when longer); --start alone
                       keeps the rest of the file, --length alone starts at the beginning
  --dry-run            list what would be rewritten and why, change nothing
  --exact              gapless: a file kept from --start plays exactly from there (see below);
                       --start and --length then also take seconds such as 83.25s

  --normalise loudness the files' loudness brought to --target LUFS (default -18) as
                       'mevrada-cli gain' does; with --album-per-folder the files of each
                       folder are one album (one change for all of them); --max-peak DBTP as
                       for gain. Takes no tag, fade or section options.
)") + JobsOptionHelp +
            JobOptionsHelp + ExactHelp +
            "\nThe report lists every file as rewritten, skipped or failed, with the reason. "
            "Exit status:\n0 done, 1 a file failed or a PATH could not be read, 2 usage, 3 "
            "cancelled with Ctrl-C\n(rewritten files stay, the file being written is left as it "
            "was).\n";
        return text;
    }
    std::vector<OptionSpec> Options() const override
    {
        std::vector<OptionSpec> specs;
        // The shared job options apply here except --force and --output: the files are rewritten
        // in place, so there is no output path to choose.
        for (const OptionSpec& spec : JobOptionSpecs(false))
            if (spec.Name != "--force" && spec.Name != "--output")
                specs.push_back(spec);
        // The last field of each entry tells whether the option takes a value: --mask does,
        // --recursive does not.
        specs.insert(specs.end(), {{"--mask", "", true},
                                   {"--recursive", "", false},
                                   {"--start", "", true},
                                   {"--length", "", true},
                                   {"--dry-run", "", false},
                                   {"--exact", "", false},
                                   {"--album-per-folder", "", false},
                                   {"--target", "", true},
                                   {"--max-peak", "", true},
                                   JobsOptionSpec});
        return specs;
    }

    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.empty())
            return UsageError(output.Err, Name(), "give at least one PATH");
        const bool loudness = args.Value("--normalise") == "loudness";
        if (!loudness) {
            // Without loudness nothing below reads these three options, so they are refused
            // instead of being silently ignored.
            for (const char* option : {"--album-per-folder", "--target", "--max-peak"})
                if (args.Has(option))
                    return UsageError(output.Err, Name(),
                                      std::string(option) + " goes with --normalise loudness");
        } else {
            // Goes through the shared list instead of naming the options, so that a job option
            // added there later is refused here too. The exceptions are the option that selected
            // this mode and the two output switches, which Loudness passes on.
            for (const OptionSpec& spec : JobOptionSpecs(false))
                if (spec.Name != "--normalise" && spec.Name != "--quiet" && spec.Name != "--json" &&
                    args.Has(spec.Name))
                    return UsageError(output.Err, Name(),
                                      "--normalise loudness takes no tag or fade options");
            for (const char* option : {"--start", "--length", "--exact"})
                if (args.Has(option))
                    return UsageError(output.Err, Name(),
                                      "--normalise loudness keeps the whole of each file: no " +
                                          std::string(option));
        }
        SaveOptions pages;
        std::vector<std::string> tagNotes;
        // An empty string means no error. For loudness the job options are not read at all, so
        // `pages` keeps its defaults; the batch options filled from it below are then not used, as
        // Loudness builds its own request.
        if (const std::string error =
                loudness ? std::string() : ReadJobOptions(args, false, pages, tagNotes);
            !error.empty())
            return UsageError(output.Err, Name(), error);
        for (const std::string& note : tagNotes)
            output.Err << "mevrada-cli batch: note: " << note << '\n';
        BatchOptions options;
        options.Tags = pages.SplitTag;
        options.Volume = pages.SplitNorm;
        options.Exact = args.Has("--exact");
        // One limit in seconds is enough to switch both to seconds. A mixture such as --start
        // 83.25s with --length 00:01:00:00 therefore ends in the usage error below and is never
        // half converted.
        const bool seconds =
            IsSecondsText(args.Value("--start", "")) || IsSecondsText(args.Value("--length", ""));
        if (seconds) {
            // Exact mode's limits in seconds, both of them when both are given.
            if (!options.Exact)
                return UsageError(output.Err, Name(),
                                  "limits in seconds (such as 83.25s) need --exact");
            const auto start = ParseSeconds(args.Value("--start", "0s"));
            const auto length = ParseSeconds(args.Value("--length", "0s"));
            if (!start || !length)
                return UsageError(output.Err, Name(),
                                  "with seconds, --start and --length both take seconds such "
                                  "as 83.25s");
            options.Limits.Custom = true;
            options.Limits.StartSeconds = *start;
            if (args.Has("--length"))
                options.Limits.LengthSeconds = *length;
        } else if (args.Has("--start") || args.Has("--length")) {
            // The conversion takes both texts, so a limit that was not given is passed as zero. A
            // zero start is the beginning of the file; a zero length is replaced below.
            const std::string start = args.Value("--start", "00:00:00:00");
            const std::string length = args.Value("--length", "00:00:00:00");
            if (!IsTimeText(start) || !IsTimeText(length))
                return UsageError(output.Err, Name(),
                                  "--start and --length take times HH:MM:SS:XX");
            const auto limits = BatchLimitsFromTimeTexts(start, length);
            if (!limits)
                return UsageError(output.Err, Name(), "--start and --length take times");
            options.Limits = *limits;
            if (!args.Has("--length"))
                options.Limits.LengthHundredths = RestOfEachFile;
        }
        // The default covers only a missing option; a mask given as an empty text still arrives
        // empty and is refused.
        const std::string mask = args.Value("--mask", "*.mp3");
        if (mask.empty())
            return UsageError(output.Err, Name(), "--mask takes a mask such as *.mp3");
        const std::optional<int> workers = ReadJobsOption(args);
        if (!workers)
            return UsageError(output.Err, Name(), "--jobs takes a number of workers, 1..256");

        // The files: operands that are files as they are, folders scanned with the mask.
        std::vector<std::string> files;
        // Folders that cannot be read are kept apart, as the result they belong to exists only
        // after the run. They are added to it later, or printed by Loudness.
        std::vector<BatchFile> unreadable;
        {
            // The block ends the life of the scan's report before the report of the jobs is made.
            // All files are collected before the first one is rewritten, so a cancel in here
            // leaves every file as it was.
            CliScanReport scan(output, args.Has("--quiet"), "batch");
            for (const std::string& path : args.Operands) {
                struct stat info
                {
                };
                // stat follows links, so a link to a folder given as an operand is scanned like
                // the folder. A path that stat cannot read goes the way of a file, and its failure
                // is left to the later steps.
                if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
                    if (const std::string error = FolderError(path); !error.empty()) {
                        unreadable.push_back({path, BatchOutcome::Failed, error});
                        // One bad folder does not stop the run: the other operands are still
                        // handled, and the failure shows in the exit status.
                        continue;
                    }
                    JobList found;
                    if (!ScanDirectory(found, path, mask, args.Has("--recursive"), scan)) {
                        output.Err << "mevrada-cli batch: cancelled while finding files; "
                                      "nothing changed\n";
                        return ExitCancelled;
                    }
                    // Only the path is taken from a scanned job; the options of this run are
                    // applied to it later, the same as for a file named directly.
                    for (const JobStacker& job : found)
                        files.push_back(job.SourceFile);
                } else {
                    // The mask is not applied here: a file named by the user is taken whatever its
                    // extension.
                    files.push_back(path);
                }
            }
        }

        if (loudness)
            return Loudness(args, output, files, unreadable, *workers);

        BatchResult result;
        const bool dryRun = args.Has("--dry-run");
        if (dryRun) {
            // Each file is planned with a job of its own that is then dropped; only the verdict
            // and its reason are kept. RunBatch is not called, so no leftovers of earlier runs are
            // reported either.
            for (const std::string& file : files) {
                JobStacker job;
                result.Files.push_back(PlanBatchFile(file, options, false, job));
            }
        } else {
            auto report = MakeCliJobReport(output, args.Has("--quiet"));
            result = RunBatch(files, options, *report, *workers);
            // Notes go to the error stream, so that the JSON on the output stream stays parsable.
            if (const std::string note = LeftoversNote(result.RemovedLeftovers); !note.empty())
                output.Err << "mevrada-cli batch: note: " << note << '\n';
        }
        // Placed in front and counted as Failed, so that unreadable folders appear in the report
        // and lead to ExitFailed below.
        result.Files.insert(result.Files.begin(), unreadable.begin(), unreadable.end());
        Print(result, dryRun, args.Has("--json"), output);
        // Tested after printing, so that a cancelled run still lists what it did. A cancel takes
        // precedence over failures in the exit status. The total counts the files found, without
        // the unreadable folders.
        if (result.Cancelled) {
            output.Err << "mevrada-cli batch: cancelled; " << result.Count(BatchOutcome::Rewritten)
                       << " of " << files.size() << " files rewritten\n";
            return ExitCancelled;
        }
        return result.Count(BatchOutcome::Failed) > 0 ? ExitFailed : ExitOk;
    }

private:
    // --normalise loudness: the gain command's work on the files found, an album per folder.
    int Loudness(const Arguments& args, Output& output, const std::vector<std::string>& files,
                 const std::vector<BatchFile>& unreadable, int workers)
    {
        double target = ReplayGainTargetLufs;
        double maxPeak = DefaultMaxPeakDb;
        // These two values are checked only here, after the folders were scanned, but still before
        // any gain is applied.
        if (const std::string wrong = ReadTargetAndMaxPeak(args, target, maxPeak); !wrong.empty())
            return UsageError(output.Err, Name(), wrong);
        // There is no BatchResult on this way to carry the unreadable folders, so they are
        // reported here, before the gain's own output.
        for (const BatchFile& file : unreadable)
            output.Err << file.File << ": " << file.Reason << '\n';
        LoudnessGainRequest request;
        request.Command = "batch";
        request.SkipNothingToChange = true;
        request.Files = files;
        request.Target = target;
        request.MaxPeak = maxPeak;
        request.Workers = workers;
        request.DryRun = args.Has("--dry-run");
        request.Json = args.Has("--json");
        request.Quiet = args.Has("--quiet");
        // Built from the same list as request.Files, so that the albums and the files stay in
        // step. Without the option the request names no albums.
        if (args.Has("--album-per-folder"))
            request.Album = AlbumsPerFolder(files, request.AlbumNames);
        const int status = RunLoudnessGain(request, output);
        // An unreadable folder turns success into ExitFailed; any other status, such as a cancel,
        // is passed on unchanged.
        return unreadable.empty() || status != ExitOk ? status : ExitFailed;
    }

    static void Print(const BatchResult& result, bool dryRun, bool json, Output& output)
    {
        // JSON groups the files by outcome; the text lists them in the order they were done,
        // then counts them.
        std::vector<Result> groups[3];
        std::vector<Result> files;
        for (const BatchFile& file : result.Files) {
            const bool rewritten = file.Outcome == BatchOutcome::Rewritten;
            // The outcome's value is the index, so the enum has to keep Rewritten, Skipped and
            // Failed at 0, 1 and 2 to match the lists below; a fourth outcome would need a larger
            // array. For a rewritten file the reason says what changes, hence its other key in the
            // JSON.
            groups[static_cast<std::size_t>(file.Outcome)].push_back(
                Result()
                    .Text("File", file.File)
                    .Text(rewritten ? "Changes" : "Reason", file.Reason));
            files.push_back(Result()
                                .Text("Outcome", OutcomeName(file.Outcome, dryRun))
                                .Text("File", file.File)
                                .Text("Reason", file.Reason));
        }
        Result report;
        // Rewritten, Skipped and Failed each occur twice, as a list for JSON and as a count for
        // the text. The Shown value keeps the two apart, so an entry added here needs the right
        // one.
        report.Number("DryRun", dryRun ? 1 : 0, Shown::JsonOnly)
            .List("Rewritten", std::move(groups[0]), "", Shown::JsonOnly)
            .List("Skipped", std::move(groups[1]), "", Shown::JsonOnly)
            .List("Failed", std::move(groups[2]), "", Shown::JsonOnly)
            .Number("Cancelled", result.Cancelled ? 1 : 0, Shown::JsonOnly)
            .List("Files", std::move(files), "{Outcome}  {File}  ({Reason})", Shown::TextOnly)
            .Number("Rewritten", result.Count(BatchOutcome::Rewritten), Shown::TextOnly)
            .Number("Skipped", result.Count(BatchOutcome::Skipped), Shown::TextOnly)
            .Number("Failed", result.Count(BatchOutcome::Failed), Shown::TextOnly);
        WriteResult(output.Out, json, report,
                    dryRun ? "{Files}{Rewritten} to rewrite, {Skipped} skipped, {Failed} failed\n"
                           : "{Files}{Rewritten} rewritten, {Skipped} skipped, {Failed} failed\n");
    }
};

} // namespace

// The class is local to this source file, so other code gets the command only through this
// function and uses it as a Command.
std::unique_ptr<Command> MakeBatchCommand()
{
    return std::make_unique<BatchCommand>();
}

} // namespace mevrada::cli
