/*
 * Turns the results of save, batch and loudness runs into the outcome, summary sentence and list
 * shown on the wizard's final page. WrittenBy describes a job list, BatchRunEnd a batch, and
 * LoudnessRunEnd a loudness change that stands alone. AddLoudness and AddNotes instead extend a
 * RunEnd that is already filled, so they have to come after the function that made it. Both
 * loudness functions take their lines and counts from DescribeLoudness, which keeps their wording
 * and totals alike. A cancel is tested before failures are, so a stopped batch or loudness change
 * ends as Cancelled even when some files failed.
 */
#include "gui/wizard/run_end.h"

#include "analysis/analyser.h"
#include "base/files.h"
#include "wizard/build_save_jobs.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace mevrada {

namespace {

// Only a count of 1 takes the singular: 0 gives "0 files", 1 gives "1 file".
std::string Plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

const char* OutcomeText(RunOutcome outcome)
{
    return outcome == RunOutcome::Finished    ? "Finished"
           : outcome == RunOutcome::Cancelled ? "Cancelled"
                                              : "Failed";
}

} // namespace

void AddNotes(RunEnd& end, const std::vector<std::string>& notes)
{
    // Each note is taken by value because it is edited here. "cover kept" becomes "Cover kept."
    // and is set off by a space when the detail already has text.
    for (std::string note : notes) {
        if (note.empty())
            continue;
        // Only the ASCII letters a to z are raised, so the first byte of a multi-byte UTF-8
        // character is never altered.
        if (note.front() >= 'a' && note.front() <= 'z')
            note.front() = static_cast<char>(note.front() - 'a' + 'A');
        if (note.back() != '.')
            note += '.';
        end.Detail += (end.Detail.empty() ? "" : " ") + note;
    }
}

RunEnd OverwriteDeclined()
{
    RunEnd declined(RunOutcome::Cancelled, "Cancelled",
                    "Nothing was written: the overwrite question was answered Cancel, so every "
                    "file stays as it was.");
    declined.NothingWritten = true;
    return declined;
}

// Relies on jobs finishing in list order: the first JobsFinished entries are taken as done and the
// rest as not written.
RunEnd WrittenBy(const JobList& jobs, const RunResult& result, bool catalogue)
{
    RunEnd end;
    end.Outcome = result.Outcome;
    end.Text = OutcomeText(result.Outcome);
    // The outputs that took their final names: those of the jobs that finished.
    std::vector<std::string> written;
    // The count is held between 0 and the size of the list, so -1 gives 0 and 5 for a list of
    // three gives 3; the loop below can't index past the end.
    const auto finished =
        std::min(static_cast<std::size_t>(std::max(result.JobsFinished, 0)), jobs.size());
    for (std::size_t i = 0; i < finished; ++i)
        if (jobs[i].FinishOutput == 1 && !jobs[i].DestFile.empty())
            written.push_back(jobs[i].DestFile);
    // The folder survives only if every output shares it. One output elsewhere clears it, and it
    // stays empty from then on.
    std::string folder = written.empty() ? "" : FolderOf(written.front());
    for (const std::string& file : written)
        if (FolderOf(file) != folder)
            folder.clear();
    end.Folder = folder;
    std::string what;
    if (written.empty()) {
        what = "Nothing was written.";
    } else if (catalogue) {
        // The rows: every file found that was read and is MPEG audio.
        std::size_t sources = 0;
        // All jobs are counted here, not just the finished ones; those without a source file stand
        // for no file found.
        for (const JobStacker& job : jobs)
            sources += job.SourceFile.empty() ? 0 : 1;
        // The inner minimum keeps the unsigned subtraction from wrapping. Ten sources with two not
        // MPEG and one unreadable give 7 rows; more rejects than sources give 0.
        const std::size_t rows =
            sources - std::min(sources, result.NotMpeg.size() + result.Unreadable.size());
        what = "Catalogue written: " + written.front() + ", " + Plural(rows, "row", "rows") +
               " for " + Plural(sources, "file", "files") + " found.";
    } else if (written.size() == 1) {
        what = "Written: " + written.front() + ".";
    } else {
        what = Plural(written.size(), "file", "files") + " written" +
               (folder.empty() ? "." : " in " + folder + ".");
    }
    // How the run ended goes in front of what was written, so the reader meets the reason first. A
    // failure without a message names its file instead.
    if (result.Outcome == RunOutcome::Cancelled)
        what = "Stopped before the end; the unfinished file was removed. " + what;
    if (result.Outcome == RunOutcome::Failed)
        what = (result.Message.empty() ? result.File : result.Message) + ". " + what;
    // The rejected files are named only for a catalogue that ran to its end; a cancelled or failed
    // one lists its outputs like any other run.
    if (catalogue && result.Outcome == RunOutcome::Finished) {
        if (!result.NotMpeg.empty())
            what += " " + Plural(result.NotMpeg.size(), "file is", "files are") +
                    " not MPEG audio and " + (result.NotMpeg.size() == 1 ? "has" : "have") +
                    " no row.";
        if (!result.Unreadable.empty())
            what += " " + Plural(result.Unreadable.size(), "file", "files") +
                    " could not be read and " + (result.Unreadable.size() == 1 ? "has" : "have") +
                    " no row.";
        for (const std::string& file : result.NotMpeg)
            end.List.push_back("no row  " + file + "  (" + NotValidText + ")");
        for (const std::string& file : result.Unreadable)
            end.List.push_back("no row  " + file);
    } else {
        // Bare names are enough when all outputs share a folder, since the folder is given
        // separately; otherwise the full paths tell them apart.
        for (const std::string& file : written)
            end.List.push_back(folder.empty() ? file
                                              : std::filesystem::path(file).filename().string());
    }
    end.Detail = what;
    return end;
}

RunEnd BatchRunEnd(const BatchResult& result, int fileCount, const std::string& folder)
{
    const int rewritten = result.Count(BatchOutcome::Rewritten);
    const int skipped = result.Count(BatchOutcome::Skipped);
    const int failed = result.Count(BatchOutcome::Failed);
    RunEnd end;
    // No full stop yet: a cancelled run continues this sentence with the total number of files, a
    // completed one closes it below.
    end.Detail = std::to_string(rewritten) + " rewritten, " + std::to_string(skipped) +
                 " skipped, " + std::to_string(failed) + " failed";
    // Every file with what it got or why not, as the command-line tool lists them.
    for (const BatchFile& file : result.Files)
        end.List.push_back(std::string(file.Outcome == BatchOutcome::Rewritten ? "rewritten"
                                       : file.Outcome == BatchOutcome::Skipped ? "skipped"
                                                                               : "failed") +
                           "  " + file.File + "  (" + file.Reason + ")");
    end.Folder = folder;
    // Captures by reference and is called on both ways out, after the detail is complete, so the
    // leftovers note is always the last sentence.
    const auto leftovers = [&] { AddNotes(end, {LeftoversNote(result.RemovedLeftovers)}); };
    if (result.Cancelled) {
        end.Outcome = RunOutcome::Cancelled;
        end.Text = "Cancelled";
        end.Detail = "Stopped before the end; the file being written stays as it was. " +
                     end.Detail + " of " + FileCount(fileCount) + ".";
        leftovers();
        return end;
    }
    end.Detail += ".";
    // Skipped files do not count against the run; a single failed one does.
    end.Outcome = failed == 0 ? RunOutcome::Finished : RunOutcome::Failed;
    end.Text = OutcomeText(end.Outcome);
    // Only the first failure is spelled out, to keep the detail short; the others have their
    // reasons in the list.
    for (const BatchFile& file : result.Files)
        if (failed > 0 && file.Outcome == BatchOutcome::Failed) {
            end.Detail += " " + file.File + ": " + file.Reason;
            break;
        }
    leftovers();
    return end;
}

namespace {

// A loudness run's lines for the final page's list: each album's change, each file's loudness
// and change (or why it was left as it is); the number changed and the first failure.
struct LoudnessLines
{
    std::vector<std::string> Lines;
    int Changed = 0;
    int Failed = 0;
    int Left = 0; // not reached before a cancel
    std::string FirstFailure;
};

// Each file adds one line and is counted once, as left, failed or changed, so the three counts add
// up to the number of files. NotReached is tested first, then the error; only what passes both is
// reported as changed.
LoudnessLines DescribeLoudness(const LoudnessGainRun& run)
{
    LoudnessLines said;
    // Gives the opening shared by album and file lines, such as "-18.30 LUFS, true peak -1.20
    // dBTP: " followed by the gain steps. A missing loudness prints as 0.00.
    const auto figures = [](const Loudness& value, const GainPlan& plan) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f LUFS, true peak %.2f dBTP: ", value.Lufs.value_or(0),
                      value.TruePeakDb());
        return text + GainStepsText(plan.Steps);
    };
    for (const LoudnessGainAlbum& album : run.Albums)
        said.Lines.push_back("album  " + (album.Name.empty() ? std::string("Album") : album.Name) +
                             "  (" +
                             (album.Plan ? figures(album.Value, *album.Plan)
                                         : std::string("no loudness to change")) +
                             ")");
    for (const LoudnessGainFile& file : run.Files) {
        if (file.NotReached) {
            said.Lines.push_back("left as it is  " + file.File + "  (cancelled)");
            ++said.Left;
            continue;
        }
        if (!file.Error.empty()) {
            said.Lines.push_back("failed  " + file.File + "  (" + file.Error + ")");
            if (said.FirstFailure.empty())
                said.FirstFailure = file.File + ": " + file.Error;
            ++said.Failed;
            continue;
        }
        char residual[48];
        // The plus flag keeps the sign on positive values, so 0.42 prints as "+0.42 dB" and can't
        // be taken for an absolute level.
        std::snprintf(residual, sizeof residual, ", ReplayGain %+.2f dB", file.TrackResidualDb);
        std::string line =
            "changed  " + file.File + "  (" + figures(file.Value, file.Plan) + residual;
        // When a limit held the gain back, the line gives both the steps applied and those wanted;
        // the bracket opened above is closed only after this.
        if (file.Plan.Limit != GainLimit::None)
            line += "; " + GainStepsText(file.Plan.Steps) + " instead of " +
                    GainStepsText(file.Plan.Wanted);
        said.Lines.push_back(line + ")");
        ++said.Changed;
    }
    return said;
}

} // namespace

RunEnd LoudnessRunEnd(const LoudnessGainRun& run, const std::string& folder)
{
    RunEnd end;
    end.Folder = folder;
    // A cancel during measuring comes before any file is touched, so it returns with an empty
    // list. StoppedChanging below is the later stage, where some files may already be changed.
    if (run.Cancelled) {
        end.Outcome = RunOutcome::Cancelled;
        end.Text = "Cancelled";
        end.Detail = "Stopped while measuring; no file was changed.";
        return end;
    }
    const LoudnessLines said = DescribeLoudness(run);
    end.List = said.Lines;
    if (run.StoppedChanging) {
        end.Outcome = RunOutcome::Cancelled;
        end.Text = "Cancelled";
        end.Detail = "Stopped: " + std::to_string(said.Changed) + " changed, " +
                     std::to_string(said.Left) + " left as they were.";
        return end;
    }
    end.Detail =
        std::to_string(said.Changed) + " changed, " + std::to_string(said.Failed) + " failed.";
    if (!said.FirstFailure.empty())
        end.Detail += " " + said.FirstFailure;
    end.Outcome = said.Failed == 0 ? RunOutcome::Finished : RunOutcome::Failed;
    end.Text = OutcomeText(end.Outcome);
    return end;
}

// Success leaves Outcome and Text as the earlier run set them; only a cancel, a stop or a failed
// file replaces them.
void AddLoudness(RunEnd& end, const LoudnessGainRun& run)
{
    if (run.Cancelled) {
        end.Outcome = RunOutcome::Cancelled;
        end.Text = "Cancelled";
        end.Detail += " The loudness normalisation was stopped: the files are as written.";
        return;
    }
    const LoudnessLines said = DescribeLoudness(run);
    // The outputs' names stand first in the list; their loudness follows.
    end.List.insert(end.List.end(), said.Lines.begin(), said.Lines.end());
    // The total takes in failed and unreached files too: two changed, one failed and one left read
    // "2 of 4 files."
    end.Detail += " Loudness normalised: " + std::to_string(said.Changed) + " of " +
                  std::to_string(run.Files.size()) + (run.Files.size() == 1 ? " file." : " files.");
    if (run.StoppedChanging) {
        end.Outcome = RunOutcome::Cancelled;
        end.Text = "Cancelled";
        end.Detail += " Stopped: the other files are as written.";
    } else if (said.Failed > 0) {
        end.Outcome = RunOutcome::Failed;
        end.Text = OutcomeText(end.Outcome);
        end.Detail += " " + said.FirstFailure;
    }
}

} // namespace mevrada
