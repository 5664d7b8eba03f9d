#include "cli/marker_options.h"

#include <charconv>
#include <ostream>

#include <cmath>
#include <fstream>
#include <iterator>

#include "base/file_error.h"
#include "base/file_names.h"
#include "editor/marker_sources/cue_sheet.h"
#include "editor/marker_sources/label_file.h"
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
    specs.push_back({"--cue", "", true});
    specs.push_back({"--cue-encoding", "", true});
    specs.push_back({"--labels", "", true});
    return specs;
}

const char* const MarkerSourceHelp =
    "  --at-silences             cut in every pause of the file (found from the frames' gains,\n"
    "                            measured by decoding the frames around each); a pause at the\n"
    "                            start or the end of the file cuts nothing off\n"
    "  --threshold, --min-length, --offset  the pauses, as for 'mevrada-cli silences'\n"
    "  --cue SHEET.cue           cut at every track's INDEX 01 of the cue sheet (to the sample\n"
    "                            with --exact, else at the nearest frame); each part takes its\n"
    "                            track's title and performer into its ID3 v1 tag (unless --title\n"
    "                            or --artist is given); a FILE line naming another file is\n"
    "                            applied to FILE all the same, with a note\n"
    "  --cue-encoding NAME       the sheet's character set (default: UTF-8 with or without a\n"
    "                            byte order mark, else Windows-1252)\n"
    "  --labels FILE.txt         cut at the start of every label of a label file (START TAB END\n"
    "                            TAB TEXT a line, seconds); the label text is the part's title\n";

bool HasMarkerSource(const Arguments& args)
{
    return args.Has("--at-silences") || args.Has("--cue") || args.Has("--labels");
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
    if (args.Has("--cue-encoding") && !args.Has("--cue"))
        return "--cue-encoding goes with --cue";
    if (int{args.Has("--at-silences")} + int{args.Has("--cue")} + int{args.Has("--labels")} > 1)
        return "give one of --at-silences, --cue and --labels";
    PauseOptions options;
    return ReadPauseOptions(args, options);
}

namespace {

// The whole of a small text file; FileError when it cannot be read.
std::string ReadSmallFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError(path + ": cannot open", errno);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw FileError(path + ": read failed", errno);
    return bytes;
}

} // namespace

double SecondOfFrame(AnalysisFile& file, const MPEGData& data, std::int64_t frame)
{
    // FrameOfSecond's inverse: the frame that holds second 0 and the samples before it.
    const FrameSample zero = FrameOfSecond(file, data, 0.0);
    const FrameHeader h = HeaderOf(data);
    const std::int64_t spf = h.SamplesPerFrame();
    const std::int64_t sample = (frame - zero.Frame) * spf - zero.Inside;
    return std::max<std::int64_t>(sample, 0) / static_cast<double>(h.SampleRateHz());
}

int ReadSourceMarkers(const Arguments& args, AnalysisFile& file, const MPEGData& data,
                      const GainProfileData& profile, bool exact, std::string_view command,
                      Output& output, SourceMarkers& result)
{
    std::vector<SourceMarker> proposals;
    std::vector<std::string>& notes = result.Notes;
    const auto failed = [&](const std::string& what) {
        output.Err << "mevrada-cli " << command << ": " << what << '\n';
        return ExitFailed;
    };
    // A time of the sheet or label file as a marker: the frame that holds it, or the nearest
    // frame start; false when it lies at or past the end of the audio.
    const double end = SecondOfFrame(file, data, data.FrameCount);
    const FrameHeader header = HeaderOf(data);
    const auto place = [&](double seconds, SourceMarker marker) {
        if (seconds >= end && seconds > 0)
            return false;
        // Second 0 lies after the encoder's delay, inside the first frames: a mark there
        // means the start of the file.
        const FrameSample at = seconds <= 0 ? FrameSample{} : FrameOfSecond(file, data, seconds);
        auto frame = static_cast<std::int32_t>(at.Frame);
        if (exact && at.Inside > 0)
            result.Inside[frame] = at.Inside;
        else if (!exact && 2 * at.Inside >= header.SamplesPerFrame())
            ++frame;
        marker.Position = std::min(frame, data.FrameCount);
        proposals.push_back(std::move(marker));
        return true;
    };
    try {
        if (args.Has("--at-silences")) {
            PauseOptions options;
            if (const std::string error = ReadPauseOptions(args, options); !error.empty())
                return UsageError(output.Err, command, error);
            const PauseSearch search = FindPauses(data, profile, options);
            proposals = PauseMarkers(search.Pauses, data.FrameCount);
            if (search.Pauses.empty())
                notes.push_back("no pause found");
            else if (proposals.empty())
                notes.push_back("the pauses found lie at the start or the end of the file");
        } else if (args.Has("--cue")) {
            const std::string sheetPath = args.Value("--cue");
            const CueReadResult read =
                ParseCueSheet(ReadSmallFile(sheetPath), args.Value("--cue-encoding"));
            if (!read.Sheet)
                return failed(sheetPath + ": " + read.Error + "; nothing written");
            std::vector<std::string> others;
            for (const CueTrack& track : read.Sheet->Tracks) {
                const std::string named = FileNamePart(track.File);
                if (!track.File.empty() && named != FileNamePart(data.FileName) &&
                    std::find(others.begin(), others.end(), named) == others.end())
                    others.push_back(named);
                if (!place(static_cast<double>(track.Start) / CueFramesPerSecond,
                           {0, track.Title, track.Performer}))
                    return failed(sheetPath + ": track " + std::to_string(track.Number) +
                                  " starts at " + CueTimeText(track.Start) + ", past the end of " +
                                  FileNamePart(data.FileName) + " (" +
                                  CueTimeText(static_cast<std::int64_t>(end * CueFramesPerSecond)) +
                                  "); nothing written");
            }
            for (const std::string& other : others)
                notes.push_back("the sheet's FILE line names '" + other + "'; its times are " +
                                "applied to " + FileNamePart(data.FileName));
            if (!proposals.empty() && proposals.front().Position > 0)
                // The audio before track 1's INDEX 01 (a pre-gap or hidden track) goes to
                // track 1, so that parts and tracks keep their numbers.
                proposals.front().Position = 0;
        } else if (args.Has("--labels")) {
            const std::string labelPath = args.Value("--labels");
            const LabelReadResult read = ParseLabelFile(ReadSmallFile(labelPath));
            if (!read.Labels)
                return failed(labelPath + ": " + read.Error + "; nothing written");
            for (const Label& label : *read.Labels)
                if (!place(label.Start, {0, label.Text, {}}))
                    return failed(labelPath + ": a label starts at " + std::to_string(label.Start) +
                                  " s, past the end of " + FileNamePart(data.FileName) +
                                  "; nothing written");
        }
    } catch (const std::exception& error) {
        return failed(error.what());
    }
    result.Markers = ApplyMarkerRules(std::move(proposals), data.FrameCount, notes);
    // Inside samples only for markers that stayed.
    for (auto it = result.Inside.begin(); it != result.Inside.end();) {
        const bool kept =
            std::any_of(result.Markers.begin(), result.Markers.end(),
                        [&](const SourceMarker& m) { return m.Position == it->first; });
        it = kept ? std::next(it) : result.Inside.erase(it);
    }
    return ExitOk;
}

} // namespace mevrada::cli
