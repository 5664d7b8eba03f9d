// mevrada-cli sections: the sections that markers at given positions make in a file, as the
// visual editor lists them, optionally after a length or size preset.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <ostream>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "base/file_names.h"
#include "cli/command.h"
#include "cli/marker_options.h"
#include "cli/result.h"
#include "cli/source_opening.h"
#include "cli/terminal_progress.h"
#include "editor/editor_model.h"
#include "editor/marker_sources/cue_sheet.h"
#include "editor/marker_sources/label_file.h"
#include "editor/positions.h"
#include "wizard/source_times.h"

namespace mevrada::cli {
namespace {

// Run drives an EditorModel the way the window would: it opens the analysed file, adds markers,
// applies at most one preset to a chosen section, and then reads the sections back from the model.
// WriteSheets and Write both work from that final state, so the files and the listing describe the
// same sections.
class SectionsCommand final : public Command
{
public:
    std::string_view Name() const override { return "sections"; }
    std::string_view Synopsis() const override
    {
        return "sections [--json] FILE  sections made by markers --at POS,... (and presets)";
    }
    std::string_view Help() const override
    {
        return R"(Usage: mevrada-cli sections FILE [--at POS[,POS...]] [--length TIME | --size KB]
                          [--section S] [--json]

Opens FILE as the visual editor does (analysis and gain scan, markers at the first frame and
at the end), adds a marker at each POS and lists the sections between the markers: number,
first frame, frames, length and size. A marker added on another one's frame moves one frame
later (one earlier at the end), as in the editor.

  --at POS      marker positions: a frame number or a time HH:MM:SS:XX (converted with the
                stream's frame duration); positions past the end are taken as the end;
                may be given more than once
  --length TIME apply the automatic length preset TIME (HH:MM:SS:XX) to section S
  --size KB     apply the automatic size preset KB (Kbytes of 1000 bytes) to section S
  --section S   the section a preset applies to (default 1)
  --at-silences, --cue SHEET, --labels FILE  markers from the pauses, a cue sheet or a label
                file, as for 'mevrada-cli split' (with --threshold, --min-length, --offset,
                --cue-encoding)
  --write-cue OUT.cue     write the sections as a cue sheet for FILE: a track per section,
                its INDEX 01 at the section's start, titles and performers where known
  --write-labels OUT.txt  write the sections as a label file (start, end, title)
  --json        one JSON array of objects with the keys Section (from 1), FirstFrame, Frames,
                Length (as the section length field shows it), SizeKb, Start (the time its
                first marker shows, which names its first frame) and StartSeconds (where its
                first frame's audio starts, in seconds of the decoded audio, as an exact
                split takes seconds); each start typed back to 'split --at' cuts there
  --help        this text
)";
    }
    std::vector<OptionSpec> Options() const override
    {
        // The last member of an entry says whether the option takes a value. The options of the
        // marker sources are appended from the shared list that CheckMarkerSourceOptions and
        // ReadSourceMarkers belong to.
        std::vector<OptionSpec> specs{{"--json", "", false},       {"--at", "", true},
                                      {"--length", "", true},      {"--size", "", true},
                                      {"--section", "", true},     {"--write-cue", "", true},
                                      {"--write-labels", "", true}};
        const auto sources = MarkerSourceOptionSpecs();
        specs.insert(specs.end(), sources.begin(), sources.end());
        return specs;
    }

    // What can be checked without the file is checked first, because opening it means scanning its
    // frames to the end. After that the order matters: markers, then the preset, then the sheet
    // files, then the listing.
    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.size() != 1)
            return UsageError(output.Err, Name(), "give exactly one FILE");
        if (args.Has("--length") && args.Has("--size"))
            return UsageError(output.Err, Name(), "give --length or --size, not both");
        if (const std::string error = CheckMarkerSourceOptions(args); !error.empty())
            return UsageError(output.Err, Name(), error);
        if (HasMarkerSource(args) && args.Has("--at"))
            return UsageError(output.Err, Name(), "give --at or a source of markers, not both");
        if (args.Has("--section") && !args.Has("--length") && !args.Has("--size"))
            return UsageError(output.Err, Name(), "--section needs --length or --size");
        // -1 stands for "not given", since 0 is a value that both presets can be given. The tests
        // for >= 0 further down rely on it.
        std::int64_t lengthValue = -1, sizeValue = -1, section = 1;
        if (args.Has("--length")) {
            const std::string text = args.Value("--length");
            // This test comes before the parse, whose result is dereferenced without a check of
            // its own.
            if (!IsTimeText(text))
                return UsageError(output.Err, Name(), "TIME must be HH:MM:SS:XX: " + text);
            lengthValue = *ParseTimeText(text);
        }
        if (args.Has("--size")) {
            const std::string text = args.Value("--size");
            const auto value = ParseFieldNumber(text);
            // The search for other characters narrows the value to plain digits, so "+5" or "5KB"
            // is refused whatever ParseFieldNumber makes of it.
            if (!value || *value < 0 || text.find_first_not_of("0123456789") != std::string::npos)
                return UsageError(output.Err, Name(), "KB must be a number of Kbytes: " + text);
            sizeValue = *value;
        }
        if (args.Has("--section")) {
            const auto value = ParseFieldNumber(args.Value("--section"));
            if (!value || *value < 1)
                return UsageError(output.Err, Name(), "S must be a section number from 1");
            section = *value;
        }
        // Times become frames with the stream's frame duration, known once the file is open;
        // the texts are checked before it is.
        const std::vector<std::string> atValues =
            args.Has("--at") ? args.Values.at("--at") : std::vector<std::string>{};
        std::string badItem;
        // This first parse is for the spelling alone: it uses a default FrameDuration and its
        // frames are thrown away. The texts are parsed again with the stream's own duration once
        // the file is open.
        if (!ParsePositionList(atValues, FrameDuration(), badItem))
            return UsageError(output.Err, Name(),
                              "POS must be a frame number or HH:MM:SS:XX: '" + badItem + "'");

        const std::string& path = args.Operands.front();
        AnalysisFile file;
        MPEGData data;
        // The editor times the file by its scan: T is the last index of the gain profile.
        GainProfileData profile;
        if (const int status = OpenSource(path, file, data, profile, output); status != ExitOk)
            return status;

        // The model starts with markers at the first frame and at the end, so a file without
        // further markers is one section.
        EditorModel model;
        model.Open(data);
        SourceMarkers source;
        if (HasMarkerSource(args)) {
            // The false stands where split passes its --exact: the listing works in whole frames,
            // so no cuts inside a frame are asked for.
            if (const int status =
                    ReadSourceMarkers(args, file, data, false, Name(), output, source);
                status != ExitOk)
                return status;
            for (const std::string& note : source.Notes)
                output.Err << "mevrada-cli sections: note: " << note << '\n';
            // Markers at 0 and at the end are left out because the model already has them. Added
            // again, such a marker would move one frame aside and make an extra section of a
            // single frame.
            for (const SourceMarker& marker : source.Markers)
                if (marker.Position > 0 && marker.Position < data.FrameCount)
                    model.AddMarker(
                        FrameToPixel(marker.Position, model.FrameCount(), model.DisplayWidth()),
                        marker.Position);
        }
        const auto positions = ParsePositionList(atValues, FrameDurationOf(data), badItem);
        // The limit to the end is applied in 64 bits before the value is narrowed: a typed
        // 5000000000 in a file of 10000 frames becomes 10000 and does not wrap to some other
        // frame.
        for (const TypedPosition& typed : *positions) {
            // The count includes the markers the model opened with and those from a source.
            // Reaching the limit is not an error: the loop ends with a message and the sections
            // made so far are still listed.
            if (model.MarkerCount() >= MaxMarkers) {
                output.Err << "mevrada-cli sections: at most " << MaxMarkers
                           << " markers; the rest are left out\n";
                break;
            }
            // Past the end is the end, as a typed marker position is.
            const auto position =
                static_cast<std::int32_t>(std::min<std::int64_t>(typed.Frame, data.FrameCount));
            // The model takes a marker's place across the display beside its frame, so the pixel
            // is derived from the same position that is passed on.
            model.AddMarker(FrameToPixel(position, model.FrameCount(), model.DisplayWidth()),
                            position);
        }
        // Puts the selection on the first marker, whichever one was added last, so that what
        // follows starts from a known state.
        model.SelectMarker(0);
        if (lengthValue >= 0 || sizeValue >= 0) {
            // This usage error can't come earlier, because the number of sections is known only
            // when the markers stand. Two markers inside the file make three sections, so
            // --section 4 is refused.
            if (section > model.SectionCount())
                return UsageError(output.Err, Name(),
                                  "there are only " + std::to_string(model.SectionCount()) +
                                      " sections");
            // The Apply calls below take no section number; they work on the one chosen here, so
            // this call has to come first.
            model.ChooseSectionItem(static_cast<std::int32_t>(section));
            if (lengthValue >= 0)
                model.ApplyLengthValue(lengthValue);
            else
                model.ApplySizeValue(sizeValue);
        }
        // The files are written before the listing, so when one of them fails the command ends
        // without printing any sections.
        if (args.Has("--write-cue") || args.Has("--write-labels")) {
            const int status = WriteSheets(args, file, data, model, source.Markers, output);
            if (status != ExitOk)
                return status;
        }
        Write(model, SourceTimesOf(file, data), args.Has("--json"), output.Out);
        return ExitOk;
    }

private:
    // The sections as a cue sheet and as a label file, each written under a temporary name
    // beside its destination and renamed when whole.
    static int WriteSheets(const Arguments& args, AnalysisFile& file, const MPEGData& data,
                           const EditorModel& model, const std::vector<SourceMarker>& texts,
                           Output& output)
    {
        const SourceTimes times = SourceTimesOf(file, data);
        // The marker list is rebuilt from the sections as they stand after a preset: the start of
        // each one, then the end of the last. Two sections starting at 0 and 100, the last ending
        // at 250, give 0, 100, 250.
        std::vector<std::int32_t> markers;
        for (std::int32_t s = 1; s <= model.SectionCount(); ++s)
            markers.push_back(model.Section(s).Start);
        // Without this test an empty model would be asked for section 0, while sections are
        // numbered from 1.
        if (model.SectionCount() >= 1)
            markers.push_back(model.Section(model.SectionCount()).End);
        // The texts are the source's markers, which carry titles and performers; with --at the
        // list is empty and the sheets get positions alone.
        const CueSheet sheet = SectionsAsCueSheet(markers, texts, times);
        const std::vector<Label> labels = SectionsAsLabels(markers, texts, times);
        // Returns false once it has written a message. The old file at the destination is not
        // touched until the rename, so a write that fails leaves it as it was.
        const auto save = [&](const std::string& path, const std::string& text) {
            const std::string temp = path + ".mevrada-tmp";
            {
                std::ofstream out(temp, std::ios::binary | std::ios::trunc);
                out << text;
                // Closing comes before the test because buffered text may reach the disk only now,
                // and a full disk shows up then. A failed open sets the same state, so the one
                // test covers opening, writing and closing.
                out.close();
                if (!out) {
                    std::remove(temp.c_str());
                    output.Err << "mevrada-cli sections: " << path << ": cannot write\n";
                    return false;
                }
            }
            if (std::rename(temp.c_str(), path.c_str()) != 0) {
                std::remove(temp.c_str());
                output.Err << "mevrada-cli sections: " << path << ": cannot write\n";
                return false;
            }
            return true;
        };
        // The && keeps save from running for an option that was not given. The cue sheet goes
        // first and stays in place if the label file then fails.
        if (args.Has("--write-cue") &&
            !save(args.Value("--write-cue"), WriteCueSheet(FileNamePart(data.FileName), sheet)))
            return ExitFailed;
        if (args.Has("--write-labels") &&
            !save(args.Value("--write-labels"), WriteLabelFile(labels)))
            return ExitFailed;
        return ExitOk;
    }

    // Each section with where it starts in the three forms a position can be typed back in
    // (split --at): its first frame, the time its marker shows (a time that lies inside that
    // frame, so it names it) and, for --exact, the second of the decoded audio at which the
    // frame's first sample plays (to the microsecond: the nearest sample is that one).
    static void Write(const EditorModel& model, const SourceTimes& times, bool json,
                      std::ostream& out)
    {
        std::vector<Result> sections;
        for (std::int32_t s = 1; s <= model.SectionCount(); ++s) {
            const SectionRange range = model.Section(s);
            // A length is a plain duration, whereas Start below uses another conversion, because
            // it has to give a time that falls inside the first frame when it is read back.
            const std::int64_t length = FramesToHundredths(range.Frames(), model.Duration());
            // End is meant for the text line and is not among the JSON keys. Six decimals are
            // enough for StartSeconds: at 44100 Hz a sample lasts about 22.7 microseconds, so
            // rounding to one microsecond can't reach the next sample.
            sections.push_back(Result()
                                   .Number("Section", s)
                                   .Number("FirstFrame", range.Start)
                                   .Number("End", range.End, Shown::TextOnly)
                                   .Number("Frames", range.Frames())
                                   .Text("Length", TimeFieldText(length))
                                   .Number("SizeKb", model.SectionKbytes(s))
                                   .Text("Start", TimeFieldText(FramePositionHundredths(
                                                      range.Start, model.Duration())))
                                   .Decimal("StartSeconds", times.TimeOf(range.Start), 6));
        }
        // The pattern is for one section, and its names have to match the keys set in the loop
        // above.
        WriteResults(out, json, sections,
                     "Section {Section}: frames {FirstFrame}..{End} ({Frames}), {Length}, "
                     "{SizeKb}Kb, from {Start} ({StartSeconds}s)");
    }
};

} // namespace

std::unique_ptr<Command> MakeSectionsCommand()
{
    return std::make_unique<SectionsCommand>();
}

} // namespace mevrada::cli
