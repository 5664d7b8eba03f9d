// mevrada-cli towav: each MP3 file decoded into a WAV file.

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_error.h"
#include "base/file_names.h"
#include "base/files.h"
#include "cli/command.h"
#include "cli/job_options.h"
#include "cli/job_run.h"
#include "cli/source_opening.h"
#include "wizard/build_save_jobs.h"
#include "wizard/list_jobs.h"
#include "wizard/output_names.h"

namespace mevrada::cli {
namespace {

// Works in two stages: every check and every file's analysis comes first, and the job list is
// built and run only when all of them passed. So one bad operand stops the whole command before
// any decoding starts.
class ToWavCommand final : public Command
{
public:
    std::string_view Name() const override { return "towav"; }
    std::string_view Synopsis() const override
    {
        return "towav FILE... [-o DIR]   each MPEG audio file decoded into a WAV file";
    }
    std::string_view Help() const override
    {
        // Static because the function returns a view: the joined text must outlive the call. It is
        // put together once, on the first call.
        static const std::string text = R"(Usage: mevrada-cli towav [OPTIONS] FILE...

Decodes each FILE into a 16-bit PCM WAV file: FILE with its extension replaced by .wav, beside
FILE, or in DIR with -o. Every FILE must be MPEG audio; nothing is written otherwise.

  -o, --output DIR     put every WAV file into DIR
  --force              replace existing WAV files
  --quiet              no progress line
  --json               the report as one JSON object
  --name TEMPLATE      name the WAV files from a template: {n} the file's number (zeros pad it
                       to the count's width), {N} the count, {title} {artist} {album} (the
                       file's tags'), {source} (FILE's name without extension), {start}
                       (00-00-00); an empty field gives "Part {n}"; ".wav" is added unless the
                       name ends with it
)" + std::string(JobsOptionHelp) + R"(
Existing non-empty outputs are refused unless --force. Exit status: 0 done, 1 a file failed,
2 usage, 3 cancelled with Ctrl-C (finished files stay, the unfinished one is removed).
)";
        return text;
    }
    std::vector<OptionSpec> Options() const override
    {
        // The flag marks options that take a value: --output and --name are read with Value below,
        // the others here only with Has.
        return {{"--output", "-o", true}, {"--force", "", false}, {"--quiet", "", false},
                {"--json", "", false},    {"--name", "", true},   JobsOptionSpec};
    }

    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.empty())
            return UsageError(output.Err, Name(), "give the files to convert");
        // An empty optional means the option was given badly, which ends the command as a usage
        // error before any file is touched.
        const std::optional<int> workers = ReadJobsOption(args);
        if (!workers)
            return UsageError(output.Err, Name(), "--jobs takes a number of workers, 1..256");
        const bool oneDirectory = args.Has("--output");
        const std::string folder = args.Value("--output");
        if (oneDirectory) {
            struct stat info
            {
            };
            // stat follows symbolic links, so a link to a directory is accepted. A missing path
            // fails here too, as the folder is not created.
            if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                output.Err << "mevrada-cli towav: " << folder << ": not a folder\n";
                return NothingWritten(output, args, ExitFailed, folder, "not a folder");
            }
        }

        // The template is checked before the loop below, so a mistake in it is reported without
        // analysing a single file.
        if (args.Has("--name"))
            if (const std::string error = NameTemplateError(args.Value("--name")); !error.empty())
                return UsageError(output.Err, Name(), "--name: " + error);
        // Both lists follow the order of the operands: entry i belongs to operand i. names stays
        // empty without --name.
        std::vector<PlannedOutput> planned;
        std::vector<NameFields> names;
        AnalysisFile file;
        for (const std::string& path : args.Operands) {
            MPEGData data;
            std::string reason;
            // The first file that fails ends the command, even when earlier ones were good; reason
            // goes into the report.
            if (!AnalyseListFile(path, file, data, output, &reason))
                return NothingWritten(output, args, ExitFailed, path, reason);
            // The output name is not known until the jobs are built, so it starts empty. The frame
            // count is taken now because data lasts for one pass of the loop.
            planned.push_back({"", data.FrameCount});
            if (args.Has("--name")) {
                try {
                    names.push_back(SourceNameFields(data, {}));
                } catch (const FileError& error) {
                    output.Err << "mevrada-cli towav: " << error.what() << '\n';
                    return ExitFailed;
                }
                // Taken after the push, so numbers start at 1: the second of three files gets
                // Number 2 and Count 3.
                names.back().Number = static_cast<int>(names.size());
                names.back().Count = static_cast<int>(args.Operands.size());
            }
        }

        // Declared outside the try block because the run at the end still needs the list.
        JobList jobs;
        SaveJobs built;
        try {
            // Answers from --force alone, so the build never has to ask the user about an existing
            // file.
            FixedAnswer answer(args.Has("--force"));
            built = BuildWavSave(jobs, args.Operands, folder,
                                 oneDirectory ? WavPlacement::OneDirectory
                                              : WavPlacement::BesideEachMp3,
                                 answer, args.Value("--name"), names);
        } catch (const FileError& error) {
            output.Err << "mevrada-cli towav: " << error.what() << '\n';
            return NothingWritten(output, args, ExitFailed, folder, error.what());
        }
        // Refused brings its own message; any other outcome short of Ready is reported as an
        // output that already exists.
        if (built.Outcome != SaveBuild::Ready) {
            // The list removes its temporary files when it goes.
            const std::string refused = built.Outcome == SaveBuild::Refused
                                            ? built.Message
                                            : "exists; use --force to replace it";
            output.Err << "mevrada-cli towav: " << built.File << ": " << refused << '\n';
            return NothingWritten(output, args, ExitFailed, built.File, refused);
        }
        // Fills in the names left empty above, matching by index; the double bound keeps the loop
        // inside both lists if their lengths differ.
        for (std::size_t i = 0; i < planned.size() && i < built.Planned.size(); ++i)
            planned[i].File = built.Planned[i].File;
        return RunAndReport(jobs, planned, args, output, "towav", {}, *workers);
    }
};

} // namespace

std::unique_ptr<Command> MakeToWavCommand()
{
    return std::make_unique<ToWavCommand>();
}

} // namespace mevrada::cli
