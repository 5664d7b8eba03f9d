// mevrada-cli gain: the volume changed to a measured loudness (ReplayGain 2.0, EBU R128), in
// the frames' global_gain steps without re-encoding, and undone.

#include <cmath>
#include <limits>
#include <optional>
#include <ostream>

#include "base/file_error.h"
#include "cli/command.h"
#include "cli/job_options.h"
#include "cli/loudness_gain.h"
#include "cli/result.h"
#include "jobs/gain_rewrite.h"
#include "jobs/loudness_measure.h"

namespace mevrada::cli {
namespace {

// Run checks the command line, then hands over to one of two paths. Apply passes everything to
// RunLoudnessGain, which measures and changes the files; Undo works through the files itself, from
// the steps recorded in each one. The class keeps no state: arguments and output are passed down,
// and results gather in local lists until Finish writes them.
class GainCommand final : public Command
{
public:
    std::string_view Name() const override { return "gain"; }
    std::string_view Synopsis() const override
    {
        return "gain FILE... [--album] [--target LUFS]   normalise the loudness in place";
    }
    std::string_view Help() const override
    {
        // The text is joined at run time with the shared --jobs help, so it needs an owner that
        // outlives the call: the returned string_view points into this static string, which is
        // built on the first call only.
        static const std::string text = R"(Usage: mevrada-cli gain [OPTIONS] FILE...

Measures each FILE's loudness (EBU R128, as 'mevrada-cli loudness') and changes its volume in
place to the target, without re-encoding: every global_gain of every Layer III frame (MPEG 1,
2 and 2.5) moves by the same number of 1.5 dB steps, round((target - loudness) / 1.505). What a
step cannot reach is written as ReplayGain 2.0 tags (ID3 v2 TXXX REPLAYGAIN_TRACK_GAIN and
REPLAYGAIN_TRACK_PEAK, with --album also the _ALBUM_ pair), so a player that honours ReplayGain
plays the target exactly and one that does not is within 0.75 dB of it. The steps are recorded
as mp3gain records them (APEv2 MP3GAIN_UNDO and MP3GAIN_MINMAX): mp3gain's undo takes the change
back, and --undo takes back this program's and mp3gain's changes. Each file is written beside itself and
takes its name in one rename; once it carries these tags, a further change keeps its size and
only the bytes that change are written, in place, after a journal of their old values
("jnl....tmp") is flushed beside it. A failure leaves the file as it was; after a kill the next
run puts the old bytes back first.

  --album              one change for all the files: the album's loudness, so that their
                       levels stay as they were to each other
  --target LUFS        the loudness to reach, -70..0 (default -18, ReplayGain 2.0)
  --max-peak DBTP      the clip guard: fewer steps where the true peak would rise above
                       this, -30..3 (default -1)
  --undo               take back the recorded steps (nothing is measured)
  --dry-run            say what would change, change nothing
  --quiet              no progress line
  --json               one JSON object: Files (File, Loudness, TruePeak, Steps, GainDb,
                       Residual, Limited), with --album AlbumLoudness, and Failed (File,
                       Reason); with --undo Files (File, Steps)
)" + std::string(JobsOptionHelp) + R"(
Exit status: 0 done, 1 a file could not be measured or changed (it is left as it was; the
others are done), 2 usage, 3 cancelled with Ctrl-C.
)";
        return text;
    }
    std::vector<OptionSpec> Options() const override
    {
        // Each entry is the long name, the short form (empty here) and whether a value follows the
        // option.
        return {{"--album", "", false},   {"--target", "", true},
                {"--max-peak", "", true}, {"--undo", "", false},
                {"--dry-run", "", false}, {"--quiet", "", false},
                {"--json", "", false},    JobsOptionSpec};
    }

    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.empty())
            return UsageError(output.Err, Name(), "give the files to change");
        // An empty result means a bad --jobs value, not a missing one; without the option the
        // default worker count comes back. The check applies with --undo too.
        const std::optional<int> workers = ReadJobsOption(args);
        if (!workers)
            return UsageError(output.Err, Name(), "--jobs takes a number of workers, 1..256");
        double target = ReplayGainTargetLufs;
        double maxPeak = DefaultMaxPeakDb;
        // The two defaults above stand unless the options replace them. The returned string is the
        // complaint, so an empty one means both values are usable.
        if (const std::string wrong = ReadTargetAndMaxPeak(args, target, maxPeak); !wrong.empty())
            return UsageError(output.Err, Name(), wrong);
        // An undo takes its amount from the tags of each file, so an option that would choose
        // another amount is refused before a file is opened.
        if (args.Has("--undo") &&
            (args.Has("--album") || args.Has("--target") || args.Has("--max-peak")))
            return UsageError(output.Err, Name(),
                              "--undo takes back what is recorded: no --album, --target or "
                              "--max-peak");
        return args.Has("--undo") ? Undo(args, output)
                                  : Apply(args, output, target, maxPeak, *workers);
    }

private:
    // Records a failure twice: on stderr at once, and in the list that Finish shows in JSON only.
    // Text output therefore carries no failures on stdout. The caller goes on with its next file.
    static void Fail(Output& output, std::vector<Result>& failed, const std::string& file,
                     const std::string& reason)
    {
        output.Err << file << ": " << reason << '\n';
        failed.push_back(Result().Text("File", file).Text("Reason", reason));
    }

    // Writes the files done and the failures as text or JSON; the exit status.
    static int Finish(const Arguments& args, Output& output, std::vector<Result> done,
                      std::vector<Result> failed, const std::string& line, const std::string& tail)
    {
        // Must be read before the list is moved into the output below, as a moved-from vector no
        // longer tells whether there were failures.
        const bool allDone = failed.empty();
        Result out;
        out.List("Files", std::move(done), line);
        // The DryRun key appears in a dry run only; otherwise it is absent rather than 0.
        if (args.Has("--dry-run"))
            out.Number("DryRun", 1, Shown::JsonOnly);
        out.List("Failed", std::move(failed), "", Shown::JsonOnly);
        // The text form expands the Files list, one formatted line per entry, and then adds the
        // caller's tail; the JSON form ignores the tail.
        if (args.Has("--json"))
            output.Out << out.Json() << '\n';
        else
            output.Out << out.Text("{Files}") << tail;
        return allDone ? ExitOk : ExitFailed;
    }

    int Apply(const Arguments& args, Output& output, double target, double maxPeak, int workers)
    {
        LoudnessGainRequest request;
        request.Files = args.Operands;
        // One album number per file: three files give {0, 0, 0}, which puts them all in the same
        // album. Without --album the vector stays empty.
        if (args.Has("--album"))
            request.Album.assign(request.Files.size(), 0);
        request.Target = target;
        request.MaxPeak = maxPeak;
        request.Workers = workers;
        request.DryRun = args.Has("--dry-run");
        request.Json = args.Has("--json");
        request.Quiet = args.Has("--quiet");
        return RunLoudnessGain(request, output);
    }

    // Handles the files one after another in the order given. Each has its own try block, so one
    // that fails is reported and the rest are still undone.
    int Undo(const Arguments& args, Output& output)
    {
        const bool dryRun = args.Has("--dry-run");
        std::vector<Result> done;
        std::vector<Result> failed;
        for (const std::string& path : args.Operands) {
            try {
                GainSource source = ReadGainSource(path);
                // The recorded steps are the change to apply now, sign included, not the change
                // once made; they are used below without being negated.
                const std::optional<GainUndo> undo = ReadGainUndo(source.Bytes);
                if (!undo) {
                    Fail(output, failed, path, "no recorded change to undo; left as it is");
                    continue;
                }
                // A dry run still reads the file and its recorded steps, so it reports the same
                // steps and finds the same missing records; only the tag and audio changes are
                // skipped.
                if (!dryRun) {
                    // The ReplayGain values move back with the audio, so they stay right; with
                    // different steps per channel they cannot, and go.
                    ReplayGainValues values = ReadReplayGain(source.Bytes);
                    // A single gain value can follow the audio only when both channels move by the
                    // same amount. With -4 steps of about 1.505 dB, db is about -6.02, and a track
                    // gain of 0.30 becomes 6.32: the quieter file needs that much more.
                    if (undo->Left == undo->Right && !undo->Wrapped) {
                        const double db = undo->Left * ExactGainStepDb;
                        const double factor = StepFactor(undo->Left);
                        if (values.TrackGainDb)
                            *values.TrackGainDb -= db;
                        if (values.AlbumGainDb)
                            *values.AlbumGainDb -= db;
                        // Peaks are linear amplitudes, not decibels, so they are multiplied by a
                        // factor where the gains have db subtracted.
                        if (values.TrackPeak)
                            *values.TrackPeak *= factor;
                        if (values.AlbumPeak)
                            *values.AlbumPeak *= factor;
                    } else {
                        values = {};
                    }
                    // Left and right steps are passed separately. The callback supplies the tag
                    // values worked out above and has no use for the gain range it is given; it
                    // refers to the local values, which live until the call returns.
                    RewriteGainInPlace(source, {undo->Left, undo->Right, undo->Wrapped},
                                       [&](const GainRange&) {
                                           GainTagEdit edit;
                                           edit.ReplayGain = values;
                                           return edit;
                                       });
                }
                // Reached only when the rewrite did not throw, so a file is listed either as done
                // or as failed, never both. JSON gets the steps as numbers, text as the wording
                // from StepsText.
                done.push_back(Result()
                                   .Text("File", path)
                                   .Number("Steps", undo->Left)
                                   .Number("RightSteps", undo->Right, Shown::JsonOnly)
                                   .Text("Change", StepsText(undo->Left), Shown::TextOnly));
            } catch (const std::exception& error) {
                std::string reason = error.what();
                // Fail puts the path in front itself. A message that already begins with it would
                // read "a.mp3: a.mp3: ...", so the path, the colon and the space are cut off
                // first.
                if (reason.starts_with(path + ": "))
                    reason = reason.substr(path.size() + 2);
                Fail(output, failed, path, reason + "; left as it is");
            }
        }
        // {File} and {Change} are filled from each entry of the done list, so these names must
        // match the ones given there.
        return Finish(
            args, output, std::move(done), std::move(failed),
            std::string("{File}: ") + (dryRun ? "would undo by " : "undone by ") + "{Change}", "");
    }
};

} // namespace

std::unique_ptr<Command> MakeGainCommand()
{
    return std::make_unique<GainCommand>();
}

} // namespace mevrada::cli
