/*
 * Runs a command's job list with a progress line on stderr, then turns what the run left on disk
 * into the text or JSON report and an exit status. RunAndReport prints the notes, refuses an empty
 * plan through NothingWritten, runs the jobs with a CliJobReport listening, normalises loudness if
 * that was asked for, and builds the output list from the finished jobs. Each event the report
 * receives goes first to one process-wide hook and then to the terminal line. Notes and errors go
 * to stderr and the report to stdout, so a JSON reader gets nothing but the object.
 */
#include "cli/job_run.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <sys/stat.h>

#include "cli/loudness_gain.h"
#include "cli/result.h"
#include "cli/terminal_progress.h"
#include "jobs/file_workers.h"

namespace mevrada::cli {

namespace {

// The function-local static is built on first use, so the hook works whatever the order of static
// initialisation. No lock guards it: set it while no run is reporting.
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
        // Overwrites the line with blanks up to the widest text shown and returns to column zero,
        // so the next message on stderr starts on an empty line. A width of 0 means nothing was
        // drawn.
        if (m_shownWidth > 0)
            m_output.Err << '\r' << std::string(m_shownWidth, ' ') << '\r' << std::flush;
    }
    void JobStarted(int index, int count, const std::string& sourceName) override
    {
        // The hook gets the index counted from zero, while the line counts from one: index 1 of 10
        // shows as "job 2/10".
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
        // The callers notify the hook before they come here, so it sees events even when the line
        // is off because of quiet or a redirected stderr.
        if (!m_show)
            return;
        const std::string line = m_job + "  " + m_step + "  " + std::to_string(m_percent) + " %";
        m_output.Err << '\r' << line;
        // A carriage return moves the cursor but erases nothing, so a shorter line is padded: 40
        // characters after a widest of 52 get 12 blanks. The test also keeps the unsigned
        // subtraction from wrapping.
        if (line.size() < m_shownWidth)
            m_output.Err << std::string(m_shownWidth - line.size(), ' ');
        m_output.Err << std::flush;
        m_shownWidth = std::max(m_shownWidth, line.size());
    }

    Output& m_output;
    bool m_show;
    std::string m_job, m_step;
    int m_percent = 0;
    // The widest line drawn so far, in bytes. It does not shrink, so the destructor can wipe
    // everything that was shown.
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

int NothingWritten(Output& output, const Arguments& args, int status, const std::string& file,
                   const std::string& reason)
{
    // Without --json nothing is printed here; a text user sees only what was already written to
    // stderr.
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
    // With file "a.mp3" and message "a.mp3: cannot open", the first 5 + 2 characters go and
    // "cannot open" is left. The empty-file test stops a message that merely begins with ": " from
    // being cut.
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

int RunAndReport(JobList& jobs, const std::vector<PlannedOutput>& outputs, const Arguments& args,
                 Output& output, const std::string& command,
                 const std::vector<std::string>& givenNotes, int workers)
{
    std::vector<std::string> notes = givenNotes;
    const std::vector<std::string> runNotes = RunNotes(jobs);
    notes.insert(notes.end(), runNotes.begin(), runNotes.end());
    for (const std::string& note : notes)
        output.Err << "mevrada-cli " << command << ": note: " << note << '\n';
    if (outputs.empty() || jobs.empty()) {
        output.Err << "mevrada-cli " << command << ": nothing to write: no section holds audio\n";
        return NothingWritten(output, args, ExitFailed, "",
                              "nothing to write: no section holds audio");
    }
    // The inner scope destroys the progress report, which wipes its line before the messages below
    // are written.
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
    // The outputs' loudness normalisation, once all of them are written (an album needs every
    // part); a run that stopped early leaves its outputs as they are.
    Result report;
    // The exit status of a run that finished; a cancel or a failure overrides it at the end.
    int normalised = ExitOk;
    std::string format = "{Outputs}";
    if (jobs.Loudness.On && result.Outcome == RunOutcome::Finished) {
        normalised = NormaliseRunOutputs(jobs, result.JobsFinished, command, args.Has("--quiet"),
                                         report, output);
        format += "{Loudness}{AlbumLine}";
    } else if (jobs.Loudness.On) {
        output.Err << "mevrada-cli " << command
                   << ": note: no loudness normalisation, as the run did not finish\n";
    }

    // What the run left under the final names, whatever its outcome: the outputs whose last job
    // finished (a cancel or a failure keeps those and removes the rest).
    // A WAV file holds the frames its decoder gave, not the analyser's estimate of them.
    std::set<std::string> written;
    std::map<std::string, std::int64_t> decoded;
    // JobsFinished counts jobs from the front of the list: 3 means that jobs 0, 1 and 2 are done.
    for (std::size_t i = 0; i < jobs.size() && i < static_cast<std::size_t>(result.JobsFinished);
         ++i) {
        // An output made by several jobs counts only once the job marked as its last is done. If
        // jobs 0 and 1 build one file and only job 0 finished, the file is not listed.
        if (jobs[i].FinishOutput == 1)
            written.insert(jobs[i].DestFile);
        // A negative frame count is not recorded, so the planned figure is used for that file.
        if (jobs[i].WavJob == 1 && jobs[i].FramesDecoded >= 0)
            decoded[jobs[i].DestFile] = jobs[i].FramesDecoded;
    }
    // Called after the normalisation, so the size is that of the file as it now stands. A file
    // that cannot be examined reports -1 instead of failing the report.
    const auto sizeOf = [](const std::string& path) -> std::int64_t {
        struct stat info
        {
        };
        return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
    };
    std::vector<Result> files;
    // Walks the plan and not the set, which keeps the outputs in planned order instead of sorted
    // by name.
    for (const PlannedOutput& planned : outputs)
        if (written.contains(planned.File))
            files.push_back(Result()
                                .Text("File", planned.File)
                                .Number("Frames", decoded.contains(planned.File)
                                                      ? decoded[planned.File]
                                                      : planned.Frames)
                                .Number("Bytes", sizeOf(planned.File)));
    report.Text("Outcome", OutcomeName(result.Outcome), Shown::JsonOnly);
    report.List("Outputs", std::move(files), "{File}  {Frames} frames  {Bytes} bytes");
    if (result.Outcome == RunOutcome::Failed) {
        // The message names the file first ("<file>: <what failed>"); the reason is the rest.
        const std::string& message = result.Message;
        // When the message has no ": ", the search finds nothing and the whole message serves as
        // the file; ReasonAbout then finds no prefix to cut and returns the whole message as the
        // reason too.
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
    WriteResult(output.Out, args.Has("--json"), report, format);
    switch (result.Outcome) {
    case RunOutcome::Cancelled:
        return ExitCancelled;
    case RunOutcome::Failed:
        return ExitFailed;
    case RunOutcome::Finished:
        break;
    }
    return normalised;
}

} // namespace mevrada::cli
