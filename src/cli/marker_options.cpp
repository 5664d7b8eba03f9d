#include "cli/marker_options.h"

#include <charconv>
#include <ostream>

#include "base/file_error.h"
#include "editor/marker_sources/pause_markers.h"

namespace mevrada::cli {
namespace {

std::optional<double> ParseDecimal(const std::string& text)
{
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return std::nullopt;
    return value;
}

} // namespace

std::vector<OptionSpec> PauseOptionSpecs()
{
    return {{"--threshold", "", true}, {"--min-length", "", true}, {"--offset", "", true}};
}

const char* const PauseOptionsHelp =
    "  --threshold DB            a pause is quieter than this, dB below full scale, -96..-1\n"
    "                            (default -48)\n"
    "  --min-length SEC          the shortest pause in seconds, 0.05..3600 (default 1.0)\n"
    "  --offset F|quietest       where a pause is cut: a fraction of it from 0 (its start) to\n"
    "                            1 (its end), default 0.8; or its quietest frame\n";

std::vector<OptionSpec> MarkerSourceOptionSpecs()
{
    auto specs = PauseOptionSpecs();
    specs.push_back({"--at-silences", "", false});
    return specs;
}

const char* const MarkerSourceHelp =
    "  --at-silences             cut in every pause of the file (found from the frames' gains,\n"
    "                            measured by decoding the frames around each); a pause at the\n"
    "                            start or the end of the file cuts nothing off\n"
    "  --threshold, --min-length, --offset  the pauses, as for 'mevrada-cli silences'\n";

bool HasMarkerSource(const Arguments& args)
{
    return args.Has("--at-silences");
}

std::string ReadPauseOptions(const Arguments& args, PauseOptions& options)
{
    const auto read = [&](const char* name, double& value) -> std::string {
        if (!args.Has(name))
            return {};
        const auto parsed = ParseDecimal(args.Value(name));
        if (!parsed)
            return std::string(name) + " takes a number: '" + args.Value(name) + "'";
        value = *parsed;
        return {};
    };
    if (std::string error = read("--threshold", options.ThresholdDb); !error.empty())
        return error;
    if (std::string error = read("--min-length", options.MinSeconds); !error.empty())
        return error;
    if (args.Has("--offset") && args.Value("--offset") == "quietest")
        options.Quietest = true;
    else if (std::string error = read("--offset", options.Offset); !error.empty())
        return error;
    // Each value on its own, so the message names the option that is wrong.
    PauseOptions one;
    one.ThresholdDb = options.ThresholdDb;
    if (std::string error = CheckPauseOptions(one); !error.empty())
        return "--threshold " + args.Value("--threshold") + ": " + error;
    one = {};
    one.MinSeconds = options.MinSeconds;
    if (std::string error = CheckPauseOptions(one); !error.empty())
        return "--min-length " + args.Value("--min-length") + ": " + error;
    one = {};
    one.Offset = options.Offset;
    if (std::string error = CheckPauseOptions(one); !error.empty())
        return "--offset " + args.Value("--offset") + ": " + error;
    return {};
}

std::string CheckMarkerSourceOptions(const Arguments& args)
{
    const bool pauseOptions =
        args.Has("--threshold") || args.Has("--min-length") || args.Has("--offset");
    if (pauseOptions && !args.Has("--at-silences"))
        return "--threshold, --min-length and --offset go with --at-silences";
    PauseOptions options;
    return ReadPauseOptions(args, options);
}

int ReadSourceMarkers(const Arguments& args, const MPEGData& data, const GainProfileData& profile,
                      std::string_view command, Output& output, std::vector<SourceMarker>& markers,
                      std::vector<std::string>& notes)
{
    std::vector<SourceMarker> proposals;
    if (args.Has("--at-silences")) {
        PauseOptions options;
        if (const std::string error = ReadPauseOptions(args, options); !error.empty())
            return UsageError(output.Err, command, error);
        try {
            const PauseSearch search = FindPauses(data, profile, options);
            proposals = PauseMarkers(search.Pauses, data.FrameCount);
            if (search.Pauses.empty())
                notes.push_back("no pause found");
            else if (proposals.empty())
                notes.push_back("the pauses found lie at the start or the end of the file");
        } catch (const std::exception& error) {
            output.Err << "mevrada-cli " << command << ": " << error.what() << '\n';
            return ExitFailed;
        }
    }
    markers = ApplyMarkerRules(std::move(proposals), data.FrameCount, notes);
    return ExitOk;
}

} // namespace mevrada::cli
