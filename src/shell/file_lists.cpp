// Opening files, dropped files and the Joiner and WAV lists.

#include "analysis/analyser.h"
#include "editor/gui/visual_editor_view.h"
#include "gui/dialog_provider.h"
#include "gui/guard.h"
#include "shell/directory_panel.h"
#include "shell/info_panel.h"
#include "shell/list_tool_view.h"
#include "shell/local_paths.h"
#include "shell/main_form.h"

#include <QDir>
#include <QFileInfo>

namespace mevrada {

// Catalog and batch work on a folder and go to ChooseDirectory; the editor opens one file, the
// joiner and WAV tools add one or more.
void TMevradaForm::OpenFileDialog()
{
    if (Busy())
        return;
    if (m_currentTool == CatalogTool || m_currentTool == BatchTool) {
        ChooseDirectory();
        return;
    }
    // This relies on the order of the Tool values: a tool numbered above WavTool opens no files
    // here.
    if (m_currentTool > WavTool)
        return;
    OpenFilesRequest request;
    request.Title = m_currentTool == VisualEditorTool ? tr("Open MP3") : tr("Add MP3");
    if (!m_lastDirectory.isEmpty() && QDir(m_lastDirectory).exists())
        request.StartFolder = m_lastDirectory;
    request.Filters = {tr("MP3 Files (*.mp3 *.MP3)"), tr("All Files (*)")};
    request.Multiple = m_currentTool != VisualEditorTool;
    const QStringList files = Dialogs().OpenFiles(this, request);
    if (files.isEmpty())
        return;
    // Remembered for the next dialog; ChooseDirectory also starts here when its panel has no
    // folder yet.
    m_lastDirectory = QFileInfo(files.first()).absolutePath();
    std::vector<std::string> paths;
    for (const QString& file : files)
        paths.push_back(LocalPathBytes(file));
    if (m_currentTool == VisualEditorTool)
        OpenInEditor(paths.front());
    else
        AddFiles(paths, false);
}

void TMevradaForm::ChooseDirectory()
{
    DirectoryPanel* panel = nullptr;
    QString title;
    if (m_currentTool == CatalogTool) {
        panel = m_catalogPanel;
        title = tr("Select Directory to Catalog:");
    } else if (m_currentTool == BatchTool) {
        panel = m_batchPanel;
        title = tr("Select Directory for Batch Mode:");
    } else {
        return;
    }
    const QString start = panel->Folder().isEmpty() ? m_lastDirectory : panel->Folder();
    const QString folder = Dialogs().ChooseFolder(this, title, start);
    // An empty answer means that no folder was chosen, and the panel keeps the one it has.
    if (!folder.isEmpty())
        panel->SetFolder(QDir::cleanPath(folder));
    RefreshToolView();
}

void TMevradaForm::OpenInEditor(const std::string& path)
{
    // The view is refreshed only when the editor reports success.
    if (m_editor->Open(path))
        RefreshToolView();
}

void TMevradaForm::OpenFromCommandLine(const std::string& path)
{
    if (Busy())
        return;
    // The tool is switched first, because FilesDropped chooses what to do by m_currentTool.
    if (m_currentTool != VisualEditorTool)
        SelectTool(VisualEditorTool);
    FilesDropped({path});
}

void TMevradaForm::AddFiles(const std::vector<std::string>& paths, bool dropped)
{
    if (Busy() || (m_currentTool != JoinerTool && m_currentTool != WavTool))
        return;
    ListView(static_cast<Tool>(m_currentTool)).AddFiles(paths, dropped);
}

void TMevradaForm::FilesDropped(const std::vector<std::string>& paths)
{
    if (paths.empty() || Busy())
        return;
    // The editor takes the first of several files and ignores the rest; the lists are given them
    // all, and with other tools the drop does nothing.
    if (m_currentTool == VisualEditorTool)
        OpenInEditor(paths.front());
    else if (m_currentTool == JoinerTool || m_currentTool == WavTool)
        AddFiles(paths, true);
}

ListToolView& TMevradaForm::ListView(Tool list)
{
    // Every value but JoinerTool yields the WAV view, so the caller checks the tool first, as
    // AddFiles does.
    return list == JoinerTool ? *m_joinView : *m_wavView;
}

} // namespace mevrada
