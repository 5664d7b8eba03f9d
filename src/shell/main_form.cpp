// The main window's life (FormCreate, FormClose, FormDestroy), its settings, help, the error
// report and the wiring of its menus, panels and tool views.

#include "shell/main_form.h"

#include "shell/contact.h"

#include "gui/art.h"
#include "gui/centre_over_main.h"
#include "gui/dialog_provider.h"
#include "gui/editor/visual_editor_view.h"
#include "gui/guard.h"
#include "gui/tools/directory_panel.h"
#include "gui/tools/info_panel.h"
#include "gui/tools/list_tool_view.h"
#include "gui/widgets.h"
#include "gui/wizard/save_commands.h"
#include "gui/work_area.h"
#include "shell/about_form.h"
#include "shell/error_form.h"
#include "shell/file_drops.h"
#include "shell/form_settings.h"
#include "shell/main_menus.h"
#include "shell/mevrada_application.h"
#include "shell/recent_files_menu.h"
#include "shell/tool_strip.h"
#include "shell/work_area_layout.h"

#include <algorithm>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QUrl>

namespace mevrada {

namespace {

// A folder given in the options wins and is made absolute at once, so a later change of the
// current directory does not move it. Otherwise the search starts at the program's own folder,
// which needs the application object to exist already.
QString HelpFolderOf(const ShellOptions& options)
{
    if (!options.HelpFolder.isEmpty())
        return QDir(options.HelpFolder).absolutePath();
    return FindHelpFolder(QCoreApplication::applicationDirPath());
}

} // namespace

// The initialisers depend on the order of the members in the class: an own dialog provider is made
// only when the options bring none, m_dialogs then points at whichever applies, and m_help takes a
// reference to it. A provider from the options stays the caller's and must live as long as the
// window uses it.
TMevradaForm::TMevradaForm(const ShellOptions& options, EditorState& state, QWidget* parent)
    : QMainWindow(parent), m_options(options), m_state(state),
      m_ownDialogs(options.Dialogs != nullptr ? nullptr : std::make_unique<QtDialogProvider>()),
      m_dialogs(options.Dialogs != nullptr ? options.Dialogs : m_ownDialogs.get()),
      m_help(HelpFolderOf(options), *m_dialogs)
{
    setObjectName(QStringLiteral("MevradaForm"));
    setWindowTitle(QStringLiteral("Mevrada"));
    setWindowIcon(PictureIcon(Picture::VisualEditor));

    auto* workArea = new QWidget(this);
    workArea->setObjectName(QStringLiteral("WorkArea"));
    workArea->setFixedSize(WorkArea::ClientWidth, WorkArea::ClientHeight);
    workArea->setAutoFillBackground(true);
    // The work area takes the keyboard focus at start, not the first edit box of a panel.
    workArea->setFocusPolicy(Qt::StrongFocus);
    // A plain child widget paints this colour only because its background is set to fill itself
    // above.
    QPalette work = workArea->palette();
    work.setColor(QPalette::Window, Colours::WorkArea);
    workArea->setPalette(work);
    QScrollArea* scroller = ScrollingWorkArea(*this, workArea);

    m_drops = new FileDrops(this);
    m_menus = new MainMenus(*this);
    m_toolStrip = new ToolStrip(workArea);
    m_toolStrip->setGeometry(0, 0, WorkArea::ClientWidth, WorkArea::StripHeight);
    m_editor = new VisualEditorView(m_state, *m_dialogs, workArea);
    // The tools share these two areas: the list views are given both, the catalog and batch panels
    // lie exactly on top of each other in the upper one. That is why the tools not in use have to
    // be hidden.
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
    // The info panel starts below the tool strip and its section tops count from its own upper
    // edge, so the strip's height is taken off. The sections then line up with the upper and lower
    // areas of the work area.
    m_infoPanel =
        new InfoPanel(WorkArea::UpperTop - WorkArea::StripHeight,
                      WorkArea::LowerTop - WorkArea::StripHeight, WorkArea::UpperHeight, workArea);
    m_infoPanel->setGeometry(WorkArea::ClientWidth - WorkArea::InfoWidth, WorkArea::StripHeight,
                             WorkArea::InfoWidth, WorkArea::ClientHeight - WorkArea::StripHeight);
    FitWorkArea(workArea);
    // Takes pointers to the panels and a reference to the menus, so it is made after all of them.
    // ConnectHandlers copies m_tools into its handlers and must therefore follow.
    m_tools = new ToolModes(
        *this, m_state, *m_menus, *m_dialogs,
        {m_editor, m_joinView, m_wavView, m_catalogPanel, m_batchPanel, m_infoPanel, m_toolStrip});
    ConnectHandlers();

    // As designed: the Visual Editor's panels, every editor command off, the window centred.
    m_joinView->SetActive(false);
    m_wavView->SetActive(false);
    m_catalogPanel->hide();
    m_batchPanel->hide();
    // Size and centre come before FormCreate on purpose: the settings read there may change both,
    // and when the saved place is refused the window simply stays where it was put here.
    FitWindowToScreen(*this, *scroller, *workArea);
    KeepWorkAreaFilling(*scroller, workArea);
    mevrada::CentreOverMain(nullptr, this);

    FormCreate();
    workArea->setFocus();
}

// Takes back the two registrations of FormCreate. The handler holds a pointer to this window and
// the guard a provider the window may own, so a later failure would otherwise reach destroyed
// objects.
TMevradaForm::~TMevradaForm()
{
    // FormDestroy: the error report belongs to this window and goes with it.
    if (auto* app = qobject_cast<MevradaApplication*>(QCoreApplication::instance()))
        app->SetExceptionHandler({});
    SetGuardDialogs(nullptr);
}

void TMevradaForm::FormCreate()
{
    // Defaults for a first start. ReadSettings replaces the tool only when one was stored, so
    // these must be set before it runs.
    m_tools->SetLastDirectory({});
    m_tools->SetCurrent(VisualEditorTool);
    ReadSettings();

    m_drops->AddTarget(m_editor->DropTarget());
    for (ListToolView* view : {m_joinView, m_wavView}) {
        for (QWidget* target : view->DropTargets())
            m_drops->AddTarget(target);
    }

    // The cast gives null when the program runs under another application class; the window then
    // works without the error report.
    if (auto* app = qobject_cast<MevradaApplication*>(QCoreApplication::instance()))
        app->SetExceptionHandler([this](const QString& message) { MyExceptionHandler(message); });
    SetGuardDialogs(m_dialogs);

    // The state belongs to the caller and may already hold entries, so both lists and the editor
    // are emptied. Refresh comes last, when the tool, the lists and the editor have their starting
    // values.
    m_state.JoinList.Clear();
    m_state.WavList.Clear();

    m_editor->Close();
    m_tools->Refresh();
}

void TMevradaForm::ReadSettings()
{
    const FormSettings read = SettingsStore(m_options.SettingsFile).Read();
    // The size the window had, never below its designed size, then its place.
    if (read.Width && read.Height && *read.Width > 0 && *read.Height > 0) {
        // The screen has the last word over the minimum. With a minimum of 900 x 650 and 1366 x
        // 728 available, a stored 800 x 700 becomes 900 x 700, and a stored 2000 x 1200 becomes
        // 1366 x 728.
        const QSize client = QSize(*read.Width, *read.Height).expandedTo(minimumSizeHint());
        if (const QScreen* screen = this->screen())
            resize(client.boundedTo(screen->availableGeometry().size()));
        else
            resize(client);
    }
    // Follows the resizing because PlaceWindow judges the place by the window's present width. A
    // coordinate that was not stored keeps its current value.
    PlaceWindow(QPoint(read.Left.value_or(x()), read.Top.value_or(y())));
    // Only remembered here; the window itself is not maximised by this, and StartMaximized hands
    // the value to whoever shows it.
    m_startMaximized = read.Maximized;
    m_tools->SetLastDirectory(read.LastDirectory);
    if (read.Tool)
        m_tools->SetCurrent(static_cast<std::uint8_t>(*read.Tool));
    m_menus->Recent->SetList(read.Recent);
    // The save wizard is made after this window: it takes the choice in SetModalWindows.
    m_exactCuts = read.ExactCuts;
}

void TMevradaForm::PlaceWindow(QPoint saved)
{
    // A saved place is taken only when enough of the window would lie on a screen that is there
    // now (a monitor may have gone, or the resolution changed): its title bar must be reachable.
    // Otherwise the window stays centred on the screen.
    const QRect frame(saved, frameGeometry().size());
    const QRect titleBar(frame.topLeft(), QSize(frame.width(), 30));
    for (const QScreen* screen : QGuiApplication::screens()) {
        // Each screen is judged alone, with a title bar taken as 30 pixels high. On one screen of
        // 1920 pixels, a window saved at x 1800 shows 120 pixels and is moved there; at x 1850
        // only 70 are left and it is not. A y of -25 leaves 5 rows and is refused as well.
        const QRect visible = screen->availableGeometry().intersected(titleBar);
        if (visible.width() >= 100 && visible.height() >= 10) {
            move(saved);
            return;
        }
    }
}

void TMevradaForm::WriteSettings()
{
    // A maximised window keeps the size it had before, for the next start without maximising.
    const QSize size = isMaximized() ? normalGeometry().size() : this->size();
    // A window of 1000 x 700 that is closed while maximised is stored as 1000 x 700 with the
    // maximised flag set.
    SettingsStore(m_options.SettingsFile).WriteWindowSize(size, isMaximized());
    // The exact-cuts choice comes from the wizard, where the user may have changed it. Without a
    // wizard the value read at start is written back, so that closing the window does not lose it.
    SettingsStore(m_options.SettingsFile)
        .Write(pos(), m_tools->LastDirectory(), m_tools->Current(), m_menus->Recent->List(),
               m_windows.SaveWizardForm != nullptr ? m_windows.SaveWizardForm->ExactCuts()
                                                   : m_exactCuts);
}

// Only the help window and the settings are under the guard. The event goes on to QMainWindow
// outside it, so a failure to store the settings does not keep the window open.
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
    return m_menus->Recent->List();
}

// A request that comes while another file is being opened is dropped, not queued. The tool is
// switched first because FilesDropped acts on the current tool: the Joiner would add the file to
// its list instead of opening it.
void TMevradaForm::OpenFromCommandLine(const std::string& path)
{
    if (Busy())
        return;
    if (CurrentTool() != VisualEditorTool)
        SelectTool(VisualEditorTool);
    FilesDropped({path});
}

// Call it once for a given wizard, as each call connects the wizard's help signal again. Without a
// save wizard m_saveCommands stays null, and the save and export commands do nothing.
void TMevradaForm::SetModalWindows(const ModalWindows& windows)
{
    m_windows = windows;
    if (TSaveWizardForm* save = m_windows.SaveWizardForm) {
        m_saveCommands = std::make_unique<SaveCommands>(Dialogs(), *save, this);
        // From here on the wizard holds the choice, and WriteSettings asks it instead of
        // m_exactCuts.
        save->SetExactCuts(m_exactCuts);
        // The editor never shows stale data about a file a run has replaced.
        m_saveCommands->SetOpenFileReplaced(
            [this](const std::string& path) { OpenInEditor(path); });
        connect(save, &TSaveWizardForm::HelpRequested, this,
                [this](const QString& topic) { ShowHelp(topic); });
    }
    m_editor->SetWindows(m_windows.ProgressForm, m_windows.SplitWizardForm);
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

// Reached from the File menu and from the start buttons of the catalog and batch panels. What
// happens depends on the current tool alone, not on the sender; a tool number without a case does
// nothing.
void TMevradaForm::FileSaveMenuClick()
{
    if (!m_saveCommands)
        return;
    // Copies what the panel shows at the moment of the click. The folder goes along twice, as
    // bytes in the file system's encoding and as the panel's text.
    const auto choice = [](const DirectoryPanel& panel) {
        FolderToolChoice chosen;
        chosen.Folder = QFile::encodeName(panel.Folder()).toStdString();
        chosen.FolderText = panel.FolderText();
        chosen.Mask = panel.Mask().toStdString();
        chosen.SubFolders = panel.SubFolders();
        chosen.CatalogTags = panel.CaptureTag();
        return chosen;
    };
    switch (CurrentTool()) {
    case VisualEditorTool:
        m_saveCommands->SaveSplit(m_state);
        break;
    case JoinerTool:
        m_saveCommands->SaveJoined(m_state);
        break;
    case WavTool:
        m_saveCommands->SaveWav(m_state, m_wavView->WavBesideEachMp3());
        break;
    case CatalogTool:
        m_saveCommands->CreateCatalog(m_state, choice(*m_catalogPanel));
        break;
    case BatchTool:
        m_saveCommands->StartBatch(m_state, choice(*m_batchPanel));
        break;
    }
}

// Before SetModalWindows has supplied the error window the message is dropped. Closing the report
// with anything but OK lets the program go on.
void TMevradaForm::MyExceptionHandler(const QString& message)
{
    TErrorForm* ErrorForm = m_windows.ErrorForm;
    if (ErrorForm == nullptr)
        return;
    ErrorForm->ErrorText->setPlainText(QStringLiteral("Exception Message :\n") + message);
    CentreOverMain(ErrorForm);
    if (ErrorForm->exec() != QDialog::Accepted)
        return;
    // An action in the options replaces the normal ending. Otherwise exit asks the event loop to
    // return with code 0, so the code after the loop still runs.
    if (m_options.Terminate)
        m_options.Terminate();
    else
        QCoreApplication::exit(0);
}

// --- Wiring ---------------------------------------------------------------------------------

void TMevradaForm::ConnectHandlers()
{
    // Every handler runs under the guard: a failure ends the user's action quietly.
    const auto on = [this](auto* sender, auto signal, auto body) {
        // The body is copied into the slot, since it outlives this method, and is called without
        // the signal's arguments. Handlers that need an argument, such as a path or a tool number,
        // are therefore connected directly.
        connect(sender, signal, this, [body] { Guarded(body); });
    };
    const MainMenus& menus = *m_menus;
    ToolModes* tools = m_tools;

    on(menus.FileOpenMenu, &QAction::triggered, [tools] { tools->OpenFileDialog(); });
    on(menus.Exit1, &QAction::triggered, [this] { close(); });
    connect(menus.Recent, &RecentFilesMenu::Chosen, this,
            [tools](const std::string& path) { Guarded([&] { tools->OpenRecent(path); }); });
    connect(m_drops, &FileDrops::Dropped, this,
            [tools](const std::vector<std::string>& paths) { tools->FilesDropped(paths); });

    // The index is captured by value, so each menu item keeps its own tool number after the loop
    // has moved on.
    for (std::uint8_t t = 0; t < menus.ToolItems.size(); ++t)
        on(menus.ToolItems[t], &QAction::triggered, [tools, t] { tools->Select(t); });
    connect(m_toolStrip, &ToolStrip::ToolChosen, this,
            [tools](int t) { Guarded([&] { tools->Select(static_cast<std::uint8_t>(t)); }); });

    // Only the pointer to the topic is kept until the click, so pass string literals and not the
    // buffer of a temporary.
    const auto help = [this](const char* topic) {
        return [this, topic] { ShowHelp(QString::fromLatin1(topic)); };
    };
    on(menus.Introduction1, &QAction::triggered, help("::/Intro.html"));
    on(menus.ToolGuide1, &QAction::triggered, help("::/Tools.html"));
    on(menus.Tutorials1, &QAction::triggered, help("::/Tutorials.html"));
    on(menus.WebSite1, &QAction::triggered, [this] { Dialogs().OpenUrl(QUrl(WebSiteText())); });
    // The window pointer is looked up at the click, because this wiring runs in the constructor,
    // before SetModalWindows can have filled it in.
    on(menus.AboutMevrada1, &QAction::triggered, [this] {
        if (m_windows.AboutMeForm == nullptr)
            return;
        CentreOverMain(m_windows.AboutMeForm);
        m_windows.AboutMeForm->exec();
    });

    // The list commands: each view's buttons act on its own list, the shared popup on the list
    // of the current tool.
    for (ListToolView* view : {m_joinView, m_wavView}) {
        on(view, &ListToolView::Changed, [tools] { tools->Refresh(); });
        connect(view, &ListToolView::ContextMenuRequested, this,
                [this](const QPoint& at) { Guarded([&] { m_menus->PopupMenu4->popup(at); }); });
    }
    // Turns an edit method into a handler that finds its list when the command is chosen. When
    // CurrentList gives null, the command does nothing.
    const auto currentList = [tools](void (ListToolView::*edit)()) {
        return [tools, edit] {
            if (ListToolView* list = tools->CurrentList())
                (list->*edit)();
        };
    };
    on(menus.MoveItemUp1, &QAction::triggered, currentList(&ListToolView::MoveUp));
    on(menus.MoveItemDown1, &QAction::triggered, currentList(&ListToolView::MoveDown));
    on(menus.DeleteItem1, &QAction::triggered, currentList(&ListToolView::Delete));
    on(menus.ClearList1, &QAction::triggered, currentList(&ListToolView::Clear));

    on(m_catalogPanel, &DirectoryPanel::SelectClicked, [tools] { tools->ChooseDirectory(); });
    on(m_batchPanel, &DirectoryPanel::SelectClicked, [tools] { tools->ChooseDirectory(); });
    on(menus.FileSaveMenu, &QAction::triggered, [this] { FileSaveMenuClick(); });
    on(m_catalogPanel, &DirectoryPanel::StartClicked, [this] { FileSaveMenuClick(); });
    on(m_batchPanel, &DirectoryPanel::StartClicked, [this] { FileSaveMenuClick(); });
    // Shared by the File menu and the editor's own request. Both conditions are tested at each
    // use, since the save commands are made after this wiring and the tool can change at any time.
    const auto exportSelection = [this] {
        if (m_saveCommands && CurrentTool() == VisualEditorTool)
            m_saveCommands->ExportSelection(m_state);
    };
    on(menus.FileMP3Menu, &QAction::triggered, exportSelection);
    on(m_editor, &VisualEditorView::ExportRequested, exportSelection);
    const auto inEditor = [this](void (VisualEditorView::*command)()) {
        return [this, command] {
            if (CurrentTool() == VisualEditorTool)
                (m_editor->*command)();
        };
    };
    on(menus.ImportCueSheet1, &QAction::triggered, inEditor(&VisualEditorView::ImportCueSheet));
    on(menus.ImportLabelFile1, &QAction::triggered, inEditor(&VisualEditorView::ImportLabelFile));
    on(menus.ExportCueSheet1, &QAction::triggered, inEditor(&VisualEditorView::ExportCueSheet));
    on(menus.ExportLabelFile1, &QAction::triggered, inEditor(&VisualEditorView::ExportLabelFile));

    // The genre box puts back the genre of the open file in the Visual Editor.
    m_infoPanel->SetGenreOwner([this]() -> const MPEGData* {
        // Asked anew at each genre choice. With another tool or no open file it gives null, and
        // the genre box goes back to its empty entry.
        const bool fileOpen = m_state.Editor.FileOpen();
        return CurrentTool() == VisualEditorTool && fileOpen ? &m_state.OpenFile : nullptr;
    });

    // The Visual Editor, and its commands in the Edit menu.
    VisualEditorView* editor = m_editor;
    // A null entry in the list marks a separator. The menu gets the editor's own action objects,
    // not copies, so a command that the editor enables or disables changes in the menu too.
    for (QAction* command : editor->EditActions()) {
        if (command == nullptr)
            m_menus->Edit1->addSeparator();
        else
            m_menus->Edit1->addAction(command);
    }
    connect(editor, &VisualEditorView::FileAccepted, this,
            [this](const std::string& path) { m_menus->Recent->Add(path); });
    connect(editor, &VisualEditorView::FileShown, this,
            [this](const MPEGData& file) { m_infoPanel->ShowFileInfo(file); });
    connect(editor, &VisualEditorView::ControlsChanged, tools, &ToolModes::ApplyEditorControls);
    connect(editor, &VisualEditorView::HelpRequested, this,
            [this](const QString& topic) { ShowHelp(topic); });
}

} // namespace mevrada
