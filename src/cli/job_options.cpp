#include "cli/job_options.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <ostream>
#include <set>
#include <sstream>
#include <sys/stat.h>

#include "base/utf8.h"
#include "base/windows1252.h"
#include <tuple>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "base/file_names.h"
#include "cli/result.h"
#include "cli/terminal_progress.h"
#include "editor/positions.h"
#include "jobs/file_workers.h"
#include "jobs/gain.h"
#include "jobs/job_runner.h"
#include "wizard/source_times.h"

namespace mevrada::cli {
namespace {

std::optional<int> WholeNumber(const std::string& text)
{
    int value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+')
        ++begin;
    const auto [ptr, error] = std::from_chars(begin, end, value);
    if (begin == end || error != std::errc() || ptr != end)
        return std::nullopt;
    return value;
}

// Genre by number (0..147, 255 = none) or by name, as a genre box entry (0 = none).
std::optional<int> GenreItem(const std::string& text)
{
    if (const auto number = WholeNumber(text)) {
        if (*number == NoGenre)
            return 0;
        if (*number >= 0 && *number < GenreCount)
            return *number + 1;
        return std::nullopt;
    }
    for (int g = 0; g < GenreCount; ++g) {
        const std::string_view name = GenreNames[static_cast<std::size_t>(g)];
        if (name.size() == text.size() &&
            std::equal(name.begin(), name.end(), text.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            }))
            return g + 1;
    }
    return std::nullopt;
}

std::string ReadFade(const Arguments& args, std::string_view option, FadeOption& fade)
{
    if (!args.Has(option))
        return {};
    const auto seconds = WholeNumber(args.Value(option));
    // The wizard's length box holds at most three digits.
    if (!seconds || *seconds < 0 || *seconds > 999)
        return std::string(option) + " takes whole seconds, 0..999";
    fade.Enabled = true;
    fade.Seconds = *seconds;
    return {};
}

RunReportHook& ReportHook()
{
    static RunReportHook hook;
    return hook;
}

void Notify(std::string_view what, int number)
{
    if (const RunReportHook& hook = ReportHook())
        hook(what, number);
}

// The run shown on the terminal: "job 2/10  Part 02 - a.mp3  Copying MP3 Data...  45 %".
class CliJobReport final : public JobReport
{
public:
    CliJobReport(Output& output, bool quiet)
        : m_output(output), m_show(output.ErrIsTerminal && !quiet)
    {
    }
    ~CliJobReport() override
    {
        if (m_shownWidth > 0)
            m_output.Err << '\r' << std::string(m_shownWidth, ' ') << '\r' << std::flush;
    }
    void JobStarted(int index, int count, const std::string& sourceName) override
    {
        Notify("job", index);
        m_job =
            "job " + std::to_string(index + 1) + "/" + std::to_string(count) + "  " + sourceName;
        Show();
    }
    void StepStarted(std::string_view text) override
    {
        Notify(text, -1);
        m_step = text;
        Show();
    }
    void SetPosition(int percent) override
    {
        Notify("position", percent);
        m_percent = percent;
        Show();
    }
    bool CancelRequested() override { return Interrupted(); }

private:
    void Show()
    {
        if (!m_show)
            return;
        const std::string line = m_job + "  " + m_step + "  " + std::to_string(m_percent) + " %";
        m_output.Err << '\r' << line;
        if (line.size() < m_shownWidth)
            m_output.Err << std::string(m_shownWidth - line.size(), ' ');
        m_output.Err << std::flush;
        m_shownWidth = std::max(m_shownWidth, line.size());
    }

    Output& m_output;
    bool m_show;
    std::string m_job, m_step;
    int m_percent = 0;
    std::size_t m_shownWidth = 0;
};

std::string_view OutcomeName(RunOutcome outcome)
{
    switch (outcome) {
    case RunOutcome::Cancelled:
        return "Cancelled";
    case RunOutcome::Failed:
        return "Failed";
    case RunOutcome::Finished:
        break;
    }
    return "Finished";
}

} // namespace

const char* const JobOptionsHelp = R"(
Tags:
  --keep-id3v2       copy the source's leading (ID3 v2) tag (the default)
  --no-id3v2         do not copy it, and write no ID3 v2 tag (join: none with the texts)
  --id3v1            copy the source's ID3 v1 tag (the default for split and export; for join,
                     the first file's tag)
  --no-id3v1         write no ID3 v1 tag
  --title TEXT, --artist TEXT, --album TEXT, --year TEXT, --comment TEXT,
  --genre NUMBER|NAME
                     set these fields: in the ID3 v2 tag (UTF-8; a source without one gets
                     a new tag with them) and in the ID3 v1 tag (30 characters of
                     Windows-1252, the year 4; split and export write it only for a source
                     that has one)
  --id3v2-version 3|4
                     write ID3 v2.3 or v2.4 (default: the source tag's, 2.4 for a new tag)
Volume (Layer III only; ignored with a note for Layer I and II streams):
  --normalise auto|N automatic normalisation, or N steps of 1.5 dB (-8..+8)
  --fade-in SEC      fade in over SEC whole seconds
  --fade-out SEC     fade out over SEC whole seconds
Output:
  --force            replace existing output files
  --quiet            no progress line
  --json             print one JSON object: Outputs (File, Frames, Bytes)
)";

const char* const ExactHelp = R"(
Exact cuts (--exact): a cut section's first frames depend on the frames before it (the bit
reservoir and the decoder's overlap). With --exact, each output of a Layer III stream starts with
those frames (and, where needed, one silent frame carrying the reservoir bytes) and its header
frame gets a LAME tag whose encoder delay and padding make a gapless decoder (libmpg123, ffmpeg)
play exactly the source's samples of the section: the parts of a split play back to back like
the source. Decoders that ignore the LAME tag play what comes before the section's first sample:
at most two whole frames and the part of the cut frame before it for MPEG 1 (under 79 ms at
44.1 kHz), at most three frames of 576 samples and that part for MPEG 2 and 2.5. A section that
lies inside one frame plays exactly in libmpg123 only (ffmpeg and GStreamer play more of that
frame). A source without a header frame (no Xing, Info or LAME frame) keeps that form in an
output from its first frame: behind a header frame libmpg123 would drop its first 529 samples;
where --exact needs a LAME tag there, the output starts with one silent frame that its delay
skips. Layer I and II streams are cut as without --exact; a position in seconds names the
nearest frame start there (the run says so).
)";

bool IsSecondsText(std::string_view text)
{
    return text.size() >= 2 && text.back() == 's';
}

std::optional<double> ParseSeconds(std::string_view text)
{
    if (!IsSecondsText(text))
        return std::nullopt;
    const std::string_view number = text.substr(0, text.size() - 1);
    // Digits, and a fraction after a point: no sign, exponent or other spelling of a number.
    const std::size_t point = number.find('.');
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; });
    };
    if (number.empty() || number == "." || !digits(number.substr(0, point)) ||
        (point != std::string_view::npos && !digits(number.substr(point + 1))))
        return std::nullopt;
    double seconds = 0;
    const auto [end, error] =
        std::from_chars(number.data(), number.data() + number.size(), seconds);
    if (error != std::errc() || end != number.data() + number.size() || seconds > 1e7)
        return std::nullopt;
    return seconds;
}

std::optional<SamplePosition> SecondsPosition(std::string_view text, AnalysisFile& file,
                                              const MPEGData& data)
{
    const std::optional<double> seconds = ParseSeconds(text);
    if (!seconds)
        return std::nullopt;
    const FrameSample at = FrameOfSecond(file, data, *seconds);
    return SamplePosition{at.Frame, at.Inside, at.Moved};
}

std::string MovedPositionNote(std::string_view text, std::int64_t frame, const MPEGData& data)
{
    const FrameHeader h = HeaderOf(data);
    const double seconds = static_cast<double>(frame) * h.SamplesPerFrame() / h.SampleRateHz();
    char shown[32];
    std::snprintf(shown, sizeof shown, "%.4f", seconds);
    return "position " + std::string(text) + " lies inside a frame of a Layer " +
           (h.LayerCode == 2 ? "II" : "I") +
           " stream, which cannot be cut there: cut at the nearest frame start, frame " +
           std::to_string(frame) + " (" + shown + "s)";
}

std::vector<OptionSpec> JobOptionSpecs(bool join)
{
    std::vector<OptionSpec> specs{
        {"--keep-id3v2", "", false}, {"--no-id3v2", "", false}, {"--id3v1", "", false},
        {"--no-id3v1", "", false},   {"--title", "", true},     {"--artist", "", true},
        {"--album", "", true},       {"--year", "", true},      {"--comment", "", true},
        {"--genre", "", true},       {"--normalise", "", true}, {"--fade-in", "", true},
        {"--fade-out", "", true},    {"--force", "", false},    {"--quiet", "", false},
        {"--json", "", false},       {"--output", "-o", true},  {"--id3v2-version", "", true},
    };
    if (join)
        specs.push_back({"--fade", "", true});
    return specs;
}

std::string ReadJobOptions(const Arguments& args, bool join, SaveOptions& options,
                           std::vector<std::string>& notes)
{
    struct TextField
    {
        std::string_view Option;
        std::size_t Width;
        bool* Set;
        std::string* SplitText;
        std::string* JoinText;
        std::string* SplitV2;
        std::string* JoinV2;
    };
    SectionTagOptions& split = options.SplitTag;
    JoinTagOptions& joined = options.JoinTag;
    const TextField fields[] = {
        {"--title", 30, &split.SetTitle, &split.Title, &joined.Title, &split.TitleV2,
         &joined.TitleV2},
        {"--artist", 30, &split.SetArtist, &split.Artist, &joined.Artist, &split.ArtistV2,
         &joined.ArtistV2},
        {"--album", 30, &split.SetAlbum, &split.Album, &joined.Album, &split.AlbumV2,
         &joined.AlbumV2},
        {"--year", 4, &split.SetYear, &split.Year, &joined.Year, &split.YearV2, &joined.YearV2},
        {"--comment", 30, &split.SetComment, &split.Comment, &joined.Comment, &split.CommentV2,
         &joined.CommentV2},
    };
    if (args.Has("--id3v2-version")) {
        const std::string version = args.Value("--id3v2-version");
        if (version != "3" && version != "4")
            return "--id3v2-version takes 3 or 4 (ID3 v2.3 or v2.4)";
        split.TagV2Version = joined.TagV2Version = version == "3" ? 3 : 4;
    }
    if (args.Has("--no-id3v2"))
        split.SaveTagV2 = joined.TagV2 = false;
    const bool noTagV1 = args.Has("--no-id3v1");
    split.CreateTagV1 = !noTagV1;
    joined.Add = !noTagV1;
    for (const TextField& field : fields) {
        if (!args.Has(field.Option))
            continue;
        // Arguments arrive as UTF-8, which the ID3 v2 tag takes as it is. An ID3 v1 tag holds
        // Windows-1252 bytes, its width counting those bytes: the text goes into it as far as
        // it can, with a note saying what it gets.
        const std::string& typed = args.Value(field.Option);
        if (ValidUtf8(typed) != typed)
            return std::string(field.Option) + " is not valid UTF-8 text";
        std::string bad;
        std::string text = Utf8ToWindows1252(typed, bad).value_or(std::string());
        if (!bad.empty()) {
            // A character Windows-1252 has no byte for becomes '?'.
            text.clear();
            for (std::string_view rest = typed; !rest.empty();) {
                const Utf8Character c = DecodeUtf8(rest);
                const auto byte = Windows1252Byte(c.CodePoint);
                text += byte ? static_cast<char>(*byte) : '?';
                rest.remove_prefix(std::max<std::size_t>(c.Length, 1));
            }
        }
        if (text.size() > field.Width)
            text.resize(field.Width);
        if (Windows1252ToUtf8(text) != typed)
            notes.push_back(std::string(field.Option) + ": an ID3 v1 tag gets \"" +
                            Windows1252ToUtf8(text) + "\" (Windows-1252, " +
                            std::to_string(field.Width) +
                            " characters at most); the ID3 v2 tag the whole text");
        *field.Set = true;
        *field.SplitText = text;
        *field.JoinText = text;
        *field.SplitV2 = typed;
        *field.JoinV2 = typed;
    }
    if (args.Has("--genre")) {
        const auto item = GenreItem(args.Value("--genre"));
        if (!item)
            return "--genre takes a genre number 0..147 (255 for none) or a genre name";
        split.SetGenre = true;
        split.GenreItem = *item;
        joined.GenreItem = *item;
    }
    if (args.Has("--normalise")) {
        const std::string value = args.Value("--normalise");
        if (value == "auto") {
            options.SplitNorm.Mode = Normalisation::Automatic;
            options.JoinNorm.AutoNormalise = true;
        } else {
            const auto steps = WholeNumber(value);
            if (!steps || *steps < -MaxGainChange || *steps > MaxGainChange)
                return "--normalise takes auto or a number of steps -8..+8";
            options.SplitNorm.Mode = Normalisation::Fixed;
            options.SplitNorm.SliderPosition = *steps + 8;
            options.JoinNorm.FixedChange = *steps;
        }
    }
    for (auto [option, split, joinFade] :
         {std::tuple{"--fade-in", &options.SplitNorm.FadeIn, &options.JoinNorm.FadeIn},
          std::tuple{"--fade-out", &options.SplitNorm.FadeOut, &options.JoinNorm.FadeOut}}) {
        if (auto error = ReadFade(args, option, join ? *joinFade : *split); !error.empty())
            return error;
    }
    if (join && args.Has("--fade")) {
        const std::string target = args.Value("--fade");
        if (target == "each")
            options.JoinNorm.FadeTarget = JoinFade::Each;
        else if (target == "whole")
            options.JoinNorm.FadeTarget = JoinFade::Final;
        else
            return "--fade takes each or whole";
    }
    return {};
}

std::optional<int> ReadJobsOption(const Arguments& args)
{
    if (!args.Has("--jobs"))
        return DefaultWorkerCount();
    const std::string text = args.Value("--jobs");
    // Digits only: no sign, no spaces.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    const auto value = WholeNumber(text);
    if (!value || *value < 1 || *value > 256)
        return std::nullopt;
    return *value;
}

bool AnalyseListFile(const std::string& path, AnalysisFile& file, MPEGData& data, Output& output,
                     std::string* reason)
{
    AnalysisProblem problem;
    if (AnalyseFile(file, path, data, problem) == ValidMpegFile)
        return true;
    output.Err << path << ": " << problem.Reason << '\n';
    if (reason != nullptr)
        *reason = problem.Reason;
    return false;
}

int OpenSource(const std::string& path, AnalysisFile& file, MPEGData& data,
               GainProfileData& profile, Output& output, std::string* reason)
{
    if (!AnalyseListFile(path, file, data, output, reason))
        return ExitFailed;
    GainScanResult result;
    {
        TerminalProgress progress(output, "scanning");
        result = RunGainScan(file, data, profile, progress);
    }
    if (result == GainScanResult::Cancelled) {
        output.Err << path << ": scan cancelled\n";
        return ExitCancelled;
    }
    if (result != GainScanResult::Completed) {
        output.Err << path << ": the frames could not be read to the end\n";
        if (reason != nullptr)
            *reason = "the frames could not be read to the end";
        return ExitFailed;
    }
    return ExitOk;
}

int NothingWritten(Output& output, const Arguments& args, int status, const std::string& file,
                   const std::string& reason)
{
    if (!args.Has("--json"))
        return status;
    Result report;
    report.Text("Outcome", status == ExitCancelled ? "Cancelled" : "Failed");
    report.List("Outputs", {}, "");
    if (status != ExitCancelled)
        report.Object("Failure", Result().Text("File", file).Text("Reason", reason), "");
    WriteResult(output.Out, true, report, "");
    return status;
}

std::string ReasonAbout(const std::string& file, const std::string& message)
{
    return !file.empty() && message.starts_with(file + ": ") ? message.substr(file.size() + 2)
                                                             : message;
}

std::unique_ptr<JobReport> MakeCliJobReport(Output& output, bool quiet)
{
    return std::make_unique<CliJobReport>(output, quiet);
}

void SetRunReportHook(RunReportHook hook)
{
    ReportHook() = std::move(hook);
}

std::string LeftoversNote(const std::vector<std::string>& removed)
{
    if (removed.empty())
        return {};
    std::string note = "removed " + std::to_string(removed.size()) +
                       (removed.size() == 1 ? " temporary file" : " temporary files") +
                       " left by runs that ended before they finished: ";
    for (std::size_t i = 0; i < removed.size(); ++i)
        note += (i ? ", " : "") + removed[i];
    return note;
}

std::string VolumeOptionsNote(const Arguments& args, const MPEGData& data)
{
    if (HasGlobalGain(data.VersionCode, data.LayerCode))
        return {};
    std::string given;
    for (const char* option : {"--normalise", "--fade-in", "--fade-out", "--fade"})
        if (args.Has(option))
            given += (given.empty() ? "" : ", ") + std::string(option);
    if (given.empty())
        return {};
    return given + " ignored: " + FileNamePart(data.FileName) + " is " +
           std::string(VersionNames[data.VersionCode & 3]) + " " +
           std::string(LayerNames[data.LayerCode & 3]) +
           ", and only Layer III frames carry a gain that can be changed";
}

int RunAndReport(JobList& jobs, const std::vector<PlannedOutput>& outputs, const Arguments& args,
                 Output& output, const std::string& command,
                 const std::vector<std::string>& givenNotes, int workers)
{
    std::vector<std::string> notes = givenNotes;
    if (std::string note = LeftoversNote(jobs.RemovedLeftovers()); !note.empty())
        notes.push_back(std::move(note));
    // Job building's own notes (a tag copied unchanged) follow.
    notes.insert(notes.end(), jobs.Notes.begin(), jobs.Notes.end());
    for (const std::string& note : notes)
        output.Err << "mevrada-cli " << command << ": note: " << note << '\n';
    if (outputs.empty() || jobs.empty()) {
        output.Err << "mevrada-cli " << command << ": nothing to write: no section holds audio\n";
        return NothingWritten(output, args, ExitFailed, "",
                              "nothing to write: no section holds audio");
    }
    RunResult result;
    {
        CliJobReport report(output, args.Has("--quiet"));
        result = RunJobsOnWorkers(jobs, report, workers);
    }
    if (result.Outcome == RunOutcome::Cancelled)
        output.Err << "mevrada-cli " << command << ": cancelled; " << result.JobsFinished << " of "
                   << jobs.size() << " jobs finished\n";
    else if (result.Outcome == RunOutcome::Failed)
        output.Err << "mevrada-cli " << command << ": " << result.Message << '\n';

    // What the run left under the final names, whatever its outcome: the outputs whose last job
    // finished (a cancel or a failure keeps those and removes the rest).
    // A WAV file holds the frames its decoder gave, not the analyser's estimate of them.
    std::set<std::string> written;
    std::map<std::string, std::int64_t> decoded;
    for (std::size_t i = 0; i < jobs.size() && i < static_cast<std::size_t>(result.JobsFinished);
         ++i) {
        if (jobs[i].FinishOutput == 1)
            written.insert(jobs[i].DestFile);
        if (jobs[i].WavJob == 1 && jobs[i].FramesDecoded >= 0)
            decoded[jobs[i].DestFile] = jobs[i].FramesDecoded;
    }
    const auto sizeOf = [](const std::string& path) -> std::int64_t {
        struct stat info
        {
        };
        return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
    };
    std::vector<Result> files;
    for (const PlannedOutput& planned : outputs)
        if (written.contains(planned.File))
            files.push_back(Result()
                                .Text("File", planned.File)
                                .Number("Frames", decoded.contains(planned.File)
                                                      ? decoded[planned.File]
                                                      : planned.Frames)
                                .Number("Bytes", sizeOf(planned.File)));
    Result report;
    report.Text("Outcome", OutcomeName(result.Outcome), Shown::JsonOnly);
    report.List("Outputs", std::move(files), "{File}  {Frames} frames  {Bytes} bytes");
    if (result.Outcome == RunOutcome::Failed) {
        // The message names the file first ("<file>: <what failed>"); the reason is the rest.
        const std::string& message = result.Message;
        const std::string file =
            result.File.empty() ? message.substr(0, message.find(": ")) : result.File;
        const std::string reason = ReasonAbout(file, message);
        report.Object("Failure", Result().Text("File", file).Text("Reason", reason), "",
                      Shown::JsonOnly);
    }
    if (!notes.empty()) {
        std::vector<Result> items;
        for (const std::string& note : notes)
            items.push_back(Result().Text("Note", note));
        report.List("Notes", std::move(items), "", Shown::JsonOnly);
    }
    WriteResult(output.Out, args.Has("--json"), report, "{Outputs}");
    switch (result.Outcome) {
    case RunOutcome::Cancelled:
        return ExitCancelled;
    case RunOutcome::Failed:
        return ExitFailed;
    case RunOutcome::Finished:
        break;
    }
    return ExitOk;
}

} // namespace mevrada::cli
