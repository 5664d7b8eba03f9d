#pragma once
// The save wizard: the one window through which every tool writes its files. It walks through
// the option pages of the tool it was opened for, fills the core's option records from them,
// builds the job list with the core's job building, runs it on its final page with pause and
// cancel, and shows how the run ended.

#include "gui/wizard/run_end.h"
#include "jobs/job_list.h"
#include "wizard/batch.h"
#include "wizard/save_options.h"
#include "wizard/save_pages.h"
#include "wizard/save_request.h"

#include <QDialog>

#include <array>
#include <optional>
#include <string>
#include <vector>

class QPushButton;
class QStackedWidget;
class QWidget;

namespace mevrada {

class DialogProvider;
class TBatchSectionPage;
class TFinalPage;
class TSplitFilePage;
class TSplitTagPage;
class TWizardHeader;
class TWizardPage;

class TSaveWizardForm : public QDialog
{
    Q_OBJECT
public:
    TSaveWizardForm(DialogProvider& dialogs, QWidget* parent);
    ~TSaveWizardForm() override;

    // FormActivate for `request`, then the window shown modally until Done or Cancel closes it.
    // `request` must stay valid while the window is open. Returns QDialog::Accepted (Done) or
    // QDialog::Rejected (Cancel, and a cancelled run).
    int Open(const SaveRequest& request);

    // The options of the pages as the core's records (read when Start is pressed).
    SaveOptions Options() const;
    // The section-limit page; nullopt when a ticked time is not a time.
    std::optional<BatchOptions> BatchPageOptions() const;

    // Files worked on at once by runs over many files (WAV output, the catalogue, Batch Mode);
    // the processor's cores unless set.
    void SetWorkerCount(int workers) { m_workers = workers; }
    int WorkerCount() const { return m_workers; }

    // "Exact cuts (gapless)": one choice, shown on the file-naming page (split) and on the tag
    // page (export, Batch Mode); the main window keeps it in the settings file.
    bool ExactCuts() const;
    void SetExactCuts(bool on);

    bool JobRunning() const { return m_jobRunning; }
    bool JobPaused() const { return m_jobPaused; }
    bool JobCancelled() const { return m_jobCancelled; }
    const JobList& Jobs() const { return m_jobs; }
    // The end of the last run (nullopt before a run ended).
    const std::optional<RunEnd>& LastRun() const { return m_lastRun; }

    void reject() override;

signals:
    // Help on the visible page: its topic, such as "::/Save2.html".
    void HelpRequested(const QString& topic);
    // A pause of the run has taken hold (true: nothing is written until Resume or Cancel), or the
    // run goes on again (false).
    void PauseHolds(bool holds);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void FormActivate();
    void ShowPage(std::size_t index);

    void Wizard_NextClick();
    void Wizard_BackClick();
    void Wizard_CancelClick();
    void Wizard_HelpClick();

    // Start: the prologue, the tool's jobs built and run, the epilogue.
    void StartJobs();
    RunEnd BuildAndRun();
    // Batch Mode's loudness change of the files checked.
    RunEnd RunLoudness(const LoudnessNormalisation& loudness);
    // The header, the status and the step line for a run going on (paused or not).
    void ShowRunning();
    // Batch Mode's final page: the check of what Start will change; Start is offered only
    // then. Back and Cancel stop the check.
    void CheckBatchFiles();

    DialogProvider& m_dialogs;
    const SaveRequest* m_request = nullptr;
    std::vector<WizardPage> m_sequence;
    std::size_t m_pageIndex = 0;
    JobList m_jobs;
    int m_workers;
    bool m_jobRunning = false;
    bool m_jobPaused = false;
    bool m_jobCancelled = false;
    std::optional<RunEnd> m_lastRun;
    // Batch Mode's check before Start: the files found and what each will get.
    enum class CheckStop
    {
        None,
        Back,
        Cancel,
    };
    bool m_checking = false;
    CheckStop m_checkStop = CheckStop::None;
    std::vector<std::string> m_batchFiles;

    TWizardHeader* m_header;
    QStackedWidget* m_pageStack;
    // The pages by WizardPage; those the tool's page sequence names are shown in its order.
    TSplitTagPage* m_splitTag;
    TSplitFilePage* m_splitFile;
    TBatchSectionPage* m_batchSection;
    TFinalPage* m_final;
    std::array<TWizardPage*, 7> m_pages{};
    QPushButton* Wizard_Help;
    QPushButton* Wizard_Back;
    QPushButton* Wizard_Next;
    QPushButton* Wizard_Cancel;
};

} // namespace mevrada
