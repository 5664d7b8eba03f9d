// The job lists that run over many files: MP3 -> WAV and the catalogue, each file a task of the
// file workers, their outputs taken in the order of the jobs.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "base/file_error.h"
#include "base/file_names.h"
#include "jobs/catalog.h"
#include "jobs/file_workers.h"
#include "jobs/output_file.h"
#include "jobs/threaded_wav.h"
#include "jobs/work_pool.h"

namespace mevrada {
namespace {

// MP3 -> WAV: each job runs alone on a worker without its last step; the calling thread gives
// the finished WAV files their names in the order of the jobs.
class WavTasks final : public FileTasks
{
public:
    // The files decoded at once share the pool's threads: see Threads.
    WavTasks(JobList& jobs, std::size_t slots, WorkPool& pool, int workers)
        : m_jobs(jobs), m_results(slots), m_frames(slots, -1), m_pool(pool),
          m_workers(std::max(workers, 1)), m_sizes(jobs.size())
    {
        for (std::size_t i = 0; i < jobs.size(); ++i) {
            std::error_code unknown;
            const auto size = std::filesystem::file_size(jobs[i].SourceFile, unknown);
            m_sizes[i] = unknown ? 1.0 : std::max(1.0, static_cast<double>(size));
        }
    }

    Start Prepare(std::size_t, std::size_t, bool) override { return Start::OnWorker; }
    void Work(std::size_t i, std::size_t slot, JobReport& report) override
    {
        RunResult& result = m_results[slot];
        result = {};
        if (report.CancelRequested()) {
            result.Outcome = RunOutcome::Cancelled;
            return;
        }
        JobStacker job = m_jobs[i];
        job.FinishOutput = 0;
        JobList one{job};
        m_frames[slot] = -1;
        RunSettings settings;
        settings.Wav.Pool = &m_pool;
        settings.Wav.Threads = Threads(i);
        try {
            result = RunJobs(one, report, settings);
            m_frames[slot] = one.front().FramesDecoded;
        } catch (const std::exception& error) {
            result.Outcome = RunOutcome::Failed;
            result.Message = error.what();
            one.RemoveTempFile(job.TempFile);
        }
    }
    bool Deliver(std::size_t i, std::size_t slot, bool cancelled) override
    {
        const RunResult& done = m_results[slot];
        m_jobs[i].FramesDecoded = m_frames[slot];
        const JobStacker& job = m_jobs[i];
        // Once the run is cancelled no output takes its name, also one whose worker finished
        // it: as in a run of one job after another, the outputs taken before the cancel stay.
        if (cancelled && m_end.Outcome == RunOutcome::Finished)
            m_end.Outcome = RunOutcome::Cancelled;
        if (m_end.Outcome != RunOutcome::Finished) {
            // A job before this one did not finish: as in a run of one job after another, no
            // later output takes its name.
            m_jobs.RemoveTempFile(job.TempFile);
            return false;
        }
        if (done.Outcome == RunOutcome::Finished) {
            try {
                ReplaceFile(job.TempFile, job.DestFile);
                m_jobs.Renamed(job.TempFile);
                ++m_end.JobsFinished;
                return true;
            } catch (const std::exception& error) {
                m_end.Outcome = RunOutcome::Failed;
                m_end.Message = error.what();
            }
        } else {
            m_end.Outcome = done.Outcome;
            m_end.Message = done.Message;
        }
        if (m_end.Outcome == RunOutcome::Failed)
            m_end.File = job.DestFile;
        m_jobs.RemoveTempFile(job.TempFile);
        return false;
    }
    std::string Name(std::size_t i) const override { return FileNamePart(m_jobs[i].SourceFile); }

    RunResult& End() { return m_end; }

private:
    // The decoding threads of file i: its share of the pool beside the files that run with it
    // (itself and the next workers - 1), by their sizes. While many files are left, that is
    // one thread a file, decoding without stretches; the last files of a run, or one long file
    // among short ones, get several, so that no thread idles at the end of the run.
    int Threads(std::size_t i) const
    {
        double alongside = 0;
        for (std::size_t j = i; j < m_sizes.size() && j < i + static_cast<std::size_t>(m_workers);
             ++j)
            alongside += m_sizes[j];
        const double share = m_pool.Threads() * m_sizes[i] / alongside;
        return std::clamp(static_cast<int>(std::lround(share)), 1, m_pool.Threads());
    }

    JobList& m_jobs;
    std::vector<RunResult> m_results;
    std::vector<std::int64_t> m_frames; // each slot's frames decoded
    WorkPool& m_pool;
    int m_workers;
    std::vector<double> m_sizes; // of the sources, in bytes
    RunResult m_end;
};

// The catalogue: rows are made on the workers and appended to the CSV by the calling thread, in
// the order of the jobs.
class CatalogTasks final : public FileTasks
{
public:
    CatalogTasks(JobList& jobs, std::size_t slots) : m_jobs(jobs), m_rows(slots) {}

    Start Prepare(std::size_t, std::size_t, bool) override { return Start::OnWorker; }
    void Work(std::size_t i, std::size_t slot, JobReport& report) override
    {
        Row& row = m_rows[slot];
        row = {};
        if (report.CancelRequested()) {
            row.Cancelled = true;
            return;
        }
        const JobStacker& job = m_jobs[i];
        try {
            row.Valid =
                CatalogRowOf(job.SourceFile, job.CatalogTags == 1, row.Line, row.Unreadable);
        } catch (const std::exception& error) {
            // The sequential runner fails the whole run on such an error; so does this one.
            row.Error = error.what();
        }
        report.SetPosition(100);
    }
    bool Deliver(std::size_t i, std::size_t slot, bool cancelled) override
    {
        Row& row = m_rows[slot];
        if (m_end.Outcome != RunOutcome::Finished)
            return false;
        // A cancelled catalogue is not written, however many rows were ready.
        if (row.Cancelled || cancelled) {
            m_end.Outcome = RunOutcome::Cancelled;
            return false;
        }
        const JobStacker& job = m_jobs[i];
        try {
            if (!row.Error.empty())
                throw FileError(row.Error);
            if (!row.Unreadable.empty())
                m_unreadable.push_back(std::move(row.Unreadable));
            else if (!row.Valid && !job.SourceFile.empty())
                m_notMpeg.push_back(job.SourceFile);
            if (row.Valid) {
                if (!m_output.IsOpen()) {
                    m_output.OpenWrite(job.TempFile);
                    m_size = m_output.Size();
                }
                m_output.WriteAt(m_size, row.Line.data(), row.Line.size());
                m_size += static_cast<std::int64_t>(row.Line.size());
            }
            if (job.FinishOutput == 1) {
                if (m_output.IsOpen())
                    m_output.Close();
                ReplaceFile(job.TempFile, job.DestFile);
                m_jobs.Renamed(job.TempFile);
            }
            ++m_end.JobsFinished;
            return true;
        } catch (const std::exception& error) {
            m_end.Outcome = RunOutcome::Failed;
            m_end.Message = WithFinalName(error.what(), job.TempFile, job.DestFile);
            m_end.File = job.DestFile;
            return false;
        }
    }
    std::string Name(std::size_t i) const override { return FileNamePart(m_jobs[i].SourceFile); }

    RunResult Finish()
    {
        if (m_end.Outcome == RunOutcome::Finished) {
            m_end.Unreadable = std::move(m_unreadable);
            m_end.NotMpeg = std::move(m_notMpeg);
        } else
            m_output.Abandon();
        return m_end;
    }

private:
    struct Row
    {
        bool Cancelled = false;
        bool Valid = false;
        std::string Line;
        std::string Unreadable;
        std::string Error;
    };
    JobList& m_jobs;
    std::vector<Row> m_rows;
    ByteFile m_output;
    std::int64_t m_size = 0;
    std::vector<std::string> m_unreadable;
    std::vector<std::string> m_notMpeg;
    RunResult m_end;
};

bool IsWavList(const JobList& jobs)
{
    std::set<std::string> temps;
    for (const JobStacker& job : jobs) {
        const bool wavOnly = job.WavJob == 1 && job.FinishOutput == 1 && job.CatalogRow == 0 &&
                             job.CopyAudio == 0 && job.CopyTagV2 == 0 && job.VbrHeader == 0 &&
                             job.WriteTagV1 == 0 && job.TrailingTagsLength == 0;
        if (!wavOnly || !temps.insert(job.TempFile).second)
            return false;
    }
    return true;
}

bool IsCatalogList(const JobList& jobs)
{
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        const JobStacker& job = jobs[i];
        const bool last = i + 1 == jobs.size();
        if (job.CatalogRow != 1 || job.WavJob == 1 || job.CopyAudio == 1 ||
            job.TempFile != jobs.front().TempFile || (job.FinishOutput == 1) != last)
            return false;
    }
    return true;
}

} // namespace

RunResult RunJobsOnWorkers(JobList& jobs, JobReport& report, int workers)
{
    const bool wav = IsWavList(jobs);
    if (workers <= 1 || jobs.size() < 2 || (!wav && !IsCatalogList(jobs)))
        return RunJobs(jobs, report);
    try {
        CheckOutputsAreNotSources(jobs);
    } catch (const std::exception& error) {
        RunResult refused;
        refused.Outcome = RunOutcome::Failed;
        refused.Message = error.what();
        refused.File = jobs.front().DestFile;
        for (const JobStacker& job : jobs)
            jobs.RemoveTempFile(job.TempFile);
        return refused;
    }
    const std::size_t slots = SlotCount(workers);
    RunResult result;
    bool cancelled = false;
    if (wav) {
        // As many threads as the files at once, or the cores when that is more: files decoded
        // with stretches use them, as one file alone would.
        WorkPool pool(std::max(workers, DefaultWavThreads()));
        WavTasks tasks(jobs, slots, pool, workers);
        cancelled = RunFileTasks(jobs.size(), tasks, report, pool, workers);
        result = tasks.End();
    } else {
        CatalogTasks tasks(jobs, slots);
        cancelled = RunFileTasks(jobs.size(), tasks, report, workers);
        result = tasks.Finish();
    }
    if (cancelled && result.Outcome == RunOutcome::Finished)
        result.Outcome = RunOutcome::Cancelled;
    if (result.Outcome != RunOutcome::Finished) {
        // Outputs of jobs that never started are still the empty temporary files made when the
        // list was built.
        for (std::size_t i = static_cast<std::size_t>(result.JobsFinished); i < jobs.size(); ++i)
            jobs.RemoveTempFile(jobs[i].TempFile);
        result.Unreadable.clear();
        result.NotMpeg.clear();
    } else {
        report.SetPosition(100);
    }
    return result;
}

} // namespace mevrada
