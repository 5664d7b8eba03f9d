// mevrada-cli loudness: the loudness of files as a listener hears them, measured only.

#include <cmath>
#include <limits>
#include <ostream>

#include "cli/command.h"
#include "cli/job_options.h"
#include "cli/job_run.h"
#include "cli/result.h"
#include "jobs/loudness_measure.h"

namespace mevrada::cli {
namespace {

// A file that is too short or silent has no value. Minus infinity lets it go through the same
// decimal formatting as the others, giving the text and the JSON null that the help promises.
double LufsOrMinusInfinity(const Loudness& loudness)
{
    return loudness.Lufs ? *loudness.Lufs : -std::numeric_limits<double>::infinity();
}

// Measures all files in one call and then sorts the results into measured and failed. An error
// stays with its own file, so one bad file does not hide the figures of the rest.
class LoudnessCommand final : public Command
{
public:
    std::string_view Name() const override { return "loudness"; }
    std::string_view Synopsis() const override
    {
        return "loudness FILE... [--album]   integrated loudness (EBU R128) and true peak";
    }
    std::string_view Help() const override
    {
        static const std::string text = R"(Usage: mevrada-cli loudness [OPTIONS] FILE...

Decodes each FILE and measures how loud it sounds: the integrated loudness of EBU R128 /
ITU-R BS.1770-4 in LUFS (gated, so silence does not count) and the true peak in dBTP (full
scale is 0 dBTP). ReplayGain 2.0 aims at -18 LUFS. Nothing is written; 'mevrada-cli gain'
changes the volume. A file shorter than 0.4 s, or silent, has no loudness: the text says
minus infinity ("inf" with a minus sign), the JSON null.

  --album              also the loudness of all the files together, as one album
  --quiet              no progress line
  --json               one JSON object: Files (File, Loudness, TruePeak, Seconds), with
                       --album AlbumLoudness and AlbumTruePeak, and Failed (File, Reason);
                       a loudness that does not exist is null
)" + std::string(JobsOptionHelp) + R"(
Exit status: 0 done, 1 a file could not be measured (the others are), 2 usage, 3 cancelled
with Ctrl-C.
)";
        return text;
    }
    std::vector<OptionSpec> Options() const override
    {
        return {
            {"--album", "", false}, {"--quiet", "", false}, {"--json", "", false}, JobsOptionSpec};
    }

    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.empty())
            return UsageError(output.Err, Name(), "give the files to measure");
        // A missing --jobs gives the default count, so an empty result here can only mean a bad
        // value and is a usage error.
        const std::optional<int> workers = ReadJobsOption(args);
        if (!workers)
            return UsageError(output.Err, Name(), "--jobs takes a number of workers, 1..256");
        std::vector<FileLoudness> files;
        // Only the path is set; MeasureLoudness fills in the other fields in place. The entries
        // therefore stay in command-line order, and so does the report.
        for (const std::string& path : args.Operands)
            files.push_back({path, {}, {}, {}});
        const auto report = MakeCliJobReport(output, args.Has("--quiet"));
        LoudnessThreading threading;
        threading.Workers = *workers;
        // A false return means cancelled. The command then leaves without printing partial
        // figures, with --json as well.
        if (!MeasureLoudness(files, threading, *report)) {
            output.Err << "mevrada-cli loudness: cancelled\n";
            return ExitCancelled;
        }

        std::vector<Result> measured;
        std::vector<Result> failed;
        for (const FileLoudness& file : files) {
            if (!file.Error.empty()) {
                // Failures go to stderr as they are met, which is why the Failed list below is
                // shown in the JSON only.
                output.Err << file.File << ": " << file.Error << '\n';
                failed.push_back(Result().Text("File", file.File).Text("Reason", file.Error));
                continue;
            }
            measured.push_back(Result()
                                   .Text("File", file.File)
                                   .Decimal("Loudness", LufsOrMinusInfinity(file.Value), 2)
                                   .Decimal("TruePeak", file.Value.TruePeakDb(), 2)
                                   .Decimal("Seconds", file.Value.Seconds, 2));
        }
        // Must be read before the list is moved into the result, since a moved-from vector no
        // longer tells whether anything failed.
        const bool allMeasured = failed.empty();
        Result result;
        result.List("Files", std::move(measured),
                    "{File}: {Loudness} LUFS, true peak {TruePeak} dBTP");
        if (args.Has("--album")) {
            // Has to follow MeasureLoudness, as it works on the entries filled there. An album
            // without a loudness is shown as minus infinity, like a single file.
            const Loudness album = AlbumLoudness(files);
            result.Decimal("AlbumLoudness", LufsOrMinusInfinity(album), 2)
                .Decimal("AlbumTruePeak", album.TruePeakDb(), 2);
        }
        result.List("Failed", std::move(failed), "", Shown::JsonOnly);
        // The text format names the album fields only with --album, because only then were they
        // added to the result. The JSON needs no format, as it is built from the fields
        // themselves.
        if (args.Has("--json"))
            output.Out << result.Json() << '\n';
        else
            output.Out << result.Text(args.Has("--album") ? "{Files}Album: {AlbumLoudness} LUFS, "
                                                            "true peak {AlbumTruePeak} dBTP\n"
                                                          : "{Files}");
        // One failed file is enough for status 1, even though the others have been measured and
        // printed.
        return allMeasured ? ExitOk : ExitFailed;
    }
};

} // namespace

std::unique_ptr<Command> MakeLoudnessCommand()
{
    return std::make_unique<LoudnessCommand>();
}

} // namespace mevrada::cli
