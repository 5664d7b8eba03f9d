// The save wizard's window: header band, the flow of pages, buttons, activation, navigation,
// and the run on the final page.

#include "gui/wizard/save_wizard_form.h"

#include "base/file_error.h"
#include "base/process_messages.h"
#include "gui/dialog_provider.h"
#include "gui/fixed_dialog.h"
#include "gui/wizard/batch_section_page.h"
#include "gui/wizard/final_page.h"
#include "gui/wizard/join_norm_page.h"
#include "gui/wizard/join_tag_page.h"
#include "gui/wizard/split_file_page.h"
#include "gui/wizard/split_norm_page.h"
#include "gui/wizard/split_tag_page.h"
#include "gui/wizard/wizard_buttons.h"
#include "gui/wizard/wizard_header.h"
#include "jobs/file_workers.h"
#include "jobs/loudness_gain.h"
#include "wizard/build_save_jobs.h"
#include "wizard/directory_scan.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace mevrada {

namespace {

const char* const NextCaption = "&Next >";
const char* const StartCaption = "&Start";
const char* const PauseCaption = "&Pause";
const char* const ResumeCaption = "&Resume";
const char* const DoneCaption = "&Done";

} // namespace

TSaveWizardForm::TSaveWizardForm(DialogProvider& dialogs, QWidget* parent)
    : QDialog(parent, FixedDialogFlags), m_dialogs(dialogs), m_workers(DefaultWorkerCount())
{
    setObjectName(QStringLiteral("SaveWizardForm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new TWizardHeader(this);
    layout->addWidget(m_header);
    layout->addWidget(WizardRule(this));

    // The flow: every page by its WizardPage; PageSequence gives each tool's order.
    m_splitTag = new TSplitTagPage;
    m_splitFile = new TSplitFilePage(*m_splitTag);
    m_batchSection = new TBatchSectionPage;
    m_final = new TFinalPage;
    m_pages = {m_splitFile,    m_splitTag, new TSplitNormPage, new TJoinTagPage, new TJoinNormPage,
               m_batchSection, m_final};
    m_pageStack = new QStackedWidget(this);
    std::vector<PageHeader> headers;
    for (TWizardPage* page : m_pages) {
        m_pageStack->addWidget(page);
        headers.push_back(page->Header());
    }
    layout->addWidget(m_pageStack, 1);
    auto* buttons = new TWizardButtons(this);
    Wizard_Help = buttons->Wizard_Help;
    Wizard_Back = buttons->Wizard_Back;
    Wizard_Next = buttons->Wizard_Next;
    Wizard_Cancel = buttons->Wizard_Cancel;
    layout->addWidget(buttons);
    connect(Wizard_Next, &QPushButton::clicked, this, [this] { Wizard_NextClick(); });
    connect(Wizard_Back, &QPushButton::clicked, this, [this] { Wizard_BackClick(); });
    connect(Wizard_Cancel, &QPushButton::clicked, this, [this] { Wizard_CancelClick(); });
    connect(Wizard_Help, &QPushButton::clicked, this, [this] { Wizard_HelpClick(); });

    connect(m_final->Final_Open, &QPushButton::clicked, this, [this] {
        if (m_lastRun && !m_lastRun->Folder.empty())
            m_dialogs.OpenUrl(QUrl::fromLocalFile(QString::fromStdString(m_lastRun->Folder)));
    });
    // The two exact-cuts boxes are one choice.
    connect(m_splitFile->SplitFile_Exact, &QCheckBox::toggled, m_splitTag->SplitTag_Exact,
            &QCheckBox::setChecked);
    connect(m_splitTag->SplitTag_Exact, &QCheckBox::toggled, m_splitFile->SplitFile_Exact,
            &QCheckBox::setChecked);

    // The header is as wide as its longest texts, so the window keeps one size on every page:
    // the designed 385 x 334 client pixels, or what today's fonts need.
    m_header->FitTexts(headers);
    setFixedSize(sizeHint().expandedTo(QSize(385, 334)));
}

TSaveWizardForm::~TSaveWizardForm() = default;

int TSaveWizardForm::Open(const SaveRequest& request)
{
    m_request = &request;
    FormActivate();
    const int result = exec();
    for (TWizardPage* page : m_pages)
        page->Close();
    m_request = nullptr;
    return result;
}

void TSaveWizardForm::FormActivate()
{
    const SaveRequest& request = *m_request;
    m_jobPaused = false;
    m_jobRunning = false;
    m_jobCancelled = false;
    m_lastRun.reset();
    m_batchFiles.clear();
    Wizard_Cancel->setEnabled(true);
    Wizard_Next->setText(QString::fromLatin1(NextCaption));
    Wizard_Next->setEnabled(true);
    Wizard_Back->setEnabled(false);
    for (TWizardPage* page : m_pages) {
        page->hide();
        page->Activate(request);
    }
    setWindowTitle(QString::fromLatin1(WindowTitle(request.Tool)));
    m_sequence = PageSequenceFor(request);
    ShowPage(0);
    Wizard_Next->setFocus();
}

void TSaveWizardForm::ShowPage(std::size_t index)
{
    m_pageIndex = index;
    const WizardPage page = m_sequence[index];
    TWizardPage* shown = m_pages[static_cast<std::size_t>(page)];
    for (TWizardPage* other : m_pages)
        other->hide();
    m_pageStack->setCurrentWidget(shown);
    shown->show();
    shown->Entered();
    m_header->Show(shown->Header());
    Wizard_Back->setEnabled(index > 0);
    Wizard_Next->setText(
        QString::fromLatin1(page == WizardPage::Final ? StartCaption : NextCaption));
    if (page == WizardPage::Final && m_request != nullptr && m_request->Tool == SaveTool::Batch)
        CheckBatchFiles();
}

void TSaveWizardForm::Wizard_NextClick()
{
    const QString caption = Wizard_Next->text();
    if (caption == QLatin1String(NextCaption)) {
        if (m_pageIndex + 1 < m_sequence.size())
            ShowPage(m_pageIndex + 1);
    } else if (caption == QLatin1String(StartCaption)) {
        StartJobs();
    } else if (caption == QLatin1String(PauseCaption)) {
        m_jobPaused = true;
        Wizard_Next->setText(QString::fromLatin1(ResumeCaption));
        ShowRunning();
    } else if (caption == QLatin1String(ResumeCaption)) {
        m_jobPaused = false;
        Wizard_Next->setText(QString::fromLatin1(PauseCaption));
        ShowRunning();
    } else if (caption == QLatin1String(DoneCaption)) {
        // A cancelled run closes as Cancel does; every other end as OK.
        done(m_lastRun && m_lastRun->Outcome == RunOutcome::Cancelled ? QDialog::Rejected
                                                                      : QDialog::Accepted);
    }
}

void TSaveWizardForm::Wizard_BackClick()
{
    if (m_checking) {
        // The check stops at its next file; it then shows the page before.
        m_checkStop = CheckStop::Back;
        return;
    }
    Wizard_Next->setEnabled(true);
    if (m_jobRunning || m_pageIndex == 0)
        return;
    ShowPage(m_pageIndex - 1);
}

void TSaveWizardForm::Wizard_CancelClick()
{
    if (m_checking) {
        m_checkStop = CheckStop::Cancel;
        return;
    }
    if (m_jobRunning) {
        // The scan or the runner stops at its next check; the final page then says so.
        m_jobCancelled = true;
        return;
    }
    if (m_lastRun) {
        // The run has ended: Escape and the window's close button close as Done does.
        done(m_lastRun->Outcome == RunOutcome::Cancelled ? QDialog::Rejected : QDialog::Accepted);
        return;
    }
    done(QDialog::Rejected);
}

void TSaveWizardForm::reject()
{
    // Escape: the Cancel button's meaning, so a run is only asked to stop.
    Wizard_CancelClick();
}

void TSaveWizardForm::closeEvent(QCloseEvent* event)
{
    // A window manager's close acts as Cancel.
    event->ignore();
    Wizard_CancelClick();
}

void TSaveWizardForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Next takes the keyboard focus on every opening.
    Wizard_Next->setFocus();
}

void TSaveWizardForm::Wizard_HelpClick()
{
    if (m_sequence.empty())
        return;
    emit HelpRequested(QString::fromLatin1(
        m_pages[static_cast<std::size_t>(m_sequence[m_pageIndex])]->Header().HelpTopic));
}

void TSaveWizardForm::ShowRunning()
{
    m_header->ShowRun(m_jobPaused);
    m_final->Final_Status->setText(m_jobPaused ? QStringLiteral("Paused")
                                               : QStringLiteral("Running"));
}

void TSaveWizardForm::StartJobs()
{
    // Prologue.
    m_final->ShowStart();
    Wizard_Next->setText(QString::fromLatin1(PauseCaption));
    Wizard_Back->setEnabled(false);
    m_jobs.clear();
    m_jobRunning = true;
    ShowRunning();
    m_final->StartClock();

    RunEnd end;
    try {
        end = BuildAndRun();
    } catch (const FileError& error) {
        // A temporary file that could not be made, a catalogue that could not be started.
        end = {RunOutcome::Failed, "Failed", error.what()};
    }

    // Epilogue: the page says how the run ended and stays until Done.
    m_final->StopClock();
    if (end.Outcome == RunOutcome::Finished)
        m_final->Final_Progress->setValue(m_final->Final_Progress->maximum());
    m_jobRunning = false;
    m_jobPaused = false;
    Wizard_Next->setText(QString::fromLatin1(DoneCaption));
    Wizard_Next->setEnabled(true);
    Wizard_Cancel->setEnabled(false);
    if (m_jobCancelled && end.Outcome != RunOutcome::Cancelled) {
        end.Outcome = RunOutcome::Cancelled;
        end.Text = "Cancelled";
    }
    m_lastRun = end;
    m_header->ShowEnd(end);
    m_final->ShowEnd(end);
}

RunEnd TSaveWizardForm::BuildAndRun()
{
    const SaveRequest& request = *m_request;
    if (request.Tool == SaveTool::Batch) {
        // The files the final page checked and described.
        if (const LoudnessNormalisation loudness = Options().Loudness; loudness.On)
            return RunLoudness(loudness);
        const std::optional<BatchOptions> batch = BatchPageOptions();
        if (!batch)
            return {RunOutcome::Failed, "Failed",
                    "The custom start point or length is not a time."};
        TRunView view(m_jobPaused, m_jobCancelled, *m_final);
        view.Elapsed = [this] { m_final->ShowElapsed(); };
        view.Holds = [this](bool holds) { emit PauseHolds(holds); };
        return BatchRunEnd(RunBatch(m_batchFiles, *batch, view, m_workers),
                           static_cast<int>(m_batchFiles.size()), request.ScanFolder);
    }
    if (request.Tool == SaveTool::Catalog) {
        TRunView view(m_jobPaused, m_jobCancelled, *m_final);
        if (!m_final->FindFiles(m_jobs, request, view) || m_jobCancelled)
            return {RunOutcome::Cancelled, "Cancelled",
                    "Stopped while finding files; nothing was written."};
        m_final->Final_Process->setText(QStringLiteral("Creating CSV..."));
    }
    DialogQuestions ask(m_dialogs, this);
    const SaveJobs built = BuildSaveJobs(m_jobs, request, Options(), ask);
    // A refused overwrite leaves an empty list: the run ends at once, nothing written.
    if (built.Outcome == SaveBuild::Declined)
        return OverwriteDeclined();
    if (built.Outcome == SaveBuild::Refused)
        return {RunOutcome::Failed, "Failed",
                built.File.empty() ? built.Message : built.File + ": " + built.Message};
    TRunView view(m_jobPaused, m_jobCancelled, *m_final);
    view.Elapsed = [this] { m_final->ShowElapsed(); };
    view.Holds = [this](bool holds) { emit PauseHolds(holds); };
    // WAV output and the catalogue work on several files at once; other lists run as one.
    const RunResult result = RunJobsOnWorkers(m_jobs, view, m_workers);
    RunEnd end = WrittenBy(m_jobs, result, request.Tool == SaveTool::Catalog);
    // The loudness normalisation asked for, of the outputs a finished run wrote.
    if (m_jobs.Loudness.On && result.Outcome == RunOutcome::Finished) {
        m_final->Final_Process->setText(QStringLiteral("Measuring Loudness..."));
        AddLoudness(end, NormaliseOutputs(m_jobs, result.JobsFinished, m_workers, view));
    }
    if (request.TrimInPlace && end.Outcome == RunOutcome::Finished && !end.List.empty())
        end.Detail = "Trimmed: " + request.OutputFile + " now holds only the selected section; " +
                     TrimLoss(request) + " is gone.";
    // What the command line prints as notes: leftovers removed, a tag copied unchanged.
    AddNotes(end, RunNotes(m_jobs));
    return end;
}

RunEnd TSaveWizardForm::RunLoudness(const LoudnessNormalisation& loudness)
{
    m_final->Final_Process->setText(QStringLiteral("Measuring Loudness..."));
    TRunView view(m_jobPaused, m_jobCancelled, *m_final);
    view.Elapsed = [this] { m_final->ShowElapsed(); };
    return LoudnessRunEnd(
        ChangeLoudness(BatchLoudnessRequest(m_batchFiles, loudness, m_workers), view),
        m_request->ScanFolder);
}

void TSaveWizardForm::CheckBatchFiles()
{
    m_batchFiles.clear();
    Wizard_Next->setEnabled(false);
    m_checking = true;
    m_checkStop = CheckStop::None;
    // The search and the check serve the window's events as they go (Back and Cancel).
    const auto stopped = [this] {
        ProcessMessages();
        return m_checkStop != CheckStop::None;
    };
    TFinalPage::BatchCheck check =
        m_final->CheckBatch(*m_request, BatchPageOptions(), Options().Loudness, stopped);
    m_checking = false;
    if (m_checkStop == CheckStop::Cancel) {
        done(QDialog::Rejected);
        return;
    }
    if (m_checkStop == CheckStop::Back) {
        Wizard_Next->setEnabled(true);
        ShowPage(m_pageIndex - 1);
        return;
    }
    m_batchFiles = std::move(check.Files);
    Wizard_Next->setEnabled(check.Rewritten > 0);
}

SaveOptions TSaveWizardForm::Options() const
{
    SaveOptions options;
    for (const TWizardPage* page : m_pages)
        page->Fill(options);
    return options;
}

bool TSaveWizardForm::ExactCuts() const
{
    return m_splitFile->SplitFile_Exact->isChecked();
}

void TSaveWizardForm::SetExactCuts(bool on)
{
    m_splitFile->SplitFile_Exact->setChecked(on);
    m_splitTag->SplitTag_Exact->setChecked(on);
}

std::optional<BatchOptions> TSaveWizardForm::BatchPageOptions() const
{
    const SaveOptions pages = Options();
    const auto limits = m_batchSection->Limits();
    if (!limits)
        return std::nullopt;
    BatchOptions options;
    options.Tags = pages.SplitTag;
    options.Volume = pages.SplitNorm;
    options.Exact = pages.Exact;
    options.Limits = *limits;
    return options;
}

} // namespace mevrada
