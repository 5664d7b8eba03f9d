// The main window's life (FormCreate, FormClose, FormDestroy), its settings, the recent-file
// menu, help, the error report and the tool view.

#include "shell/main_form.h"

#include "shell/contact.h"

#include "editor/gui/visual_editor_view.h"
#include "gui/art.h"
#include "gui/centre_over_main.h"
#include "gui/dialog_provider.h"
#include "gui/guard.h"
#include "gui/widgets.h"
#include "gui/work_area.h"
#include "shell/about_form.h"
#include "shell/directory_panel.h"
#include "shell/error_form.h"
#include "shell/file_drops.h"
#include "shell/form_settings.h"
#include "shell/info_panel.h"
#include "shell/list_tool_view.h"
#include "shell/mevrada_application.h"
#include "shell/recent_files_menu.h"
#include "shell/tool_strip.h"
#include "shell/work_area_layout.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QUrl>

#include <filesystem>
#include <optional>

namespace mevrada {

namespace {

const QString BaseTitle = QStringLiteral("Mevrada");

QString HelpFolderOf(const ShellOptions& options)
{
    if (!options.HelpFolder.isEmpty())
        return QDir(options.HelpFolder).absolutePath();
    return FindHelpFolder(QCoreApplication::applicationDirPath());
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

    m_drops = new FileDrops(this);
    BuildMenus();
    m_toolStrip = new ToolStrip(workArea);
    m_toolStrip->setGeometry(0, 0, WorkArea::ClientWidth, WorkArea::StripHeight);
    m_editor = new VisualEditorView(m_state, *m_dialogs, workArea);
    const QRect upper(WorkArea::Left, WorkArea::UpperTop, WorkArea::Width, WorkArea::UpperHeight);
    const QRect lower(WorkArea::Left, WorkArea::LowerTop, WorkArea::Width, WorkArea::LowerHeight);
    m_joinView =
        new ListToolView(m_state.JoinList, m_state.File, *m_dialogs, workArea, upper, lower);
    m_wavView = new ListToolView(m_state.WavList, m_state.File, *m_dialogs, workArea, upper, lower);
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
    FitWorkArea(workArea);
    ConnectHandlers();
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // As designed: the Visual Editor's panels, every editor command off, the window centred.
    m_joinView->SetActive(false);
    m_wavView->SetActive(false);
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
    SetGuardDialogs(nullptr);
}

void TMevradaForm::FormCreate()
{
    m_lastDirectory.clear();
    m_currentTool = VisualEditorTool;
    ReadSettings();

    m_drops->AddTarget(m_editor->DropTarget());
    for (ListToolView* view : {m_joinView, m_wavView}) {
        for (QWidget* target : view->DropTargets())
            m_drops->AddTarget(target);
    }

    if (auto* app = qobject_cast<MevradaApplication*>(QCoreApplication::instance()))
        app->SetExceptionHandler([this](const QString& message) { MyExceptionHandler(message); });
    SetGuardDialogs(m_dialogs);

    m_state.JoinList.Clear();
    m_state.WavList.Clear();

    m_editor->Close();
    RefreshToolView();
}

void TMevradaForm::ReadSettings()
{
    const FormSettings read = SettingsStore(m_options.SettingsFile).Read();
    PlaceWindow(QPoint(read.Left.value_or(x()), read.Top.value_or(y())));
    m_lastDirectory = read.LastDirectory;
    if (read.Tool)
        m_currentTool = static_cast<std::uint8_t>(*read.Tool);
    m_recent->SetList(read.Recent);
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
    SettingsStore(m_options.SettingsFile)
        .Write(pos(), m_lastDirectory, m_currentTool, m_recent->List());
}

void TMevradaForm::closeEvent(QCloseEvent* event)
{
    Guarded([&] {
        m_help.Close();
        WriteSettings();
    });
    QMainWindow::closeEvent(event);
}

const RecentList& TMevradaForm::RecentFiles() const
{
    return m_recent->List();
}

bool TMevradaForm::Busy() const
{
    return m_editor->Busy();
}

void TMevradaForm::SetModalWindows(const ModalWindows& windows)
{
    m_windows = windows;
    m_editor->SetWindows(m_windows.ProgressForm, m_windows.SplitWizardForm);
}

void TMevradaForm::ApplyEditorControls(const EditorControls& controls)
{
    if (m_currentTool != VisualEditorTool)
        return;
    FileSaveMenu->setEnabled(controls.FileOpen);
    FileMP3Menu->setEnabled(controls.SectionCommands);
}

void TMevradaForm::OpenRecent(const std::string& path)
{
    if (Busy())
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

    m_editor->SetActive(tool == VisualEditorTool);
    m_joinView->SetActive(tool == JoinerTool);
    m_wavView->SetActive(tool == WavTool);
    m_catalogPanel->setVisible(tool == CatalogTool);
    m_batchPanel->setVisible(tool == BatchTool);

    m_recent->SetEnabled(tool <= WavTool);

    switch (tool) {
    case VisualEditorTool: {
        const MPEGData& open = m_state.OpenFile;
        m_infoPanel->ShowFileInfo(open);
        SetTitleFor(m_state.Editor.FileOpen() ? &open : nullptr);
        m_editor->Refresh();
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
    ListToolView& view = ListView(list);
    const MPEGData& shown = view.Selected();
    m_infoPanel->ShowFileInfo(shown);
    SetTitleFor(view.SelectedRow() >= 0 ? &shown : nullptr);
    FileSaveMenu->setEnabled(view.Count() >= (list == JoinerTool ? 2 : 1));
    FileMP3Menu->setEnabled(false);
    SetListCommandsEnabled(view.UpdateControls());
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
    connect(m_recent, &RecentFilesMenu::Chosen, this,
            [this](const std::string& path) { Guarded([&] { OpenRecent(path); }); });
    connect(m_drops, &FileDrops::Dropped, this,
            [this](const std::vector<std::string>& paths) { FilesDropped(paths); });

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

    // The list commands: each view's buttons act on its own list, the shared popup on the list
    // of the current tool.
    for (ListToolView* view : {m_joinView, m_wavView}) {
        on(view, &ListToolView::Changed, [this] { RefreshToolView(); });
        connect(view, &ListToolView::ContextMenuRequested, this,
                [this](const QPoint& at) { Guarded([&] { PopupMenu4->popup(at); }); });
    }
    const auto currentList = [this](void (ListToolView::*edit)()) {
        return [this, edit] {
            if (m_currentTool == JoinerTool || m_currentTool == WavTool)
                (ListView(static_cast<Tool>(m_currentTool)).*edit)();
        };
    };
    on(MoveItemUp1, &QAction::triggered, currentList(&ListToolView::MoveUp));
    on(MoveItemDown1, &QAction::triggered, currentList(&ListToolView::MoveDown));
    on(DeleteItem1, &QAction::triggered, currentList(&ListToolView::Delete));
    on(ClearList1, &QAction::triggered, currentList(&ListToolView::Clear));

    on(m_catalogPanel, &DirectoryPanel::SelectClicked, [this] { ChooseDirectory(); });
    on(m_batchPanel, &DirectoryPanel::SelectClicked, [this] { ChooseDirectory(); });

    // The genre box puts back the genre of the open file in the Visual Editor.
    m_infoPanel->SetGenreOwner([this]() -> const MPEGData* {
        const bool fileOpen = m_state.Editor.FileOpen();
        return m_currentTool == VisualEditorTool && fileOpen ? &m_state.OpenFile : nullptr;
    });

    // The Visual Editor.
    connect(m_editor, &VisualEditorView::FileAccepted, this,
            [this](const std::string& path) { m_recent->Add(path); });
    connect(m_editor, &VisualEditorView::FileShown, this,
            [this](const MPEGData& file) { m_infoPanel->ShowFileInfo(file); });
    connect(m_editor, &VisualEditorView::ControlsChanged, this,
            [this](const EditorControls& controls) { ApplyEditorControls(controls); });
    connect(m_editor, &VisualEditorView::HelpRequested, this,
            [this](const QString& topic) { ShowHelp(topic); });
}

} // namespace mevrada
