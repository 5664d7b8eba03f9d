/*
 * Turns command-line options into cut markers and part titles. The specs and help texts describe
 * what may be given, CheckMarkerSourceOptions judges the combination and the pause values without
 * needing the audio file, and ReadSourceMarkers reads the options again to build the markers from
 * pauses, a cue sheet, labels or chapters. Option errors travel as strings, empty for success,
 * while ReadSourceMarkers writes its reason to output.Err and returns an exit status.
 * ReadTitleList works apart from the markers.
 */
#include "cli/marker_options.h"

#include <charconv>
#include <ostream>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>

#include "analysis/tags/chapters.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "base/utf8.h"
#include "editor/marker_sources/cue_sheet.h"
#include "editor/marker_sources/label_file.h"
#include "wizard/source_times.h"

namespace mevrada::cli {
namespace {

// Takes the text only when from_chars consumes it to the last character: "-48.5" gives -48.5,
// while "12x" stops at the x and gives nullopt. from_chars skips no leading blank and takes no
// plus sign, so " 3" and "+3" are refused as well; the decimal sign is a dot in every locale.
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

// The extern declaration in the header gives this const external linkage; without it the pointer
// would be local to this source file. The ranges and defaults are plain text, so a change to
// PauseOptions or CheckPauseOptions has to be repeated here by hand.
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
    specs.push_back({"--by-chapters", "", false});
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
    "                            TAB TEXT a line, seconds); the label text is the part's title\n"
    "  --by-chapters             cut at the chapters of FILE's ID3 v2 tag (CHAP frames in the\n"
    "                            order of its CTOC); each chapter's title is the part's title\n";

// The options that merely refine a source, such as --cue-encoding or --threshold, do not count as
// one.
bool HasMarkerSource(const Arguments& args)
{
    return args.Has("--at-silences") || args.Has("--cue") || args.Has("--labels") ||
           args.Has("--by-chapters");
}

// An option that is absent leaves its member as the caller passed it, which is how the defaults of
// PauseOptions survive. Values are stored before their ranges are checked, so after an error text
// `options` may hold a refused value and must not be used.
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
    // The word is tested before the number is parsed, since "quietest" would fail as a decimal.
    // Offset then keeps its earlier value, which is still checked below.
    if (args.Has("--offset") && args.Value("--offset") == "quietest")
        options.Quietest = true;
    else if (std::string error = read("--offset", options.Offset); !error.empty())
        return error;
    // Each value on its own, so the message names the option that is wrong.
    PauseOptions one;
    // Only one member differs from the defaults in each check, so a failure must come from that
    // member, provided the defaults themselves pass CheckPauseOptions. Resetting `one` between the
    // checks keeps an earlier value from being blamed on a later option.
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
    // Counts the sources given: --cue with --labels makes 2 and is refused, while none at all
    // makes 0 and passes, because a source is not required here.
    if (int{args.Has("--at-silences")} + int{args.Has("--cue")} + int{args.Has("--labels")} +
            int{args.Has("--by-chapters")} >
        1)
        return "give one of --at-silences, --cue, --labels and --by-chapters";
    // Read only for the error text; the values are dropped and ReadSourceMarkers parses them
    // again.
    PauseOptions options;
    return ReadPauseOptions(args, options);
}

namespace {

// The whole of a small text file; FileError when it cannot be read.
std::string ReadSmallFile(const std::string& path)
{
    // Binary mode hands the parsers the bytes as stored, with no translation of line ends.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw FileError(path + ": cannot open", errno);
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw FileError(path + ": read failed", errno);
    return bytes;
}

} // namespace

// The sources are tried in a fixed order and the first one present wins, so
// CheckMarkerSourceOptions should have refused combinations beforehand. With no source given,
// `result` stays as the caller passed it. Use `result` only after ExitOk, as it may already be
// assigned when its Error is reported.
int ReadSourceMarkers(const Arguments& args, AnalysisFile& file, const MPEGData& data, bool exact,
                      std::string_view command, Output& output, SourceMarkers& result)
{
    const auto failed = [&](const std::string& what) {
        output.Err << "mevrada-cli " << command << ": " << what << '\n';
        return ExitFailed;
    };
    try {
        if (args.Has("--at-silences")) {
            PauseOptions options;
            if (const std::string error = ReadPauseOptions(args, options); !error.empty())
                return UsageError(output.Err, command, error);
            // Pauses are found in the frame data, so `exact` has no effect on them and no source
            // times are needed.
            result = MarkersFromPauses(FindPauses(data, options), data.FrameCount);
            return ExitOk;
        }
        const SourceTimes times = SourceTimesOf(file, data);
        std::string path;
        if (args.Has("--cue")) {
            path = args.Value("--cue");
            const CueReadResult read =
                ParseCueSheet(ReadSmallFile(path), args.Value("--cue-encoding"));
            if (!read.Sheet)
                return failed(path + ": " + read.Error + "; nothing written");
            result = MarkersFromCueSheet(*read.Sheet, times, exact);
        } else if (args.Has("--labels")) {
            path = args.Value("--labels");
            const LabelReadResult read = ParseLabelFile(ReadSmallFile(path));
            if (!read.Labels)
                return failed(path + ": " + read.Error + "; nothing written");
            result = MarkersFromLabels(*read.Labels, times, exact);
        } else if (args.Has("--by-chapters")) {
            path = data.FileName;
            const std::vector<Chapter> chapters = ReadChapters(data.FileName);
            if (chapters.empty())
                return failed(path + ": no ID3 v2 chapters (CHAP frames); nothing written");
            std::vector<Label> labels;
            // Chapters are recast as labels to share the conversion to markers, including its
            // handling of `exact`. Labels count in seconds, and dividing by 1000.0 keeps the
            // fraction: a StartMs of 1500 becomes 1.5.
            for (const Chapter& chapter : chapters)
                labels.push_back({chapter.StartMs / 1000.0, chapter.EndMs / 1000.0, chapter.Title});
            result = MarkersFromLabels(labels, times, exact);
        }
        // Shared by the cue, label and chapter branches, where a source that parsed well can still
        // give no usable markers; `path` names whichever file was read.
        if (!result.Error.empty())
            return failed(path + ": " + result.Error + "; nothing written");
    } catch (const std::exception& error) {
        return failed(error.what());
    }
    return ExitOk;
}

// `titles` is emptied first, so nothing from an earlier call remains, but `option` is written only
// when exactly one of the two options is given. A UTF-8 error is found after the list is filled,
// so go by the returned text and not by whether `titles` is empty.
std::string ReadTitleList(const Arguments& args, std::vector<std::string>& titles,
                          std::string& option)
{
    titles.clear();
    if (!args.Has("--titles") && !args.Has("--titles-file"))
        return {};
    if (args.Has("--titles") && args.Has("--titles-file"))
        return "give the titles with --titles or with --titles-file, not both";
    option = "--titles";
    if (args.Has("--titles")) {
        const std::string given = args.Value("--titles");
        // The view points into `given`, which therefore has to outlive the loop. Empty pieces are
        // kept so that titles hold their positions: "A,,B" gives three titles, the middle one
        // empty, and "A," gives two.
        std::string_view list = given;
        for (;;) {
            const std::size_t comma = list.find(',');
            titles.emplace_back(list.substr(0, comma));
            if (comma == std::string_view::npos)
                break;
            list.remove_prefix(comma + 1);
        }
    } else {
        option = "--titles-file";
        const std::string name = args.Value("--titles-file");
        std::ifstream in(name, std::ios::binary);
        if (!in)
            return "--titles-file: cannot read " + name;
        std::string line;
        // The file is opened in binary mode, so the carriage return of a CRLF line end is still
        // there to be removed. A blank line counts as an empty title, while an empty file gives no
        // titles.
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // A byte order mark before the first title is not part of it.
            if (titles.empty() && line.rfind("\xEF\xBB\xBF", 0) == 0)
                line.erase(0, 3);
            titles.push_back(line);
        }
        // A last line break ends the last title; it does not open an empty one.
    }
    // Text that ValidUtf8 returns unchanged is valid. The message quotes the returned form, so the
    // raw bytes never reach the terminal.
    for (const std::string& title : titles)
        if (ValidUtf8(title) != title)
            return option + ": \"" + ValidUtf8(title) + "\" is not valid UTF-8 text";
    return {};
}

} // namespace mevrada::cli
