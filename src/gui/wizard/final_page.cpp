/*
 * Shows the last wizard page through its whole life: what Start will do, the progress of the run
 * and how it ended. Activate clears the page and Entered adds the warning for a trim in place,
 * while CheckBatch searches the folder and previews a batch. For the run itself, ShowStart and
 * StartClock prepare the page, TRunView passes the runner's reports into the labels, and StopClock
 * and ShowEnd close it. The preview, the search and the run share the same labels, so each phase
 * clears or overwrites what the one before it left.
 */
#include "gui/wizard/final_page.h"

#include "base/process_messages.h"
#include "editor/time_text.h"
#include "gui/widgets.h"
#include "jobs/loudness_gain.h"
#include "wizard/build_save_jobs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <filesystem>

namespace mevrada {

TFinalPage::TFinalPage()
    : TWizardPage("FinalPanel1",
                  {"Settings Confirmed", "Are you sure you wish to continue?", "::/Intro.html"})
{
    QVBoxLayout* layout = PageLayout(this);
    Final_Label1 =
        NewLabel(this, "Final_Label1", QStringLiteral("Click 'Start' to Process the MP3 Job:"));
    layout->addWidget(Final_Label1);
    layout->addSpacing(4);
    Final_Label2 = NewLabel(this, "Final_Label2", QStringLiteral("Current File Being Processed:"));
    layout->addWidget(Final_Label2);
    Final_Current = NewLabel(this, "Final_Current", QString());
    Final_Current->setTextFormat(Qt::PlainText);
    Final_Current->setMinimumWidth(302);
    // A long name must not widen the window: it is cut at the label's right edge.
    Final_Current->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // This bold copy of the label's font is used again for Final_Status below.
    QFont bold = Final_Current->font();
    bold.setBold(true);
    Final_Current->setFont(bold);
    IndentedRow(layout)->addWidget(Final_Current, 1);
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(4);
    Final_Label3 =
        NewLabel(this, "Final_Label3", QStringLiteral("Number of Job Processes to Complete:"));
    Final_Total = NewLabel(this, "Final_Total", QString());
    Final_Total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Final_Label4 = NewLabel(this, "Final_Label4", QStringLiteral("Current Process:"));
    Final_Process = NewLabel(this, "Final_Process", QString());
    Final_Process->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Room for the longest step text and a large job count, so that the labels beside them are
    // never cut while a run goes on.
    Final_Process->setMinimumWidth(Final_Process->fontMetrics().horizontalAdvance(
        QStringLiteral("Creating VBR Seek Info...")));
    Final_Total->setMinimumWidth(
        Final_Total->fontMetrics().horizontalAdvance(QStringLiteral("00000 / 00000")));
    grid->addWidget(Final_Label3, 0, 0);
    grid->addWidget(Final_Total, 0, 1, 1, 3);
    grid->addWidget(Final_Label4, 1, 0);
    grid->addWidget(Final_Process, 1, 1, 1, 3);
    Final_Label5 = NewLabel(this, "Final_Label5", QStringLiteral("Status:"));
    // How the run ended: "Finished", "Cancelled" or "Failed".
    Final_Status = NewLabel(this, "Final_Status", QString());
    Final_Status->setFont(bold);
    Final_Label6 = NewLabel(this, "Final_Label6", QStringLiteral("Time Elapsed:"));
    Final_Time = NewLabel(this, "Final_Time", QStringLiteral("00:00:00"));
    Final_Time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* status = new QHBoxLayout;
    status->setSpacing(6);
    status->addWidget(Final_Label5);
    status->addWidget(Final_Status);
    status->addStretch();
    status->addWidget(Final_Label6);
    status->addWidget(Final_Time);
    grid->addLayout(status, 2, 0, 1, 4);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    Final_Progress = Named(new QProgressBar(this), "Final_Progress");
    // The bar works in percent, the unit that both CheckBatch and TRunView::SetPosition give it.
    Final_Progress->setRange(0, 100);
    Final_Progress->setValue(0);
    Final_Progress->setTextVisible(false);
    layout->addWidget(Final_Progress);
    // The failed file and the reason, or Batch Mode's counts.
    Final_Detail = NewLabel(this, "Final_Detail", QString());
    Final_Detail->setTextFormat(Qt::PlainText);
    Final_Detail->setWordWrap(true);
    Final_Detail->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    Final_Detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // Room for the few lines of what a run did (Batch Mode's account before Start is the
    // longest), so that the window, whose size is fixed, holds them whole.
    Final_Detail->setMinimumHeight(Final_Detail->fontMetrics().lineSpacing() * 4);
    Final_Detail->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* detail = new QHBoxLayout;
    detail->setSpacing(6);
    detail->addWidget(Final_Detail, 1);
    Final_Open = Named(new QPushButton(QStringLiteral("Open &Folder"), this), "Final_Open");
    // Inside a dialog an auto-default button takes the Enter key when it has the focus; this one
    // must be pressed on purpose.
    Final_Open->setAutoDefault(false);
    Final_Open->hide();
    detail->addWidget(Final_Open, 0, Qt::AlignTop);
    layout->addLayout(detail);
    Final_List = Named(new QPlainTextEdit(this), "Final_List");
    Final_List->setReadOnly(true);
    Final_List->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Five lines at any font size, and counted in the window's fixed size.
    Final_List->setFixedHeight(Final_List->fontMetrics().lineSpacing() * 5 +
                               2 * Final_List->frameWidth() + 8);
    // Its room is kept while it is hidden: the window's size is fixed from the start.
    QSizePolicy listPolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    listPolicy.setRetainSizeWhenHidden(true);
    Final_List->setSizePolicy(listPolicy);
    Final_List->hide();
    layout->addWidget(Final_List);
    layout->addStretch();
    // The page owns the timer as its parent. It stays idle until StartClock.
    Job_Time = new QTimer(this);
    Job_Time->setObjectName(QStringLiteral("Job_Time"));
    Job_Time->setInterval(1000);
    // Each tick counts one second, then ShowElapsed raises the count to the real time if ticks
    // were missed. A tick that comes slightly early still moves the display on.
    connect(Job_Time, &QTimer::timeout, this, [this] {
        ++m_jobSeconds;
        ShowElapsed();
    });
}

// The clock's count is not reset here, only its text; StartClock resets the count before it is
// used again.
void TFinalPage::Activate(const SaveRequest& request)
{
    TWizardPage::Activate(request);
    EnableProgressLabels(false);
    Final_Current->clear();
    Final_Process->clear();
    Final_Total->clear();
    Final_Status->clear();
    Final_Detail->clear();
    Final_Open->hide();
    Final_Progress->setValue(0);
    Final_Label1->setEnabled(true);
    Final_Time->setText(QStringLiteral("00:00:00"));
    Final_List->clear();
    Final_List->hide();
}

// Relies on Activate having emptied Final_Detail: without a trim in place nothing is written, and
// the text stays as it is.
void TFinalPage::Entered()
{
    if (Request() != nullptr && Request()->TrimInPlace)
        Final_Detail->setText(
            QStringLiteral("Start trims %1 in place to the selected section: %2 will be gone for "
                           "good.")
                .arg(QString::fromStdString(Request()->OutputFile),
                     QString::fromStdString(TrimLoss(*Request()))));
}

// Final_Status and Final_Detail are left out of the list, so the result of a run is not greyed
// when ShowEnd switches the progress labels off.
void TFinalPage::EnableProgressLabels(bool on)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             Final_Current, Final_Label2, Final_Label3, Final_Label4, Final_Label5, Final_Label6,
             Final_Process, Final_Progress, Final_Total, Final_Time})
        widget->setEnabled(on);
}

// Clearing Final_Detail and the list also removes the batch preview or the trim warning. The file,
// step and total labels keep their text until the run's reports replace it, and the clock needs
// its own call to StartClock.
void TFinalPage::ShowStart()
{
    Final_Label1->setEnabled(false);
    EnableProgressLabels(true);
    Final_Status->clear();
    Final_Detail->clear();
    Final_Time->setText(QStringLiteral("00:00:00"));
    Final_Progress->setValue(0);
    Final_List->clear();
    Final_List->hide();
    Final_Open->hide();
}

// Both values must be reset together, as ShowElapsed shows the larger of the two. A count of 90
// left from an earlier run would hold the display at 00:01:30 until the new run had lasted that
// long.
void TFinalPage::StartClock()
{
    m_jobSeconds = 0;
    m_runStarted = std::chrono::steady_clock::now();
    Job_Time->start();
}

// The timer stops first so that no later tick can add a second; the last refresh then takes in the
// time since the final tick.
void TFinalPage::StopClock()
{
    Job_Time->stop();
    ShowElapsed();
}

void TFinalPage::ShowElapsed()
{
    // The timer ticks only while the window's events are served; a step that works long
    // between two turns would hold the clock. The runner's own report of the seconds since Start
    // (and the end of the run) bring it up to the time since Start.
    const auto since = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::steady_clock::now() - m_runStarted)
                                            .count());
    // The larger value wins, so the display never steps back during a run. With 4 ticks counted
    // and 7 seconds gone, it jumps to 7 and the next tick counts on from there.
    m_jobSeconds = std::max(m_jobSeconds, since);
    // The time text is made from hundredths of a second: 65 seconds go in as 6500.
    Final_Time->setText(QString::fromStdString(ShortTimeText(m_jobSeconds * 100)));
}

void TFinalPage::ShowEnd(const RunEnd& end)
{
    EnableProgressLabels(false);
    Final_Status->setText(QString::fromStdString(end.Text));
    // The step line ends with the run, not on its last step.
    Final_Process->setText(end.Outcome == RunOutcome::Finished ? QStringLiteral("Done")
                                                               : QStringLiteral("Stopped"));
    Final_Detail->setText(QString::fromStdString(end.Detail));
    // An empty list hides the list box, which also withdraws the folder button below, even if a
    // folder is given.
    ShowList(end.List);
    Final_Open->setVisible(!end.Folder.empty() && !end.List.empty());
}

// Replaces the whole list, one entry to a line. Calling it with no lines is the way to empty and
// hide the list box.
void TFinalPage::ShowList(const std::vector<std::string>& lines)
{
    QStringList texts;
    for (const std::string& line : lines)
        texts << QString::fromStdString(line);
    Final_List->setPlainText(texts.join(QLatin1Char('\n')));
    Final_List->setVisible(!lines.empty());
}

// Only sets up the labels and starts the search. What is found reaches the page through `view`, so
// the caller decides which report shows it and when the search stops.
bool TFinalPage::FindFiles(JobList& jobs, const SaveRequest& request, ScanReport& view)
{
    Final_Total->setText(QStringLiteral("0"));
    Final_Current->clear();
    Final_Process->setText(QStringLiteral("Finding Files..."));
    return ScanDirectory(jobs, request.ScanFolder, request.ScanMask, request.ScanSubFolders, view);
}

namespace {

// The check's view of the search: the entries found; Back or Cancel stop it.
class CheckView final : public ScanReport
{
public:
    // The labels are borrowed, not owned; they must outlive the search.
    CheckView(std::function<bool()> stopped, QLabel* current, QLabel* total)
        : m_stopped(std::move(stopped)), m_current(current), m_total(total)
    {
    }
    void EntryFound(const std::string& name, int count) override
    {
        m_current->setText(QString::fromStdString(name));
        m_total->setText(QString::number(count));
    }
    bool CancelRequested() override { return m_stopped(); }

private:
    std::function<bool()> m_stopped;
    QLabel* m_current;
    QLabel* m_total;
};

} // namespace

// Loudness comes before the batch options: when it is on, the files are only listed and `options`
// is not looked at. Otherwise each file found is planned, and missing options end in a message
// instead of a plan. Every route clears the progress labels before the result is shown.
TFinalPage::BatchCheck TFinalPage::CheckBatch(const SaveRequest& request,
                                              const std::optional<BatchOptions>& options,
                                              const LoudnessNormalisation& loudness,
                                              const std::function<bool()>& stopped)
{
    BatchCheck check;
    Final_Detail->clear();
    ShowList({});
    EnableProgressLabels(true);
    Final_Total->setText(QStringLiteral("0"));
    Final_Process->setText(QStringLiteral("Finding Files..."));
    // Once stopped, stopped for good: the page below is left as it was.
    const auto halted = [&] { return check.Stopped = check.Stopped || stopped(); };
    // The view keeps its own copy of the callback, but the lambda holds `check` by reference, so a
    // stop noticed during the search is recorded here as well.
    CheckView view(halted, Final_Current, Final_Total);
    JobList found;
    // Asks once more after a search that ran to its end, to catch a stop that came after its last
    // question.
    const bool complete =
        ScanDirectory(found, request.ScanFolder, request.ScanMask, request.ScanSubFolders, view) &&
        !halted();
    std::vector<BatchFile> plan;
    if (complete && loudness.On) {
        for (const JobStacker& job : found)
            check.Files.push_back(job.SourceFile);
    } else if (complete && options) {
        Final_Process->setText(QStringLiteral("Checking Files..."));
        const int count = static_cast<int>(found.size());
        for (int i = 0; i < count; ++i) {
            // The window's waiting events get their turn before the question, so that a click on
            // Back or Cancel can take effect between two files.
            ProcessMessagesNow();
            if (halted())
                break;
            const std::string& path = found[static_cast<std::size_t>(i)].SourceFile;
            Final_Current->setText(
                QString::fromStdString(std::filesystem::path(path).filename().string()));
            Final_Total->setText(QStringLiteral("%1 / %2").arg(i + 1).arg(count));
            // Counts the files already finished, not the current one: at the third of 8 files the
            // label says "3 / 8" and the bar stands at 2 * 100 / 8 = 25.
            Final_Progress->setValue(i * 100 / std::max(count, 1));
            // PlanBatchFile needs a job to fill, but the check has no use for it, so it is dropped
            // after each file. The plan and check.Files grow together and keep the same order.
            JobStacker job;
            plan.push_back(PlanBatchFile(path, *options, false, job));
            check.Files.push_back(path);
        }
    }
    EnableProgressLabels(false);
    Final_Current->clear();
    Final_Process->clear();
    Final_Total->clear();
    Final_Progress->setValue(0);
    // A stopped check gives up its partial results: the caller gets the flag with no files and a
    // count of zero.
    if (check.Stopped)
        return {true, {}, 0};
    if (loudness.On) {
        ShowLoudnessCheck(loudness, check.Files);
        // Loudness has no plan per file, so every file found counts as one to rewrite.
        check.Rewritten = static_cast<int>(check.Files.size());
        return check;
    }
    // No options means a ticked time could not be read. The empty result has Stopped false and
    // Rewritten zero, so only the message tells it from a check that found nothing to do.
    if (!options) {
        Final_Detail->setText(
            QStringLiteral("The custom start point or length is not a time: go Back and correct "
                           "it."));
        return {};
    }
    const BatchPreview preview = DescribeBatchPlan(*options, plan);
    const QString files = QString::fromStdString(FileCount(static_cast<int>(plan.size())));
    // The placeholders are filled in turn: the number goes into %1, then the two strings into %2
    // and %3 together, so a percent sign in either string is not replaced.
    QString text =
        preview.Rewritten == 0
            ? QStringLiteral("Nothing to change: no file of the %1 found would be rewritten.")
                  .arg(files)
            : QStringLiteral("Start rewrites %1 of %2 in place: %3.")
                  .arg(preview.Rewritten)
                  .arg(files, QString::fromStdString(preview.Changes));
    // Each note becomes a sentence of its own, with a space before it and a full stop after.
    for (const std::string& note : preview.Notes)
        text += QLatin1Char(' ') + QString::fromStdString(note) + QLatin1Char('.');
    Final_Detail->setText(text);
    std::vector<std::string> lines;
    // Files that will be left alone are listed too, with their reason. An outcome that is neither
    // Rewritten nor Skipped is shown as "cannot read".
    for (const BatchFile& file : plan)
        lines.push_back(std::string(file.Outcome == BatchOutcome::Rewritten ? "will rewrite"
                                    : file.Outcome == BatchOutcome::Skipped ? "skip"
                                                                            : "cannot read") +
                        "  " + file.File + "  (" + file.Reason + ")");
    ShowList(lines);
    check.Rewritten = preview.Rewritten;
    return check;
}

// Describes the run from the file list alone; nothing has been measured at this point.
void TFinalPage::ShowLoudnessCheck(const LoudnessNormalisation& loudness,
                                   const std::vector<std::string>& files)
{
    const QString count = QString::fromStdString(FileCount(static_cast<int>(files.size())));
    QString text;
    if (files.empty()) {
        text = QStringLiteral("Nothing to change: no file was found.");
    } else {
        // Only the number of folders is used, and it reaches the text only when album gain is on.
        std::vector<std::string> folders;
        AlbumsPerFolder(files, folders);
        // The album part has its own %1, filled before the part goes into %3 of the outer text.
        // The target is shown without decimals, so -18.0 reads "-18"; without album gain %3
        // becomes empty.
        text = QStringLiteral("Start measures the loudness of %1 and changes each in place "
                              "towards %2 LUFS (ReplayGain 2.0)%3; the ReplayGain tags get what "
                              "the steps leave. Tag fields, fades and section limits are not "
                              "applied with it.")
                   .arg(count)
                   .arg(loudness.TargetLufs, 0, 'f', 0)
                   .arg(loudness.Album
                            ? QStringLiteral(", an album per folder (%1)")
                                  .arg(folders.size() == 1
                                           ? QStringLiteral("1 album")
                                           : QStringLiteral("%1 albums").arg(folders.size()))
                            : QString());
    }
    Final_Detail->setText(text);
    std::vector<std::string> lines;
    for (const std::string& file : files)
        lines.push_back("will measure  " + file);
    ShowList(lines);
}

// The index counts from zero and the label from one: index 0 of 12 shows "1 / 12".
void TRunView::JobStarted(int index, int count, const std::string& sourceName)
{
    m_page.Final_Total->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(count));
    m_page.Final_Current->setText(QString::fromStdString(sourceName));
}

void TRunView::StepStarted(std::string_view text)
{
    // A string view need not end in a null character, so its length is passed along.
    m_page.Final_Process->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
}

void TRunView::SetPosition(int percent)
{
    // QProgressBar ignores a value outside its range, so a percent below 0 or above 100 leaves the
    // bar where it was.
    m_page.Final_Progress->setValue(percent);
}

// Shows a bare count, as the total is unknown while the search goes on. JobStarted later writes "n
// / total" into the same label.
void TRunView::EntryFound(const std::string& name, int count)
{
    m_page.Final_Current->setText(QString::fromStdString(name));
    m_page.Final_Total->setText(QString::number(count));
}

} // namespace mevrada
