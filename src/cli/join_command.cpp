// mevrada-cli join: the MP3 Joiner.

#include <memory>
#include <ostream>

#include "analysis/id3.h"
#include "analysis/tags/chapters.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "base/windows1252.h"
#include "cli/command.h"
#include "cli/job_options.h"
#include "cli/job_run.h"
#include "cli/loudness_gain.h"
#include "cli/source_opening.h"
#include "cli/volume_note.h"
#include "wizard/build_save_jobs.h"
#include "wizard/join_jobs.h"

namespace mevrada::cli {
namespace {

// Reads the options, analyses every operand, builds the job list and hands it to RunAndReport. The
// checks in Run are ordered by cost: usage errors come before a file is opened, and refusals over
// the files or the target come before the jobs are built.
class JoinCommand final : public Command
{
public:
    std::string_view Name() const override { return "join"; }
    std::string_view Synopsis() const override
    {
        return "join -o OUT FILE FILE...   the frames of every file, in order, in one MP3 file";
    }
    std::string_view Help() const override
    {
        // Assembled once, on the first call. The first literal is wrapped in std::string so that
        // the + operators join strings and not pointers.
        static const std::string text =
            std::string(R"(Usage: mevrada-cli join -o OUT [OPTIONS] FILE FILE...

Appends the frames of every FILE, in order, into OUT (their tags are not copied). All files must
have the MPEG version and layer of the first, and its sample rate and channel count (mono or
stereo), so that players can follow the joined stream (files that differ are refused, status 1).
A VBR header is written when the first file has a variable bitrate or the files' bitrates
differ; when the first file has a LAME tag, the joined file's keeps its encoder delay and the
last file's padding, so that a gapless player plays the files' samples from the first's start to
the last's end. When the first file has no header frame (no Xing, Info or LAME frame) and the join
needs a VBR header, one silent frame goes before its frames, which that header's LAME tag tells
gapless players to skip: behind a header frame they would otherwise drop the first 529 samples.

  -o, --output OUT     the joined file
  --fade each|whole    fade every file before the join, or the whole joined file (the default)
  --chapters           one ID3 v2 chapter per joined file (CHAP and CTOC frames), titled by the
                       file's ID3 v1 title or else its name
)") + JobOptionsHelp +
            LoudnessOptionsHelp(true) +
            "\nWith --id3v1 the joined file gets the first file's ID3 v1 tag (fields given "
            "with --title\nand the others replace its values); without it, only the fields "
            "given.\nAn existing non-empty OUT is refused unless --force. Exit status: 0 done, "
            "1 a file failed,\n2 usage, 3 cancelled with Ctrl-C.\n";
        return text;
    }
    std::vector<OptionSpec> Options() const override
    {
        // The true passed here selects the join and album forms of the shared options. Help() and
        // Run() pass the same value, and they must stay in step, or an option would be accepted
        // without being documented or read.
        auto specs = JobOptionSpecs(true);
        specs.push_back({"--chapters", "", false});
        const auto loudness = LoudnessOptionSpecs(true);
        specs.insert(specs.end(), loudness.begin(), loudness.end());
        return specs;
    }

    int Run(const Arguments& args, Output& output) override
    {
        if (args.Operands.empty())
            return UsageError(output.Err, Name(), "give the files to join");
        if (!args.Has("--output"))
            return UsageError(output.Err, Name(), "give the joined file with -o");
        SaveOptions options;
        std::vector<std::string> tagNotes;
        // Both readers fill the same options object and run before any analysis, so a mistake on
        // the command line is reported without reading the sources.
        if (const std::string error = ReadJobOptions(args, true, options, tagNotes); !error.empty())
            return UsageError(output.Err, Name(), error);
        if (const std::string error = ReadLoudnessOptions(args, true, options); !error.empty())
            return UsageError(output.Err, Name(), error);
        const std::string target = args.Value("--output");

        // Slot i holds the analysis of operand i, so this order is the join order and front() is
        // the first file named. The tag and the volume note below rely on that.
        std::vector<MPEGData> files(args.Operands.size());
        // One AnalysisFile serves the operands in turn; the later steps use only the MPEGData kept
        // in the vector.
        AnalysisFile file;
        for (std::size_t i = 0; i < files.size(); ++i) {
            std::string reason;
            // The first file that cannot be analysed ends the command, and the reason it gave
            // becomes the JSON failure for that operand.
            if (!AnalyseListFile(args.Operands[i], file, files[i], output, &reason))
                return NothingWritten(output, args, ExitFailed, args.Operands[i], reason);
        }
        // The mismatch belongs to the set and not to one file, so the failure is reported under
        // the target's name.
        if (!SameVersionAndLayer(files)) {
            output.Err << "mevrada-cli join: " << MixedStreamsMessage << '\n';
            return NothingWritten(output, args, ExitFailed, target, MixedStreamsMessage);
        }
        // Needs the analysed first file, and must come before BuildJoinSave, which receives the
        // tag through the options.
        if (args.Has("--id3v1"))
            TakeFirstFileTag(files.front(), args, options.JoinTag);
        // An existing file of zero bytes passes this test and needs no --force.
        if (FileExistsAndNotEmpty(target) && !args.Has("--force")) {
            output.Err << "mevrada-cli join: " << target << " exists; use --force to replace it\n";
            return NothingWritten(output, args, ExitFailed, target,
                                  "exists; use --force to replace it");
        }
        JobList jobs;
        SaveJobs built;
        try {
            // This class adds --chapters to the specs itself, and it is read here beside the build
            // that uses it.
            options.Chapters.Write = args.Has("--chapters");
            built = BuildJoinSave(jobs, files, target, options);
        } catch (const FileError& error) {
            output.Err << "mevrada-cli join: " << error.what() << '\n';
            // ReasonAbout cuts a leading target name from the message, so the JSON does not give
            // the file twice.
            return NothingWritten(output, args, ExitFailed, target,
                                  ReasonAbout(target, error.what()));
        }
        // Files that cannot make one stream are refused alike (status 1), whichever field
        // differs: the command line was right, the files are not for one join.
        if (built.Outcome == SaveBuild::Refused) {
            output.Err << "mevrada-cli join: " << built.Message << '\n';
            return ExitFailed;
        }
        // These notes are only collected; RunAndReport prints them before the run and repeats them
        // in the JSON.
        std::vector<std::string> notes = tagNotes;
        if (std::string note = VolumeOptionsNote(args, files.front()); !note.empty())
            notes.push_back(std::move(note));
        // The worker count keeps its default of 1, as the jobs append to one file in order.
        return RunAndReport(jobs, built.Planned, args, output, "join", notes);
    }

private:
    // As choosing the first file in "Use an Existing ID3 v1 Tag": its texts without trailing
    // blanks and its genre; fields given on the command line keep their values.
    static void TakeFirstFileTag(const MPEGData& data, const Arguments& args, JoinTagOptions& tag)
    {
        // Decides by the option's presence and not by its text, so an option given with an empty
        // value still keeps the file's text out. The field is read through TagDisplayText, which
        // yields the text to show.
        const auto take = [&](std::string_view option, std::string& text,
                              std::span<const std::uint8_t> field) {
            if (!args.Has(option))
                text = TagDisplayText(field);
        };
        take("--title", tag.Title, data.TagTitle);
        take("--artist", tag.Artist, data.TagArtist);
        take("--album", tag.Album, data.TagAlbum);
        take("--year", tag.Year, data.TagYear);
        take("--comment", tag.Comment, data.TagComment);
        // The item is the tag's genre number plus one, which leaves 0 free for a file without an
        // ID3 v1 tag: genre 17 becomes item 18, and genre 0 becomes item 1.
        if (!args.Has("--genre"))
            tag.GenreItem = data.HasTagV1 ? data.TagGenre + 1 : 0;
    }
};

} // namespace

std::unique_ptr<Command> MakeJoinCommand()
{
    return std::make_unique<JoinCommand>();
}

} // namespace mevrada::cli
