// The main window's life (FormCreate, FormClose, FormDestroy), its settings, the recent-file
// menu, help, the error report and the tool view.

#include "shell/contact.h"
#include "shell/main_form.h"

#include "editor/stream_info.h"
#include "editor/time_text.h"
#include "shell/about_form.h"
#include "shell/art.h"
#include "shell/centre_over_main.h"
#include "shell/dialog_provider.h"
#include "shell/error_form.h"
#include "shell/guard.h"
#include "shell/mevrada_application.h"
#include "shell/widgets.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>
#include <QUrl>

#include <optional>

namespace mevrada {

namespace {

const QString BaseTitle = QStringLiteral("Mevrada");
const QString SettingsGroup = QStringLiteral("Form Settings");
constexpr int DisplayWidthPx = 459;
constexpr int DisplayHeightPx = 129;
// The display's background, colour value 13947080 (0x00BBGGRR).
const QColor DisplayBackground(200, 208, 212);
// How far the lower panel moves up when the upper one collapses (180 -> 25 pixels high).
constexpr int CollapseShift = 155;

QString HelpFolderOf(const ShellOptions& options)
{
    if (!options.HelpFolder.isEmpty())
        return QDir(options.HelpFolder).absolutePath();
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("help"));
}

// An integer setting, or nothing when it is missing or not a whole number.
std::optional<int> IntegerSetting(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (!value.isValid())
        return std::nullopt;
    const int type = value.typeId();
    if (type != QMetaType::QString && type != QMetaType::Int && type != QMetaType::LongLong &&
        type != QMetaType::UInt && type != QMetaType::ULongLong)
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? std::optional<int>(number) : std::nullopt;
}

// A text setting, or nothing when it is missing or not a single text (a list, for example).
std::optional<QString> TextSetting(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (!value.isValid() || value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

} // namespace

TMevradaForm::TMevradaForm(const ShellOptions& options, QWidget* parent)
    : QMainWindow(parent), m_options(options),
      m_ownDialogs(options.Dialogs != nullptr ? nullptr : std::make_unique<QtDialogProvider>()),
      m_dialogs(options.Dialogs != nullptr ? options.Dialogs : m_ownDialogs.get()),
      m_help(HelpFolderOf(options), *m_dialogs)
{
    setObjectName(QStringLiteral("MevradaForm"));
    setWindowTitle(BaseTitle);
    setWindowIcon(PictureIcon(Picture::VisualEditor));

    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("WorkArea"));
    central->setFixedSize(780, 453);
    central->setAutoFillBackground(true);
    QPalette work = central->palette();
    work.setColor(QPalette::Window, Colours::WorkArea);
    central->setPalette(work);
    setCentralWidget(central);

    BuildMenus();
    BuildToolStrip(central);
    BuildEditorPanels(central);
    BuildListPanels(central);
    BuildDirectoryPanels(central);
    BuildInfoColumn(central);
    ConnectHandlers();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // As designed: the Visual Editor's panels, every editor command off, the window centred.
    for (QWidget* panel :
         {static_cast<QWidget*>(JoinListPanel1), static_cast<QWidget*>(JoinPanel1),
          static_cast<QWidget*>(WavListPanel1), static_cast<QWidget*>(WavPanel1),
          static_cast<QWidget*>(CatalogPanel1), static_cast<QWidget*>(BatchPanel1)})
        panel->hide();
    adjustSize();
    mevrada::CentreOverMain(nullptr, this);

    FormCreate();
}

TMevradaForm::~TMevradaForm()
{
    // FormDestroy: the error report belongs to this window and goes with it.
    if (auto* app = qobject_cast<MevradaApplication*>(QCoreApplication::instance()))
        app->SetExceptionHandler({});
    for (QWidget* target : m_dropTargets)
        target->removeEventFilter(this);
}

void TMevradaForm::FormCreate()
{
    LastDirectory.clear();
    CurrentTool = VisualEditorTool;
    RecentFiles = {};
    ReadSettings();
    RefreshRecentMenu();

    RegisterDropTarget(MP3Panel);
    RegisterDropTarget(JoinListBox1->viewport());
    RegisterDropTarget(WavListBox1->viewport());

    if (auto* app = qobject_cast<MevradaApplication*>(QCoreApplication::instance()))
        app->SetExceptionHandler([this](const QString& message) { MyExceptionHandler(message); });

    JoinData.assign(1, MPEGData{});
    WavData.assign(1, MPEGData{});

    FillDisplay();
    Editor = EditorSelection{};
    RefreshToolView();
}

std::unique_ptr<QSettings> TMevradaForm::OpenSettings() const
{
    if (m_options.SettingsFile.isEmpty()) {
        return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                           QStringLiteral("Mevrada 2"), QStringLiteral("Mevrada"));
    }
    return std::make_unique<QSettings>(m_options.SettingsFile, QSettings::IniFormat);
}

void TMevradaForm::ReadSettings()
{
    const auto settings = OpenSettings();
    settings->beginGroup(SettingsGroup);
    QPoint place = pos();
    if (const auto top = IntegerSetting(*settings, QStringLiteral("Top")))
        place.setY(*top);
    if (const auto left = IntegerSetting(*settings, QStringLiteral("Left")))
        place.setX(*left);
    move(place);
    if (const auto folder = TextSetting(*settings, QStringLiteral("OpenMe"));
        folder && !folder->isEmpty() && QDir(*folder).exists())
        LastDirectory = *folder;
    if (const auto tool = IntegerSetting(*settings, QStringLiteral("OpenTool")))
        CurrentTool = static_cast<std::uint8_t>(*tool);
    for (int i = 0; i < 4; ++i) {
        if (const auto path = TextSetting(*settings, QStringLiteral("MRU%1").arg(i + 1)))
            RecentFiles[i] = path->toStdString();
    }
}

void TMevradaForm::WriteSettings()
{
    const auto settings = OpenSettings();
    settings->beginGroup(SettingsGroup);
    settings->setValue(QStringLiteral("Top"), y());
    settings->setValue(QStringLiteral("Left"), x());
    settings->setValue(QStringLiteral("OpenMe"), LastDirectory);
    settings->setValue(QStringLiteral("OpenTool"), int{CurrentTool});
    // A recent entry whose file has gone (or is empty) leaves the stored value as it was.
    for (int i = 0; i < 4; ++i) {
        if (FileExistsAndNotEmpty(RecentFiles[i]))
            settings->setValue(QStringLiteral("MRU%1").arg(i + 1),
                               QString::fromStdString(RecentFiles[i]));
    }
    settings->endGroup();
    settings->sync();
}

void TMevradaForm::closeEvent(QCloseEvent* event)
{
    Guarded([&] {
        m_help.Close();
        WriteSettings();
    });
    QMainWindow::closeEvent(event);
}

void TMevradaForm::RegisterDropTarget(QWidget* target)
{
    target->setAcceptDrops(true);
    target->installEventFilter(this);
    m_dropTargets.push_back(target);
}

void TMevradaForm::FillDisplay()
{
    DisplayImage = QImage(DisplayWidthPx, DisplayHeightPx, QImage::Format_RGB32);
    DisplayImage.fill(DisplayBackground);
    ImgMP3->setPixmap(QPixmap::fromImage(DisplayImage));
}

void TMevradaForm::ScanAndMarkOpenFile()
{
    // The gain scan in the progress window, the level curve and the markers at the first frame
    // and at the end belong to the waveform display and the marker model. Without them the
    // open file shows its information but is not divided into sections (Editor stays zero).
}

// --- Recent files ---------------------------------------------------------------------------

void TMevradaForm::UpdateRecentFiles(const QString& path)
{
    UpdateRecentList(RecentFiles, path.toStdString());
    RefreshRecentMenu();
}

void TMevradaForm::RefreshRecentMenu()
{
    int shown = 0;
    for (int i = 0; i < 4; ++i) {
        if (!FileExistsAndNotEmpty(RecentFiles[i])) {
            MRUFile[i]->setVisible(false);
            continue;
        }
        ++shown;
        QString name =
            QString::fromStdString(ShortenName(FileNamePart(RecentFiles[i]), NameForm::Short));
        name.replace(QLatin1Char('&'), QStringLiteral("&&"));
        MRUFile[i]->setText(QStringLiteral("&%1 - %2").arg(shown).arg(name));
        MRUFile[i]->setVisible(true);
    }
}

void TMevradaForm::EnableRecentFiles(bool enabled)
{
    for (QAction* item : MRUFile) {
        if (item->isEnabled() != enabled)
            item->setEnabled(enabled);
    }
}

void TMevradaForm::MRUFileClick(int index)
{
    OpenRecent(QString::fromStdString(RecentFiles[index]));
}

void TMevradaForm::OpenRecent(const QString& path)
{
    switch (CurrentTool) {
    case VisualEditorTool:
        OpenInEditor(path);
        break;
    case JoinerTool:
    case WavTool:
        AddFiles({path}, false);
        break;
    default:
        break;
    }
}

// --- Help, windows, errors ------------------------------------------------------------------

void TMevradaForm::ShowHelp(const QString& topic)
{
    m_help.ShowTopic(topic);
}

void TMevradaForm::CentreOverMain(QWidget* form) const
{
    mevrada::CentreOverMain(this, form);
}

void TMevradaForm::MyExceptionHandler(const QString& message)
{
    if (ErrorForm == nullptr)
        return;
    ErrorForm->ErrorText->setPlainText(QStringLiteral("Exception Message :\n") + message);
    CentreOverMain(ErrorForm);
    if (ErrorForm->exec() != QDialog::Accepted)
        return;
    if (m_options.Terminate)
        m_options.Terminate();
    else
        QCoreApplication::exit(0);
}

// --- Tools ----------------------------------------------------------------------------------

void TMevradaForm::SelectTool(std::uint8_t tool)
{
    CurrentTool = tool;
    RefreshToolView();
}

void TMevradaForm::SetTitleFor(const MPEGData* shown)
{
    QString title = BaseTitle;
    if (shown != nullptr) {
        title +=
            QStringLiteral(" - '") +
            QString::fromStdString(ShortenName(FileNamePart(shown->FileName), NameForm::Long)) +
            QStringLiteral("'");
    }
    if (windowTitle() != title)
        setWindowTitle(title);
}

void TMevradaForm::SetMarkerCommandsEnabled(bool markerSelected)
{
    for (QWidget* control : {static_cast<QWidget*>(RangePos), static_cast<QWidget*>(Range_Before),
                             static_cast<QWidget*>(Range_After)})
        control->setEnabled(markerSelected);
    Play3SecsBefore1->setEnabled(markerSelected);
    Play3SecsAfter1->setEnabled(markerSelected);
}

void TMevradaForm::SetSectionCommandsEnabled(bool enabled)
{
    SectionLengthEdit->setEnabled(enabled);
    SectionSizeEdit->setEnabled(enabled);
    FileMP3Menu->setEnabled(enabled);
    ExportasMP31->setEnabled(enabled);
    for (QMenu* presets :
         {AutoSectionLength2, AutoSectionSize2, AutoSectionLength1, AutoSectionSize1})
        presets->menuAction()->setEnabled(enabled);
}

void TMevradaForm::RefreshToolView()
{
    PositionMark = 0;
    LengthMark = 0;
    SizeMark = 0;
    const std::uint8_t tool = CurrentTool;
    if (tool > BatchTool)
        return;

    static const char* const OpenCaptions[] = {"&Open MP3...", "&Add MP3...", "&Add MP3...",
                                               "&Select Directory...", "&Select Directory..."};
    static const char* const SaveCaptions[] = {"&Save Split MP3's...", "&Save Joined MP3...",
                                               "&Convert to WAV...", "&Create Catalog...",
                                               "Start &Batch..."};
    FileOpenMenu->setText(tr(OpenCaptions[tool]));
    FileSaveMenu->setText(tr(SaveCaptions[tool]));

    VisualPanel1->setVisible(tool == VisualEditorTool);
    RangePanel1->setVisible(tool == VisualEditorTool);
    SectionPanel1->setVisible(tool == VisualEditorTool);
    JoinListPanel1->setVisible(tool == JoinerTool);
    JoinPanel1->setVisible(tool == JoinerTool);
    WavListPanel1->setVisible(tool == WavTool);
    WavPanel1->setVisible(tool == WavTool);
    CatalogPanel1->setVisible(tool == CatalogTool);
    BatchPanel1->setVisible(tool == BatchTool);

    EnableRecentFiles(tool <= WavTool);

    switch (tool) {
    case VisualEditorTool: {
        ShowFileInfo(OpenFile);
        m_displayHint->setVisible(OpenFile.FileSize <= 0);
        const bool fileOpen = Editor.SectionCount >= 1;
        SetTitleFor(fileOpen ? &OpenFile : nullptr);
        FileSaveMenu->setEnabled(fileOpen);
        for (QWidget* control :
             {static_cast<QWidget*>(RangeSelectMarker), static_cast<QWidget*>(Range_Add),
              static_cast<QWidget*>(SectionSelectSection)})
            control->setEnabled(fileOpen);
        for (QAction* command : {AddMarker1, ResetMarkers1, S1, SplitWizard1})
            command->setEnabled(fileOpen);
        const bool markerSelected = fileOpen && Editor.SelectedMarker > 0;
        const bool canDelete = markerSelected && Editor.MarkerCount > 2;
        Range_Del->setEnabled(canDelete);
        DeleteMarker1->setEnabled(canDelete);
        SetMarkerCommandsEnabled(markerSelected);
        SetSectionCommandsEnabled(fileOpen && Editor.SelectedSection > 0);
        break;
    }
    case JoinerTool:
    case WavTool:
        RefreshListTool(static_cast<Tool>(tool));
        break;
    case CatalogTool:
    case BatchTool: {
        ShowFileInfo(MPEGData{});
        SetTitleFor(nullptr);
        QLineEdit* folder = tool == CatalogTool ? Catalog_Dir : Batch_Dir;
        const bool chosen = folder->text() != QStringLiteral("None");
        FileSaveMenu->setEnabled(chosen);
        FileMP3Menu->setEnabled(false);
        (tool == CatalogTool ? Catalog_Create : Batch_Go)->setEnabled(chosen);
        break;
    }
    default:
        break;
    }
}

void TMevradaForm::RefreshListTool(Tool list)
{
    const std::vector<MPEGData>& data = ListData(list);
    const FileListBox* box = ListBox(list);
    const int count = box->topLevelItemCount();
    const int row = SelectedRow(box);
    const MPEGData& shown = row >= 0 ? data.at(row + 1) : data.at(0);
    ShowFileInfo(shown);
    SetTitleFor(row >= 0 ? &shown : nullptr);
    FileSaveMenu->setEnabled(count >= (list == JoinerTool ? 2 : 1));
    FileMP3Menu->setEnabled(false);

    const std::string separator = QLocale().groupSeparator().toStdString();
    if (list == JoinerTool) {
        if (count == 0) {
            JoinTxt1->setText(tr("None"));
            JoinTxt2->setText(QStringLiteral("00:00:00"));
            JoinTxt3->setText(QStringLiteral("0Kb"));
        } else {
            std::int64_t hundredths = 0;
            std::int64_t bytes = 0;
            for (int i = 1; i <= count; ++i) {
                hundredths += FramesToHundredths(data[i].FrameCount);
                bytes += data[i].AudioEnd - data[i].AudioStart;
            }
            JoinTxt1->setText(QString::number(count));
            JoinTxt2->setText(
                QString::fromStdString(ShortTimeText(static_cast<std::int32_t>(hundredths))));
            JoinTxt3->setText(QString::fromStdString(KbText(bytes, separator)));
        }
    } else {
        WavTxt1->setText(count == 0 ? tr("None") : QString::number(count));
    }

    const bool joiner = list == JoinerTool;
    QPushButton* clear = joiner ? Join_Clear : Wav_Clear;
    QPushButton* del = joiner ? Join_Del : Wav_Del;
    QPushButton* up = joiner ? Join_MoveUp : Wav_MoveUp;
    QPushButton* down = joiner ? Join_MoveDown : Wav_MoveDown;
    const bool canClear = count > 0;
    const bool canDelete = row >= 0;
    const bool canMoveUp = row >= 1;
    const bool canMoveDown = row >= 0 && row < count - 1;
    clear->setEnabled(canClear);
    ClearList1->setEnabled(canClear);
    del->setEnabled(canDelete);
    DeleteItem1->setEnabled(canDelete);
    up->setEnabled(canMoveUp);
    MoveItemUp1->setEnabled(canMoveUp);
    down->setEnabled(canMoveDown);
    MoveItemDown1->setEnabled(canMoveDown);
}

// --- Wiring ---------------------------------------------------------------------------------

void TMevradaForm::ConnectHandlers()
{
    // Every handler runs under the guard: a failure ends the user's action quietly.
    const auto on = [this](auto* sender, auto signal, auto body) {
        connect(sender, signal, this, [body] { Guarded(body); });
    };

    on(FileOpenMenu, &QAction::triggered, [this] { OpenFileDialog(); });
    on(Exit1, &QAction::triggered, [this] { close(); });
    for (int i = 0; i < 4; ++i)
        on(MRUFile[i], &QAction::triggered, [this, i] { MRUFileClick(i); });

    const QAction* toolItems[] = {VisualEditor1, MP3Joiner1, MP3WAV1, MP3Catalog1, BatchMode1};
    for (std::uint8_t t = 0; t < 5; ++t) {
        on(toolItems[t], &QAction::triggered, [this, t] { SelectTool(t); });
        on(ToolButtons[t], &QToolButton::clicked, [this, t] { SelectTool(t); });
    }

    on(Introduction1, &QAction::triggered, [this] { ShowHelp(QStringLiteral("::/Intro.html")); });
    on(ToolGuide1, &QAction::triggered, [this] { ShowHelp(QStringLiteral("::/Tools.html")); });
    on(Tutorials1, &QAction::triggered, [this] { ShowHelp(QStringLiteral("::/Tutorials.html")); });
    on(WebSite1, &QAction::triggered,
       [this] { Dialogs().OpenUrl(QUrl(WebSiteText())); });
    on(AboutMevrada1, &QAction::triggered, [this] {
        if (AboutMeForm == nullptr)
            return;
        CentreOverMain(AboutMeForm);
        AboutMeForm->exec();
    });

    // The list commands: each panel's buttons act on its own list, the shared popup on the
    // list of the current tool.
    on(Join_MoveUp, &QPushButton::clicked, [this] { MoveItemUp(JoinerTool); });
    on(Join_MoveDown, &QPushButton::clicked, [this] { MoveItemDown(JoinerTool); });
    on(Join_Del, &QPushButton::clicked, [this] { DeleteItem(JoinerTool); });
    on(Join_Clear, &QPushButton::clicked, [this] { ClearList(JoinerTool); });
    on(Wav_MoveUp, &QPushButton::clicked, [this] { MoveItemUp(WavTool); });
    on(Wav_MoveDown, &QPushButton::clicked, [this] { MoveItemDown(WavTool); });
    on(Wav_Del, &QPushButton::clicked, [this] { DeleteItem(WavTool); });
    on(Wav_Clear, &QPushButton::clicked, [this] { ClearList(WavTool); });
    const auto currentList = [this](void (TMevradaForm::*edit)(Tool)) {
        return [this, edit] {
            if (CurrentTool == JoinerTool || CurrentTool == WavTool)
                (this->*edit)(static_cast<Tool>(CurrentTool));
        };
    };
    on(MoveItemUp1, &QAction::triggered, currentList(&TMevradaForm::MoveItemUp));
    on(MoveItemDown1, &QAction::triggered, currentList(&TMevradaForm::MoveItemDown));
    on(DeleteItem1, &QAction::triggered, currentList(&TMevradaForm::DeleteItem));
    on(ClearList1, &QAction::triggered, currentList(&TMevradaForm::ClearList));
    for (FileListBox* box : {JoinListBox1, WavListBox1}) {
        on(box, &QTreeWidget::itemSelectionChanged, [this] { RefreshToolView(); });
        connect(box, &QWidget::customContextMenuRequested, this, [this, box](const QPoint& at) {
            Guarded([&] { PopupMenu4->popup(box->viewport()->mapToGlobal(at)); });
        });
    }

    on(Catalog_Select, &QPushButton::clicked, [this] { ChooseDirectory(); });
    on(Batch_Select, &QPushButton::clicked, [this] { ChooseDirectory(); });

    connect(ID3Genre, &QComboBox::activated, this, [this] { Guarded([&] { ID3GenreChange(); }); });

    // Edit marks: any change of the text, typed or assigned.
    on(RangePos, &QLineEdit::textChanged, [this] { PositionMark = 1; });
    on(SectionLengthEdit, &QLineEdit::textChanged, [this] { LengthMark = 1; });
    on(SectionSizeEdit, &QLineEdit::textChanged, [this] { SizeMark = 1; });

    connect(MP3Panel, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        Guarded([&] { PopupMenu1->popup(MP3Panel->mapToGlobal(at)); });
    });
    for (QLineEdit* field : {SectionLengthEdit, SectionSizeEdit}) {
        connect(field, &QWidget::customContextMenuRequested, this, [this, field](const QPoint& at) {
            Guarded([&] { PopupMenu3->popup(field->mapToGlobal(at)); });
        });
    }

    // Collapsing an upper panel moves the panel below it up by the height it gave up.
    const std::pair<CollapsiblePanel*, std::vector<QWidget*>> followers[] = {
        {VisualPanel1, {RangePanel1, SectionPanel1}},
        {JoinListPanel1, {JoinPanel1}},
        {WavListPanel1, {WavPanel1}},
        {MPEGPanel1, {ID3Panel1}},
    };
    for (const auto& [upper, lower] : followers) {
        connect(upper, &CollapsiblePanel::Toggled, this, [lower](bool collapsed) {
            for (QWidget* panel : lower)
                panel->move(panel->x(), panel->y() + (collapsed ? -CollapseShift : CollapseShift));
        });
    }
}

} // namespace mevrada
