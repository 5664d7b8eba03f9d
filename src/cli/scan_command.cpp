// mevrada-cli scan: the gain scan of one file.

#include <ostream>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "cli/command.h"
#include "cli/result.h"
#include "cli/source_opening.h"
#include "cli/terminal_progress.h"

namespace mevrada::cli {
namespace {

// Run keeps the opened file, its data and the gain profile as locals, so the object carries
// nothing from one run to the next. OpenSource does the walking, and this class turns what it
// leaves behind into a result.
class ScanCommand final : public Command
{
public:
    std::string_view Name() const override { return "scan"; }
    std::string_view Synopsis() const override
    {
        return "scan [--json] FILE      walk every frame: frame count and average global gain";
    }
    std::string_view Help() const override
    {
        return R"(Usage: mevrada-cli scan [--json] FILE

Analyses FILE, then walks every frame and reads the global gain of Layer III frames
(MPEG 1, 2 and 2.5).
Prints the frame count after the walk, the average global gain (0 for other streams) and the
number of entries of the level profile. Ctrl-C stops the walk (exit status 3).

  --json   one JSON object: FileName, FrameCount, AverageGain, GainProfileEntries and
           GainProfile (one level 0..127 per frame; 64 for Layer I and II streams)
  --help   this text
)";
    }
    std::vector<OptionSpec> Options() const override { return {{"--json", "", false}}; }

    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.size() != 1)
            return UsageError(output.Err, Name(), "give exactly one FILE");
        const std::string& path = args.Operands.front();
        AnalysisFile file;
        MPEGData data;
        GainProfileData profile;
        // OpenSource has written its own message by now, so the status goes back as it is; a walk
        // stopped with Ctrl-C keeps its own exit status this way.
        if (const int status = OpenSource(path, file, data, profile, output); status != ExitOk)
            return status;
        // GainProfileLast is the index of the last entry, not a count: a last index of 99 makes
        // 100 entries. The span below is cut to that length, so the rest of the profile's storage
        // stays out of the output.
        const auto entries = static_cast<std::size_t>(profile.GainProfileLast + 1);
        Result result;
        result.Text("FileName", data.FileName, Shown::JsonOnly)
            .Number("FrameCount", data.FrameCount)
            .Number("AverageGain", data.AverageGain)
            .Number("GainProfileEntries", static_cast<std::int64_t>(entries))
            .Numbers("GainProfile", std::span(profile.GainProfile.data(), entries),
                     Shown::JsonOnly);
        // The names in braces have to match the keys given to the result above. FileName and
        // GainProfile are marked JsonOnly and so have no place in this pattern.
        WriteResult(output.Out, args.Has("--json"), result,
                    "FrameCount: {FrameCount}\nAverageGain: {AverageGain}\n"
                    "GainProfileEntries: {GainProfileEntries}\n");
        return ExitOk;
    }
};

} // namespace

std::unique_ptr<Command> MakeScanCommand()
{
    return std::make_unique<ScanCommand>();
}

} // namespace mevrada::cli
