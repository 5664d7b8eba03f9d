// mevrada-cli split: one file per section between markers.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <fstream>
#include <ostream>
#include <sys/stat.h>

#include "base/ask_user.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "base/utf8.h"
#include "cli/command.h"
#include "cli/job_options.h"
#include "cli/job_run.h"
#include "cli/loudness_gain.h"
#include "cli/marker_options.h"
#include "cli/seconds_positions.h"
#include "cli/source_opening.h"
#include "cli/volume_note.h"
#include "editor/editor_model.h"
#include "editor/positions.h"
#include "editor/sections.h"
#include "editor/split_wizard.h"
#include "jobs/output_file.h"
#include "wizard/build_save_jobs.h"
#include "wizard/output_names.h"
#include "wizard/source_times.h"

namespace mevrada::cli {
namespace {

// Run brings the ways of giving cuts down to one list of markers with a sample offset for each,
// then has the jobs built and run. The helpers before it word the note about the wizard's limits
// and match the titles to the sections that are written.
class SplitCommand final : public Command
{
public:
    std::string_view Name() const override { return "split"; }
    std::string_view Synopsis() const override
    {
        return "split FILE --at POS[,POS...] | --count N | --length TIME | --size KB |\n"
               "                          --at-silences [-o DIR]\n"
               "                          one MP3 file per section";
    }
    std::string_view Help() const override
    {
        // Static for the sake of the returned view, which would otherwise point into a string that
        // is already destroyed. The shared help of the marker sources, jobs and loudness is joined
        // in once, on the first call.
        static const std::string text =
            std::string(R"(Usage: mevrada-cli split FILE --at POS[,POS...] [-o DIR] [OPTIONS]
       mevrada-cli split FILE --count N | --length TIME | --size KB [-o DIR] [OPTIONS]
       mevrada-cli split FILE --at-silences [--threshold DB] [--min-length SEC] [OPTIONS]

Cuts FILE at markers placed at the positions (and at its start and end) and writes one MP3 file
per section, frame by frame, without decoding. A position is a frame number or a time
HH:MM:SS:XX (XX hundredths; a frame lasts its samples divided by the sample rate). Instead of
positions, the file can be divided evenly, as the editor's split wizard divides it: into N sections, into
sections of a play length, or into sections of a size in Kbytes (1 Kbyte = 1000 bytes); the
wizard's limits apply (at most 999 sections, at least 5 seconds or a thousandth of the file,
at least about 5 seconds' worth of Kbytes), and the last section holds what is left. Files are named
DIR/PREFIX, "0" unless --no-zeros, the file number, SUFFIX, and ".mp3" when the name has no
extension: "Part 01 - FILE" by default.

  --at POS[,POS...]           the cut positions (may be repeated)
  --count N                   N sections of equal length
  --length TIME               sections of this play length, HH:MM:SS:XX
  --size KB                   sections of this size in Kbytes
  -o, --output DIR            the output folder, which must exist (default: the folder of FILE)
  --sections all|odd|even     which sections to write (default all)
  --prefix TEXT               text before the number (default "Part ")
  --suffix TEXT               text after the number (default " - " and FILE's name)
  --no-zeros                  no "0" before the number
  --titles "A,B,C"            the parts' titles, one for each section written (their ID3 v2
                              and ID3 v1 tags; every part also gets its track number n/N)
  --titles-file FILE          the same, one title a line (UTF-8)
  --name TEMPLATE             name the files from a template instead of --prefix/--suffix:
                              {n} the number (zeros pad it to the count's width), {N} the
                              count, {title} {artist} {album} (the part's, else the tags'),
                              {source} (FILE's name without extension), {start} (HH-MM-SS);
                              an empty field gives "Part {n}"; ".mp3" is added unless the
                              name ends with it
  --exact                     gapless: the files play back to back exactly as FILE (see below);
                              a position may then also be seconds such as 83.25s, a sample
)") + MarkerSourceHelp +
            JobOptionsHelp + LoudnessOptionsHelp(true) + ExactHelp +
            "\nExisting non-empty outputs are refused unless --force. Exit status: 0 done, 1 a "
            "file failed,\n2 usage, 3 cancelled with Ctrl-C (finished files stay, the unfinished "
            "one is removed).\n";
        return text;
    }
    std::vector<OptionSpec> Options() const override
    {
        // The false here and the true for the loudness options are repeated when Run reads them.
        // The pairs have to agree, or an option could be accepted and not read.
        auto specs = JobOptionSpecs(false);
        specs.insert(specs.end(), {{"--at", "", true},
                                   {"--count", "", true},
                                   {"--length", "", true},
                                   {"--size", "", true},
                                   {"--sections", "", true},
                                   {"--prefix", "", true},
                                   {"--suffix", "", true},
                                   {"--no-zeros", "", false},
                                   {"--titles", "", true},
                                   {"--name", "", true},
                                   {"--titles-file", "", true},
                                   {"--exact", "", false}});
        const auto sources = MarkerSourceOptionSpecs();
        specs.insert(specs.end(), sources.begin(), sources.end());
        const auto loudness = LoudnessOptionSpecs(true);
        specs.insert(specs.end(), loudness.begin(), loudness.end());
        return specs;
    }

    // What the split wizard's limits made of an even division: a count, length or size that
    // it changed (sections of at least 5 seconds, at most 999 of them) is told, not hidden.
    static std::string LimitNote(const Arguments& args, int method, const SplitWizardFields& fields,
                                 const std::vector<std::int32_t>& markers)
    {
        // The markers include both ends of the file, so there is one section fewer than markers:
        // 0, 500, 1000 is three markers and two sections.
        const std::size_t made = markers.size() - 1;
        if (method == 1) {
            const std::string asked = args.Value("--count");
            // The number asked for is compared with the number made: if 2000 were asked for and
            // 999 sections came out, the note tells both.
            if (asked == std::to_string(made))
                return {};
            return "--count " + asked + " gives " + std::to_string(made) +
                   (made == 1 ? " section" : " sections") +
                   ": a section lasts at least 5 seconds, and there are 1 to 999";
        }
        const bool length = method == 2;
        const std::string asked = args.Value(length ? "--length" : "--size");
        // These are the fields after SplitIntoSections has worked on them, so they show the value
        // that was used and not the one typed.
        const std::string& used = length ? fields.Length : fields.Size;
        // Times are compared by value, so another spelling of the same time does not count as a
        // change; sizes are compared as text.
        const bool same = length ? ParseTimeText(asked) == ParseTimeText(used) : asked == used;
        if (same)
            return {};
        return std::string(length ? "--length " : "--size ") + asked + " was limited to " + used +
               " (at least 5 seconds' worth, at most the whole file): " + std::to_string(made) +
               (made == 1 ? " section" : " sections");
    }

    // The parts' titles of --titles "A,B,C" or --titles-file F (one a line, UTF-8): one for
    // each section written. Returns an error text, or "".
    static std::string ReadPartTitles(const Arguments& args,
                                      const std::vector<std::int32_t>& markers,
                                      const MPEGData& data, SaveOptions& options)
    {
        std::vector<std::string> titles;
        std::string option;
        // ReadTitleList also puts the name of the option it read into option. An empty name means
        // that no titles were asked for, which is no error.
        if (std::string error = ReadTitleList(args, titles, option); !error.empty())
            return error;
        if (option.empty())
            return {};
        const int count = SectionCount(markers, data.FrameCount);
        // Titles are counted against the sections that are written, not those that exist: with
        // five sections and --sections odd, parts 1, 3 and 5 are chosen and three titles are
        // needed.
        std::size_t chosen = 0;
        for (int j = 1; j <= count; ++j)
            chosen += SectionChosen(options.SplitFile.Sections, j) ? 1 : 0;
        // Too many titles are refused like too few, since either would leave it unclear which
        // title belongs to which part.
        if (titles.size() != chosen)
            return option + " gives " + std::to_string(titles.size()) +
                   (titles.size() == 1 ? " title" : " titles") + " for " + std::to_string(chosen) +
                   (chosen == 1 ? " section" : " sections") + " to write: give one title for each";
        options.SplitTag.PartTitles = std::move(titles);
        return {};
    }

    // Options are checked before the file is opened, as far as they can be. Positions and titles
    // depend on the stream, so their errors come after the scan, but still before any job is
    // built.
    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.size() != 1)
            return UsageError(output.Err, Name(), "give exactly one FILE");
        // Each way of giving cuts counts as 1, so the sum refuses both a missing way and two at
        // once. The sources of markers count as a single way here; CheckMarkerSourceOptions looks
        // at them more closely.
        const int ways = int{args.Has("--at")} + int{args.Has("--count")} +
                         int{args.Has("--length")} + int{args.Has("--size")} +
                         int{HasMarkerSource(args)};
        if (ways != 1)
            return UsageError(output.Err, Name(),
                              "give the cut positions with --at, or one of --count, --length, "
                              "--size and --at-silences");
        if (const std::string error = CheckMarkerSourceOptions(args); !error.empty())
            return UsageError(output.Err, Name(), error);
        SaveOptions options;
        std::vector<std::string> tagNotes;
        if (const std::string error = ReadJobOptions(args, false, options, tagNotes);
            !error.empty())
            return UsageError(output.Err, Name(), error);
        if (const std::string error = ReadLoudnessOptions(args, true, options); !error.empty())
            return UsageError(output.Err, Name(), error);
        // Set before the file is opened because the marker source, the decoded length and the
        // check of positions in seconds below all depend on it.
        options.Exact = args.Has("--exact");
        const std::string& path = args.Operands.front();
        SplitFileOptions& names = options.SplitFile;
        // The default comes first and is then replaced. The test is whether --suffix was given,
        // not whether it has text, so an empty suffix removes the file's name.
        names.PostText = " - " + FileNamePart(path);
        if (args.Has("--prefix"))
            names.PreText = args.Value("--prefix");
        if (args.Has("--suffix"))
            names.PostText = args.Value("--suffix");
        names.Zeros = !args.Has("--no-zeros");
        if (args.Has("--name")) {
            if (args.Has("--prefix") || args.Has("--suffix") || args.Has("--no-zeros"))
                return UsageError(output.Err, Name(),
                                  "--name names the files by itself: give it without --prefix, "
                                  "--suffix and --no-zeros");
            names.NameTemplate = args.Value("--name");
            // A bad template is found here, before the scan, and not when the first output name is
            // made.
            if (const std::string error = NameTemplateError(names.NameTemplate); !error.empty())
                return UsageError(output.Err, Name(), "--name: " + error);
        }
        if (args.Has("--sections")) {
            const std::string which = args.Value("--sections");
            if (which == "all")
                names.Sections = SectionChoice::All;
            else if (which == "odd")
                names.Sections = SectionChoice::Odd;
            else if (which == "even")
                names.Sections = SectionChoice::Even;
            else
                return UsageError(output.Err, Name(), "--sections takes all, odd or even");
        }

        AnalysisFile file;
        MPEGData data;
        GainProfileData profile;
        std::string reason;
        // The reason is collected as well as printed so that NothingWritten can pass it on. After
        // Ctrl-C it stays empty, and the status alone tells what happened.
        if (const int status = OpenSource(path, file, data, profile, output, &reason);
            status != ExitOk)
            return NothingWritten(output, args, status, path, reason);
        // Notes are gathered and not printed at once. They go to RunAndReport at the end, or are
        // printed further down when there is nothing to write.
        std::vector<std::string> notes = tagNotes;
        if (std::string note = VolumeOptionsNote(args, data); !note.empty())
            notes.push_back(std::move(note));
        // The start and the end of the file. This pair stays as it is for --at, whose cuts are
        // added later; the other ways replace the whole list.
        std::vector<std::int32_t> markers{0, data.FrameCount};
        SourceMarkers source;
        if (HasMarkerSource(args)) {
            if (const int status =
                    ReadSourceMarkers(args, file, data, options.Exact, Name(), output, source);
                status != ExitOk)
                return status;
            notes.insert(notes.end(), source.Notes.begin(), source.Notes.end());
            // Positions go into the markers as frames. Where a source also gives samples inside a
            // frame, these stay in source.Inside under the frame's number and are joined to the
            // markers below.
            markers = MarkerPositions(source.Markers);
        } else if (!args.Has("--at")) {
            // The split wizard's arithmetic, on the field the user would have typed into.
            SplitWizardFields fields = ActivateFields(data);
            // 1 is a count, 2 a length and 3 a size, as SplitIntoSections and LimitNote take them;
            // the message for a bad value below picks its option by the same numbers.
            int method = 1;
            if (args.Has("--count")) {
                fields.Total = args.Value("--count");
                int count = 0;
                const std::string& text = fields.Total;
                const auto [end, error] =
                    std::from_chars(text.data(), text.data() + text.size(), count);
                // Refuses well-formed numbers below 1, such as 0 or -3, with a message of their
                // own. A text that is not a number, or one too large for an int, passes this test
                // and is left to SplitIntoSections.
                if (error == std::errc() && end == text.data() + text.size() && count < 1)
                    return UsageError(output.Err, Name(),
                                      "--count takes a number of sections from 1 to 999");
            } else if (args.Has("--length")) {
                method = 2;
                fields.Length = args.Value("--length");
            } else {
                method = 3;
                fields.Size = args.Value("--size");
            }
            const auto positions = SplitIntoSections(data, method, fields);
            if (!positions)
                return UsageError(output.Err, Name(),
                                  "not a number or time: '" +
                                      args.Value(method == 1   ? "--count"
                                                 : method == 2 ? "--length"
                                                               : "--size") +
                                      "'");
            markers = *positions;
            // The note has to wait until the division is done, because it compares what was asked
            // for with the sections and fields that came out.
            if (std::string note = LimitNote(args, method, fields, markers); !note.empty())
                notes.push_back(std::move(note));
        }
        // Seconds ("83.25s") cut inside a frame in exact mode; other items are positions.
        std::vector<std::string> items;
        std::vector<std::pair<std::int32_t, std::int32_t>> sampleCuts; // frame, samples before
        // A cut at the end of the decoded audio leaves nothing after it: no part is made there.
        const std::int64_t decoded = options.Exact ? DecodedSamples(file, data) : 0;
        // The time is rounded to the nearest sample before it is compared: with 441000 decoded
        // samples at 44100 Hz, 9.99999s rounds to sample 441000 and counts as the end. Without
        // --exact the decoded length is 0, but the loop below returns before it would call this.
        const auto atOrPastEnd = [&](const std::string& item) {
            const std::optional<double> seconds = ParseSeconds(item);
            return seconds && std::llround(*seconds * HeaderOf(data).SampleRateHz()) >= decoded;
        };
        for (const std::string& value :
             args.Has("--at") ? args.Values.at("--at") : std::vector<std::string>{}) {
            // Takes the items between commas one by one: "100,83.25s" gives a frame for the later
            // parse and a time for the sample cuts. When no comma is left, the item runs to the
            // end of the text and the loop stops after it.
            for (std::size_t begin = 0;;) {
                const std::size_t comma = value.find(',', begin);
                const std::string item = value.substr(begin, comma - begin);
                // The order of these branches matters. A text without the trailing s is set aside;
                // seconds need --exact; then the time must be readable. The test for the end of
                // the audio has to come before the one for the end of the frames, because the
                // first gives a note and the second an error.
                if (!IsSecondsText(item)) {
                    items.push_back(item);
                } else if (!options.Exact) {
                    return UsageError(output.Err, Name(),
                                      "a position in seconds ('" + item + "') needs --exact");
                } else if (const auto sample = SecondsPosition(item, file, data); !sample) {
                    return UsageError(output.Err, Name(), "not a position: '" + item + "'");
                } else if (sample->Frame < data.FrameCount && atOrPastEnd(item)) {
                    // The time names a frame of the stream but lies at or after the last decoded
                    // sample. A cut there would make a part without audio, so it is dropped with a
                    // note and the split goes on.
                    notes.push_back("position " + item +
                                    " is the end of the audio (or past it): no part after it");
                } else if (sample->Frame >= data.FrameCount) {
                    return UsageError(output.Err, Name(),
                                      "position " + item + " is past the end (frame " +
                                          std::to_string(data.FrameCount) + ")");
                } else {
                    // The frame is below FrameCount in this branch, so it fits the 32 bits of a
                    // marker.
                    sampleCuts.emplace_back(static_cast<std::int32_t>(sample->Frame),
                                            sample->Inside);
                    if (sample->Moved)
                        notes.push_back(MovedPositionNote(item, sample->Frame, data));
                }
                if (comma == std::string::npos)
                    break;
                begin = comma + 1;
            }
        }
        std::string badItem;
        // The items set aside in the loop are parsed together, with the stream's own frame
        // duration, so that a time becomes the right frame number.
        const auto positions = ParsePositionList(items, FrameDurationOf(data), badItem);
        if (!positions)
            return UsageError(output.Err, Name(), "not a position: '" + badItem + "'");
        std::vector<std::int32_t> typed;
        for (const TypedPosition& position : *positions) {
            // Here a position past the end is an error, whereas the sections command takes it as
            // the end. The test also keeps the narrowing below within range, since the frame is
            // compared in 64 bits first.
            if (position.Frame > data.FrameCount)
                return UsageError(output.Err, Name(),
                                  "position " + position.Text + " is past the end (frame " +
                                      std::to_string(data.FrameCount) + ")");
            // 0 and T name the start and the end of the file, which are markers already.
            if (position.Frame > 0 && position.Frame < data.FrameCount)
                typed.push_back(static_cast<std::int32_t>(position.Frame));
        }
        // Typed positions become markers as the window places them, so that the parts are the
        // sections `sections` lists: one that meets another marker steps a frame on.
        markers = PlaceTypedMarkers(markers, typed, data.FrameCount);
        // Samples: a cut at a frame's start is a marker there (one cut however often given);
        // cuts inside one frame are each a marker of that frame.
        std::vector<std::pair<std::int32_t, std::int32_t>> cuts;
        // Pairs each marker with the samples of its frame that come before the cut. A marker
        // without an entry in source.Inside cuts at the start of its frame, which is 0.
        for (const std::int32_t marker : markers) {
            const auto inside = source.Inside.find(marker);
            cuts.emplace_back(marker, inside != source.Inside.end() ? inside->second : 0);
        }
        // The sample cuts join after PlaceTypedMarkers has run, so they are not moved when they
        // share a frame: (100, 0) and (100, 576) both stay, and neither steps on to frame 101.
        cuts.insert(cuts.end(), sampleCuts.begin(), sampleCuts.end());
        // Sorting has to come first, because std::unique drops only neighbours that are equal.
        // Pairs are ordered by frame and then by samples: (100, 576), (100, 0), (100, 0) becomes
        // (100, 0), (100, 576).
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        // From here on markers and inside are parallel lists: the same index gives a cut's frame
        // and its samples. A change to one has to be made to the other as well.
        markers.clear();
        MarkerSamples inside;
        for (const auto& [frame, samples] : cuts) {
            markers.push_back(frame);
            inside.push_back(samples);
        }
        // The editor holds at most 1000 markers, the start and the end among them; a split
        // cuts where its markers would stand, so it takes no more.
        if (markers.size() > static_cast<std::size_t>(MaxMarkers))
            return UsageError(output.Err, Name(),
                              "at most " + std::to_string(MaxMarkers) +
                                  " markers, the start and the end among them: " +
                                  std::to_string(markers.size()) +
                                  " positions with them (give at most " +
                                  std::to_string(MaxMarkers - 2) + " cuts inside the file)");

        // This waits for the final list of markers, because the number of titles is checked
        // against the sections they make.
        if (const std::string error = ReadPartTitles(args, markers, data, options); !error.empty())
            return UsageError(output.Err, Name(), error);
        // Without -o the parts go beside the source file.
        const std::string folder = args.Value("--output", FolderOf(path));
        // The parts go into an existing folder: a missing one is named (not created, so that a
        // mistyped name does not scatter parts into a new folder).
        if (struct stat info{}; ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            output.Err << "mevrada-cli split: " << folder
                       << ": no such folder (-o names the folder for the parts)\n";
            return ExitFailed;
        }
        JobList jobs;
        SaveJobs built;
        try {
            // Stands in for the person who would be asked about replacing files: --force fixes the
            // answer to yes, and its absence to no.
            FixedAnswer answer(args.Has("--force"));
            // Plans the jobs, which RunAndReport runs further down. The pointers refer to locals
            // of Run, which outlive both steps. A null pointer in place of the source's markers
            // means that there are none, as with --at or an even division.
            built = BuildSplitSave(
                jobs, file,
                {data, markers, &inside, source.Markers.empty() ? nullptr : &source.Markers},
                folder, options, answer);
        } catch (const FileError& error) {
            output.Err << "mevrada-cli split: " << error.what() << '\n';
            return NothingWritten(output, args, ExitFailed, folder,
                                  ReasonAbout(folder, error.what()));
        }
        // Declined comes from the fixed answer above: there were outputs to replace and --force
        // was not given. The split ends here as failed, before any job is run.
        if (built.Outcome == SaveBuild::Declined) {
            output.Err << "mevrada-cli split: output files exist in " << folder
                       << "; use --force to replace them\n";
            return NothingWritten(output, args, ExitFailed, folder,
                                  "output files exist; use --force to replace them");
        }
        // RunAndReport is not reached in this case, so the notes gathered so far are printed here;
        // they may explain why nothing is left.
        if (built.Planned.empty()) {
            for (const std::string& note : notes)
                output.Err << "mevrada-cli split: note: " << note << '\n';
            // For example, --sections even on a file with no cut inside it: two markers make one
            // section, and the message says that no even section of the 1 holds audio.
            const std::string why =
                "nothing to write: no " +
                (names.Sections == SectionChoice::All ? "" : args.Value("--sections") + " ") +
                "section of the " + std::to_string(markers.size() - 1) + " holds audio";
            output.Err << "mevrada-cli split: " << why << '\n';
            return NothingWritten(output, args, ExitFailed, path, why);
        }
        // The notes go along to be reported with the results, and the status of the run becomes
        // that of the command.
        return RunAndReport(jobs, built.Planned, args, output, "split", notes);
    }
};

} // namespace

std::unique_ptr<Command> MakeSplitCommand()
{
    return std::make_unique<SplitCommand>();
}

} // namespace mevrada::cli
