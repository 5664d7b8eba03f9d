#pragma once
// FinalPanel1: Start, then the run's progress and how it ended; for Batch Mode, first the check
// of what Start will change.

#include "gui/wizard/run_end.h"
#include "gui/wizard/wizard_page.h"
#include "jobs/job_runner.h"
#include "wizard/batch.h"
#include "wizard/directory_scan.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace mevrada {

class TFinalPage final : public TWizardPage
{
    Q_OBJECT
public:
    TFinalPage();

    // Everything of an earlier run cleared.
    void Activate(const SaveRequest& request) override;
    // An export that trims the open file says what Start will take away.
    void Entered() override;
    void EnableProgressLabels(bool on);
    // The run starts: its clock, progress, end and list cleared.
    void ShowStart();
    // How the run ended; Open Folder offered when its files are in one folder.
    void ShowEnd(const RunEnd& end);
    void ShowList(const std::vector<std::string>& lines);

    // The run's clock: Final_Time from Start, ticking each second while the window's events are
    // served.
    void StartClock();
    void StopClock();
    // Final_Time brought up to the time since Start.
    void ShowElapsed();

    // The catalogue's search of the request's folder into `jobs`, shown as it goes; false when
    // cancelled.
    bool FindFiles(JobList& jobs, const SaveRequest& request, ScanReport& view);

    // Batch Mode before Start: finds the files, plans each without writing and says what Start
    // will change. `stopped` is asked between files (Back or Cancel).
    struct BatchCheck
    {
        bool Stopped = false;
        std::vector<std::string> Files;
        int Rewritten = 0; // the files Start would rewrite
    };
    // With `loudness` on, every file found is measured and changed when Start runs: the check
    // lists them and says what Start does.
    BatchCheck CheckBatch(const SaveRequest& request, const std::optional<BatchOptions>& options,
                          const LoudnessNormalisation& loudness,
                          const std::function<bool()>& stopped);

    QLabel* Final_Label1;
    QLabel* Final_Label2;
    QLabel* Final_Current;
    QLabel* Final_Label3;
    QLabel* Final_Total;
    QLabel* Final_Label4;
    QLabel* Final_Process;
    QLabel* Final_Label5;
    QLabel* Final_Status;
    QLabel* Final_Label6;
    QLabel* Final_Time;
    QProgressBar* Final_Progress;
    QLabel* Final_Detail;
    QPushButton* Final_Open;    // opens the folder of the files written
    QPlainTextEdit* Final_List; // the files of the run: what each got or why not
    QTimer* Job_Time;

private:
    void ShowLoudnessCheck(const LoudnessNormalisation& loudness,
                           const std::vector<std::string>& files);

    int m_jobSeconds = 0;
    std::chrono::steady_clock::time_point m_runStarted;
};

// The final page as the view of a run: the job, its step, the share done; the wizard's pause
// and cancel flags.
class TRunView final : public JobReport, public ScanReport
{
public:
    TRunView(const bool& paused, const bool& cancelled, TFinalPage& page)
        : m_paused(paused), m_cancelled(cancelled), m_page(page)
    {
    }
    void JobStarted(int index, int count, const std::string& sourceName) override;
    void StepStarted(std::string_view text) override;
    void SetPosition(int percent) override;
    void ElapsedSeconds(int) override
    {
        if (Elapsed)
            Elapsed();
    }
    void EntryFound(const std::string& name, int count) override;
    bool PauseRequested() override { return m_paused; }
    bool CancelRequested() override { return m_cancelled; }
    void PauseHolds(bool holds) override
    {
        if (Holds)
            Holds(holds);
    }

    // The clock of the final page, refreshed whenever the run's seconds change.
    std::function<void()> Elapsed;
    // Told when a pause takes hold and when it ends.
    std::function<void(bool)> Holds;

private:
    const bool& m_paused;
    const bool& m_cancelled;
    TFinalPage& m_page;
};

} // namespace mevrada
