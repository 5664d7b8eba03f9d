#pragma once
// The save wizard: the one window through which every tool writes its files. It walks through
// the option pages of the tool it was opened for, fills the core's option records from them,
// builds the job list with the core's job building, runs it on its final page with pause and
// cancel, and shows how the run ended.

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "jobs/job_list.h"
#include "jobs/job_runner.h"
#include "wizard/batch.h"
#include "wizard/job_building.h"
#include "wizard/save_options.h"
#include "wizard/save_pages.h"

#include <QDialog>

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QSlider;
class QStackedWidget;
class QTimer;
class QWidget;

namespace mevrada {

class DialogProvider;

// What a save command hands the wizard: the tool, its sources and the output location chosen.
struct SaveRequest
{
    SaveTool Tool = SaveTool::Split;
    // Split and export: the editor's shared file handle, the open file and its markers.
    AnalysisFile* File = nullptr;
    const MPEGData* OpenFile = nullptr;
    std::vector<std::int32_t> Markers;
    // Split: titles and performers of sections from a cue sheet or label file, or none.
    const std::vector<SourceMarker>* MarkerTexts = nullptr;
    int Section = 0; // export: the selected section (1-based)
    // Export onto the open file itself, which the user has agreed to trim to the section.
    bool TrimInPlace = false;
    // Split: the output folder. Export, join and catalogue: the output file. WAV: the folder
    // when Placement is OneDirectory.
    std::string OutputDir;
    std::string OutputFile;
    std::vector<MPEGData> JoinFiles;
    std::vector<std::string> WavFiles;
    WavPlacement Placement = WavPlacement::OneDirectory;
    // Catalogue and Batch Mode: the folder searched, its file mask and the sub-folder switch.
    std::string ScanFolder;
    std::string ScanMask = "*.mp3";
    bool ScanSubFolders = false;
    bool CatalogTags = false; // the catalogue's six ID3 v1 columns
};

// How the last run ended, as the final page shows it.
struct RunEnd
{
    RunEnd() = default;
    RunEnd(RunOutcome outcome, std::string text, std::string detail)
        : Outcome(outcome), Text(std::move(text)), Detail(std::move(detail))
    {
    }
    RunOutcome Outcome = RunOutcome::Finished;
    std::string Text;   // "Finished", "Cancelled", "Failed"
    std::string Detail; // what was written and where; the failed file and the reason
    // The files written, or for Batch Mode and the catalogue every file with what it got or
    // why not.
    std::vector<std::string> List;
    std::string Folder;          // where the files written are ("" when none or several)
    bool NothingWritten = false; // the overwrite question was answered Cancel
};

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

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void BuildHeader(QWidget* header);
    QWidget* BuildSplitFilePage();
    QWidget* BuildSplitTagPage();
    QWidget* BuildSplitNormPage();
    QWidget* BuildJoinTagPage();
    QWidget* BuildJoinNormPage();
    QWidget* BuildBatchSectionPage();
    QWidget* BuildFinalPage();
    void ConnectHandlers();

    void FormActivate();
    // Every option that changes what is written back to its defaults: no tag field ticked, no
    // volume change, no fade, the whole audio. Nothing of an earlier run is carried over.
    void ResetOptionPages();
    void ShowPage(std::size_t index);
    void HideAllPages();
    void EnableProgressLabels(bool on);

    void Wizard_NextClick();
    void Wizard_BackClick();
    void Wizard_CancelClick();
    void Wizard_HelpClick();
    void Job_TimeTimer();

    // Enabling rules of the pages.
    void RefreshExample();
    // "Track 1" .. "Track n" for the sections the split writes, unless the user changed them.
    void ProposeTitles();
    // The number of sections the split writes.
    int ChosenSections() const;
    void SplitTag_ver1Click();
    void SplitNormRadioClick();
    void JoinTag_AddClick();
    void JoinTag_UseChange(int index);
    void BatchSection_Check1Click();

    // Start: the prologue, the tool's jobs built and run, the epilogue.
    void StartJobs();
    RunEnd BuildAndRun();
    RunEnd RunList();
    RunEnd RunBatchFiles();
    bool FindFiles();
    void ShowRunEnd(const RunEnd& end);
    // The header, the status and the step line for a run going on (paused or not).
    void ShowRunning();
    // What the finished jobs of the list wrote, after a run of it ended as `result`.
    RunEnd WrittenBy(const RunResult& result) const;
    void ShowElapsed();
    // An export that trims the open file: what of the file will be gone, in words.
    std::string TrimLoss() const;
    // Batch Mode's final page: finds the files, plans each one without writing, and says what
    // Start will change; Start is offered only then. Back and Cancel stop the check.
    void CheckBatchFiles();
    void ShowList(const std::vector<std::string>& lines);
    // The tag page's note on fields that the source cannot take.
    void RefreshTagNote();

    DialogProvider& m_dialogs;
    const SaveRequest* m_request = nullptr;
    std::vector<WizardPage> m_sequence;
    std::size_t m_pageIndex = 0;
    std::array<QWidget*, 7> m_pages{};
    JobList m_jobs;
    int m_workers;
    bool m_jobRunning = false;
    bool m_jobPaused = false;
    bool m_jobCancelled = false;
    int m_jobSeconds = 0;
    std::chrono::steady_clock::time_point m_runStarted;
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

    // Header band and buttons.
    QLabel* Wizard_Label1;
    QLabel* Wizard_Label2;
    QLabel* Wizard_Image;
    QStackedWidget* m_pageStack;
    QPushButton* Wizard_Help;
    QPushButton* Wizard_Back;
    QPushButton* Wizard_Next;
    QPushButton* Wizard_Cancel;
    QTimer* Job_Time;

    // SplitFilePanel1.
    QComboBox* SplitFile_Sections;
    QLineEdit* SplitFile_PreText;
    QLineEdit* SplitFile_PostText;
    QCheckBox* SplitFile_Zeros;
    QCheckBox* SplitFile_Exact;
    QLabel* SplitFile_Example;
    // Names from a template instead of the two texts, and the parts' titles, one a line
    // (proposed "Track n"; used once the user changes them).
    QLineEdit* SplitFile_Template;
    QPlainTextEdit* SplitFile_Titles;
    QString m_proposedTitles;

    // SplitTagPanel1.
    QCheckBox* SplitTag_ver1;
    QLabel* SplitTag_Label1;
    std::array<QCheckBox*, 6> SplitTag_Check{}; // Title, Artist, Album, Year, Genre, Comment
    std::array<QLineEdit*, 5> SplitTag_Edit{};  // Title, Artist, Album, Year, Comment
    QComboBox* SplitTag_Genre;
    QCheckBox* SplitTag_ver2;
    QCheckBox* SplitTag_Exact;
    QLabel* SplitTag_Note;

    // SplitNormPanel1.
    QRadioButton* SplitNorm_Radio1;
    QRadioButton* SplitNorm_Radio2;
    QRadioButton* SplitNorm_Radio3;
    QSlider* SplitNorm_TrackNorm;
    std::array<QLabel*, 5> m_scaleLabels{};
    QCheckBox* SplitNorm_CheckFadeIn;
    QLineEdit* SplitNorm_FadeInLength;
    QLabel* SplitNorm_Label3;
    QCheckBox* SplitNorm_CheckFadeOut;
    QLineEdit* SplitNorm_FadeOutLength;
    QLabel* SplitNorm_Label4;

    // JoinTagPanel1.
    QCheckBox* JoinTag_Add;
    QLabel* JoinTag_Label1;
    QComboBox* JoinTag_Use;
    QLabel* JoinTag_Label2;
    std::array<QLabel*, 6> JoinTag_ID3Label{};
    std::array<QLineEdit*, 5> JoinTag_Edit{};
    QComboBox* JoinTag_Genre;

    // JoinNormPanel1.
    QRadioButton* JoinNorm_NormRadio1;
    QRadioButton* JoinNorm_NormRadio2;
    QRadioButton* JoinNorm_FadeRadio1;
    QRadioButton* JoinNorm_FadeRadio2;
    QCheckBox* JoinNorm_FadeInCheck;
    QLineEdit* JoinNorm_FadeInLength;
    QLabel* JoinNorm_Label3;
    QCheckBox* JoinNorm_FadeOutCheck;
    QLineEdit* JoinNorm_FadeOutLength;
    QLabel* JoinNorm_Label4;

    // BatchSectionPanel1.
    QCheckBox* BatchSection_Check1;
    QCheckBox* BatchSection_Check2;
    QLineEdit* BatchSection_Start;
    QLabel* BatchSection_Label3;
    QCheckBox* BatchSection_Check3;
    QLineEdit* BatchSection_Length;
    QLabel* BatchSection_Label4;

    // FinalPanel1.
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
};

} // namespace mevrada
