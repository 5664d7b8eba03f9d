// mevrada-cli catalog: the MP3 Catalog tool, a CSV file describing every MPEG file of a folder.

#include <filesystem>
#include <ostream>

#include "base/file_error.h"
#include "cli/command.h"
#include "cli/job_options.h"
#include "cli/job_run.h"
#include "cli/result.h"
#include "cli/scan_report.h"
#include "jobs/file_workers.h"
#include "jobs/job_runner.h"
#include "jobs/output_file.h"
#include "wizard/build_save_jobs.h"
#include "wizard/directory_scan.h"

namespace mevrada::cli {
namespace {

// Rows of a catalogue: its CR LF line ends outside quoted values, less the header line.
long CountRows(const std::string& path)
{
    // The file is read whole into memory; text is then cut to the length ReadAt returned, so a
    // short read leaves no padding zeros to scan.
    ByteFile file;
    file.OpenRead(path);
    std::string text(static_cast<std::size_t>(file.Size()), '\0');
    text.resize(file.ReadAt(0, text.data(), text.size()));
    long lines = 0;
    // Each quote flips this state. A doubled quote inside a value flips it twice and so changes
    // nothing, which makes a line break within a title stay part of its row.
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '"')
            quoted = !quoted;
        else if (!quoted && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++lines;
    }
    // A header and three files give four line ends, so 3 rows; a header alone gives 0.
    return lines - 1;
}

// Stateless command: what a run needs comes in through args and output or lives in locals of Run.
class CatalogCommand final : public Command
{
public:
    std::string_view Name() const override { return "catalog"; }
    std::string_view Synopsis() const override
    {
        return "catalog DIR -o OUT.csv [--mask MASK] [--recursive] [--tags]   CSV of a folder";
    }
    std::string_view Help() const override
    {
        return R"(Usage: mevrada-cli catalog DIR -o OUT.csv [OPTIONS]

Writes one CSV line per MPEG audio file of DIR: name, folder, size, version, layer, bitrate,
frames, play length, sampling rate, channel mode and the other header fields, and whether the
file has ID3 v1 and v2 tags. Files that are not MPEG audio get no line. The file is UTF-8 with
CR LF line ends; every value is quoted, a quote inside a value doubled. OUT.csv is written under
a temporary name ("csv....tmp") in its folder and takes its name only when the catalogue is
complete; a folder without MPEG files gives a CSV with the header line only.

  -o, --output OUT.csv   the CSV file (replaced when it exists)
  --mask MASK            file mask, matched case-insensitively: *.mp3 (default), *.mp*, *.m*,
                         *.* (every entry)
  --recursive            include sub-folders (a folder's files first, then its sub-folders,
                         depth first; links to folders are not followed)
  --tags                 six more columns: ID3 v1 title, artist, album, year, genre, comment
  --quiet                no progress line
  --json                 print one JSON object: Catalog, Entries, Rows, Bytes
  --jobs N               read N files at once (default: the number of cores); the rows keep
                         the order of the files

Folders below DIR that cannot be listed are skipped with a warning; files that cannot be read
get no line and are named on stderr, with their count. Exit status: 0 done,
1 DIR cannot be listed or the CSV cannot be written, 2 usage, 3 cancelled with Ctrl-C (no CSV
is written).
)";
    }
    // ParseArguments stores values under the long names given here, so Run asks for "--output"
    // even when the user typed -o. An option missing from this list is refused as unknown before
    // Run starts.
    std::vector<OptionSpec> Options() const override
    {
        return {{"--output", "-o", true},
                {"--mask", "", true},
                {"--recursive", "", false},
                {"--tags", "", false},
                {"--quiet", "", false},
                {"--json", "", false},
                JobsOptionSpec};
    }

    // Works in stages that each return early: check the options, list the folder into jobs, turn
    // the jobs into a catalogue save, run them on the workers, then read the finished CSV back for
    // the figures of the report. The output file is not touched before the options and the folder
    // have passed their checks.
    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.size() != 1)
            return UsageError(output.Err, Name(), "give exactly one DIR");
        if (!args.Has("--output"))
            return UsageError(output.Err, Name(), "give the CSV file with -o");
        // The catalogue names every file's folder in full, also for a folder given relative.
        std::string folder = args.Operands.front();
        // With the current folder /home/u, "music" becomes /home/u/music. The parts are joined
        // without being normalised, so ".." stays in the text. If the current folder cannot be
        // found, the name is used as typed.
        if (!folder.empty() && folder.front() != '/') {
            std::error_code error;
            const auto current = std::filesystem::current_path(error);
            if (!error)
                folder = (current / folder).string();
        }
        const std::string csv = args.Value("--output");
        // The fallback applies when --mask is absent; "--mask=" yields an empty mask, which the
        // next check refuses.
        const std::string mask = args.Value("--mask", "*.mp3");
        if (mask.empty())
            return UsageError(output.Err, Name(), "--mask takes a mask such as *.mp3");
        const std::optional<int> workers = ReadJobsOption(args);
        if (!workers)
            return UsageError(output.Err, Name(), "--jobs takes a number of workers, 1..256");
        if (const std::string error = FolderError(folder); !error.empty()) {
            output.Err << "mevrada-cli catalog: " << folder << ": " << error << '\n';
            return NothingWritten(output, args, ExitFailed, folder, error);
        }
        JobList jobs;
        {
            // The inner block ends the scan report's life before the job report is made, so the
            // two never coexist.
            CliScanReport scan(output, args.Has("--quiet"), "catalog");
            if (!ScanDirectory(jobs, folder, mask, args.Has("--recursive"), scan)) {
                output.Err << "mevrada-cli catalog: cancelled while finding files\n";
                return NothingWritten(output, args, ExitCancelled, "", "");
            }
        }
        // Taken between the scan and BuildCatalogSave, so it stands for the entries the scan
        // found, whatever the build does with the list.
        const auto entries = static_cast<long>(jobs.size());
        try {
            BuildCatalogSave(jobs, csv, args.Has("--tags"));
        } catch (const FileError& error) {
            output.Err << "mevrada-cli catalog: " << error.what() << '\n';
            return NothingWritten(output, args, ExitFailed, csv, ReasonAbout(csv, error.what()));
        }
        // Leftovers are worth a note on stderr, but they do not alter the exit status.
        if (const std::string note = LeftoversNote(jobs.RemovedLeftovers()); !note.empty())
            output.Err << "mevrada-cli catalog: note: " << note << '\n';
        // Declared outside the block because result is needed after the job report has been
        // destroyed; the messages below come after the report's end.
        RunResult result;
        {
            auto report = MakeCliJobReport(output, args.Has("--quiet"));
            result = RunJobsOnWorkers(jobs, *report, *workers);
        }
        if (result.Outcome == RunOutcome::Cancelled) {
            output.Err << "mevrada-cli catalog: cancelled; no CSV written\n";
            return NothingWritten(output, args, ExitCancelled, "", "");
        }
        if (result.Outcome == RunOutcome::Failed) {
            output.Err << "mevrada-cli catalog: " << result.Message << '\n';
            // A failure that names no file is put down to the CSV itself. The same name goes to
            // ReasonAbout and NothingWritten, so both speak of one file.
            const std::string file = result.File.empty() ? csv : result.File;
            return NothingWritten(output, args, ExitFailed, file,
                                  ReasonAbout(file, result.Message));
        }
        // Unreadable files are named one by one and then counted, yet the run goes on to exit
        // status 0: the catalogue is complete apart from their lines.
        for (const std::string& unreadable : result.Unreadable)
            output.Err << "mevrada-cli catalog: " << unreadable << '\n';
        if (!result.Unreadable.empty())
            output.Err << "mevrada-cli catalog: " << result.Unreadable.size() << " of " << entries
                       << " files could not be read; they have no line\n";
        // Rows are counted in the written file because they can be fewer than the entries: of 40
        // entries, 3 that are not MPEG audio and 2 unreadable ones leave 35 rows.
        long rows = 0;
        std::int64_t bytes = 0;
        try {
            rows = CountRows(csv);
            ByteFile file;
            file.OpenRead(csv);
            bytes = file.Size();
        } catch (const FileError& error) {
            output.Err << "mevrada-cli catalog: " << error.what() << '\n';
            return ExitFailed;
        }
        Result report;
        report.Text("Outcome", "Finished", Shown::JsonOnly)
            .Text("Catalog", csv)
            .Number("Entries", entries)
            .Number("Rows", rows)
            .Number("Bytes", bytes);
        // The names in braces are those given to the report above; rename a value in both places.
        WriteResult(output.Out, args.Has("--json"), report,
                    "{Catalog}  {Rows} rows of {Entries} entries  {Bytes} bytes\n");
        return ExitOk;
    }
};

} // namespace

// The class is local to its source file, so AllCommands gets the command through this function.
std::unique_ptr<Command> MakeCatalogCommand()
{
    return std::make_unique<CatalogCommand>();
}

} // namespace mevrada::cli
