#pragma once
// The main window's menu bar (File, Tools, Help with the recent files) and the popup menu of the
// two file lists. It builds the items, names them, and sets their captions and enabled states;
// what the items do is wired by the main window.

#include <QObject>

#include <array>
#include <cstdint>

class QAction;
class QMainWindow;
class QMenu;

namespace mevrada {

struct ListCommands;
class RecentFilesMenu;

class MainMenus : public QObject
{
    Q_OBJECT
public:
    // Builds the menus into the window's menu bar; the list popup is a child of the window.
    explicit MainMenus(QMainWindow& window);

    // The captions of the File menu's open and save commands for tool 0..4.
    void ShowToolCaptions(std::uint8_t tool);
    void SetSaveCommandsEnabled(bool save, bool exportSelection);
    // The marker file commands: with a file open in the Visual Editor.
    void SetMarkerFileCommandsEnabled(bool enabled);
    // The list popup's items, as the current list allows them.
    void SetListCommandsEnabled(const ListCommands& commands);

    QMenu* File1;
    QAction* FileOpenMenu;
    QAction* FileSaveMenu;
    QAction* FileMP3Menu;
    // The Visual Editor's markers from and to cue sheets and label files.
    QAction* ImportCueSheet1;
    QAction* ImportLabelFile1;
    QAction* ExportCueSheet1;
    QAction* ExportLabelFile1;
    RecentFilesMenu* Recent;
    QAction* Exit1;
    // Filled by the main window with the Visual Editor's commands (undo, redo, the keys).
    QMenu* Edit1;
    QMenu* Tools1;
    std::array<QAction*, 5> ToolItems; // VisualEditor1, MP3Joiner1, MP3WAV1, MP3Catalog1,
                                       // BatchMode1
    QMenu* Help1;
    QAction* Introduction1;
    QAction* ToolGuide1;
    QAction* Tutorials1;
    QAction* WebSite1;
    QAction* AboutMevrada1;
    QMenu* PopupMenu4; // the two lists'
    QAction* MoveItemUp1;
    QAction* MoveItemDown1;
    QAction* DeleteItem1;
    QAction* ClearList1;
};

} // namespace mevrada
