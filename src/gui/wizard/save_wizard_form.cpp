// The save wizard's window: header band, pages, buttons, activation, navigation, and the run on
// the final page.

#include "gui/wizard/save_wizard_form.h"

#include "analysis/analyser.h"
#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "base/file_error.h"
#include "base/process_messages.h"
#include "editor/time_text.h"
#include "gui/wizard/tag_text.h"
#include "jobs/file_workers.h"
#include "jobs/output_file.h"
#include "wizard/directory_scan.h"

#include "gui/dialog_provider.h"
#include "gui/fixed_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <filesystem>
#include <functional>

namespace mevrada {

namespace {

// A fixed dialog without title-bar buttons: only Cancel and Done close it.
constexpr Qt::WindowFlags WizardFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

struct PageHeader
{
    const char* Title;
    const char* Subtitle;
    const char* HelpTopic;
};

// Indexed by WizardPage.
constexpr std::array<PageHeader, 7> PageHeaders{{
    {"Custom File and Filename Settings", "What files should Mevrada produce?", "::/Save1.html"},
    {"Select ID3 Tag Settings", "What ID3 Tags should Mevrada add?", "::/Save2.html"},
    {"Select Normalisation and Fade Settings", "What volume adjustments should Mevrada apply?",
     "::/Save3.html"},
    {"Select ID3 Tag Settings", "What ID3 Tags should Mevrada add?", "::/Save4.html"},
    {"Select Normalisation and Fade Settings", "What volume adjustments should Mevrada apply?",
     "::/Save5.html"},
    {"Select MP3 Section Settings", "What section limits should Mevrada apply?", "::/Save6.html"},
    {"Settings Confirmed", "Are you sure you wish to continue?", "::/Intro.html"},
}};

// The header band while a run goes on and once it has ended: title and subtitle.
constexpr PageHeader RunningHeader{"Processing the MP3 Job",
                                   "Pause holds the run; Cancel stops it.", "::/Intro.html"};
constexpr PageHeader PausedHeader{"Paused", "Resume goes on; Cancel stops the run.",
                                  "::/Intro.html"};
constexpr PageHeader FinishedHeader{"Finished", "The job is done: what was written is below.",
                                    "::/Intro.html"};
constexpr PageHeader CancelledHeader{
    "Cancelled", "The run was stopped; no unfinished file is kept.", "::/Intro.html"};
constexpr PageHeader FailedHeader{"Failed", "The run stopped at a file it could not write.",
                                  "::/Intro.html"};
constexpr PageHeader NothingWrittenHeader{
    "Nothing Written", "The overwrite question was answered Cancel.", "::/Intro.html"};

const char* const NextCaption = "&Next >";
const char* const StartCaption = "&Start";
const char* const PauseCaption = "&Pause";
const char* const ResumeCaption = "&Resume";
const char* const DoneCaption = "&Done";

// The header band's picture: a disc with a wave across it, painted for the screen's scale.
QPixmap WizardPicture(int side, qreal ratio)
{
    QPixmap pixmap(QSize(side, side) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF disc(2, 2, side - 4, side - 4);
    QLinearGradient fill(disc.topLeft(), disc.bottomRight());
    fill.setColorAt(0, QColor(0x3f, 0x72, 0xa6));
    fill.setColorAt(1, QColor(0x1d, 0x3a, 0x5c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(disc);
    QPainterPath wave;
    const qreal mid = side / 2.0;
    wave.moveTo(side * 0.2, mid);
    for (int i = 1; i <= 12; ++i) {
        const qreal x = side * 0.2 + side * 0.6 * i / 12.0;
        const qreal height = side * (i % 2 == 0 ? 0.08 : 0.22) * (i < 7 ? i / 6.0 : (13 - i) / 6.0);
        wave.lineTo(x, mid + (i % 2 == 0 ? height : -height));
    }
    painter.setPen(QPen(Qt::white, side / 16.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(wave);
    return pixmap;
}

QFrame* Rule(QWidget* parent)
{
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

// Layer III of MPEG 1, 2 or 2.5: a file whose volume the pages can change.
bool HasGlobalGainFile(const MPEGData* data)
{
    return data != nullptr && HasGlobalGain(data->VersionCode, data->LayerCode);
}

std::string FileNameOnly(const std::string& path)
{
    return std::filesystem::path(path).filename().string();
}

// The overwrite question asked over the wizard through the dialog interface.
class WizardQuestions final : public AskUser
{
public:
    WizardQuestions(DialogProvider& dialogs, QWidget* parent) : m_dialogs(dialogs), m_parent(parent)
    {
    }
    bool Confirm(const std::string& text) override
    {
        return m_dialogs.Question(m_parent, QString::fromStdString(text));
    }

private:
    DialogProvider& m_dialogs;
    QWidget* m_parent;
};

// The end of a run whose overwrite question was answered Cancel.
RunEnd OverwriteDeclined()
{
    RunEnd declined(RunOutcome::Cancelled, "Cancelled",
                    "Nothing was written: the overwrite question was answered Cancel, so every "
                    "file stays as it was.");
    declined.NothingWritten = true;
    return declined;
}

} // namespace

// The final page as the view of a run: the job, its step, the share done; the wizard's pause and
// cancel flags.
class WizardRunView final : public JobReport, public ScanReport
{
public:
    WizardRunView(const bool& paused, const bool& cancelled, QLabel* current, QLabel* total,
                  QLabel* process, QProgressBar* progress)
        : m_paused(paused), m_cancelled(cancelled), m_current(current), m_total(total),
          m_process(process), m_progress(progress)
    {
    }
    void JobStarted(int index, int count, const std::string& sourceName) override
    {
        m_total->setText(QStringLiteral("%1 / %2").arg(index + 1).arg(count));
        m_current->setText(QString::fromStdString(sourceName));
    }
    void StepStarted(std::string_view text) override
    {
        m_process->setText(QString::fromUtf8(text.data(), static_cast<int>(text.size())));
    }
    void SetPosition(int percent) override { m_progress->setValue(percent); }
    void ElapsedSeconds(int) override
    {
        if (m_elapsed)
            m_elapsed();
    }
    void EntryFound(const std::string& name, int count) override
    {
        m_current->setText(QString::fromStdString(name));
        m_total->setText(QString::number(count));
    }
    // The clock of the final page, refreshed whenever the run's seconds change.
    std::function<void()> m_elapsed;
    bool PauseRequested() override { return m_paused; }
    bool CancelRequested() override { return m_cancelled; }

private:
    const bool& m_paused;
    const bool& m_cancelled;
    QLabel* m_current;
    QLabel* m_total;
    QLabel* m_process;
    QProgressBar* m_progress;
};

TSaveWizardForm::TSaveWizardForm(DialogProvider& dialogs, QWidget* parent)
    : QDialog(parent, FixedDialogFlags), m_dialogs(dialogs), m_workers(DefaultWorkerCount())
{
    setObjectName(QStringLiteral("SaveWizardForm"));
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("Wizard_Header"));
    BuildHeader(header);
    layout->addWidget(header);
    layout->addWidget(Rule(this));

    m_pageStack = new QStackedWidget(this);
    m_pages = {BuildSplitFilePage(), BuildSplitTagPage(), BuildSplitNormPage(),
               BuildJoinTagPage(),   BuildJoinNormPage(), BuildBatchSectionPage(),
               BuildFinalPage()};
    for (QWidget* page : m_pages)
        m_pageStack->addWidget(page);
    layout->addWidget(m_pageStack, 1);

    auto* bottom = new QWidget(this);
    auto* bottomLayout = new QVBoxLayout(bottom);
    bottomLayout->setContentsMargins(8, 0, 8, 8);
    bottomLayout->setSpacing(8);
    bottomLayout->addWidget(Rule(bottom));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    Wizard_Help = new QPushButton(QStringLiteral("Help"), bottom);
    Wizard_Help->setObjectName(QStringLiteral("Wizard_Help"));
    Wizard_Back = new QPushButton(QStringLiteral("< &Back"), bottom);
    Wizard_Back->setObjectName(QStringLiteral("Wizard_Back"));
    Wizard_Next = new QPushButton(QString::fromLatin1(NextCaption), bottom);
    Wizard_Next->setObjectName(QStringLiteral("Wizard_Next"));
    Wizard_Cancel = new QPushButton(QStringLiteral("Cancel"), bottom);
    Wizard_Cancel->setObjectName(QStringLiteral("Wizard_Cancel"));
    // Enter presses Next wherever the focus is; Escape is Cancel (reject).
    for (QPushButton* button : {Wizard_Help, Wizard_Back, Wizard_Cancel})
        button->setAutoDefault(false);
    Wizard_Next->setDefault(true);
    // Next's widest caption decides the width of all four.
    const int width =
        std::max(75, Wizard_Next->fontMetrics().horizontalAdvance(QStringLiteral("Resume >")) + 24);
    for (QPushButton* button : {Wizard_Help, Wizard_Back, Wizard_Next, Wizard_Cancel})
        button->setMinimumWidth(width);
    buttons->addWidget(Wizard_Help);
    buttons->addStretch();
    buttons->addWidget(Wizard_Back);
    buttons->addWidget(Wizard_Next);
    buttons->addSpacing(6);
    buttons->addWidget(Wizard_Cancel);
    bottomLayout->addLayout(buttons);
    layout->addWidget(bottom);

    Job_Time = new QTimer(this);
    Job_Time->setObjectName(QStringLiteral("Job_Time"));
    Job_Time->setInterval(1000);

    ConnectHandlers();
    // The header is as wide as its longest texts, so the window keeps one size on every page:
    // the designed 385 x 334 client pixels, or what today's fonts need.
    int titleWidth = 0;
    int subtitleWidth = 0;
    for (const PageHeader& header : PageHeaders) {
        titleWidth = std::max(titleWidth, Wizard_Label1->fontMetrics().horizontalAdvance(
                                              QString::fromLatin1(header.Title)));
        subtitleWidth = std::max(subtitleWidth, Wizard_Label2->fontMetrics().horizontalAdvance(
                                                    QString::fromLatin1(header.Subtitle)));
    }
    Wizard_Label1->setMinimumWidth(titleWidth + 2);
    Wizard_Label2->setMinimumWidth(subtitleWidth + Wizard_Label2->contentsMargins().left() + 2);
    setFixedSize(sizeHint().expandedTo(QSize(385, 334)));
}

TSaveWizardForm::~TSaveWizardForm() = default;

void TSaveWizardForm::BuildHeader(QWidget* header)
{
    header->setAutoFillBackground(true);
    QPalette palette = header->palette();
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, Qt::black);
    header->setPalette(palette);
    header->setMinimumHeight(60);
    auto* layout = new QHBoxLayout(header);
    layout->setContentsMargins(16, 8, 10, 8);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    Wizard_Label1 = new QLabel(header);
    Wizard_Label1->setObjectName(QStringLiteral("Wizard_Label1"));
    QFont bold = Wizard_Label1->font();
    bold.setBold(true);
    Wizard_Label1->setFont(bold);
    Wizard_Label2 = new QLabel(header);
    Wizard_Label2->setObjectName(QStringLiteral("Wizard_Label2"));
    Wizard_Label2->setContentsMargins(14, 0, 0, 0);
    texts->addStretch();
    texts->addWidget(Wizard_Label1);
    texts->addWidget(Wizard_Label2);
    texts->addStretch();
    layout->addLayout(texts, 1);
    Wizard_Image = new QLabel(header);
    Wizard_Image->setObjectName(QStringLiteral("Wizard_Image"));
    const int side = std::max(40, Wizard_Label1->fontMetrics().height() * 3);
    Wizard_Image->setPixmap(WizardPicture(side, devicePixelRatioF()));
    Wizard_Image->setFixedSize(side, side);
    layout->addWidget(Wizard_Image, 0, Qt::AlignVCenter);
}

void TSaveWizardForm::ConnectHandlers()
{
    connect(Wizard_Next, &QPushButton::clicked, this, [this] { Wizard_NextClick(); });
    connect(Wizard_Back, &QPushButton::clicked, this, [this] { Wizard_BackClick(); });
    connect(Wizard_Cancel, &QPushButton::clicked, this, [this] { Wizard_CancelClick(); });
    connect(Wizard_Help, &QPushButton::clicked, this, [this] { Wizard_HelpClick(); });
    connect(Job_Time, &QTimer::timeout, this, [this] { Job_TimeTimer(); });
    connect(Final_Open, &QPushButton::clicked, this, [this] {
        if (m_lastRun && !m_lastRun->Folder.empty())
            m_dialogs.OpenUrl(QUrl::fromLocalFile(QString::fromStdString(m_lastRun->Folder)));
    });

    connect(SplitFile_Zeros, &QCheckBox::toggled, this, [this] { RefreshExample(); });
    // The two boxes are one choice.
    connect(SplitFile_Exact, &QCheckBox::toggled, SplitTag_Exact, &QCheckBox::setChecked);
    connect(SplitTag_Exact, &QCheckBox::toggled, SplitFile_Exact, &QCheckBox::setChecked);
    connect(SplitFile_PreText, &QLineEdit::textChanged, this, [this] { RefreshExample(); });
    connect(SplitFile_PostText, &QLineEdit::textChanged, this, [this] { RefreshExample(); });
    connect(SplitFile_Template, &QLineEdit::textChanged, this, [this] { RefreshExample(); });
    connect(SplitFile_Titles, &QPlainTextEdit::textChanged, this, [this] { RefreshExample(); });
    connect(SplitFile_Sections, &QComboBox::currentIndexChanged, this, [this] {
        ProposeTitles();
        RefreshExample();
    });
    connect(SplitTag_ver2, &QCheckBox::toggled, this, [this] { RefreshTagNote(); });
    connect(SplitTag_ver1, &QCheckBox::toggled, this, [this] { SplitTag_ver1Click(); });
    for (QCheckBox* check : SplitTag_Check)
        connect(check, &QCheckBox::toggled, this, [this] { SplitTag_ver1Click(); });
    for (QRadioButton* radio : {SplitNorm_Radio1, SplitNorm_Radio2, SplitNorm_Radio3})
        connect(radio, &QRadioButton::toggled, this, [this] { SplitNormRadioClick(); });
    const auto fade = [this](QCheckBox* check, QLineEdit* length, QLabel* label) {
        connect(check, &QCheckBox::toggled, this, [length, label](bool on) {
            length->setEnabled(on);
            label->setEnabled(on);
        });
    };
    fade(SplitNorm_CheckFadeIn, SplitNorm_FadeInLength, SplitNorm_Label3);
    fade(SplitNorm_CheckFadeOut, SplitNorm_FadeOutLength, SplitNorm_Label4);
    fade(JoinNorm_FadeInCheck, JoinNorm_FadeInLength, JoinNorm_Label3);
    fade(JoinNorm_FadeOutCheck, JoinNorm_FadeOutLength, JoinNorm_Label4);
    connect(JoinTag_Add, &QCheckBox::toggled, this, [this] { JoinTag_AddClick(); });
    connect(JoinTag_Use, &QComboBox::activated, this,
            [this](int index) { JoinTag_UseChange(index); });
    connect(BatchSection_Check1, &QCheckBox::toggled, this, [this] { BatchSection_Check1Click(); });
    connect(BatchSection_Check2, &QCheckBox::toggled, this, [this](bool on) {
        BatchSection_Start->setEnabled(on);
        BatchSection_Label3->setEnabled(on);
    });
    connect(BatchSection_Check3, &QCheckBox::toggled, this, [this](bool on) {
        BatchSection_Length->setEnabled(on);
        BatchSection_Label4->setEnabled(on);
    });
}

int TSaveWizardForm::Open(const SaveRequest& request)
{
    m_request = &request;
    FormActivate();
    const int result = exec();
    m_request = nullptr;
    return result;
}

void TSaveWizardForm::FormActivate()
{
    const SaveRequest& request = *m_request;
    m_jobPaused = false;
    m_jobRunning = false;
    m_jobCancelled = false;

    EnableProgressLabels(false);
    Final_Current->clear();
    Final_Process->clear();
    Final_Total->clear();
    Final_Status->clear();
    Final_Detail->clear();
    Final_Open->hide();
    Wizard_Cancel->setEnabled(true);
    Final_Progress->setValue(0);
    Final_Label1->setEnabled(true);
    Final_Time->setText(QStringLiteral("00:00:00"));
    m_jobSeconds = 0;
    m_lastRun.reset();

    HideAllPages();
    Wizard_Next->setText(QString::fromLatin1(NextCaption));
    Wizard_Next->setEnabled(true);
    Wizard_Back->setEnabled(false);

    ResetOptionPages();
    Final_List->clear();
    Final_List->hide();
    m_batchFiles.clear();

    bool layer3 = false;
    switch (request.Tool) {
    case SaveTool::Split:
    case SaveTool::Export: {
        const MPEGData* open = request.OpenFile;
        layer3 = HasGlobalGainFile(open);
        if (open != nullptr && open->HasTagV1 == 1) {
            const std::array<std::span<const std::uint8_t>, 5> texts{
                open->TagTitle, open->TagArtist, open->TagAlbum, open->TagYear, open->TagComment};
            for (std::size_t i = 0; i < texts.size(); ++i)
                SplitTag_Edit[i]->setText(TagTextFromBytes(TagDisplayText(texts[i])));
            SplitTag_Genre->setCurrentIndex(open->TagGenre < GenreCount ? open->TagGenre + 1 : -1);
        }
        SplitTag_ver2->setEnabled(open != nullptr && open->HasTagV2 == 1);
        if (request.Tool == SaveTool::Export) {
            setWindowTitle(QStringLiteral("Export Selection as MP3..."));
        } else {
            const std::string name = open != nullptr ? FileNameOnly(open->FileName) : "";
            SplitFile_PostText->setText(QStringLiteral(" - ") + QString::fromStdString(name));
            // No template, and the titles proposed afresh for this file's sections.
            SplitFile_Template->clear();
            SplitFile_Titles->clear();
            m_proposedTitles.clear();
            ProposeTitles();
            RefreshExample();
            setWindowTitle(QStringLiteral("Save Split MP3's..."));
        }
        break;
    }
    case SaveTool::Join: {
        setWindowTitle(QStringLiteral("Save Joined MP3..."));
        layer3 = !request.JoinFiles.empty() && HasGlobalGainFile(&request.JoinFiles.front());
        JoinTag_Use->clear();
        JoinTag_Use->addItem(QString());
        for (std::size_t n = 0; n < request.JoinFiles.size(); ++n)
            JoinTag_Use->addItem(QStringLiteral("File %1 - %2")
                                     .arg(n + 1)
                                     .arg(request.JoinFiles[n].HasTagV1 == 1
                                              ? QStringLiteral("(TAG)")
                                              : QStringLiteral("(NO TAG)")));
        JoinTag_Use->setCurrentIndex(-1);
        JoinTag_Use->setEnabled(JoinTag_Add->isChecked());
        break;
    }
    case SaveTool::Wav:
        setWindowTitle(QStringLiteral("Convert MP3 -> WAV..."));
        break;
    case SaveTool::Catalog:
        setWindowTitle(QStringLiteral("Create MP3 Catalog..."));
        break;
    case SaveTool::Batch:
        SplitTag_ver2->setEnabled(true);
        setWindowTitle(QStringLiteral("Batch Mode..."));
        break;
    }
    // A split asks for exact cuts on its file-naming page, export and Batch Mode on the tag page.
    SplitTag_Exact->setVisible(request.Tool != SaveTool::Split);
    // The tag page's fields follow their boxes again after the resets above.
    SplitTag_ver1Click();

    m_sequence = PageSequence(request.Tool, layer3);
    ShowPage(0);
    Wizard_Next->setFocus();
}

void TSaveWizardForm::ResetOptionPages()
{
    // The tag page: tags kept as the source has them, no field replaced, the edits empty with
    // their names as greyed hints.
    SplitTag_ver1->setChecked(true);
    SplitTag_ver2->setChecked(true);
    for (QCheckBox* check : SplitTag_Check)
        check->setChecked(false);
    for (QLineEdit* edit : SplitTag_Edit)
        edit->clear();
    SplitTag_Genre->setCurrentIndex(0);
    // The volume pages: no change, no fade.
    SplitNorm_Radio1->setChecked(true);
    SplitNorm_TrackNorm->setValue(8);
    JoinNorm_NormRadio1->setChecked(true);
    JoinNorm_FadeRadio1->setChecked(true);
    for (QCheckBox* fade : {SplitNorm_CheckFadeIn, SplitNorm_CheckFadeOut, JoinNorm_FadeInCheck,
                            JoinNorm_FadeOutCheck})
        fade->setChecked(false);
    for (QLineEdit* length : {SplitNorm_FadeInLength, SplitNorm_FadeOutLength,
                              JoinNorm_FadeInLength, JoinNorm_FadeOutLength})
        length->setText(QStringLiteral("5"));
    // The joined file's tag: added, with nothing typed.
    JoinTag_Add->setChecked(true);
    for (QLineEdit* edit : JoinTag_Edit)
        edit->clear();
    JoinTag_Genre->setCurrentIndex(-1);
    // The section limits: the whole audio of every file.
    BatchSection_Check1->setChecked(true);
    BatchSection_Check2->setChecked(false);
    BatchSection_Check3->setChecked(false);
    BatchSection_Start->setText(QStringLiteral("00000000"));
    BatchSection_Length->setText(QStringLiteral("00000000"));
    SplitNormRadioClick();
    JoinTag_AddClick();
    BatchSection_Check1Click();
}

std::string TSaveWizardForm::TrimLoss() const
{
    const MPEGData& open = *m_request->OpenFile;
    const auto range = SectionOf(m_request->Markers, open.FrameCount, m_request->Section);
    return range ? TrimLossText(open, range->Start, range->End) : std::string();
}

void TSaveWizardForm::HideAllPages()
{
    for (QWidget* page : m_pages)
        page->hide();
}

void TSaveWizardForm::ShowPage(std::size_t index)
{
    m_pageIndex = index;
    const WizardPage page = m_sequence[index];
    const auto at = static_cast<std::size_t>(page);
    HideAllPages();
    m_pageStack->setCurrentWidget(m_pages[at]);
    m_pages[at]->show();
    Wizard_Label1->setText(QString::fromLatin1(PageHeaders[at].Title));
    Wizard_Label2->setText(QString::fromLatin1(PageHeaders[at].Subtitle));
    Wizard_Back->setEnabled(index > 0);
    Wizard_Next->setText(
        QString::fromLatin1(page == WizardPage::Final ? StartCaption : NextCaption));
    if (page == WizardPage::Final && m_request != nullptr && m_request->Tool == SaveTool::Batch)
        CheckBatchFiles();
    if (page == WizardPage::Final && m_request != nullptr && m_request->TrimInPlace)
        Final_Detail->setText(QStringLiteral("Start trims %1 in place to the selected section: "
                                             "%2 will be gone for good.")
                                  .arg(QString::fromStdString(m_request->OutputFile),
                                       QString::fromStdString(TrimLoss())));
}

void TSaveWizardForm::EnableProgressLabels(bool on)
{
    for (QWidget* widget : std::initializer_list<QWidget*>{
             Final_Current, Final_Label2, Final_Label3, Final_Label4, Final_Label5, Final_Label6,
             Final_Process, Final_Progress, Final_Total, Final_Time})
        widget->setEnabled(on);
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
        PageHeaders[static_cast<std::size_t>(m_sequence[m_pageIndex])].HelpTopic));
}

void TSaveWizardForm::Job_TimeTimer()
{
    ++m_jobSeconds;
    ShowElapsed();
}

void TSaveWizardForm::ShowElapsed()
{
    // The timer ticks only while the window's events are served; a step that works long
    // between two turns would hold the clock. The runner's own report of the seconds since Start
    // (and the end of the run) bring it up to the time since Start.
    const auto since = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                            std::chrono::steady_clock::now() - m_runStarted)
                                            .count());
    m_jobSeconds = std::max(m_jobSeconds, since);
    Final_Time->setText(QString::fromStdString(ShortTimeText(m_jobSeconds * 100)));
}

void TSaveWizardForm::ShowRunning()
{
    const PageHeader& header = m_jobPaused ? PausedHeader : RunningHeader;
    Wizard_Label1->setText(QString::fromLatin1(header.Title));
    Wizard_Label2->setText(QString::fromLatin1(header.Subtitle));
    Final_Status->setText(m_jobPaused ? QStringLiteral("Paused") : QStringLiteral("Running"));
}

void TSaveWizardForm::StartJobs()
{
    // Prologue.
    Final_Label1->setEnabled(false);
    EnableProgressLabels(true);
    Final_Status->clear();
    Final_Detail->clear();
    Wizard_Next->setText(QString::fromLatin1(PauseCaption));
    Wizard_Back->setEnabled(false);
    m_jobs.clear();
    m_jobRunning = true;
    m_jobSeconds = 0;
    m_runStarted = std::chrono::steady_clock::now();
    Final_Time->setText(QStringLiteral("00:00:00"));
    Final_Progress->setValue(0);
    Final_List->clear();
    Final_List->hide();
    Final_Open->hide();
    ShowRunning();
    Job_Time->start();

    RunEnd end;
    try {
        end = BuildAndRun();
    } catch (const FileError& error) {
        // A temporary file that could not be made, a catalogue that could not be started.
        end = {RunOutcome::Failed, "Failed", error.what()};
    }

    // Epilogue: the page says how the run ended and stays until Done.
    Job_Time->stop();
    ShowElapsed();
    if (end.Outcome == RunOutcome::Finished)
        Final_Progress->setValue(Final_Progress->maximum());
    EnableProgressLabels(false);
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
    ShowRunEnd(end);
}

RunEnd TSaveWizardForm::BuildAndRun()
{
    const SaveRequest& request = *m_request;
    const SaveOptions options = Options();
    switch (request.Tool) {
    case SaveTool::Export:
        BuildExportJobs(m_jobs, *request.File, {*request.OpenFile, request.Markers},
                        request.Section, request.OutputFile, options);
        {
            // The save command has asked whether the open file may be trimmed to the section.
            if (request.TrimInPlace)
                AllowExportOverSource(m_jobs);
            RunEnd end = RunList();
            if (request.TrimInPlace && end.Outcome == RunOutcome::Finished && !end.List.empty())
                end.Detail = "Trimmed: " + request.OutputFile +
                             " now holds only the selected section; " + TrimLoss() + " is gone.";
            return end;
        }
    case SaveTool::Split: {
        WizardQuestions ask(m_dialogs, this);
        // A refused overwrite leaves an empty list: the run ends at once, nothing written.
        if (!BuildSplitJobs(m_jobs, *request.File,
                            {*request.OpenFile, request.Markers, nullptr, request.MarkerTexts},
                            request.OutputDir, options, ask)) {
            return OverwriteDeclined();
        }
        return RunList();
    }
    case SaveTool::Join:
        // A stream whose sample rate or channel count changes midway plays in no player.
        if (std::string mismatch = JoinFormatMismatch(request.JoinFiles); !mismatch.empty())
            return {RunOutcome::Failed, "Failed", std::move(mismatch)};
        BuildJoinJobs(m_jobs, request.JoinFiles, request.OutputFile, options);
        return RunList();
    case SaveTool::Wav: {
        BuildWavJobs(m_jobs, request.WavFiles, request.OutputDir, request.Placement);
        // WAV files of the names exist: the same question as for a split, naming them.
        if (const std::vector<std::string> existing = ExistingOutputs(m_jobs);
            !existing.empty() &&
            !m_dialogs.Question(this, QString::fromStdString(OverwriteQuestionFor(existing)))) {
            for (const JobStacker& job : m_jobs)
                m_jobs.RemoveTempFile(job.TempFile);
            m_jobs.clear();
            return OverwriteDeclined();
        }
        return RunList();
    }
    case SaveTool::Catalog:
        if (!FindFiles())
            return {RunOutcome::Cancelled, "Cancelled",
                    "Stopped while finding files; nothing "
                    "was written."};
        Final_Process->setText(QStringLiteral("Creating CSV..."));
        BuildCatalogJobs(m_jobs, request.OutputFile, request.CatalogTags);
        return RunList();
    case SaveTool::Batch:
        // The files the final page checked and described.
        return RunBatchFiles();
    }
    return {};
}

bool TSaveWizardForm::FindFiles()
{
    Final_Total->setText(QStringLiteral("0"));
    Final_Current->clear();
    Final_Process->setText(QStringLiteral("Finding Files..."));
    WizardRunView view(m_jobPaused, m_jobCancelled, Final_Current, Final_Total, Final_Process,
                       Final_Progress);
    return ScanDirectory(m_jobs, m_request->ScanFolder, m_request->ScanMask,
                         m_request->ScanSubFolders, view) &&
           !m_jobCancelled;
}

RunEnd TSaveWizardForm::RunList()
{
    WizardRunView view(m_jobPaused, m_jobCancelled, Final_Current, Final_Total, Final_Process,
                       Final_Progress);
    view.m_elapsed = [this] { ShowElapsed(); };
    // WAV output and the catalogue work on several files at once; other lists run as one.
    const RunResult result = RunJobsOnWorkers(m_jobs, view, m_workers);
    return WrittenBy(result);
}

namespace {

std::string Plural(std::size_t count, const char* one, const char* many)
{
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

} // namespace

RunEnd TSaveWizardForm::WrittenBy(const RunResult& result) const
{
    RunEnd end;
    end.Outcome = result.Outcome;
    end.Text = result.Outcome == RunOutcome::Finished    ? "Finished"
               : result.Outcome == RunOutcome::Cancelled ? "Cancelled"
                                                         : "Failed";
    // The outputs that took their final names: those of the jobs that finished.
    std::vector<std::string> written;
    const auto finished =
        std::min(static_cast<std::size_t>(std::max(result.JobsFinished, 0)), m_jobs.size());
    for (std::size_t i = 0; i < finished; ++i)
        if (m_jobs[i].FinishOutput == 1 && !m_jobs[i].DestFile.empty())
            written.push_back(m_jobs[i].DestFile);
    std::string folder = written.empty() ? "" : FolderOf(written.front());
    for (const std::string& file : written)
        if (FolderOf(file) != folder)
            folder.clear();
    end.Folder = folder;
    const bool catalogue = m_request->Tool == SaveTool::Catalog;
    std::string what;
    if (written.empty()) {
        what = "Nothing was written.";
    } else if (catalogue) {
        // The rows: every file found that was read and is MPEG audio.
        std::size_t sources = 0;
        for (const JobStacker& job : m_jobs)
            sources += job.SourceFile.empty() ? 0 : 1;
        const std::size_t rows =
            sources - std::min(sources, result.NotMpeg.size() + result.Unreadable.size());
        what = "Catalogue written: " + written.front() + ", " + Plural(rows, "row", "rows") +
               " for " + Plural(sources, "file", "files") + " found.";
    } else if (written.size() == 1) {
        what = "Written: " + written.front() + ".";
    } else {
        what = Plural(written.size(), "file", "files") + " written" +
               (folder.empty() ? "." : " in " + folder + ".");
    }
    if (result.Outcome == RunOutcome::Cancelled)
        what = "Stopped before the end; the unfinished file was removed. " + what;
    if (result.Outcome == RunOutcome::Failed)
        what = (result.Message.empty() ? result.File : result.Message) + ". " + what;
    if (catalogue && result.Outcome == RunOutcome::Finished) {
        if (!result.NotMpeg.empty())
            what += " " + Plural(result.NotMpeg.size(), "file is", "files are") +
                    " not MPEG audio and " + (result.NotMpeg.size() == 1 ? "has" : "have") +
                    " no row.";
        if (!result.Unreadable.empty())
            what += " " + Plural(result.Unreadable.size(), "file", "files") +
                    " could not be read and " + (result.Unreadable.size() == 1 ? "has" : "have") +
                    " no row.";
        for (const std::string& file : result.NotMpeg)
            end.List.push_back("no row  " + file + "  (" + NotValidText + ")");
        for (const std::string& file : result.Unreadable)
            end.List.push_back("no row  " + file);
    } else {
        for (const std::string& file : written)
            end.List.push_back(folder.empty() ? file : FileNameOnly(file));
    }
    end.Detail = what;
    return end;
}

RunEnd TSaveWizardForm::RunBatchFiles()
{
    const std::vector<std::string>& files = m_batchFiles;
    const std::optional<BatchOptions> options = BatchPageOptions();
    if (!options)
        return {RunOutcome::Failed, "Failed", "The custom start point or length is not a time."};
    WizardRunView view(m_jobPaused, m_jobCancelled, Final_Current, Final_Total, Final_Process,
                       Final_Progress);
    view.m_elapsed = [this] { ShowElapsed(); };
    const BatchResult result = RunBatch(files, *options, view, m_workers);
    const int rewritten = result.Count(BatchOutcome::Rewritten);
    const int skipped = result.Count(BatchOutcome::Skipped);
    const int failed = result.Count(BatchOutcome::Failed);
    RunEnd end;
    end.Detail = std::to_string(rewritten) + " rewritten, " + std::to_string(skipped) +
                 " skipped, " + std::to_string(failed) + " failed";
    // Every file with what it got or why not, as the command-line tool lists them.
    for (const BatchFile& file : result.Files)
        end.List.push_back(std::string(file.Outcome == BatchOutcome::Rewritten ? "rewritten"
                                       : file.Outcome == BatchOutcome::Skipped ? "skipped"
                                                                               : "failed") +
                           "  " + file.File + "  (" + file.Reason + ")");
    end.Folder = m_request->ScanFolder;
    if (result.Cancelled) {
        end.Outcome = RunOutcome::Cancelled;
        end.Text = "Cancelled";
        end.Detail = "Stopped before the end; the file being written stays as it was. " +
                     end.Detail + " of " + FileCount(static_cast<int>(files.size())) + ".";
        return end;
    }
    end.Detail += ".";
    if (failed == 0) {
        end.Outcome = RunOutcome::Finished;
        end.Text = "Finished";
        return end;
    }
    for (const BatchFile& file : result.Files)
        if (file.Outcome == BatchOutcome::Failed) {
            end.Detail += " " + file.File + ": " + file.Reason;
            break;
        }
    end.Outcome = RunOutcome::Failed;
    end.Text = "Failed";
    return end;
}

namespace {

// The check's view of the search: the entries found; Back or Cancel stop it.
class CheckView final : public ScanReport
{
public:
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

void TSaveWizardForm::CheckBatchFiles()
{
    m_batchFiles.clear();
    Final_Detail->clear();
    ShowList({});
    Wizard_Next->setEnabled(false);
    m_checking = true;
    m_checkStop = CheckStop::None;
    EnableProgressLabels(true);
    Final_Total->setText(QStringLiteral("0"));
    Final_Process->setText(QStringLiteral("Finding Files..."));
    // The search and the check serve the window's events as they go (Back and Cancel).
    const auto stopped = [this] {
        ProcessMessages();
        return m_checkStop != CheckStop::None;
    };
    CheckView view(stopped, Final_Current, Final_Total);
    JobList found;
    const bool complete = ScanDirectory(found, m_request->ScanFolder, m_request->ScanMask,
                                        m_request->ScanSubFolders, view) &&
                          !stopped();
    const std::optional<BatchOptions> options = BatchPageOptions();
    std::vector<std::string> files;
    std::vector<BatchFile> plan;
    if (complete && options) {
        Final_Process->setText(QStringLiteral("Checking Files..."));
        const int count = static_cast<int>(found.size());
        for (int i = 0; i < count; ++i) {
            ProcessMessagesNow();
            if (stopped())
                break;
            const std::string& path = found[static_cast<std::size_t>(i)].SourceFile;
            Final_Current->setText(QString::fromStdString(FileNameOnly(path)));
            Final_Total->setText(QStringLiteral("%1 / %2").arg(i + 1).arg(count));
            Final_Progress->setValue(i * 100 / std::max(count, 1));
            JobStacker job;
            plan.push_back(PlanBatchFile(path, *options, false, job));
            files.push_back(path);
        }
    }
    m_checking = false;
    EnableProgressLabels(false);
    Final_Current->clear();
    Final_Process->clear();
    Final_Total->clear();
    Final_Progress->setValue(0);
    if (m_checkStop == CheckStop::Cancel) {
        done(QDialog::Rejected);
        return;
    }
    if (m_checkStop == CheckStop::Back) {
        Wizard_Next->setEnabled(true);
        ShowPage(m_pageIndex - 1);
        return;
    }
    if (!options) {
        Final_Detail->setText(
            QStringLiteral("The custom start point or length is not a time: go Back and correct "
                           "it."));
        return;
    }
    const BatchPreview preview = DescribeBatchPlan(*options, plan);
    QString text;
    if (preview.Rewritten == 0)
        text = QStringLiteral("Nothing to change: no file of the %1 found would be rewritten.")
                   .arg(QString::fromStdString(FileCount(static_cast<int>(plan.size()))));
    else
        text = QStringLiteral("Start rewrites %1 of %2 in place: %3.")
                   .arg(preview.Rewritten)
                   .arg(QString::fromStdString(FileCount(static_cast<int>(plan.size()))),
                        QString::fromStdString(preview.Changes));
    for (const std::string& note : preview.Notes)
        text += QLatin1Char(' ') + QString::fromStdString(note) + QLatin1Char('.');
    Final_Detail->setText(text);
    std::vector<std::string> lines;
    for (const BatchFile& file : plan)
        lines.push_back(std::string(file.Outcome == BatchOutcome::Rewritten ? "will rewrite"
                                    : file.Outcome == BatchOutcome::Skipped ? "skip"
                                                                            : "cannot read") +
                        "  " + file.File + "  (" + file.Reason + ")");
    ShowList(lines);
    m_batchFiles = std::move(files);
    Wizard_Next->setEnabled(preview.Rewritten > 0);
}

void TSaveWizardForm::ShowList(const std::vector<std::string>& lines)
{
    QStringList texts;
    for (const std::string& line : lines)
        texts << QString::fromStdString(line);
    Final_List->setPlainText(texts.join(QLatin1Char('\n')));
    Final_List->setVisible(!lines.empty());
}

void TSaveWizardForm::ShowRunEnd(const RunEnd& end)
{
    const PageHeader& header = end.NothingWritten                     ? NothingWrittenHeader
                               : end.Outcome == RunOutcome::Finished  ? FinishedHeader
                               : end.Outcome == RunOutcome::Cancelled ? CancelledHeader
                                                                      : FailedHeader;
    Wizard_Label1->setText(QString::fromLatin1(header.Title));
    Wizard_Label2->setText(QString::fromLatin1(header.Subtitle));
    Final_Status->setText(QString::fromStdString(end.Text));
    // The step line ends with the run, not on its last step.
    Final_Process->setText(end.Outcome == RunOutcome::Finished ? QStringLiteral("Done")
                                                               : QStringLiteral("Stopped"));
    Final_Detail->setText(QString::fromStdString(end.Detail));
    ShowList(end.List);
    Final_Open->setVisible(!end.Folder.empty() && !end.List.empty());
}

} // namespace mevrada
