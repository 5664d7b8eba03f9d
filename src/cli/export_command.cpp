// mevrada-cli export: one section of a file.

#include <cmath>
#include <memory>
#include <ostream>
#include <tuple>

#include "analysis/tags/chapters.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "base/files.h"
#include "cli/command.h"
#include "cli/job_options.h"
#include "cli/job_run.h"
#include "cli/loudness_gain.h"
#include "cli/marker_options.h"
#include "cli/seconds_positions.h"
#include "cli/source_opening.h"
#include "cli/volume_note.h"
#include "editor/positions.h"
#include "editor/time_text.h"
#include "jobs/output_file.h"
#include "wizard/build_save_jobs.h"
#include "wizard/job_building.h"
#include "wizard/output_names.h"
#include "wizard/section_tags.h"
#include "wizard/source_times.h"

namespace mevrada::cli {
namespace {

// Exports one section by describing it as a pair of neighbouring markers and handing it to
// BuildExportSave. The command has no fields; settings gather in a SaveOptions that Run fills step
// by step.
class ExportCommand final : public Command
{
public:
    std::string_view Name() const override { return "export"; }
    std::string_view Synopsis() const override
    {
        return "export FILE --from POS --to POS -o OUT   one section as an MP3 file";
    }
    std::string_view Help() const override
    {
        // Help returns a string_view, so the joined text must outlive the call. The static local
        // is built once, on first use, and keeps the view valid.
        static const std::string text =
            std::string(R"(Usage: mevrada-cli export FILE --from POS --to POS -o OUT [OPTIONS]

Writes the frames of FILE from position --from up to position --to into OUT, frame by frame,
without decoding. A position is a frame number or a time HH:MM:SS:XX (a frame lasts its
samples divided by the sample rate: 1152 samples at 44100 Hz are 0.0261 s).

  --from POS          first frame of the section
  --to POS            the frame after its last (the file's frame count for the end)
  -o, --output OUT    the output file
  --name TEMPLATE     name the output from a template, in the folder -o gives (default: FILE's
                      folder): {n} and {N} (1), {title} {artist} {album} (typed, else the
                      tags'), {source} (FILE's name without extension), {start} (HH-MM-SS of
                      --from); an empty field gives "Part 1"; ".mp3" is added unless the name
                      ends with it
  --exact             gapless: OUT plays back exactly the samples of the section (see below);
                      --from and --to may then also be seconds such as 83.25s, a sample
  --chapters          write ID3 v2 chapters into OUT (a CHAP frame per chapter with its title,
                      start and end, and a top-level ordered CTOC listing them), the chapters
                      starting at --from and at every marker between --from and --to:
  --at POS[,POS...]   chapter starts at positions, or with one of --cue, --labels,
                      --at-silences (see 'mevrada-cli split --help'); titles from the sheet
                      or the labels, else "Chapter 1", "Chapter 2", ...
  --titles "A,B,C"    the chapters' titles instead, one for each chapter
  --titles-file FILE  the same, one title a line (UTF-8)
)") + JobOptionsHelp +
            LoudnessOptionsHelp(false) + ExactHelp +
            "\nAn existing non-empty OUT is refused unless --force. With --force, OUT may be FILE "
            "itself:\nFILE is then trimmed to the section in place (the rest of it is gone).\n"
            "Exit status: 0 done, 1 a file failed, 2 usage, 3 cancelled with Ctrl-C.\n";
        return text;
    }
    std::vector<OptionSpec> Options() const override
    {
        // The false given to the job and loudness option lists is also given to ReadJobOptions and
        // ReadLoudnessOptions in Run. Change them together, or the accepted options and the ones
        // read may differ.
        auto specs = JobOptionSpecs(false);
        specs.insert(specs.end(), {{"--from", "", true},
                                   {"--to", "", true},
                                   {"--exact", "", false},
                                   {"--name", "", true},
                                   {"--chapters", "", false},
                                   {"--titles", "", true},
                                   {"--titles-file", "", true},
                                   {"--at", "", true}});
        const auto sources = MarkerSourceOptionSpecs();
        specs.insert(specs.end(), sources.begin(), sources.end());
        const auto loudness = LoudnessOptionSpecs(false);
        specs.insert(specs.end(), loudness.begin(), loudness.end());
        return specs;
    }

    // First checks everything that can be judged from the texts alone, so that a usage error costs
    // no file access. Then it opens the source, turns the positions into frames and samples,
    // settles the output name, sets up markers and chapters, builds the jobs and runs them. Later
    // steps rely on the earlier checks: the dereferenced positions and the section number hold
    // only because bad, reversed and same-frame positions have already returned.
    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.size() != 1)
            return UsageError(output.Err, Name(), "give exactly one FILE");
        // --name can stand in for -o, since the template then supplies the file name and FILE's
        // folder the place.
        if (!args.Has("--from") || !args.Has("--to") ||
            (!args.Has("--output") && !args.Has("--name")))
            return UsageError(output.Err, Name(), "give --from, --to and -o");
        if (args.Has("--name"))
            if (const std::string error = NameTemplateError(args.Value("--name")); !error.empty())
                return UsageError(output.Err, Name(), "--name: " + error);
        // Filled in turn by ReadJobOptions, ReadLoudnessOptions, the --exact flag and, with
        // --chapters, ReadChapters; BuildExportSave reads the result, so all of them must run
        // before it.
        SaveOptions options;
        std::vector<std::string> tagNotes;
        if (const std::string error = ReadJobOptions(args, false, options, tagNotes);
            !error.empty())
            return UsageError(output.Err, Name(), error);
        if (const std::string error = ReadLoudnessOptions(args, false, options); !error.empty())
            return UsageError(output.Err, Name(), error);
        options.Exact = args.Has("--exact");
        // Times become frames with the stream's frame duration once the file is open; the
        // texts are checked before it is, and so is the order of two frames or of two times.
        const std::string fromText = args.Value("--from"), toText = args.Value("--to");
        // True when either position is in seconds, because one such position is enough to need
        // --exact.
        const bool seconds = IsSecondsText(fromText) || IsSecondsText(toText);
        if (seconds && !options.Exact)
            return UsageError(output.Err, Name(),
                              "positions in seconds (such as 83.25s) need --exact");
        // A default FrameDuration will do here, as just the form of the text is tested and the
        // parsed value is thrown away. The real conversion follows once the stream is known.
        if ((!IsSecondsText(fromText) && !ParsePositionText(fromText, FrameDuration())) ||
            (!IsSecondsText(toText) && !ParsePositionText(toText, FrameDuration())))
            return UsageError(output.Err, Name(),
                              "a position is a frame number, HH:MM:SS:XX or, with --exact, "
                              "seconds such as 83.25s");
        // Dereferences without a test, so it may be called only on texts that passed the check
        // above and are not in seconds. A frame number needs no frame duration, hence the empty
        // one.
        const auto typed = [](const std::string& text) -> std::int64_t {
            return IsTimeText(text) ? *ParseTimeText(text) : *ParsePositionText(text, {});
        };
        // Compares like with like: --from 500 --to 300 is refused here, as are two equal times. A
        // frame number against a time, or anything in seconds, cannot be ordered yet and waits for
        // the sample comparison after the file is open.
        if (!seconds && IsTimeText(fromText) == IsTimeText(toText) &&
            typed(fromText) >= typed(toText))
            return UsageError(output.Err, Name(), "--from must lie before --to");
        const bool chapters = args.Has("--chapters");
        if ((args.Has("--at") || HasMarkerSource(args)) && !chapters)
            return UsageError(output.Err, Name(),
                              "--at, --cue, --labels and --at-silences go with --chapters");
        if ((args.Has("--titles") || args.Has("--titles-file")) && !chapters)
            return UsageError(output.Err, Name(), "--titles and --titles-file go with --chapters");
        std::vector<std::string> titles;
        // Receives the name of the option the titles came from; ReadChapters takes an empty name
        // to mean that no titles were typed.
        std::string titlesOption;
        if (const std::string error = ReadTitleList(args, titles, titlesOption); !error.empty())
            return UsageError(output.Err, Name(), error);
        if (args.Has("--at") && HasMarkerSource(args))
            return UsageError(output.Err, Name(), "give --at or a source of markers, not both");
        if (const std::string error = CheckMarkerSourceOptions(args); !error.empty())
            return UsageError(output.Err, Name(), error);
        const std::string& path = args.Operands.front();
        std::string target = args.Value("--output");

        AnalysisFile file;
        MPEGData data;
        GainProfileData profile;
        std::string reason;
        // OpenSource fills file, data and profile and returns a status; reason carries the cause
        // on to NothingWritten.
        if (const int status = OpenSource(path, file, data, profile, output, &reason);
            status != ExitOk)
            return NothingWritten(output, args, status, path, reason);
        // For a text in seconds this result does not count: the loop below overwrites it with the
        // frame that SecondsPosition finds.
        auto from = ParsePositionText(fromText, FrameDurationOf(data));
        auto to = ParsePositionText(toText, FrameDurationOf(data));
        // Seconds name a sample: the frame that holds it, and its place in that frame.
        std::int32_t fromInside = 0, toInside = 0;
        std::vector<std::string> notes;
        std::int64_t fromSample = 0, toSample = 0;
        // The tuples hold pointers so that one loop body can set the variables of both ends.
        // position points to an optional, so **position is the frame number itself.
        for (auto [option, position, sample, insideFrame] :
             {std::tuple{"--from", &from, &fromSample, &fromInside},
              std::tuple{"--to", &to, &toSample, &toInside}}) {
            // A frame or time position falls on a frame's first sample: frame 100 with 1152
            // samples per frame is sample 115200, and the place inside the frame stays 0.
            if (!IsSecondsText(args.Value(option))) {
                *sample = **position * HeaderOf(data).SamplesPerFrame();
                continue;
            }
            // A position found in frame 3186 at Inside 1053 becomes sample 3186 * 1152 + 1053 =
            // 3671325. The frame goes to the marker list and Inside to the matching cut.
            const auto found = SecondsPosition(args.Value(option), file, data);
            if (!found)
                return UsageError(output.Err, Name(),
                                  std::string("not a position: '") + args.Value(option) + "'");
            *position = found->Frame;
            *sample = found->Frame * HeaderOf(data).SamplesPerFrame() + found->Inside;
            *insideFrame = found->Inside;
            // The user is told when the position used is not the one typed.
            if (found->Moved)
                notes.push_back(MovedPositionNote(args.Value(option), found->Frame, data));
        }
        // Samples are the common measure for all kinds of position, so this also orders a frame
        // number against a time and two cuts given in seconds.
        if (fromSample >= toSample)
            return UsageError(output.Err, Name(), "--from must lie before --to");
        // Samples 10 and 900 of frame 5 pass the test above but would share one marker. The
        // section would then have no marker of its own at its end, and the section number below
        // would point at the wrong pair.
        if (*from == *to)
            return UsageError(output.Err, Name(),
                              "--from and --to lie in one frame: give a longer section");
        // --to is exclusive, so the frame count itself is allowed. --from needs no test of its
        // own: the two checks above have put it in an earlier frame than --to.
        if (*to > data.FrameCount)
            return UsageError(output.Err, Name(),
                              "position " + args.Value("--to") + " is past the end (frame " +
                                  std::to_string(data.FrameCount) + ")");
        if (args.Has("--name")) {
            // The template names the file in the folder -o gives (FILE's folder without it).
            NameFields fields;
            // Fetching the name fields can fail with a FileError, which ends the run before an
            // output name exists.
            try {
                fields = SourceNameFields(data, SectionTagV2Edit(options.SplitTag));
            } catch (const FileError& error) {
                output.Err << "mevrada-cli export: " << error.what() << '\n';
                return ExitFailed;
            }
            // {start} is taken from the frame of --from, so a cut in seconds is named after the
            // start of the frame that holds it.
            fields.StartHundredths = FramesToHundredths(*from, FrameDurationOf(data));
            // Here -o names a folder, not a file. "out" and "out/" both lead to "out/Part 1.mp3"
            // when the template yields that name.
            const std::string folder = args.Has("--output") ? target : FolderOf(path);
            target = folder + (folder.empty() || folder.back() != '/' ? "/" : "") +
                     NameFromTemplate(args.Value("--name"), fields, ".mp3");
        }
        // Must follow the template step, because target is the final name only from here on. An
        // existing empty file does not count as something to protect.
        if (FileExistsAndNotEmpty(target) && !args.Has("--force")) {
            output.Err << "mevrada-cli export: " << target
                       << " exists; use --force to replace it\n";
            return NothingWritten(output, args, ExitFailed, target,
                                  "exists; use --force to replace it");
        }
        // Markers at the start, the two positions and the end: the section between the two
        // positions is the first or the second. A cut inside the first frame is the start
        // marker's.
        std::vector<std::int32_t> markers{0};
        // Runs parallel to markers: inside[i] is the sample offset of the cut within frame
        // markers[i]. Whatever adds to one must add to the other.
        MarkerSamples inside{0};
        // With --from 100, --to 500 and 2000 frames the markers become 0, 100, 500, 2000; with
        // --from 0 they are 0, 500, 2000.
        for (const auto& [position, samples] :
             {std::pair{*from, fromInside}, std::pair{*to, toInside},
              std::pair{std::int64_t{data.FrameCount}, std::int32_t{0}}}) {
            // Taking only larger positions keeps the markers strictly rising. When --to is the
            // frame count, the closing entry is dropped as a duplicate.
            if (position > markers.back()) {
                markers.push_back(static_cast<std::int32_t>(position));
                inside.push_back(samples);
            } else if (position == 0) {
                // --from in frame 0 adds no marker, so its offset goes to the one already there: a
                // cut at sample 300 makes inside.front() 300.
                inside.front() = samples;
            }
        }
        // Sections count from 1, and section n runs from markers[n - 1] to markers[n]. A start
        // after frame 0 leaves a first section before it, so the wanted one is the second.
        const int section = *from > 0 ? 2 : 1;
        // OUT is FILE itself (the --force check above has passed): FILE is trimmed to the
        // section, through the same checked replace as the window's trim, which refuses an
        // output that does not read back as the section.
        const bool overSource = SameFile(target, path);
        // Placed after the range checks because the chapters depend on the final frames of --from
        // and --to, and before the build, which reads them from options.
        if (chapters)
            if (const int status = ReadChapters(args, file, data, *from, *to, titles, titlesOption,
                                                options, output, notes);
                status != ExitOk)
                return status;
        JobList jobs;
        std::vector<PlannedOutput> planned;
        try {
            // Fills jobs and returns the planned outputs for the report. It is given the address
            // of inside, which stays valid to the end of Run, as do file and data.
            planned = BuildExportSave(jobs, file, {data, markers, &inside}, section, target,
                                      options, overSource)
                          .Planned;
        } catch (const FileError& error) {
            output.Err << "mevrada-cli export: " << error.what() << '\n';
            return NothingWritten(output, args, ExitFailed, target,
                                  ReasonAbout(target, error.what()));
        }
        // No jobs means there is nothing to write, which counts as a failure with status 1 and not
        // as an empty output.
        if (jobs.empty()) {
            output.Err << "mevrada-cli export: the section holds no frame data\n";
            return NothingWritten(output, args, ExitFailed, path,
                                  "the section holds no frame data");
        }
        notes.insert(notes.end(), tagNotes.begin(), tagNotes.end());
        if (overSource) {
            // In the example 0, 100, 500, 2000 with section 2 these are frames 100 and 500, the
            // part that is kept; the note tells what is lost around it.
            const std::int64_t first = markers[static_cast<std::size_t>(section - 1)];
            const std::int64_t end = markers[static_cast<std::size_t>(section)];
            notes.push_back("trims " + path + " in place to the section: " +
                            TrimLossText(data, first, end) + " is gone");
        }
        if (std::string note = VolumeOptionsNote(args, data); !note.empty())
            notes.push_back(std::move(note));
        // The notes go along in the order gathered: moved positions and chapters, tags, trimming,
        // volume. The status returned here becomes the exit status.
        return RunAndReport(jobs, planned, args, output, "export", notes);
    }

private:
    // The chapters of the section [from, to) into options.Chapters: their starts from --at or
    // a source of markers, their titles from --titles or --titles-file (one for each chapter).
    // Returns ExitOk, or the status of what was wrong (written to output.Err).
    int ReadChapters(const Arguments& args, AnalysisFile& file, const MPEGData& data,
                     std::int64_t from, std::int64_t to, const std::vector<std::string>& titles,
                     const std::string& titlesOption, SaveOptions& options, Output& output,
                     std::vector<std::string>& notes)
    {
        // With --chapters alone neither branch runs and the marker list stays empty; the section's
        // bounds still go to ExportChapterStarts below.
        SourceMarkers source;
        if (HasMarkerSource(args)) {
            // A failing status is passed on as it is, without a further message from here.
            if (const int status =
                    ReadSourceMarkers(args, file, data, false, Name(), output, source);
                status != ExitOk)
                return status;
            notes.insert(notes.end(), source.Notes.begin(), source.Notes.end());
        } else if (args.Has("--at")) {
            std::string bad;
            // Takes the whole list of values and not just the last, so the positions of a repeated
            // --at are added together. at() cannot throw, as Has was tested just before.
            const auto typed =
                ParsePositionList(args.Values.at("--at"), FrameDurationOf(data), bad);
            if (!typed)
                return UsageError(output.Err, Name(), "not a position: '" + bad + "'");
            std::vector<SourceMarker> proposals;
            // A position past the end is pulled back to the frame count: 2500 becomes 2000 in a
            // file of 2000 frames. The limit is applied in 64 bits, before the cast, so a huge
            // number cannot wrap round.
            for (const TypedPosition& position : *typed)
                proposals.push_back({static_cast<std::int32_t>(
                                         std::min<std::int64_t>(position.Frame, data.FrameCount)),
                                     {},
                                     {}});
            source.Markers = ApplyMarkerRules(std::move(proposals), data.FrameCount, notes);
        }
        // A reference, so the lines below change the caller's options directly.
        ChapterOptions& chapters = options.Chapters;
        chapters.Write = true;
        // The starts must be in place before ExportChapterStarts counts the chapters from them.
        chapters.Starts = std::move(source.Markers);
        // Titles typed for the chapters name every one of them, before a sheet's or a label's.
        const std::size_t count = ExportChapterStarts(chapters, static_cast<std::int32_t>(from),
                                                      static_cast<std::int32_t>(to))
                                      .size();
        // The count is of chapters in the section, not of markers in the file. For frames 100 to
        // 500 with markers at 50, 200 and 300, chapters start at 100, 200 and 300, so three titles
        // are needed.
        if (!titlesOption.empty() && titles.size() != count)
            return UsageError(output.Err, Name(),
                              titlesOption + " gives " + std::to_string(titles.size()) +
                                  (titles.size() == 1 ? " title" : " titles") + " for " +
                                  std::to_string(count) + (count == 1 ? " chapter" : " chapters") +
                                  ": give one title for each");
        // Empty when no titles were typed, which leaves the naming to the sheet, the labels or the
        // numbered default.
        chapters.Titles = titles;
        return ExitOk;
    }
};

} // namespace

// Gives AllCommands its access to the class, which is local to this source file.
std::unique_ptr<Command> MakeExportCommand()
{
    return std::make_unique<ExportCommand>();
}

} // namespace mevrada::cli
