#pragma once
// The main window: the tool strip, the work area of the current tool, the information panel,
// and the File, Tools and Help menus. It composes the panels and switches between the tools;
// the rules of the work it starts live in the core and in the panels.

#include "base/file_names.h"
#include "editor/editor_state.h"
#include "shell/help_viewer.h"
#include "shell/recent_files.h"
#include "shell/shell_options.h"

#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QMenu;

namespace mevrada {

class DialogProvider;
struct ListCommands;
class DirectoryPanel;
class FileDrops;
class ListToolView;
class RecentFilesMenu;
class InfoPanel;
class TAboutMeForm;
class TErrorForm;
class TProgressForm;
class TSaveWizardForm;
class TSplitWizardForm;
class SaveCommands;
class ToolStrip;
class VisualEditorView;

// The tools of the main window, as stored in the setting "OpenTool".
enum Tool : std::uint8_t
{
    VisualEditorTool = 0,
    JoinerTool = 1,
    WavTool = 2,
    CatalogTool = 3,
    BatchTool = 4,
};

// The modal windows that start-up creates after the main window; they belong to it.
struct ModalWindows
{
    TErrorForm* ErrorForm = nullptr;
    TProgressForm* ProgressForm = nullptr;
    TSplitWizardForm* SplitWizardForm = nullptr;
    TSaveWizardForm* SaveWizardForm = nullptr;
    TAboutMeForm* AboutMeForm = nullptr;
};

class TMevradaForm : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window over `state` (which must outlive it) and runs FormCreate: reads the
    // settings, builds the recent-file menu, makes the display and the two lists accept dropped
    // files, installs the error report handler and brings the controls into line with the last
    // used tool.
    TMevradaForm(const ShellOptions& options, EditorState& state, QWidget* parent = nullptr);
    ~TMevradaForm() override;

    // Takes the modal windows and connects the split wizard to the editor's menus and help.
    void SetModalWindows(const ModalWindows& windows);
    const ModalWindows& Windows() const { return m_windows; }

    // Full analysis of the file at `path` (the file system's bytes); on success it becomes the
    // open file of the Visual Editor, otherwise the user is told it is not valid.
    void OpenInEditor(const std::string& path);
    // Files given to the program from outside (a drop, the command line), in order: the Visual
    // Editor opens the first, the Joiner and WAV tools add them all, the other tools ignore them.
    void FilesDropped(const std::vector<std::string>& paths);
    // The file named on the command line: the Visual Editor becomes the tool and opens it.
    void OpenFromCommandLine(const std::string& path);
    // True while a file is being opened (analysis and scan).
    bool Busy() const;

    void SelectTool(std::uint8_t tool);
    std::uint8_t CurrentTool() const { return m_currentTool; }
    // The folder the open dialog starts in ("" for none).
    const QString& LastDirectory() const { return m_lastDirectory; }
    const RecentList& RecentFiles() const;

    // Shows a help topic such as "::/Intro.html"; nothing without help pages.
    void ShowHelp(const QString& topic);
    void CentreOverMain(QWidget* form) const;
    // Shows an unexpected failure in the error report; OK there ends the program.
    void MyExceptionHandler(const QString& message);
    DialogProvider& Dialogs() const { return *m_dialogs; }
    HelpViewer& Help() { return m_help; }

protected:
    // FormClose: closes the help window and writes the settings.
    void closeEvent(QCloseEvent* event) override;

private:
    // Construction (main_form_build.cpp).
    void BuildMenus();
    void ConnectHandlers();

    // FormCreate and the settings.
    void FormCreate();
    void ReadSettings();
    void WriteSettings();
    void PlaceWindow(QPoint saved);

    // Recent files.
    void OpenRecent(const std::string& path);

    // Opening files and the lists (file_lists.cpp).
    void OpenFileDialog();
    void ChooseDirectory();
    void AddFiles(const std::vector<std::string>& paths, bool dropped);
    ListToolView& ListView(Tool list);

    // FileSaveMenuClick (also Catalog_Create and Batch_Go): the current tool's save command.
    void FileSaveMenuClick();
    // The editor's states of the File menu's commands, while it is the tool.
    void ApplyEditorControls(const EditorControls& controls);
    void RefreshToolView();
    void RefreshListTool(Tool list);
    void SetTitleFor(const MPEGData* shown);
    void SetListCommandsEnabled(const ListCommands& commands);

    ShellOptions m_options;
    EditorState& m_state;
    std::unique_ptr<DialogProvider> m_ownDialogs;
    DialogProvider* m_dialogs;
    HelpViewer m_help;
    ModalWindows m_windows;
    std::unique_ptr<SaveCommands> m_saveCommands; // with the save wizard
    FileDrops* m_drops;                           // the display and the two lists

    QString m_lastDirectory;
    std::uint8_t m_currentTool = VisualEditorTool;
    RecentFilesMenu* m_recent = nullptr;

    // Menus.
    QMenu* File1;
    QAction* FileOpenMenu;
    QAction* FileSaveMenu;
    QAction* FileMP3Menu;
    QAction* Exit1;
    QMenu* Tools1;
    std::array<QAction*, 5>
        ToolItems; // VisualEditor1, MP3Joiner1, MP3WAV1, MP3Catalog1, BatchMode1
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

    // Panels.
    ToolStrip* m_toolStrip;
    InfoPanel* m_infoPanel;
    ListToolView* m_joinView;
    ListToolView* m_wavView;
    DirectoryPanel* m_catalogPanel;
    DirectoryPanel* m_batchPanel;

    VisualEditorView* m_editor;
};

} // namespace mevrada
