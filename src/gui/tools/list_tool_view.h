#pragma once
// The tool view of the MP3 Joiner or the MP3 -> WAV tool: the list panels over a FileList of the
// core, the files added to it (with the message for those that cannot be), and the edits of its
// rows by the panel's buttons or the list's popup menu.

#include "analysis/analysis_file.h"
#include "editor/file_list.h"
#include "gui/tools/file_list_panel.h"

#include <QObject>

#include <string>
#include <vector>

namespace mevrada {

class DialogProvider;

class ListToolView : public QObject
{
    Q_OBJECT
public:
    // Builds the panels in `workArea`; `list` and `file` (the analyser's handle) must outlive it.
    ListToolView(FileList& list, AnalysisFile& file, DialogProvider& dialogs, QWidget* workArea,
                 const QRect& listPlace, const QRect& infoPlace);

    // Analyses and adds the files in order; tells the user about those that were refused (a
    // mix of MPEG versions or layers, a file that is not valid or cannot be read).
    void AddFiles(const std::vector<std::string>& paths, bool dropped);
    // The edits of the selected row; the moved row stays selected, nothing is after a delete.
    void MoveUp();
    void MoveDown();
    void Delete();
    void Clear();

    void SetActive(bool active) { m_panel->SetVisible(active); }
    std::vector<QWidget*> DropTargets() const { return m_panel->DropTargets(); }
    // The selected row (-1 for none) and its record (an empty one for none).
    int SelectedRow() const { return m_panel->SelectedRow(); }
    const MPEGData& Selected() const { return m_list.Record(SelectedRow()); }
    int Count() const { return m_list.Count(); }
    // The WAV tool's placement: true for "Beside Each MP3".
    bool WavBesideEachMp3() const { return m_panel->WavBesideEachMp3(); }
    // Shows the totals and enables the buttons; returns the states for the popup menu.
    ListCommands UpdateControls() { return m_panel->UpdateControls(m_list); }

signals:
    // The rows or the selection changed.
    void Changed();
    // A right click on the list, at a global position.
    void ContextMenuRequested(const QPoint& globalPos);

private:
    void Edit(bool (FileList::*edit)(int), int moveSelectionBy, bool keepSelection);

    FileList& m_list;
    AnalysisFile& m_file;
    DialogProvider& m_dialogs;
    FileListPanel* m_panel; // a child of the work area
};

} // namespace mevrada
