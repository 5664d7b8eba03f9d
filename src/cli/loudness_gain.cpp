/*
 * Reads the loudness options and turns a loudness run into report rows and an exit status. There
 * are two ways in: NormaliseRunOutputs for the outputs a job run has just written, and
 * RunLoudnessGain for files named in a request. Both start the run with a progress report, leave
 * early on a cancel, and give the result to ReportLoudness, which writes the messages to stderr
 * and returns rows with the format to print them. Each then places those rows in its own result.
 */
#include "cli/loudness_gain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <ostream>

#include "base/file_error.h"
#include "cli/job_run.h"
#include "cli/result.h"
#include "jobs/loudness_gain.h"

namespace mevrada::cli {

std::string StepsText(int steps)
{
    return GainStepsText(steps);
}

// Returns the fallback, unchecked, when the option is absent, and nullopt when it is given but
// unusable, so callers can tell a default from an error.
std::optional<double> ReadDecibels(const Arguments& args, std::string_view option, double low,
                                   double high, double fallback)
{
    if (!args.Has(option))
        return fallback;
    const std::string text = args.Value(option);
    if (text.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The end pointer rejects text without a number ("abc") and text after one ("-18dB"). The
    // finite test is needed for "nan", which would pass both range tests because comparisons with
    // it are false. The bounds themselves are accepted: -70 is good for -70..0.
    if (end == text.c_str() || *end != '\0' || !std::isfinite(value) || value < low || value > high)
        return std::nullopt;
    return value;
}

std::string ReadTargetAndMaxPeak(const Arguments& args, double& target, double& maxPeak)
{
    const auto readTarget =
        ReadDecibels(args, "--target", LowestTargetLufs, HighestTargetLufs, ReplayGainTargetLufs);
    if (!readTarget)
        return "--target takes a loudness in LUFS from -70 to 0, such as -18";
    const auto readPeak =
        ReadDecibels(args, "--max-peak", LowestMaxPeakDb, HighestMaxPeakDb, DefaultMaxPeakDb);
    if (!readPeak)
        return "--max-peak takes a true peak in dBTP from -30 to 3, such as -1";
    // Assigned only after both values were read, so on an error the caller's target and peak stay
    // as they were.
    target = *readTarget;
    maxPeak = *readPeak;
    return {};
}

// Splits a run into table rows and stderr text. The dry-run flag changes only the wording, "would
// change by" for "changed by"; the figures come from the plans either way.
LoudnessReport ReportLoudness(const LoudnessGainRun& run, const std::string& command, bool dryRun,
                              Output& output)
{
    LoudnessReport report;
    for (const LoudnessGainMessage& message : run.Messages) {
        switch (message.What) {
        case LoudnessGainMessage::Kind::Failure:
            output.Err << message.Text << '\n';
            // Only failures become rows for the JSON; album messages and notes end on stderr.
            report.Failed.push_back(
                Result().Text("File", message.File).Text("Reason", message.Reason));
            break;
        case LoudnessGainMessage::Kind::Album:
            output.Err << "mevrada-cli " << command << ": " << message.Text << '\n';
            break;
        case LoudnessGainMessage::Kind::Note:
            output.Err << "note: " << message.Text << '\n';
            break;
        }
    }
    const char* change = dryRun ? "would change by " : "changed by ";
    for (const LoudnessGainAlbum& album : run.Albums) {
        // An album without a plan gets neither a row nor a line. The rows below read its loudness
        // without a test, so a plan must imply that the value exists.
        if (!album.Plan)
            continue;
        report.Albums.push_back(Result()
                                    .Text("Album", album.Name.empty() ? "Album" : album.Name)
                                    .Decimal("Loudness", *album.Value.Lufs, 2)
                                    .Decimal("TruePeak", album.Value.TruePeakDb(), 2)
                                    .Number("Steps", album.Plan->Steps)
                                    .Text("Change", StepsText(album.Plan->Steps), Shown::TextOnly));
        // Rendered from the row just added, so the text line and the JSON row share their figures.
        // The steps in words are for text only, while the JSON carries the number.
        report.AlbumLines +=
            report.Albums.back().Text(std::string("{Album}: {Loudness} LUFS, true peak {TruePeak} "
                                                  "dBTP: ") +
                                      change + "{Change}\n");
    }
    for (const LoudnessGainFile& file : run.Files) {
        // Files with an error get no row here and may have no loudness to read. The Failed rows
        // are built from the messages above.
        if (!file.Error.empty())
            continue;
        const GainPlan& plan = file.Plan;
        // Steps is the whole number of gain steps and GainDb the same change in decibels: -4 steps
        // of about 1.5 dB give about -6 dB. Limited tells whether the peak or the range held the
        // steps back, and is empty when neither did.
        report.Files.push_back(Result()
                                   .Text("File", file.File)
                                   .Decimal("Loudness", *file.Value.Lufs, 2)
                                   .Decimal("TruePeak", file.Value.TruePeakDb(), 2)
                                   .Number("Steps", plan.Steps)
                                   .Decimal("GainDb", plan.Steps * ExactGainStepDb, 2)
                                   .Decimal("Residual", file.TrackResidualDb, 2)
                                   .Text("Limited", plan.Limit == GainLimit::Peak    ? "peak"
                                                    : plan.Limit == GainLimit::Range ? "range"
                                                                                     : "")
                                   .Text("Change", StepsText(plan.Steps), Shown::TextOnly));
    }
    // A format and not finished text: the callers pass it to List, which applies it to each file's
    // row.
    report.FileLine = std::string("{File}: {Loudness} LUFS, true peak {TruePeak} dBTP: ") + change +
                      "{Change}, ReplayGain {Residual} dB";
    return report;
}

std::vector<OptionSpec> LoudnessOptionSpecs(bool album)
{
    std::vector<OptionSpec> specs{{"--target", "", true}, {"--max-peak", "", true}};
    // Callers must pass the same album flag here, to LoudnessOptionsHelp and to
    // ReadLoudnessOptions, or --album-gain would be accepted without being explained or used.
    if (album)
        specs.push_back({"--album-gain", "", false});
    return specs;
}

std::string LoudnessOptionsHelp(bool album)
{
    std::string help = R"(
Loudness (Layer III only):
  --normalise loudness
                     each output, once written, measured as a listener hears it (EBU R128)
                     and moved by the whole 1.5 dB steps nearest to --target, the rest in
                     ReplayGain 2.0 tags and the undo record in mp3gain's APEv2 form (as
                     'mevrada-cli gain' changes a file)
  --target LUFS      the loudness to reach (-70..0, default -18)
  --max-peak dBTP    the true peak the steps may raise an output to (-30..3, default -1)
)";
    if (album)
        help += "  --album-gain       the outputs as one album (ReplayGain's album gain): every "
                "one gets\n                     the album's steps\n";
    return help;
}

std::string ReadLoudnessOptions(const Arguments& args, bool album, SaveOptions& options)
{
    // --normalise can carry other values; this reader acts on "loudness" alone.
    const bool loudness = args.Has("--normalise") && args.Value("--normalise") == "loudness";
    if (!loudness) {
        // These options would have no effect without the loudness mode, so they are refused and
        // not ignored: --target by itself gives "--target goes with --normalise loudness".
        for (const char* option : {"--target", "--max-peak", "--album-gain"})
            if (args.Has(option))
                return std::string(option) + " goes with --normalise loudness";
        return {};
    }
    LoudnessNormalisation& asked = options.Loudness;
    if (std::string error = ReadTargetAndMaxPeak(args, asked.TargetLufs, asked.MaxPeakDb);
        !error.empty())
        return error;
    // Switched on last, so options whose target or peak was refused still have the normalisation
    // off.
    asked.On = true;
    asked.Album = album && args.Has("--album-gain");
    return {};
}

int NormaliseRunOutputs(const JobList& jobs, int jobsFinished, const std::string& command,
                        bool quiet, Result& report, Output& output)
{
    if (!jobs.Loudness.On)
        return ExitOk;
    // The progress report lives only in the inner scope; its line is wiped before any message is
    // written.
    LoudnessGainRun run;
    {
        const auto progress = MakeCliJobReport(output, quiet);
        run = NormaliseOutputs(jobs, jobsFinished, 1, *progress);
    }
    // Cancelled means that no output was changed yet, so nothing is added to the report. A stop
    // during the changes is handled further down, after the rows are in.
    if (run.Cancelled) {
        output.Err << "mevrada-cli " << command
                   << ": loudness normalisation cancelled; the outputs are as written\n";
        return ExitCancelled;
    }
    LoudnessReport said = ReportLoudness(run, command, false, output);
    // The album figures go to the top level only for a single album with a plan. Testing the size
    // first keeps the index valid when there are no albums.
    const bool album = run.Albums.size() == 1 && run.Albums[0].Plan;
    if (album)
        report.Decimal("AlbumLoudness", *run.Albums[0].Value.Lufs, 2, Shown::JsonOnly)
            .Number("AlbumSteps", run.Albums[0].Plan->Steps, Shown::JsonOnly);
    report.List("Loudness", std::move(said.Files), said.FileLine)
        .List("LoudnessFailed", std::move(said.Failed), "", Shown::JsonOnly);
    report.Text("AlbumLine", said.AlbumLines, Shown::TextOnly);
    // Some outputs may already be changed here, so their rows are reported first and the status
    // then says cancelled.
    if (run.StoppedChanging)
        return ExitCancelled;
    return run.AllDone() ? ExitOk : ExitFailed;
}

int RunLoudnessGain(const LoudnessGainRequest& request, Output& output)
{
    // Takes over only what the run itself needs. Quiet, Json, Command and SkipNothingToChange stay
    // behind, as they affect just the display and the status.
    LoudnessChangeRequest change;
    change.Files = request.Files;
    change.Album = request.Album;
    change.AlbumNames = request.AlbumNames;
    change.Target = request.Target;
    change.MaxPeak = request.MaxPeak;
    change.Workers = request.Workers;
    change.DryRun = request.DryRun;
    const auto progress = MakeCliJobReport(output, request.Quiet);
    const LoudnessGainRun run = ChangeLoudness(change, *progress);
    if (run.Cancelled) {
        output.Err << "mevrada-cli " << request.Command << ": cancelled; no file was changed\n";
        return ExitCancelled;
    }
    LoudnessReport report = ReportLoudness(run, request.Command, request.DryRun, output);
    bool allDone = run.AllDone();
    std::vector<Result> skipped;
    // Here a file with nothing to change is no failure. The errors are sorted again into skipped
    // and failed, and this new list replaces the one ReportLoudness made.
    if (request.SkipNothingToChange) {
        std::vector<Result> failed;
        allDone = !run.Cancelled;
        for (const LoudnessGainFile& file : run.Files) {
            if (file.Error.empty())
                continue;
            (file.NothingToChange ? skipped : failed)
                .push_back(Result().Text("File", file.File).Text("Reason", file.Error));
            // A single real failure makes this false for good, while a skipped file leaves it as
            // it is: one skipped and one changed file give status 0, and a failed third gives 1.
            allDone = allDone && file.NothingToChange;
        }
        report.Failed = std::move(failed);
    }
    const std::size_t albums = run.Albums.size();
    Result out;
    out.List("Files", std::move(report.Files), report.FileLine);
    // One album: its figures at the top level as well.
    if (albums == 1 && run.Albums[0].Plan)
        out.Decimal("AlbumLoudness", *run.Albums[0].Value.Lufs, 2, Shown::JsonOnly)
            .Number("AlbumSteps", run.Albums[0].Plan->Steps, Shown::JsonOnly);
    // Left out of the JSON when the run had no albums. It can be present but empty when albums
    // exist and none has a plan.
    if (albums > 0)
        out.List("Albums", std::move(report.Albums), "", Shown::JsonOnly);
    out.Number("DryRun", request.DryRun ? 1 : 0, Shown::JsonOnly);
    if (request.SkipNothingToChange)
        out.List("Skipped", std::move(skipped), "", Shown::JsonOnly);
    out.List("Failed", std::move(report.Failed), "", Shown::JsonOnly);
    // In the text the album lines follow the file rows and are added by hand, because the Albums
    // list is for the JSON only.
    if (request.Json)
        output.Out << out.Json() << '\n';
    else
        output.Out << out.Text("{Files}") << report.AlbumLines;
    // Tested after printing, so the user sees which files were changed before the stop, and before
    // the success test, so that cancelled wins over failed.
    if (run.StoppedChanging)
        return ExitCancelled;
    return allDone ? ExitOk : ExitFailed;
}

} // namespace mevrada::cli
