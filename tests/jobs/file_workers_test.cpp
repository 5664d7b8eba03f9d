// Runs over many files on several workers: results taken in order, a bounded number under way,
// cancel and pause mid-run, and the WAV and catalogue lists against a run of one job after
// another.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "base/progress.h"
#include "frame_synth.h"
#include "jobs/file_workers.h"
#include "jobs/job_runner.h"
#include "wizard/directory_scan.h"
#include "wizard/list_jobs.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;

// The calling thread's report: records what it is shown and lets a test act when file k
// becomes the oldest under way.
class RecordingReport final : public JobReport
{
public:
    std::function<void(int)> OnJobStarted;
    std::function<bool()> Pause;
    std::function<void(bool)> OnHolds;
    std::vector<int> Started;
    std::vector<int> Positions;
    bool Cancel = false;
    std::thread::id Thread = std::this_thread::get_id();
    bool OtherThread = false;

    void JobStarted(int index, int, const std::string&) override
    {
        Check();
        Started.push_back(index);
        if (OnJobStarted)
            OnJobStarted(index);
    }
    void StepStarted(std::string_view) override { Check(); }
    void SetPosition(int percent) override
    {
        Check();
        Positions.push_back(percent);
    }
    bool CancelRequested() override
    {
        Check();
        return Cancel;
    }
    bool PauseRequested() override
    {
        Check();
        return Pause && Pause();
    }
    void PauseHolds(bool holds) override
    {
        Check();
        if (OnHolds)
            OnHolds(holds);
    }

private:
    void Check()
    {
        if (std::this_thread::get_id() != Thread)
            OtherThread = true;
    }
};

// Files whose work is a number of small steps that poll the run; later files take less time,
// so that workers finish out of order.
class StepTasks final : public FileTasks
{
public:
    StepTasks(std::size_t count, std::size_t slots) : Done(count, 0), m_slots(slots) {}

    std::size_t AfterEarlierFile = SIZE_MAX;
    int StepsPerFile = 0; // 0: from 12 down to 2 steps
    std::mutex Lock;
    std::vector<std::size_t> Prepared, Delivered;
    std::vector<int> Done;       // 1 finished, 2 stopped by a cancel (by file)
    std::size_t MaxUnderWay = 0; // files prepared and not yet delivered, at most
    std::size_t DeliveredWhenAfterEarlierStarted = SIZE_MAX;
    std::atomic<long> Steps{0};
    std::atomic<bool> WorkOnCallingThread{false};
    std::thread::id CallingThread = std::this_thread::get_id();

    Start Prepare(std::size_t i, std::size_t slot, bool earlierPending) override
    {
        EXPECT_EQ(slot, i % m_slots);
        if (i == AfterEarlierFile && earlierPending)
            return Start::AfterEarlier;
        if (i == AfterEarlierFile)
            DeliveredWhenAfterEarlierStarted = Delivered.size();
        const std::lock_guard lock(Lock);
        Prepared.push_back(i);
        MaxUnderWay = std::max(MaxUnderWay, Prepared.size() - Delivered.size());
        return Start::OnWorker;
    }
    void Work(std::size_t i, std::size_t, JobReport& report) override
    {
        if (std::this_thread::get_id() == CallingThread)
            WorkOnCallingThread = true;
        const int steps = StepsPerFile > 0 ? StepsPerFile : 2 + static_cast<int>((40 - i % 40) / 4);
        for (int s = 0; s < steps; ++s) {
            if (!WaitWhilePaused(report)) {
                Done[i] = 2;
                return;
            }
            // The step's work, then what it has done: a step under way when a pause is asked
            // for ends after the poll that would have held it.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ++Steps;
            report.SetPosition(100 * (s + 1) / steps);
        }
        Done[i] = 1;
    }
    bool Deliver(std::size_t i, std::size_t, bool) override
    {
        const std::lock_guard lock(Lock);
        Delivered.push_back(i);
        return true;
    }
    std::string Name(std::size_t i) const override { return "file " + std::to_string(i); }

private:
    std::size_t m_slots;
};

TEST(FileWorkers, ResultsComeInOrderWithFewUnderWay)
{
    for (const int workers : {1, 2, 4}) {
        SCOPED_TRACE(workers);
        // More files than fit under way at once.
        const std::size_t Count = SlotCount(workers) * 2 + 5;
        StepTasks tasks(Count, SlotCount(workers));
        tasks.StepsPerFile = 1;
        tasks.AfterEarlierFile = 17;
        RecordingReport report;
        EXPECT_FALSE(RunFileTasks(Count, tasks, report, workers));
        std::vector<std::size_t> all(Count);
        for (std::size_t i = 0; i < Count; ++i)
            all[i] = i;
        EXPECT_EQ(tasks.Delivered, all);
        EXPECT_EQ(tasks.Prepared, all);
        EXPECT_EQ(std::count(tasks.Done.begin(), tasks.Done.end(), 1), static_cast<long>(Count));
        EXPECT_LE(tasks.MaxUnderWay, SlotCount(workers));
        // A file that must wait for the earlier ones starts once all of them are taken.
        EXPECT_EQ(tasks.DeliveredWhenAfterEarlierStarted, 17U);
        EXPECT_FALSE(tasks.WorkOnCallingThread);
        EXPECT_FALSE(report.OtherThread) << "the report was called from a worker";
        EXPECT_TRUE(std::is_sorted(report.Started.begin(), report.Started.end()));
        EXPECT_EQ(report.Started.size(), Count);
        EXPECT_TRUE(std::is_sorted(report.Positions.begin(), report.Positions.end()));
        ASSERT_FALSE(report.Positions.empty());
        EXPECT_LE(report.Positions.back(), 100);
        EXPECT_GE(report.Positions.back(), 97);
    }
}

TEST(FileWorkers, CancelStartsNoFurtherFileAndStopsTheRunningOnes)
{
    constexpr int Workers = 3;
    const std::size_t Count = SlotCount(Workers) * 2 + 10;
    constexpr int CancelAt = 5;
    StepTasks tasks(Count, SlotCount(Workers));
    RecordingReport report;
    report.OnJobStarted = [&](int index) {
        if (index == CancelAt)
            report.Cancel = true;
    };
    EXPECT_TRUE(RunFileTasks(Count, tasks, report, Workers));
    // Every file started was taken, in order; none started after the cancel beyond the few
    // that were already under way.
    EXPECT_EQ(tasks.Delivered, tasks.Prepared);
    EXPECT_LE(tasks.Prepared.size(), CancelAt + 1 + SlotCount(Workers));
    EXPECT_LT(tasks.Prepared.size(), Count);
    for (std::size_t i = 0; i < static_cast<std::size_t>(CancelAt); ++i)
        EXPECT_EQ(tasks.Done[i], 1) << i;
    for (std::size_t i = tasks.Prepared.size(); i < Count; ++i)
        EXPECT_EQ(tasks.Done[i], 0) << i;
}

TEST(FileWorkers, PauseHoldsEveryWorkerAndStartsNothing)
{
    constexpr int Workers = 3;
    const std::size_t Count = SlotCount(Workers) + 6;
    StepTasks tasks(Count, SlotCount(Workers));
    // Files that take longer than the pause, so that a worker that went on would be seen.
    tasks.StepsPerFile = 400;
    RecordingReport report;
    bool paused = false;
    bool resumed = false;
    int holds = 0, ends = 0;
    int pollsHeld = 0;
    long stepsAtHold = -1;
    std::size_t preparedAtHold = 0;
    report.OnJobStarted = [&](int index) {
        if (index == 2)
            paused = true;
        // Once the run went on after the pause it is cancelled: the rest would take long.
        if (resumed && index >= 4)
            report.Cancel = true;
    };
    // The run says when the pause holds: from then on, for the 30 polls the pause lasts, no
    // step of any file and no new file may happen.
    report.OnHolds = [&](bool held) {
        if (!held) {
            ++ends;
            EXPECT_TRUE(resumed) << "the hold ended while the pause went on";
            return;
        }
        ++holds;
        EXPECT_TRUE(paused);
        stepsAtHold = tasks.Steps.load();
        const std::lock_guard lock(tasks.Lock);
        preparedAtHold = tasks.Prepared.size();
    };
    report.Pause = [&] {
        if (paused && holds == 1 && ++pollsHeld == 30) {
            EXPECT_EQ(tasks.Steps.load(), stepsAtHold) << "a worker went on while paused";
            const std::lock_guard lock(tasks.Lock);
            EXPECT_EQ(tasks.Prepared.size(), preparedAtHold) << "a file started while paused";
            paused = false;
            resumed = true;
        }
        return paused;
    };
    EXPECT_TRUE(RunFileTasks(Count, tasks, report, Workers));
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(pollsHeld, 30);
    EXPECT_FALSE(report.OtherThread) << "the report was called from a worker";
    // After the pause the run went on: the first four files were finished.
    EXPECT_GT(tasks.Steps.load(), stepsAtHold);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_EQ(tasks.Done[i], 1) << i;
    EXPECT_EQ(tasks.Delivered, tasks.Prepared);
}

// Copies of the fixtures, as a folder of music.
std::vector<std::string> MakeSources(const fs::path& folder, int count)
{
    const char* fixtures[] = {"cbr128.mp3", "tagged.mp3", "vbr_xing.mp3", "mono.mp3", "mpeg2.mp3"};
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        const fs::path path = folder / ("track" + std::to_string(10 + i) + ".mp3");
        fs::copy_file(test::FixturePath(fixtures[i % 5]), path);
        files.push_back(path.string());
    }
    return files;
}

TEST(FileWorkers, CancelledWavRunKeepsTheFinishedFilesInOrderAndRemovesTheRest)
{
    constexpr int Count = 16;
    test::TempDir source, one, several;
    const auto sources = MakeSources(source.Path, Count);
    // The files of a complete run with one worker, to compare with.
    JobList reference;
    BuildWavJobs(reference, sources, one.Path.string(), WavPlacement::OneDirectory);
    RecordingReport plain;
    ASSERT_EQ(RunJobs(reference, plain).Outcome, RunOutcome::Finished);

    for (const int cancelAt : {0, 3, 9}) {
        SCOPED_TRACE(cancelAt);
        fs::remove_all(several.Path);
        fs::create_directories(several.Path);
        JobList jobs;
        BuildWavJobs(jobs, sources, several.Path.string(), WavPlacement::OneDirectory);
        RecordingReport report;
        report.OnJobStarted = [&](int index) {
            if (index == cancelAt)
                report.Cancel = true;
        };
        const RunResult result = RunJobsOnWorkers(jobs, report, 4);
        EXPECT_EQ(result.Outcome, RunOutcome::Cancelled);
        // The cancel came while job cancelAt was the oldest under way: the jobs before it have
        // their names, no later one does, however far the workers got.
        EXPECT_EQ(result.JobsFinished, cancelAt);
        // Exactly the first JobsFinished WAV files, each as the one-worker run wrote it, and
        // no temporary file.
        std::vector<std::string> expected;
        for (int i = 0; i < result.JobsFinished; ++i) {
            const std::string name = "track" + std::to_string(10 + i) + ".wav";
            expected.push_back(name);
            EXPECT_TRUE(test::ReadFile(several.Path / name) == test::ReadFile(one.Path / name))
                << name;
        }
        EXPECT_EQ(test::FolderEntries(several.Path), expected);
    }
}

TEST(FileWorkers, FailedWavJobStopsTheRunAsOneWorkerDoes)
{
    constexpr int Count = 10;
    test::TempDir source, out;
    const auto sources = MakeSources(source.Path, Count);
    // The sixth output's name is taken by a folder that is not empty: its rename fails.
    fs::create_directories(out.Path / "track15.wav/inside");
    JobList jobs;
    BuildWavJobs(jobs, sources, out.Path.string(), WavPlacement::OneDirectory);
    RecordingReport report;
    const RunResult result = RunJobsOnWorkers(jobs, report, 3);
    EXPECT_EQ(result.Outcome, RunOutcome::Failed);
    EXPECT_EQ(result.JobsFinished, 5);
    EXPECT_EQ(result.File, (out.Path / "track15.wav").string());
    // Named by the output the user asked for, never by the temporary file.
    EXPECT_EQ(result.Message, (out.Path / "track15.wav").string() +
                                  ": the new file cannot take this name: Is a directory");
    EXPECT_EQ(test::FolderEntries(out.Path),
              (std::vector<std::string>{"track10.wav", "track11.wav", "track12.wav", "track13.wav",
                                        "track14.wav", "track15.wav"}));
    EXPECT_TRUE(fs::is_directory(out.Path / "track15.wav"));
}

TEST(FileWorkers, CatalogueRowsKeepTheOrderOfTheFilesAndACancelWritesNoCsv)
{
    test::TempDir dir;
    const fs::path music = dir.Path / "music";
    fs::create_directories(music);
    MakeSources(music, 23);
    test::WriteFile(music / "track50.mp3", std::vector<uint8_t>(200, 'x')); // no row
    const auto catalogue = [&](const std::string& csv, int workers, RecordingReport& report) {
        JobList jobs;
        ScanReport scan;
        EXPECT_TRUE(ScanDirectory(jobs, music.string(), "*.mp3", false, scan));
        BuildCatalogJobs(jobs, csv, true);
        return RunJobsOnWorkers(jobs, report, workers);
    };
    RecordingReport first, second;
    const std::string one = (dir.Path / "one.csv").string();
    const std::string several = (dir.Path / "several.csv").string();
    ASSERT_EQ(catalogue(one, 1, first).Outcome, RunOutcome::Finished);
    ASSERT_EQ(catalogue(several, 4, second).Outcome, RunOutcome::Finished);
    const auto bytes = test::ReadFile(several);
    EXPECT_TRUE(bytes == test::ReadFile(one));
    // 23 rows and the header line.
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 24);

    RecordingReport cancelling;
    cancelling.OnJobStarted = [&](int index) {
        if (index == 7)
            cancelling.Cancel = true;
    };
    const std::string cancelled = (dir.Path / "cancelled.csv").string();
    EXPECT_EQ(catalogue(cancelled, 4, cancelling).Outcome, RunOutcome::Cancelled);
    EXPECT_EQ(test::FolderEntries(dir.Path),
              (std::vector<std::string>{"music", "one.csv", "several.csv"}));
}

} // namespace
} // namespace mevrada
