/*
 * Keeps the number of the current tool and uses it in two ways. Refresh pushes it outwards, to the
 * captions, panels, command states, information panel and title; the opening methods use it to
 * decide whether a path goes to the editor, to a list or nowhere. The tools' data stays in their
 * views and in the shared editor state, and is read again on each refresh. Code that changes such
 * data has to call Refresh for the window to follow.
 */
#include "shell/tool_modes.h"

#include "base/file_names.h"
#include "gui/dialog_provider.h"
#include "gui/editor/visual_editor_view.h"
#include "gui/tools/directory_panel.h"
#include "gui/tools/info_panel.h"
#include "gui/tools/list_tool_view.h"
#include "shell/local_paths.h"
#include "shell/main_menus.h"
#include "shell/recent_files_menu.h"
#include "shell/tool_strip.h"

#include <QDir>
#include <QFileInfo>
#include <QWidget>

namespace mevrada {

namespace {

const QString BaseTitle = QStringLiteral("Mevrada");

// A file name for titles; bytes that are not UTF-8 show as replacement characters.
QString DisplayName(const std::string& path)
{
    // The folder is cut off first, so the limit of 50 characters applies to the name alone: one of
    // 60 becomes 6 characters, "..." and the last 41.
    return QString::fromStdString(ShortenName(FileNamePart(path), NameForm::Long));
}

} // namespace

// The panel pointers are copied, so they must be filled in before this runs. Refresh checks Strip
// alone for null and uses the others directly. Nothing is refreshed yet.
ToolModes::ToolModes(QWidget& window, EditorState& state, MainMenus& menus, DialogProvider& dialogs,
                     const ToolPanels& panels)
    : QObject(&window), m_window(window), m_state(state), m_menus(menus), m_dialogs(dialogs),
      m_panels(panels)
{
    setObjectName(QStringLiteral("ToolModes"));
}

void ToolModes::Select(std::uint8_t tool)
{
    m_current = tool;
    Refresh();
}

void ToolModes::Refresh()
{
    const std::uint8_t tool = m_current;
    if (tool > BatchTool)
        return;

    m_menus.ShowToolCaptions(tool);
    if (m_panels.Strip != nullptr)
        m_panels.Strip->ShowCurrent(tool);
    m_panels.Editor->SetActive(tool == VisualEditorTool);
    m_panels.Join->SetActive(tool == JoinerTool);
    m_panels.Wav->SetActive(tool == WavTool);
    m_panels.Catalog->setVisible(tool == CatalogTool);
    m_panels.Batch->setVisible(tool == BatchTool);
    // Recent entries are files, which the catalogue and batch tools have no use for.
    m_menus.Recent->SetEnabled(tool <= WavTool);

    switch (tool) {
    case VisualEditorTool: {
        const MPEGData& open = m_state.OpenFile;
        m_panels.Info->ShowFileInfo(open);
        // Without an open file the title falls back to the bare program name.
        SetTitleFor(m_state.Editor.FileOpen() ? &open : nullptr);
        m_panels.Editor->Refresh();
        break;
    }
    case JoinerTool:
        RefreshListTool(*m_panels.Join, true);
        break;
    case WavTool:
        RefreshListTool(*m_panels.Wav, false);
        break;
    case CatalogTool:
        RefreshDirectoryTool(*m_panels.Catalog);
        break;
    case BatchTool:
        RefreshDirectoryTool(*m_panels.Batch);
        break;
    default:
        break;
    }
}

void ToolModes::RefreshListTool(ListToolView& view, bool joiner)
{
    // With no row selected, the view's record still goes to the information panel, but the title
    // names no file.
    const MPEGData& shown = view.Selected();
    m_panels.Info->ShowFileInfo(shown);
    SetTitleFor(view.SelectedRow() >= 0 ? &shown : nullptr);
    // Joining needs two files; converting one.
    m_menus.SetSaveCommandsEnabled(view.Count() >= (joiner ? 2 : 1), false);
    m_menus.SetMarkerFileCommandsEnabled(false);
    // UpdateControls returns which list commands are possible now, and the popup menu takes over
    // the same answer.
    m_menus.SetListCommandsEnabled(view.UpdateControls());
}

void ToolModes::RefreshDirectoryTool(DirectoryPanel& panel)
{
    // An empty record replaces the details of whichever file the previous tool was showing.
    m_panels.Info->ShowFileInfo(MPEGData{});
    SetTitleFor(nullptr);
    // One condition drives both the menu's save command and the panel's own start control, so the
    // two agree.
    const bool chosen = !panel.Folder().isEmpty();
    m_menus.SetSaveCommandsEnabled(chosen, false);
    m_menus.SetMarkerFileCommandsEnabled(false);
    panel.SetStartEnabled(chosen);
}

void ToolModes::ApplyEditorControls(const EditorControls& controls)
{
    // Without this test, editor states arriving while a list is current would overwrite those set
    // by RefreshListTool.
    if (m_current == VisualEditorTool) {
        m_menus.SetSaveCommandsEnabled(controls.FileOpen, controls.SectionCommands);
        m_menus.SetMarkerFileCommandsEnabled(controls.FileOpen);
    }
}

void ToolModes::SetTitleFor(const MPEGData* shown)
{
    QString title = BaseTitle;
    if (shown != nullptr)
        title += QStringLiteral(" - '") + DisplayName(shown->FileName) + QStringLiteral("'");
    // Skips the call when the text is the same, as repeated refreshes often produce it.
    if (m_window.windowTitle() != title)
        m_window.setWindowTitle(title);
}

ListToolView* ToolModes::CurrentList() const
{
    if (m_current == JoinerTool)
        return m_panels.Join;
    if (m_current == WavTool)
        return m_panels.Wav;
    return nullptr;
}

// Events can be handled while a file is still being opened, so the dialog, drop, recent-file and
// list-adding paths ask this before they start.
bool ToolModes::Busy() const
{
    return m_panels.Editor->Busy();
}

// --- Opening files --------------------------------------------------------------------------

void ToolModes::OpenFileDialog()
{
    if (Busy())
        return;
    if (m_current == CatalogTool || m_current == BatchTool) {
        ChooseDirectory();
        return;
    }
    // Tools 3 and 4 have returned above, so this stops just numbers beyond the known tools.
    if (m_current > WavTool)
        return;
    OpenFilesRequest request;
    request.Title = m_current == VisualEditorTool ? tr("Open MP3") : tr("Add MP3");
    // A remembered folder that has since been removed is not passed on; the request then keeps its
    // default start.
    if (!m_lastDirectory.isEmpty() && QDir(m_lastDirectory).exists())
        request.StartFolder = m_lastDirectory;
    request.Filters = {tr("MP3 Files (*.mp3 *.MP3)"), tr("All Files (*)")};
    request.Multiple = m_current != VisualEditorTool;
    const QStringList files = m_dialogs.OpenFiles(&m_window, request);
    // An empty result means nothing was chosen, and the remembered folder stays as it was.
    if (files.isEmpty())
        return;
    m_lastDirectory = QFileInfo(files.first()).absolutePath();
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(LocalPathBytes(file));
    if (m_current == VisualEditorTool)
        OpenInEditor(paths.front());
    else
        AddFiles(paths, false);
}

void ToolModes::ChooseDirectory()
{
    DirectoryPanel* panel = nullptr;
    QString title;
    if (m_current == CatalogTool) {
        panel = m_panels.Catalog;
        title = tr("Select Directory to Catalog:");
    } else if (m_current == BatchTool) {
        panel = m_panels.Batch;
        title = tr("Select Directory for Batch Mode:");
    } else {
        return;
    }
    // Starts from the tool's own folder if it has one, otherwise from where files were last
    // opened.
    const QString start = panel->Folder().isEmpty() ? m_lastDirectory : panel->Folder();
    const QString folder = m_dialogs.ChooseFolder(&m_window, title, start);
    // Cancelling keeps the previous folder. cleanPath tidies the text, so "a//b/../c" is stored as
    // "a/c".
    if (!folder.isEmpty())
        panel->SetFolder(QDir::cleanPath(folder));
    Refresh();
}

void ToolModes::OpenInEditor(const std::string& path)
{
    // A failed open skips the refresh.
    if (m_panels.Editor->Open(path))
        Refresh();
}

void ToolModes::AddFiles(const std::vector<std::string>& paths, bool dropped)
{
    if (Busy())
        return;
    // CurrentList is null outside the Joiner and WAV tools, and the paths are then ignored.
    if (ListToolView* list = CurrentList())
        list->AddFiles(paths, dropped);
}

void ToolModes::FilesDropped(const std::vector<std::string>& paths)
{
    // The emptiness test protects front() below.
    if (paths.empty() || Busy())
        return;
    if (m_current == VisualEditorTool)
        OpenInEditor(paths.front());
    else
        AddFiles(paths, true);
}

void ToolModes::OpenRecent(const std::string& path)
{
    if (Busy())
        return;
    if (m_current == VisualEditorTool)
        OpenInEditor(path);
    else
        AddFiles({path}, false);
}

} // namespace mevrada
