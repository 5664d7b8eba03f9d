#pragma once
// The current tool of the main window and everything that depends on it: which panels are
// shown, what the File menu's open and save commands are called, which commands are enabled,
// what the information panel and the title show (RefreshToolView), and where opened, dropped
// and recent files go.

#include "editor/editor_state.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace mevrada {

class DialogProvider;
class DirectoryPanel;
class InfoPanel;
class ListToolView;
class MainMenus;
class ToolStrip;
class VisualEditorView;
struct EditorControls;

// The tools of the main window, as stored in the setting "OpenTool".
enum Tool : std::uint8_t
{
    VisualEditorTool = 0,
    JoinerTool = 1,
    WavTool = 2,
    CatalogTool = 3,
    BatchTool = 4,
};

// The views of the five tools and the information column, built by the main window.
struct ToolPanels
{
    VisualEditorView* Editor = nullptr;
    ListToolView* Join = nullptr;
    ListToolView* Wav = nullptr;
    DirectoryPanel* Catalog = nullptr;
    DirectoryPanel* Batch = nullptr;
    InfoPanel* Info = nullptr;
    ToolStrip* Strip = nullptr; // marks the tool shown
};

class ToolModes : public QObject
{
    Q_OBJECT
public:
    // `window` shows the title and parents the dialogs; every argument must outlive this.
    ToolModes(QWidget& window, EditorState& state, MainMenus& menus, DialogProvider& dialogs,
              const ToolPanels& panels);

    std::uint8_t Current() const { return m_current; }
    // Sets the tool and refreshes (a value above 4, from a damaged setting, leaves every control
    // as it is). SetCurrent only sets it, for the settings read before the first refresh.
    void Select(std::uint8_t tool);
    void SetCurrent(std::uint8_t tool) { m_current = tool; }
    // Brings every tool-dependent control into line with the current tool and its data.
    void Refresh();
    // The editor's states of the File menu's commands, while it is the tool.
    void ApplyEditorControls(const EditorControls& controls);
    // The list of the Joiner or the WAV tool while it is current, otherwise nullptr.
    ListToolView* CurrentList() const;

    // The folder the open dialogs start in ("" for none).
    const QString& LastDirectory() const { return m_lastDirectory; }
    void SetLastDirectory(const QString& folder) { m_lastDirectory = folder; }

    // The File menu's open command: a file for the editor, files for a list, a folder for the
    // catalogue and batch tools.
    void OpenFileDialog();
    // The folder of the catalogue or batch tool, through the folder dialog.
    void ChooseDirectory();
    void OpenInEditor(const std::string& path);
    // Files from outside (a drop, the command line), in order: the editor opens the first, the
    // two lists add them all, the other tools ignore them.
    void FilesDropped(const std::vector<std::string>& paths);
    // A recent file: opened in the editor or added to the current list.
    void OpenRecent(const std::string& path);
    // True while a file is being opened (analysis and scan).
    bool Busy() const;

private:
    void AddFiles(const std::vector<std::string>& paths, bool dropped);
    void RefreshListTool(ListToolView& view, bool joiner);
    void RefreshDirectoryTool(DirectoryPanel& panel);
    void SetTitleFor(const MPEGData* shown);

    QWidget& m_window;
    EditorState& m_state;
    MainMenus& m_menus;
    DialogProvider& m_dialogs;
    ToolPanels m_panels;
    std::uint8_t m_current = VisualEditorTool;
    QString m_lastDirectory;
};

} // namespace mevrada
