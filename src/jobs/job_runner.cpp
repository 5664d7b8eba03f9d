#include "jobs/job_runner.h"
#include "jobs/runner.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "base/files.h"
#include "base/process_messages.h"
#include "base/progress.h"
#include "jobs/analyser_calls.h"
#include "jobs/in_place_change.h"
#include "jobs/mp3_writer.h"
#include "jobs/output_file.h"

namespace mevrada {
namespace runner {

void Runner::Yield(const std::function<void()>& holdWork)
{
    ProcessMessages();
    const auto report = [&] {
        const auto seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                                  std::chrono::steady_clock::now() - m_started)
                                                  .count());
        if (seconds != m_shownSeconds) {
            m_shownSeconds = seconds;
            m_report.ElapsedSeconds(seconds);
        }
    };
    report();
    if (!holdWork) {
        if (!WaitWhilePaused(m_report, report))
            throw Cancelled{};
        return;
    }
    if (m_report.PauseRequested() && !m_report.CancelRequested())
        holdWork();
    const auto waiting = [&] {
        holdWork();
        report();
    };
    if (!WaitWhilePaused(m_report, waiting))
        throw Cancelled{};
}

void Runner::ShowProgress(double jobShare)
{
    const double done = (static_cast<double>(m_jobIndex) + std::clamp(jobShare, 0.0, 1.0)) /
                        static_cast<double>(m_jobs.size());
    const int percent = static_cast<int>(done * 100);
    if (percent != m_shownPercent) {
        m_shownPercent = percent;
        m_report.SetPosition(percent);
    }
}

void Runner::OpenInput(const JobStacker& job)
{
    if (!m_input.IsOpen())
        m_input.OpenRead(job.SourceFile);
}

void Runner::OpenOutput(const JobStacker& job)
{
    if (!m_output.IsOpen()) {
        m_output.Create(job.TempFile);
        m_outputSize = 0;
        m_mp3Output = false;
    }
}

void Runner::CloseFiles(JobStacker& job)
{
    if (job.CloseSource == 1)
        m_input.Close();
    if (job.CloseOutput == 1)
        m_output.Close();
}

std::int64_t Runner::CountFrames(const std::string& path, std::int64_t from, std::int64_t end)
{
    AnalysisFile walker;
    walker.Open(path);
    MPEGData frame;
    frame.FileName = path;
    std::int64_t frames = 0;
    std::int64_t frameStart = 0;
    for (std::int64_t position = from;
         WalkStep(walker, frame, position, walker.Size(), frameStart) && frameStart < end;) {
        Yield();
        ++frames;
    }
    return frames;
}

void Runner::CheckReplacement(const JobStacker& job)
{
    const auto refuse = [&](const std::string& why) {
        throw FileError(job.DestFile + ": not rewritten, " + why + "; the file is left as it was");
    };
    AnalysisFile file;
    MPEGData written;
    AnalysisProblem problem;
    if (AnalyseFile(file, job.TempFile, written, problem) != ValidMpegFile)
        refuse("its new version is not valid MPEG audio (" + problem.Reason + ")");
    const std::int64_t before =
        CountFrames(job.SourceFile, job.AudioOffset, job.AudioOffset + job.AudioLength);
    const std::int64_t after = CountFrames(job.TempFile, written.AudioStart, written.AudioEnd);
    if (after < before)
        refuse("its new version would hold " + std::to_string(after) + " of its " +
               std::to_string(before) + " audio frames");
}

void Runner::CheckReadsBack(const JobStacker& job)
{
    AnalysisFile file;
    MPEGData written;
    AnalysisProblem problem;
    if (AnalyseFile(file, job.TempFile, written, problem) != ValidMpegFile)
        throw FileError(job.DestFile + ": not written: it would not read back as MPEG audio (" +
                        problem.Reason + ")");
    // It must also read back as the stream written: that of the first frame copied, or the
    // source's own (the first frame written may be one of the source's lead frames, the copied
    // one damage). A part of a single frame has nothing after it to confirm it, and the
    // analyser may then take sync words in the frame's body for a stream of another version
    // or layer: the bytes would be copied right and still read wrong.
    if (job.CopyAudio == 1 && !job.SourceFile.empty()) {
        MPEGData source;
        if (AnalyseFile(file, job.SourceFile, source) != ValidMpegFile)
            return;
        const auto same = [&](std::uint8_t version, std::uint8_t layer) {
            return version == written.VersionCode && layer == written.LayerCode;
        };
        std::uint8_t bytes[4] = {};
        file.Open(job.SourceFile);
        if (job.AudioOffset >= 0 && job.AudioOffset + 4 <= file.Size())
            file.Read(job.AudioOffset, bytes, sizeof bytes);
        file.Close();
        const FrameHeader copied = FrameHeader::Decode(bytes);
        if (!same(source.VersionCode, source.LayerCode) &&
            !(copied.IsValid() && same(copied.VersionCode, copied.LayerCode)))
            throw FileError(job.DestFile +
                            ": not written: it would not read back as MPEG audio (the audio "
                            "found in it is not the stream written)");
    }
}

void Runner::FinishOutput(JobStacker& job)
{
    const bool mp3 = m_mp3Output;
    if (m_output.IsOpen() && m_output.Path() == job.TempFile) {
        m_output.Close();
        m_mp3Output = false;
    }
    // A file replaced in place has no other copy: its new version must read back as audio
    // holding every frame it was made from. Any other MP3 output must at least read back as
    // audio: a file our own analyser rejects is no result, whatever its bytes.
    if (job.ReplacesSource == 1)
        CheckReplacement(job);
    else if (mp3)
        CheckReadsBack(job);
    ReplaceFile(job.TempFile, job.DestFile);
    m_jobs.Renamed(job.TempFile);
}

namespace {

std::string_view NoText(const JobStacker&)
{
    return {};
}

// Every step of a job, in the order they run.
constexpr JobStep Steps[] = {
    {[](const JobStacker& job) { return job.CopyTagV2 == 1; },
     [](const JobStacker& job) {
         return std::string_view(job.TagV2 != nullptr ? "Writing ID3v2 Tag..."
                                                      : "Copying ID3v2 Tag...");
     },
     &Runner::CopyTagV2},
    {[](const JobStacker& job) { return job.VbrHeader == 1; },
     [](const JobStacker&) { return std::string_view("Creating VBR Header..."); },
     &Runner::WriteVbrHeader},
    {[](const JobStacker& job) { return job.Exact == 1 && job.CopyAudio == 1; }, NoText,
     &Runner::CopyLead},
    {[](const JobStacker& job) { return job.CopyAudio == 1; },
     [](const JobStacker&) { return std::string_view("Copying MP3 Data..."); }, &Runner::CopyAudio},
    {[](const JobStacker& job) {
         return job.Fade == 1 || (job.Normalise == 1 && job.GainChange != 0);
     },
     [](const JobStacker& job) {
         return std::string_view(job.Normalise == 1 ? "Normalising MP3..." : "Fading MP3...");
     },
     &Runner::ChangeGain},
    {[](const JobStacker& job) { return job.VbrSeekInfo == 1; },
     [](const JobStacker&) { return std::string_view("Creating VBR Seek Info..."); },
     &Runner::WriteSeekInfo},
    {[](const JobStacker& job) { return job.TrailingTagsLength > 0; }, NoText,
     &Runner::CopyTrailingTags},
    {[](const JobStacker& job) { return job.WriteTagV1 == 1 && TagV1HasContent(job); },
     [](const JobStacker&) { return std::string_view("Copying ID3v1 Tag..."); },
     &Runner::WriteTagV1},
    {[](const JobStacker& job) { return job.WavJob == 1; },
     [](const JobStacker&) { return std::string_view("Creating WAV File..."); }, &Runner::WriteWav},
    {[](const JobStacker& job) { return job.CatalogRow == 1; }, NoText, &Runner::WriteCatalogRow},
    {[](const JobStacker& job) { return job.CloseSource == 1 || job.CloseOutput == 1; }, NoText,
     &Runner::CloseFiles},
    {[](const JobStacker& job) { return job.FinishOutput == 1; }, NoText, &Runner::FinishOutput},
};

} // namespace

void Runner::RunJob(JobStacker& job)
{
    m_leadPos = -1;
    // A file rewritten as itself with every byte where it was: only the bytes that change are
    // written, in place, under a journal; its temporary file is not needed.
    if (job.ReplacesSource == 1) {
        const InPlaceRun run{[this] { Yield(); },
                             [this](std::string_view text) { m_report.StepStarted(text); },
                             [this](double share) { ShowProgress(share); }};
        if (ChangeInPlace(job, run)) {
            m_jobs.RemoveTempFile(job.TempFile);
            return;
        }
    }
    for (const JobStep& step : Steps) {
        if (!step.Wanted(job))
            continue;
        if (const std::string_view text = step.Text(job); !text.empty())
            m_report.StepStarted(text);
        (this->*step.Run)(job);
        // Once the output has its final name the job is done: a cancel that comes during or
        // after the rename stops the run before the next job, and this one counts as finished.
        if (step.Run == &Runner::FinishOutput)
            break;
        if (m_report.CancelRequested())
            throw Cancelled{};
    }
}

void Runner::RemoveUnfinishedOutputs(std::size_t fromJob)
{
    m_input.Abandon();
    m_output.Abandon();
    // The outputs of later jobs are still empty temporary files, made when the list was built;
    // those of finished jobs have their final names already.
    if (!m_jobs.empty())
        m_jobs.RemoveTempFile(m_jobs.front().TempFile);
    for (std::size_t i = fromJob; i < m_jobs.size(); ++i)
        m_jobs.RemoveTempFile(m_jobs[i].TempFile);
}

RunResult Runner::Run()
{
    RunResult result;
    const int count = static_cast<int>(m_jobs.size());
    try {
        CheckOutputsAreNotSources(m_jobs);
        for (m_jobIndex = 0; m_jobIndex < m_jobs.size(); ++m_jobIndex) {
            JobStacker& job = m_jobs[m_jobIndex];
            ShowProgress(0);
            m_report.JobStarted(static_cast<int>(m_jobIndex), count, FileNamePart(job.SourceFile));
            Yield();
            RunJob(job);
            ++result.JobsFinished;
        }
        m_input.Close();
        m_output.Close();
        m_report.SetPosition(100);
        result.Unreadable = m_unreadable;
        result.NotMpeg = m_notMpeg;
    } catch (const Cancelled&) {
        result.Outcome = RunOutcome::Cancelled;
        RemoveUnfinishedOutputs(m_jobIndex);
    } catch (const std::exception& error) {
        result.Outcome = RunOutcome::Failed;
        result.Message = error.what();
        result.File = m_jobIndex < m_jobs.size() ? m_jobs[m_jobIndex].DestFile : std::string();
        // The output the failed job was making is known to the user by its final name.
        if (m_jobIndex < m_jobs.size())
            result.Message = WithFinalName(result.Message, m_jobs[m_jobIndex].TempFile,
                                           m_jobs[m_jobIndex].DestFile);
        RemoveUnfinishedOutputs(std::min(m_jobIndex, m_jobs.size()));
    }
    return result;
}

} // namespace runner

void CheckOutputsAreNotSources(const JobList& jobs)
{
    // Files are compared by device and inode, each name looked at once: a run of thousands of
    // outputs and sources costs a few thousand stat calls, not one per pair.
    struct Inode
    {
        dev_t Device;
        ino_t Number;
        bool operator<(const Inode& other) const
        {
            return std::tie(Device, Number) < std::tie(other.Device, other.Number);
        }
        bool operator==(const Inode& other) const = default;
    };
    std::map<std::string, std::optional<Inode>> seen;
    const auto inodeOf = [&](const std::string& path) -> std::optional<Inode> {
        const auto [at, added] = seen.try_emplace(path);
        if (added) {
            struct stat info
            {
            };
            if (::stat(path.c_str(), &info) == 0)
                at->second = Inode{info.st_dev, info.st_ino};
        }
        return at->second;
    };
    // The files the run reads, with the number of jobs that read each. A catalogue row reads its
    // source before the last job gives the CSV its name.
    std::map<Inode, int> read;
    for (const JobStacker& input : jobs)
        if (input.CatalogRow != 1 && !input.SourceFile.empty())
            if (const auto inode = inodeOf(input.SourceFile))
                ++read[*inode];
    for (const JobStacker& output : jobs) {
        if (output.FinishOutput != 1)
            continue;
        const auto inode = inodeOf(output.DestFile);
        if (!inode)
            continue;
        const auto found = read.find(*inode);
        if (found == read.end())
            continue;
        // A batch job replaces the source it alone reads, after closing it.
        const bool own = output.ReplacesSource == 1 && output.CatalogRow != 1 &&
                         !output.SourceFile.empty() && inodeOf(output.SourceFile) == inode;
        if (found->second > (own ? 1 : 0))
            throw FileError(output.DestFile + ": the output would replace a file the run reads");
    }
}

RunResult RunJobs(JobList& jobs, JobReport& report)
{
    return RunJobs(jobs, report, RunSettings{});
}

RunResult RunJobs(JobList& jobs, JobReport& report, const RunSettings& settings)
{
    runner::Runner runner(jobs, report, settings);
    return runner.Run();
}

} // namespace mevrada
