// The main window's life (FormCreate, FormClose, FormDestroy), its settings, the recent-file
// menu, help, the error report and the tool view.

#include "shell/main_form.h"

#include "jobs/preview.h"
#include "shell/contact.h"

#include "editor/gui/marker_glyphs.h"
#include "editor/gui/marker_panel.h"
#include "editor/gui/section_panel.h"
#include "editor/gui/split_wizard_form.h"
#include "editor/gui/waveform_display.h"
#include "editor/stream_info.h"
#include "editor/time_text.h"
#include "gui/art.h"
#include "gui/centre_over_main.h"
#include "gui/dialog_provider.h"
#include "gui/guard.h"
#include "gui/widgets.h"
#include "shell/about_form.h"
#include "shell/directory_panel.h"
#include "shell/error_form.h"
#include "shell/file_list_panel.h"
#include "shell/info_panel.h"
#include "shell/mevrada_application.h"
#include "shell/progress_form.h"
#include "shell/tool_strip.h"
#include "shell/work_area.h"
#include "wizard/gui/save_commands.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSettings>
#include <QUrl>

#include <fstream>
#include <optional>

namespace mevrada {

namespace {

const QString BaseTitle = QStringLiteral("Mevrada");
const QString SettingsGroup = QStringLiteral("Form Settings");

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

// A path setting as the file system's bytes. Paths are stored as text; a path that is not valid
// UTF-8 (a name from an old disk or another system) is stored as bytes, so that it survives the
// round trip unchanged.
std::optional<std::string> PathSetting(const QSettings& settings, const QString& key)
{
    const QVariant value = settings.value(key);
    if (value.typeId() == QMetaType::QByteArray)
        return value.toByteArray().toStdString();
    if (const auto text = TextSetting(settings, key))
        return QFile::encodeName(*text).toStdString();
    return std::nullopt;
}

void SetPathSetting(QSettings& settings, const QString& key, const std::string& path)
{
    const QByteArray bytes = QByteArray::fromStdString(path);
    const QString text = QFile::decodeName(bytes);
    if (QFile::encodeName(text) == bytes)
        settings.setValue(key, text);
    else
        settings.setValue(key, bytes);
}

// A file name for menus and titles; bytes that are not UTF-8 show as replacement characters.
QString DisplayName(const std::string& path, NameForm form)
{
    return QString::fromStdString(ShortenName(FileNamePart(path), form));
}

} // namespace

TMevradaForm::TMevradaForm(const ShellOptions& options, EditorState& state, QWidget* parent)
    : QMainWindow(parent), m_options(options), m_state(state),
      m_ownDialogs(options.Dialogs != nullptr ? nullptr : std::make_unique<QtDialogProvider>()),
      m_dialogs(options.Dialogs != nullptr ? options.Dialogs : m_ownDialogs.get()),
      m_help(HelpFolderOf(options), *m_dialogs)
{
    setObjectName(QStringLiteral("MevradaForm"));
    setWindowTitle(BaseTitle);
    setWindowIcon(PictureIcon(Picture::VisualEditor));

    auto* workArea = new QWidget(this);
    workArea->setObjectName(QStringLiteral("WorkArea"));
    workArea->setFixedSize(WorkArea::ClientWidth, WorkArea::ClientHeight);
    workArea->setAutoFillBackground(true);
    // The work area takes the keyboard focus at start, not the first edit box of a panel.
    workArea->setFocusPolicy(Qt::StrongFocus);
    QPalette work = workArea->palette();
    work.setColor(QPalette::Window, Colours::WorkArea);
    workArea->setPalette(work);
    setCentralWidget(workArea);

    BuildMenus();
    m_toolStrip = new ToolStrip(workArea);
    m_toolStrip->setGeometry(0, 0, WorkArea::ClientWidth, WorkArea::StripHeight);
    BuildEditorPanels(workArea);
    const QRect upper(WorkArea::Left, WorkArea::UpperTop, WorkArea::Width, WorkArea::UpperHeight);
    const QRect lower(WorkArea::Left, WorkArea::LowerTop, WorkArea::Width, WorkArea::LowerHeight);
    m_joinPanels = new FileListPanel(FileList::Kind::Joiner, workArea, upper, lower);
    m_wavPanels = new FileListPanel(FileList::Kind::Wav, workArea, upper, lower);
    m_catalogPanel =
        new DirectoryPanel(DirectoryPanel::Kind::Catalog, WorkArea::UpperHeight, workArea);
    m_catalogPanel->setGeometry(upper);
    m_batchPanel = new DirectoryPanel(DirectoryPanel::Kind::Batch, WorkArea::UpperHeight, workArea);
    m_batchPanel->setGeometry(upper);
    m_infoPanel =
        new InfoPanel(WorkArea::UpperTop - WorkArea::StripHeight,
                      WorkArea::LowerTop - WorkArea::StripHeight, WorkArea::UpperHeight, workArea);
    m_infoPanel->setGeometry(WorkArea::ClientWidth - WorkArea::InfoWidth, WorkArea::StripHeight,
                             WorkArea::InfoWidth, WorkArea::ClientHeight - WorkArea::StripHeight);
    ConnectHandlers();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // As designed: the Visual Editor's panels, every editor command off, the window centred.
    m_joinPanels->SetVisible(false);
    m_wavPanels->SetVisible(false);
    m_catalogPanel->hide();
    m_batchPanel->hide();
    adjustSize();
    mevrada::CentreOverMain(nullptr, this);

    FormCreate();
    workArea->setFocus();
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
    m_lastDirectory.clear();
    m_currentTool = VisualEditorTool;
    m_recentFiles = {};
    ReadSettings();
    RefreshRecentMenu();

    RegisterDropTarget(MP3Panel);
    for (FileListPanel* panel : {m_joinPanels, m_wavPanels}) {
        for (QWidget* target : panel->DropTargets())
            RegisterDropTarget(target);
    }

    if (auto* app = qobject_cast<MevradaApplication*>(QCoreApplication::instance()))
        app->SetExceptionHandler([this](const QString& message) { MyExceptionHandler(message); });

    m_state.JoinList.Clear();
    m_state.WavList.Clear();

    FillDisplay();
    m_state.Editor.ClearMarkers();
    m_state.Editor.TakeInversions();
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
    PlaceWindow(place);
    if (const auto folder = TextSetting(*settings, QStringLiteral("OpenMe"));
        folder && !folder->isEmpty() && QDir(*folder).exists())
        m_lastDirectory = *folder;
    if (const auto tool = IntegerSetting(*settings, QStringLiteral("OpenTool")))
        m_currentTool = static_cast<std::uint8_t>(*tool);
    for (int i = 0; i < 4; ++i) {
        if (const auto path = PathSetting(*settings, QStringLiteral("MRU%1").arg(i + 1)))
            m_recentFiles[i] = *path;
    }
}

void TMevradaForm::PlaceWindow(QPoint saved)
{
    // A saved place is taken only when enough of the window would lie on a screen that is there
    // now (a monitor may have gone, or the resolution changed): its title bar must be reachable.
    // Otherwise the window stays centred on the screen.
    const QRect frame(saved, frameGeometry().size());
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), 30));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect visible = screen->availableGeometry().intersected(titleBar);
        if (visible.width() >= 100 && visible.height() >= 10) {
            move(saved);
            return;
        }
    }
}

void TMevradaForm::WriteSettings()
{
    const auto settings = OpenSettings();
    settings->beginGroup(SettingsGroup);
    settings->setValue(QStringLiteral("Top"), y());
    settings->setValue(QStringLiteral("Left"), x());
    settings->setValue(QStringLiteral("OpenMe"), m_lastDirectory);
    settings->setValue(QStringLiteral("OpenTool"), int{m_currentTool});
    // A recent entry whose file has gone (or is empty) leaves the stored value as it was.
    for (int i = 0; i < 4; ++i) {
        if (FileExistsAndNotEmpty(m_recentFiles[i]))
            SetPathSetting(*settings, QStringLiteral("MRU%1").arg(i + 1), m_recentFiles[i]);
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
    ImgMP3->SetColours(DisplayColours{});
    ImgMP3->Clear();
}

bool TMevradaForm::ScanAndMarkOpenFile()
{
    MPEGData& open = m_state.OpenFile;
    GainScanResult result = GainScanResult::Failed;
    bool cancelled = false;
    if (TProgressForm* progress = m_windows.ProgressForm) {
        CentreOverMain(progress);
        result = progress->RunScan(m_state.File, open, m_state.Profile);
        cancelled = progress->ScanCancelled == 1;
    } else {
        result = RunGainScan(m_state.File, open, m_state.Profile);
    }
    // A stream too short to give one profile entry is still a file to edit; a file that cannot
    // be read (gone, or unreadable since it was analysed) is not.
    const bool tooShort = result == GainScanResult::Failed && m_state.Profile.GainProfileLast < 0 &&
                          std::ifstream(open.FileName, std::ios::binary).good();
    if (result == GainScanResult::Failed && !tooShort) {
        CloseEditorFile();
        Dialogs().Information(this, tr("The file could not be read."));
        return false;
    }
    ImgMP3->DrawProfile(m_state.Profile, open.FrameCount, cancelled);
    m_state.Editor.Open(open, QLocale().groupSeparator().toStdString());
    m_state.Editor.TakeInversions();
    m_glyphs->update();
    return true;
}

void TMevradaForm::CloseEditorFile()
{
    m_state.OpenFile = MPEGData{};
    m_state.Profile = GainProfileData{};
    m_state.Editor.ClearMarkers();
    m_state.Editor.TakeInversions();
    FillDisplay();
    m_glyphs->update();
}

void TMevradaForm::PlayPreview(bool after)
{
    const EditorModel& editor = m_state.Editor;
    const std::int32_t marker = editor.SelectedMarker();
    if (m_busy || marker < 1 || m_state.OpenFile.FileSize <= 0)
        return;
    const std::int32_t frame = editor.Position(marker);
    // The buttons and menu items stay off while the preview plays; the events that keep the
    // window painted meanwhile must not start a second one.
    m_busy = true;
    RangePanel1->SetPreviewsEnabled(false);
    Play3SecsBefore1->setEnabled(false);
    Play3SecsAfter1->setEnabled(false);
    const PreviewResult result =
        mevrada::PlayPreview(m_state.File, m_state.OpenFile, frame,
                             after ? PreviewDirection::After : PreviewDirection::Before);
    m_busy = false;
    SyncEditor();
    if (!result.Error.empty())
        RangePanel1->ShowPreviewNote(
            tr("No preview: %1").arg(QString::fromStdString(result.Error)));
}

void TMevradaForm::SyncEditor()
{
    EditorModel& editor = m_state.Editor;
    RangePanel1->Refresh();
    SectionPanel1->Refresh();
    for (const auto& [left, right] : editor.TakeInversions())
        ImgMP3->Invert(left, right);
    m_glyphs->update();
    if (m_currentTool == VisualEditorTool)
        ApplyEditorControls(editor.Controls());
}

void TMevradaForm::SetModalWindows(const ModalWindows& windows)
{
    m_windows = windows;
    if (TSaveWizardForm* save = m_windows.SaveWizardForm) {
        m_saveCommands = std::make_unique<SaveCommands>(Dialogs(), *save, this);
        // The editor never shows stale data about a file a run has replaced.
        m_saveCommands->SetOpenFileReplaced(
            [this](const std::string& path) { OpenInEditor(path); });
        connect(save, &TSaveWizardForm::HelpRequested, this,
                [this](const QString& topic) { ShowHelp(topic); });
    }
    TSplitWizardForm* wizard = m_windows.SplitWizardForm;
    if (wizard == nullptr)
        return;
    connect(wizard, &TSplitWizardForm::MenuRequested, this,
            [this](const QPoint& at) { Guarded([&] { PopupMenu3->popup(at); }); });
    connect(wizard, &TSplitWizardForm::HelpRequested, this,
            [this] { ShowHelp(QStringLiteral("::/Split.html")); });
    connect(wizard, &TSplitWizardForm::PresetsChanged, this, [this, wizard] {
        AutoSectionLength1->menuAction()->setEnabled(wizard->Model().LengthPresetsEnabled());
        AutoSectionSize1->menuAction()->setEnabled(wizard->Model().SizePresetsEnabled());
    });
}

void TMevradaForm::OpenSplitWizard()
{
    TSplitWizardForm* wizard = m_windows.SplitWizardForm;
    if (wizard == nullptr || wizard->IsOpen() || !m_state.Editor.FileOpen())
        return;
    // The wizard's fields take PopupMenu3 as their menu, where it cannot open itself again.
    SplitWizard1->setVisible(false);
    CentreOverMain(wizard);
    wizard->Open();
    SplitWizard1->setVisible(true);
    AutoSectionLength1->menuAction()->setEnabled(true);
    AutoSectionSize1->menuAction()->setEnabled(true);
    // The new markers, and the editor's own rule for the preset menus once more.
    SyncEditor();
}

void TMevradaForm::ApplyEditorControls(const EditorControls& controls)
{
    RangePanel1->ApplyControls(controls);
    SectionPanel1->ApplyControls(controls);
    FileSaveMenu->setEnabled(controls.FileOpen);
    for (QAction* command : {AddMarker1, ResetMarkers1, S1, SplitWizard1})
        command->setEnabled(controls.FileOpen);
    DeleteMarker1->setEnabled(controls.DeleteMarker);
    Play3SecsBefore1->setEnabled(controls.RangePos);
    Play3SecsAfter1->setEnabled(controls.RangePos);
    FileMP3Menu->setEnabled(controls.SectionCommands);
    ExportasMP31->setEnabled(controls.SectionCommands);
    for (QMenu* presets :
         {AutoSectionLength2, AutoSectionSize2, AutoSectionLength1, AutoSectionSize1})
        presets->menuAction()->setEnabled(controls.SectionCommands);
}

// --- Recent files ---------------------------------------------------------------------------

void TMevradaForm::UpdateRecentFiles(const std::string& path)
{
    UpdateRecentList(m_recentFiles, path);
    RefreshRecentMenu();
}

void TMevradaForm::RefreshRecentMenu()
{
    int shown = 0;
    for (int i = 0; i < 4; ++i) {
        if (!FileExistsAndNotEmpty(m_recentFiles[i])) {
            MRUFile[i]->setVisible(false);
            continue;
        }
        ++shown;
        QString name = DisplayName(m_recentFiles[i], NameForm::Short);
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

void TMevradaForm::OpenRecent(const std::string& path)
{
    if (m_busy)
        return;
    switch (m_currentTool) {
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

void TMevradaForm::FileSaveMenuClick()
{
    if (!m_saveCommands)
        return;
    const auto choice = [](const DirectoryPanel& panel) {
        FolderToolChoice chosen;
        chosen.Folder = QFile::encodeName(panel.Folder()).toStdString();
        chosen.FolderText = panel.FolderText();
        chosen.Mask = panel.Mask().toStdString();
        chosen.SubFolders = panel.SubFolders();
        chosen.CatalogTags = panel.CaptureTag();
        return chosen;
    };
    switch (m_currentTool) {
    case VisualEditorTool:
        m_saveCommands->SaveSplit(m_state);
        break;
    case JoinerTool:
        m_saveCommands->SaveJoined(m_state);
        break;
    case WavTool:
        m_saveCommands->SaveWav(m_state, m_wavPanels->WavBesideEachMp3());
        break;
    case CatalogTool:
        m_saveCommands->CreateCatalog(m_state, choice(*m_catalogPanel));
        break;
    case BatchTool:
        m_saveCommands->StartBatch(m_state, choice(*m_batchPanel));
        break;
    }
}

void TMevradaForm::MyExceptionHandler(const QString& message)
{
    TErrorForm* ErrorForm = m_windows.ErrorForm;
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
    m_currentTool = tool;
    RefreshToolView();
}

void TMevradaForm::SetTitleFor(const MPEGData* shown)
{
    QString title = BaseTitle;
    if (shown != nullptr) {
        title += QStringLiteral(" - '") + DisplayName(shown->FileName, NameForm::Long) +
                 QStringLiteral("'");
    }
    if (windowTitle() != title)
        setWindowTitle(title);
}

void TMevradaForm::RefreshToolView()
{
    const std::uint8_t tool = m_currentTool;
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
    m_joinPanels->SetVisible(tool == JoinerTool);
    m_wavPanels->SetVisible(tool == WavTool);
    m_catalogPanel->setVisible(tool == CatalogTool);
    m_batchPanel->setVisible(tool == BatchTool);

    EnableRecentFiles(tool <= WavTool);

    switch (tool) {
    case VisualEditorTool: {
        const MPEGData& open = m_state.OpenFile;
        m_infoPanel->ShowFileInfo(open);
        m_displayHint->setVisible(open.FileSize <= 0);
        SetTitleFor(m_state.Editor.FileOpen() ? &open : nullptr);
        // The edit marks are cleared, and the selected marker and section are selected again:
        // the section's highlight is removed and drawn again, so it stays.
        m_state.Editor.RefreshSelection();
        SyncEditor();
        break;
    }
    case JoinerTool:
    case WavTool:
        RefreshListTool(static_cast<Tool>(tool));
        break;
    case CatalogTool:
    case BatchTool: {
        m_infoPanel->ShowFileInfo(MPEGData{});
        SetTitleFor(nullptr);
        DirectoryPanel* panel = tool == CatalogTool ? m_catalogPanel : m_batchPanel;
        const bool chosen = !panel->Folder().isEmpty();
        FileSaveMenu->setEnabled(chosen);
        FileMP3Menu->setEnabled(false);
        panel->SetStartEnabled(chosen);
        break;
    }
    default:
        break;
    }
}

void TMevradaForm::RefreshListTool(Tool list)
{
    const FileList& files = List(list);
    FileListPanel& panel = ListPanel(list);
    const int row = panel.SelectedRow();
    const MPEGData& shown = files.Record(row);
    m_infoPanel->ShowFileInfo(shown);
    SetTitleFor(row >= 0 ? &shown : nullptr);
    FileSaveMenu->setEnabled(files.Count() >= (list == JoinerTool ? 2 : 1));
    FileMP3Menu->setEnabled(false);
    SetListCommandsEnabled(panel.UpdateControls(files));
}

void TMevradaForm::SetListCommandsEnabled(const ListCommands& commands)
{
    ClearList1->setEnabled(commands.Clear);
    DeleteItem1->setEnabled(commands.Delete);
    MoveItemUp1->setEnabled(commands.MoveUp);
    MoveItemDown1->setEnabled(commands.MoveDown);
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
        on(MRUFile[i], &QAction::triggered, [this, i] {
            // A copy: opening reorders the list the entry lives in.
            const std::string path = m_recentFiles[i];
            OpenRecent(path);
        });

    for (std::uint8_t t = 0; t < ToolItems.size(); ++t)
        on(ToolItems[t], &QAction::triggered, [this, t] { SelectTool(t); });
    connect(m_toolStrip, &ToolStrip::ToolChosen, this,
            [this](int t) { Guarded([&] { SelectTool(static_cast<std::uint8_t>(t)); }); });

    on(Introduction1, &QAction::triggered, [this] { ShowHelp(QStringLiteral("::/Intro.html")); });
    on(ToolGuide1, &QAction::triggered, [this] { ShowHelp(QStringLiteral("::/Tools.html")); });
    on(Tutorials1, &QAction::triggered, [this] { ShowHelp(QStringLiteral("::/Tutorials.html")); });
    on(WebSite1, &QAction::triggered, [this] { Dialogs().OpenUrl(QUrl(WebSiteText())); });
    on(AboutMevrada1, &QAction::triggered, [this] {
        if (m_windows.AboutMeForm == nullptr)
            return;
        CentreOverMain(m_windows.AboutMeForm);
        m_windows.AboutMeForm->exec();
    });

    // The list commands: each panel's buttons act on its own list, the shared popup on the
    // list of the current tool.
    for (const Tool list : {JoinerTool, WavTool}) {
        FileListPanel* panel = &ListPanel(list);
        on(panel, &FileListPanel::MoveUpClicked, [this, list] { MoveItemUp(list); });
        on(panel, &FileListPanel::MoveDownClicked, [this, list] { MoveItemDown(list); });
        on(panel, &FileListPanel::DeleteClicked, [this, list] { DeleteItem(list); });
        on(panel, &FileListPanel::ClearClicked, [this, list] { ClearList(list); });
        on(panel, &FileListPanel::SelectionChanged, [this] { RefreshToolView(); });
        connect(panel, &FileListPanel::ContextMenuRequested, this,
                [this](const QPoint& at) { Guarded([&] { PopupMenu4->popup(at); }); });
    }
    const auto currentList = [this](void (TMevradaForm::*edit)(Tool)) {
        return [this, edit] {
            if (m_currentTool == JoinerTool || m_currentTool == WavTool)
                (this->*edit)(static_cast<Tool>(m_currentTool));
        };
    };
    on(MoveItemUp1, &QAction::triggered, currentList(&TMevradaForm::MoveItemUp));
    on(MoveItemDown1, &QAction::triggered, currentList(&TMevradaForm::MoveItemDown));
    on(DeleteItem1, &QAction::triggered, currentList(&TMevradaForm::DeleteItem));
    on(ClearList1, &QAction::triggered, currentList(&TMevradaForm::ClearList));

    on(m_catalogPanel, &DirectoryPanel::SelectClicked, [this] { ChooseDirectory(); });
    on(m_batchPanel, &DirectoryPanel::SelectClicked, [this] { ChooseDirectory(); });
    on(FileSaveMenu, &QAction::triggered, [this] { FileSaveMenuClick(); });
    on(m_catalogPanel, &DirectoryPanel::StartClicked, [this] { FileSaveMenuClick(); });
    on(m_batchPanel, &DirectoryPanel::StartClicked, [this] { FileSaveMenuClick(); });
    for (QAction* exportItem : {FileMP3Menu, ExportasMP31})
        on(exportItem, &QAction::triggered, [this] {
            if (m_saveCommands && m_currentTool == VisualEditorTool)
                m_saveCommands->ExportSelection(m_state);
        });

    // The genre box puts back the genre of the open file in the Visual Editor.
    m_infoPanel->SetGenreOwner([this]() -> const MPEGData* {
        const bool fileOpen = m_state.Editor.FileOpen();
        return m_currentTool == VisualEditorTool && fileOpen ? &m_state.OpenFile : nullptr;
    });

    // The Visual Editor: every operation on the model is followed by SyncEditor.
    EditorModel& editor = m_state.Editor;
    const auto edit = [this](auto* sender, auto signal, auto body) {
        connect(sender, signal, this, [this, body] {
            Guarded(body);
            SyncEditor();
        });
    };
    connect(RangePanel1, &MarkerPanel::Edited, this, [this] { SyncEditor(); });
    connect(RangePanel1, &MarkerPanel::PlayBeforeClicked, this,
            [this] { Guarded([&] { PlayPreview(false); }); });
    connect(RangePanel1, &MarkerPanel::PlayAfterClicked, this,
            [this] { Guarded([&] { PlayPreview(true); }); });
    on(Play3SecsBefore1, &QAction::triggered, [this] { PlayPreview(false); });
    on(Play3SecsAfter1, &QAction::triggered, [this] { PlayPreview(true); });
    connect(SectionPanel1, &SectionPanel::Edited, this, [this] { SyncEditor(); });
    connect(m_glyphs, &MarkerGlyphs::Edited, this, [this] { SyncEditor(); });
    connect(ImgMP3, &WaveformDisplay::Pressed, this, [this](int x) {
        Guarded([&] { m_state.Editor.SectionAtPixel(x); });
        SyncEditor();
    });
    connect(MP3Panel, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        Guarded([&] {
            m_popupX = at.x() - MP3Panel->contentsRect().left();
            m_state.Editor.SectionAtPixel(m_popupX);
            SyncEditor();
            PopupMenu1->popup(MP3Panel->mapToGlobal(at));
        });
    });
    connect(m_glyphs, &MarkerGlyphs::MenuRequested, this,
            [this](const QPoint& at) { Guarded([&] { PopupMenu2->popup(at); }); });
    connect(SectionPanel1, &SectionPanel::MenuRequested, this,
            [this](const QPoint& at) { Guarded([&] { PopupMenu3->popup(at); }); });
    edit(AddMarker1, &QAction::triggered, [this, &editor] { editor.AddMarkerAtPixel(m_popupX); });
    edit(DeleteMarker1, &QAction::triggered, [&editor] { editor.DeleteSelectedMarker(); });
    on(ResetMarkers1, &QAction::triggered, [this, &editor] {
        editor.ResetMarkers();
        RefreshToolView();
    });
    // While the split wizard is open its fields take the presets instead of the section's.
    const auto wizard = [this]() -> TSplitWizardForm* {
        TSplitWizardForm* form = m_windows.SplitWizardForm;
        return form != nullptr && form->IsOpen() ? form : nullptr;
    };
    for (QMenu* lengths : {AutoSectionLength1, AutoSectionLength2}) {
        const QList<QAction*> items = lengths->actions();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const auto index = static_cast<std::size_t>(i);
            connect(items[i], &QAction::triggered, this, [this, &editor, wizard, index] {
                if (TSplitWizardForm* open = wizard()) {
                    open->ApplyLengthPreset(index);
                    return;
                }
                Guarded([&] { editor.ApplyLengthPreset(index); });
                SyncEditor();
            });
        }
    }
    for (QMenu* sizes : {AutoSectionSize1, AutoSectionSize2}) {
        const QList<QAction*> items = sizes->actions();
        for (qsizetype i = 0; i < items.size(); ++i) {
            const auto index = static_cast<std::size_t>(i);
            connect(items[i], &QAction::triggered, this, [this, &editor, wizard, index] {
                if (TSplitWizardForm* open = wizard()) {
                    open->ApplySizePreset(index);
                    return;
                }
                Guarded([&] { editor.ApplySizePreset(index); });
                SyncEditor();
            });
        }
    }
    for (QAction* command : {S1, SplitWizard1})
        on(command, &QAction::triggered, [this] { OpenSplitWizard(); });

    // Collapsing the display moves the panels below it up by the height it gave up.
    connect(VisualPanel1, &CollapsiblePanel::Toggled, this, [this](bool collapsed) {
        const int shift = collapsed ? -WorkArea::CollapseShift : WorkArea::CollapseShift;
        for (QWidget* panel :
             {static_cast<QWidget*>(RangePanel1), static_cast<QWidget*>(SectionPanel1)})
            panel->move(panel->x(), panel->y() + shift);
    });
}

} // namespace mevrada
