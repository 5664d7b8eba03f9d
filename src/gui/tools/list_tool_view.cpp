/*
 * Keeps a file list and its panel in step: each command changes the list first, redraws the panel
 * from it with ShowList, then emits Changed so that listeners can refresh. Button clicks pass
 * through the Guarded wrapper to the same public methods that outside callers use, while selection
 * changes and menu requests are passed on as signals. Added files are analysed one by one through
 * the shared analyser handle.
 */
#include "gui/tools/list_tool_view.h"

#include "analysis/analyser.h"
#include "gui/dialog_provider.h"
#include "gui/guard.h"

#include <QWidget>

namespace mevrada {

namespace {
const QString MixMessage = QStringLiteral("You Cannot Mix MPEG Versions or Layers.");
// After a drop the message has no full stop.
const QString MixMessageAfterDrop = QStringLiteral("You Cannot Mix MPEG Versions or Layers");
} // namespace

ListToolView::ListToolView(FileList& list, AnalysisFile& file, DialogProvider& dialogs,
                           QWidget* workArea, const QRect& listPlace, const QRect& infoPlace)
    : QObject(workArea), m_list(list), m_file(file), m_dialogs(dialogs),
      m_panel(new FileListPanel(list.ListKind(), workArea, listPlace, infoPlace))
{
    // The body is copied into the slot because the parameters of this helper are gone by the time
    // a click arrives.
    const auto on = [this](auto signal, auto body) {
        connect(m_panel, signal, this, [body] { Guarded(body); });
    };
    on(&FileListPanel::MoveUpClicked, [this] { MoveUp(); });
    on(&FileListPanel::MoveDownClicked, [this] { MoveDown(); });
    on(&FileListPanel::DeleteClicked, [this] { Delete(); });
    on(&FileListPanel::ClearClicked, [this] { Clear(); });
    connect(m_panel, &FileListPanel::SelectionChanged, this, &ListToolView::Changed);
    connect(m_panel, &FileListPanel::ContextMenuRequested, this,
            &ListToolView::ContextMenuRequested);
}

// Shows at most one message however many files fail; a mix takes precedence over an invalid file,
// and of the invalid ones only the first is named.
void ListToolView::AddFiles(const std::vector<std::string>& paths, bool dropped)
{
    bool mixed = false;
    QString refused; // the message for the first file that was not valid
    for (const std::string& path : paths) {
        // Declared inside the loop so that no file starts with data left from the one before.
        MPEGData record;
        AnalysisProblem problem;
        if (AnalyseFile(m_file, path, record, problem) != ValidMpegFile) {
            if (refused.isEmpty())
                refused = NotOpenedMessage(path, problem.Reason);
            continue;
        }
        if (m_list.Add(record) == MixedVersionOrLayer)
            mixed = true;
    }
    m_panel->ShowList(m_list, m_panel->SelectedRow());
    QWidget* window = m_panel->DropTargets().front()->window();
    if (mixed)
        m_dialogs.Information(window, dropped ? MixMessageAfterDrop : MixMessage);
    else if (!refused.isEmpty())
        m_dialogs.Information(window, refused);
    emit Changed();
}

// When the edit returns false, nothing is redrawn and no signal is sent. Otherwise the selection
// follows the row: moving row 2 down calls ShowList with 2 + 1 = 3, while a delete passes -1.
void ListToolView::Edit(bool (FileList::*edit)(int), int moveSelectionBy, bool keepSelection)
{
    const int row = m_panel->SelectedRow();
    if (!(m_list.*edit)(row))
        return;
    m_panel->ShowList(m_list, keepSelection ? row + moveSelectionBy : -1);
    emit Changed();
}

void ListToolView::MoveUp()
{
    Edit(&FileList::MoveUp, -1, true);
}

void ListToolView::MoveDown()
{
    Edit(&FileList::MoveDown, 1, true);
}

void ListToolView::Delete()
{
    Edit(&FileList::Delete, 0, false);
}

void ListToolView::Clear()
{
    m_list.Clear();
    m_panel->ShowList(m_list, -1);
    emit Changed();
}

} // namespace mevrada
