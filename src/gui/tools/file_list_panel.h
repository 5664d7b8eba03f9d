#pragma once
// The two panels of the MP3 Joiner or the MP3 -> WAV tool: the file list above, and below it the
// list's totals with the buttons that edit the list. They show a FileList of the core; the main
// window applies the edits to it.

#include "editor/file_list.h"

#include <QObject>
#include <QRect>

#include <vector>

class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;

namespace mevrada {

class CollapsiblePanel;
class FileListBox;

// Which of the list commands can act on the list as it stands.
struct ListCommands
{
    bool Clear = false;
    bool Delete = false;
    bool MoveUp = false;
    bool MoveDown = false;
};

class FileListPanel : public QObject
{
    Q_OBJECT
public:
    // Builds both panels in `workArea` at the given places.
    FileListPanel(FileList::Kind kind, QWidget* workArea, const QRect& listPlace,
                  const QRect& infoPlace);

    void SetVisible(bool visible);
    // The widgets that take dropped files: the whole list, its column headings included.
    std::vector<QWidget*> DropTargets() const;

    // Rebuilds the rows from `list` and selects row `select` (-1: none).
    void ShowList(const FileList& list, int select);
    // The selected row, -1 for none.
    int SelectedRow() const;
    // Shows the totals of `list` and enables the buttons for it and the selected row; returns
    // the same states for the list's pop-up menu.
    ListCommands UpdateControls(const FileList& list);

    // WAV tool only: true when the WAV files go beside each MP3 ("Beside Each MP3").
    bool WavBesideEachMp3() const;

signals:
    void MoveUpClicked();
    void MoveDownClicked();
    void DeleteClicked();
    void ClearClicked();
    void SelectionChanged();
    // A right click on the list, at a global position.
    void ContextMenuRequested(const QPoint& globalPos);

private:
    QPushButton* AddButton(QWidget* body, const char* name, const QString& caption);

    FileList::Kind m_kind;
    CollapsiblePanel* m_listPanel;
    CollapsiblePanel* m_infoPanel;
    FileListBox* m_box;
    QLabel* m_count;                     // JoinTxt1 / WavTxt1
    QLabel* m_length = nullptr;          // JoinTxt2
    QLabel* m_size = nullptr;            // JoinTxt3
    QRadioButton* m_oneFolder = nullptr; // Wav_Radio1
    QRadioButton* m_beside = nullptr;    // Wav_Radio2
    QPushButton* m_moveUp;
    QPushButton* m_moveDown;
    QPushButton* m_delete;
    QPushButton* m_clear;
};

} // namespace mevrada
