#pragma once
// The main window: the tool strip, the work area of the current tool, the information panel,
// and the File, Tools and Help menus. It composes the panels and switches between the tools;
// the rules of the work it starts live in the core and in the panels.

#include "editor/editor_state.h"
#include "shell/help_viewer.h"
#include "shell/recent_files.h"
#include "shell/shell_options.h"
#include "shell/tool_modes.h"

#include <QMainWindow>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mevrada {

class DialogProvider;
class FileDrops;
class MainMenus;
class TAboutMeForm;
class TErrorForm;
class TProgressForm;
class TSaveWizardForm;
class TSplitWizardForm;
class SaveCommands;
class ToolStrip;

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
    void OpenInEditor(const std::string& path) { m_tools->OpenInEditor(path); }
    // Files given to the program from outside (a drop, the command line), in order: the Visual
    // Editor opens the first, the Joiner and WAV tools add them all, the other tools ignore them.
    void FilesDropped(const std::vector<std::string>& paths) { m_tools->FilesDropped(paths); }
    // The file named on the command line: the Visual Editor becomes the tool and opens it.
    void OpenFromCommandLine(const std::string& path);
    // True while a file is being opened (analysis and scan).
    bool Busy() const { return m_tools->Busy(); }

    void SelectTool(std::uint8_t tool) { m_tools->Select(tool); }
    std::uint8_t CurrentTool() const { return m_tools->Current(); }
    // The folder the open dialog starts in ("" for none).
    const QString& LastDirectory() const { return m_tools->LastDirectory(); }
    const RecentList& RecentFiles() const;

    // Shows a help topic such as "::/Intro.html"; nothing without help pages.
    void ShowHelp(const QString& topic);
    void CentreOverMain(QWidget* form) const;
    // Shows an unexpected failure in the error report; OK there ends the program.
    void MyExceptionHandler(const QString& message);
    DialogProvider& Dialogs() const { return *m_dialogs; }
    HelpViewer& Help() { return m_help; }

protected:
public:
    // Whether the window was maximised when it was last closed (the program shows it so).
    bool StartMaximized() const { return m_startMaximized; }

protected:
    // FormClose: closes the help window and writes the settings.
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectHandlers();

    // FormCreate and the settings.
    void FormCreate();
    void ReadSettings();
    void WriteSettings();
    void PlaceWindow(QPoint saved);

    // FileSaveMenuClick (also Catalog_Create and Batch_Go): the current tool's save command.
    void FileSaveMenuClick();

    ShellOptions m_options;
    EditorState& m_state;
    std::unique_ptr<DialogProvider> m_ownDialogs;
    DialogProvider* m_dialogs;
    HelpViewer m_help;
    ModalWindows m_windows;
    bool m_startMaximized = false; // closed maximised last time
    bool m_exactCuts = false;      // the save wizard's exact-cuts choice as read from the settings
    std::unique_ptr<SaveCommands> m_saveCommands; // with the save wizard
    FileDrops* m_drops;                           // the display and the two lists
    MainMenus* m_menus;
    ToolModes* m_tools;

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
