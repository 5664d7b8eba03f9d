#pragma once
// Shared by the tests of the jobs, wizard and command-line layers: a scripted run report and the
// pieces of an output file.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "jobs/job_runner.h"

namespace mevrada::test {

// Records the steps shown; cancels at the given yield (0 = never) or when job cancelAtJob starts.
class ScriptedReport final : public JobReport
{
public:
    int CancelAtPoll = 0;
    int CancelAtJob = -1;
    int Polls = 0;
    int PausedPolls = 0; // PauseRequested answers true this many times
    int PauseChecks = 0;
    std::vector<std::string> Steps;
    std::vector<std::string> Jobs;

    void JobStarted(int index, int count, const std::string& sourceName) override
    {
        Jobs.push_back(std::to_string(index + 1) + "/" + std::to_string(count) + " " + sourceName);
        if (index == CancelAtJob)
            m_cancel = true;
    }
    void StepStarted(std::string_view text) override { Steps.emplace_back(text); }
    void SetPosition(int) override {}
    bool PauseRequested() override
    {
        ++PauseChecks;
        return PauseChecks <= PausedPolls;
    }
    bool CancelRequested() override
    {
        ++Polls;
        if (CancelAtPoll > 0 && Polls >= CancelAtPoll)
            m_cancel = true;
        return m_cancel;
    }

private:
    bool m_cancel = false;
};

inline std::int64_t SizeOf(const std::filesystem::path& path)
{
    struct stat info
    {
    };
    return ::stat(path.c_str(), &info) == 0 ? info.st_size : -1;
}

// Pauses or cancels a run in the middle of job `job`: at the first poll after the run has
// reported progress of that job (a share above the one shown when it started, below 100 %).
// A pause is held for HeldPolls polls; the size of the watched file is noted at the second (the
// runner holds its work when it sees the first: a decoder finishes the block it is writing)
// and at the last. Driven by the run's own reports, whatever the speed of the machine.
class MidJobReport final : public JobReport
{
public:
    enum class Act
    {
        Pause,
        Cancel,
    };
    static constexpr int HeldPolls = 12; // the runner sleeps 20 ms per poll while paused

    MidJobReport(std::filesystem::path watched, Act act, int job = 0)
        : m_watched(std::move(watched)), m_act(act), m_job(job)
    {
    }
    std::int64_t SizeAtPause = -1;
    std::int64_t SizeAfterPause = -1;
    int PositionAtPause = -1;
    bool CancelSent = false;
    std::vector<int> Positions;

    void JobStarted(int index, int, const std::string&) override
    {
        if (index == m_job)
            m_startPercent = Positions.empty() ? 0 : Positions.back();
    }
    void StepStarted(std::string_view) override {}
    void SetPosition(int percent) override
    {
        Positions.push_back(percent);
        if (m_startPercent >= 0 && percent > m_startPercent && percent < 100)
            m_midJob = true;
    }
    bool PauseRequested() override
    {
        if (m_act != Act::Pause || !m_midJob || m_polls >= HeldPolls)
            return false;
        ++m_polls;
        if (m_polls == 2) {
            SizeAtPause = SizeOf(m_watched);
            PositionAtPause = Positions.back();
        }
        if (m_polls == HeldPolls)
            SizeAfterPause = SizeOf(m_watched);
        return true;
    }
    bool CancelRequested() override
    {
        if (m_act == Act::Cancel && m_midJob)
            CancelSent = true;
        return CancelSent;
    }

private:
    std::filesystem::path m_watched;
    Act m_act;
    int m_job;
    int m_startPercent = -1;
    bool m_midJob = false;
    int m_polls = 0;
};

// Opened as the editor opens a file: analysis, then the gain scan.
inline MPEGData Open(AnalysisFile& file, const std::filesystem::path& path)
{
    MPEGData data;
    EXPECT_EQ(AnalyseFile(file, path.string(), data), ValidMpegFile) << path;
    GainProfileData profile;
    EXPECT_EQ(RunGainScan(file, data, profile), GainScanResult::Completed);
    return data;
}

// Runs the jobs to their end with a report that never pauses or cancels.
inline RunResult RunAll(JobList& jobs)
{
    ScriptedReport report;
    return RunJobs(jobs, report);
}

} // namespace mevrada::test
