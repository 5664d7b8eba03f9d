// mevrada-cli silences: the pauses of a file, found from its frames' gains and measured by
// decoding only the frames around them.

#include <ostream>

#include "analysis/level/pauses.h"
#include "cli/command.h"
#include "cli/marker_options.h"
#include "cli/result.h"
#include "cli/source_opening.h"
#include "wizard/source_times.h"

namespace mevrada::cli {
namespace {

// Run reads the pause options, opens the file, lets FindPauses do the search and converts its
// frames to seconds for the output. The options and their help come from the same shared helpers
// that split uses for its cuts at pauses.
class SilencesCommand final : public Command
{
public:
    std::string_view Name() const override { return "silences"; }
    std::string_view Synopsis() const override
    {
        return "silences [--json] FILE  the pauses: stretches quieter than a threshold";
    }
    std::string_view Help() const override
    {
        // Static because the function returns a view: a local string would be gone before the
        // caller reads it. The text is joined at run time from the shared option help, so a plain
        // literal will not do.
        static const std::string text =
            std::string(R"(Usage: mevrada-cli silences FILE [--threshold DB] [--min-length SEC]
                          [--offset F|quietest] [--json]

Lists the pauses of FILE: the stretches whose level stays below the threshold for at least the
minimum length. The level of a frame is the RMS of its decoded samples in dB below full scale.
For MPEG 1 Layer III the frames' global gains and bit counts rule out the frames that cannot be
quiet, so only the frames around each possible pause are decoded; other streams are decoded
whole, on every core. Each pause is given with its start and end (in seconds as a gapless
player counts them, and as frames), its level and the frame where a split at the pauses cuts
it.

)") + PauseOptionsHelp +
            R"(  --json                    one JSON object: FileName, Frames, FrameSeconds, Threshold,
                            MinLength, FramesDecoded and Pauses, a list of objects with
                            Pause, Start, End, Length (seconds), StartFrame, EndFrame,
                            Level (dB) and Cut (frame)
  --help                    this text
)";
        return text;
    }
    std::vector<OptionSpec> Options() const override
    {
        auto specs = PauseOptionSpecs();
        specs.push_back({"--json", "", false});
        return specs;
    }

    // The options are read before the file is opened, so a bad threshold is reported without
    // waiting for the scan.
    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.size() != 1)
            return UsageError(output.Err, Name(), "give exactly one FILE");
        PauseOptions options;
        if (const std::string error = ReadPauseOptions(args, options); !error.empty())
            return UsageError(output.Err, Name(), error);
        const std::string& path = args.Operands.front();
        AnalysisFile file;
        MPEGData data;
        GainProfileData profile;
        // The profile is needed as a place for the scan to write to; the search below is given the
        // data, whose frame count is read for the output after the scan.
        if (const int status = OpenSource(path, file, data, profile, output); status != ExitOk)
            return status;
        PauseSearch search;
        try {
            // FindPauses takes the data and not the open file. An exception from it becomes a
            // message and a failed status here and does not leave the command.
            search = FindPauses(data, options);
        } catch (const std::exception& error) {
            output.Err << "mevrada-cli silences: " << error.what() << '\n';
            return ExitFailed;
        }
        const double seconds = FrameSeconds(data);
        const SourceTimes times = SourceTimesOf(file, data);
        std::vector<Result> pauses;
        for (std::size_t i = 0; i < search.Pauses.size(); ++i) {
            const Pause& pause = search.Pauses[i];
            // Start and End go through SourceTimes, which counts as a gapless player does, while
            // Length is the number of frames times the frame's duration: 100 frames of 1152
            // samples at 44100 Hz are 2.612 s. Pauses are numbered from 1.
            pauses.push_back(Result()
                                 .Number("Pause", static_cast<std::int64_t>(i + 1))
                                 .Decimal("Start", times.TimeOf(pause.Start), 3)
                                 .Decimal("End", times.TimeOf(pause.End), 3)
                                 .Decimal("Length", (pause.End - pause.Start) * seconds, 3)
                                 .Number("StartFrame", pause.Start)
                                 .Number("EndFrame", pause.End)
                                 .Decimal("Level", pause.LevelDb, 1)
                                 .Number("Cut", pause.Cut));
        }
        // Count has to stand before List in this chain: List is handed the vector with std::move,
        // and the calls before it are evaluated first, while the vector still has its size.
        Result result;
        result.Text("FileName", data.FileName, Shown::JsonOnly)
            .Number("Frames", data.FrameCount)
            .Decimal("FrameSeconds", seconds, 6, Shown::JsonOnly)
            .Decimal("Threshold", options.ThresholdDb, 1)
            .Decimal("MinLength", options.MinSeconds, 3)
            .Number("FramesDecoded", search.FramesDecoded)
            .Number("Count", static_cast<std::int64_t>(pauses.size()), Shown::TextOnly)
            .List("Pauses", std::move(pauses),
                  "Pause {Pause}: {Start} s to {End} s ({Length} s, frames {StartFrame}.."
                  "{EndFrame}), {Level} dB, cut at frame {Cut}");
        WriteResult(output.Out, args.Has("--json"), result,
                    "{Pauses}{Count} pauses below {Threshold} dB of at least {MinLength} s; "
                    "{FramesDecoded} of {Frames} frames decoded\n");
        // Finding no pause is a success too: the count is then 0 and the status stays ExitOk.
        return ExitOk;
    }
};

} // namespace

std::unique_ptr<Command> MakeSilencesCommand()
{
    return std::make_unique<SilencesCommand>();
}

} // namespace mevrada::cli
