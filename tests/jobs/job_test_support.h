#pragma once
// Shared by the job tests: a scripted run report and the pieces of an output file.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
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
