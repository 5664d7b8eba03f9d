// Opening files, dropped files and the Joiner and WAV lists.

#include "analysis/analyser.h"
#include "editor/gui/visual_editor_view.h"
#include "gui/dialog_provider.h"
#include "gui/guard.h"
#include "shell/directory_panel.h"
#include "shell/file_list_panel.h"
#include "shell/info_panel.h"
#include "shell/local_paths.h"
#include "shell/main_form.h"

#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>

#include <algorithm>

namespace mevrada {

namespace {

const QString MixMessage = QStringLiteral("You Cannot Mix MPEG Versions or Layers.");
// After a drop the message has no full stop.
const QString MixMessageAfterDrop = QStringLiteral("You Cannot Mix MPEG Versions or Layers");

} // namespace

void TMevradaForm::OpenFileDialog()
{
    if (Busy())
        return;
    if (m_currentTool == CatalogTool || m_currentTool == BatchTool) {
        ChooseDirectory();
        return;
    }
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
    if (!folder.isEmpty())
        panel->SetFolder(QDir::cleanPath(folder));
    RefreshToolView();
}

void TMevradaForm::OpenInEditor(const std::string& path)
{
    if (m_editor->Open(path))
        RefreshToolView();
}

void TMevradaForm::OpenFromCommandLine(const std::string& path)
{
    if (Busy())
        return;
    if (m_currentTool != VisualEditorTool)
        SelectTool(VisualEditorTool);
    FilesDropped({path});
}

void TMevradaForm::AddFiles(const std::vector<std::string>& paths, bool dropped)
{
    if (Busy())
        return;
    if (m_currentTool != JoinerTool && m_currentTool != WavTool)
        return;
    const auto tool = static_cast<Tool>(m_currentTool);
    FileList& list = List(tool);
    bool mixed = false;
    QString refused; // the message for the first file that was not valid
    for (const std::string& path : paths) {
        MPEGData record;
        std::string whyNot;
        if (AnalyseFile(m_state.File, path, record, whyNot) != ValidMpegFile) {
            if (refused.isEmpty())
                refused = NotOpenedMessage(path, whyNot);
            continue;
        }
        if (list.Add(record) == MixedVersionOrLayer)
            mixed = true;
    }
    FileListPanel& panel = ListPanel(tool);
    panel.ShowList(list, panel.SelectedRow());
    if (mixed)
        Dialogs().Information(this, dropped ? MixMessageAfterDrop : MixMessage);
    else if (!refused.isEmpty())
        Dialogs().Information(this, refused);
    RefreshToolView();
}

void TMevradaForm::FilesDropped(const std::vector<std::string>& paths)
{
    if (paths.empty() || Busy())
        return;
    if (m_currentTool == VisualEditorTool)
        OpenInEditor(paths.front());
    else if (m_currentTool == JoinerTool || m_currentTool == WavTool)
        AddFiles(paths, true);
}

bool TMevradaForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool target =
        std::find(m_dropTargets.begin(), m_dropTargets.end(), watched) != m_dropTargets.end();
    if (!target)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!DroppedLocalFiles(drag->mimeData()).empty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const std::vector<std::string> files = DroppedLocalFiles(drop->mimeData());
        drop->acceptProposedAction();
        // Opening may show a message box; it waits until the drag has finished.
        QMetaObject::invokeMethod(
            this, [this, files] { Guarded([&] { FilesDropped(files); }); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

// --- The two lists --------------------------------------------------------------------------

FileList& TMevradaForm::List(Tool list)
{
    return list == JoinerTool ? m_state.JoinList : m_state.WavList;
}

FileListPanel& TMevradaForm::ListPanel(Tool list)
{
    return list == JoinerTool ? *m_joinPanels : *m_wavPanels;
}

void TMevradaForm::EditList(Tool list, bool (FileList::*edit)(int),
                            std::optional<int> moveSelectionBy)
{
    FileListPanel& panel = ListPanel(list);
    const int row = panel.SelectedRow();
    if (!(List(list).*edit)(row))
        return;
    panel.ShowList(List(list), moveSelectionBy ? row + *moveSelectionBy : -1);
    RefreshToolView();
}

void TMevradaForm::MoveItemUp(Tool list)
{
    EditList(list, &FileList::MoveUp, -1); // the moved row stays selected
}

void TMevradaForm::MoveItemDown(Tool list)
{
    EditList(list, &FileList::MoveDown, 1);
}

void TMevradaForm::DeleteItem(Tool list)
{
    EditList(list, &FileList::Delete, std::nullopt); // nothing is selected afterwards
}

void TMevradaForm::ClearList(Tool list)
{
    List(list).Clear();
    ListPanel(list).ShowList(List(list), -1);
    RefreshToolView();
}

} // namespace mevrada
