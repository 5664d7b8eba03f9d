#pragma once
// The main window's save commands: each asks for the output location of its tool through the
// dialog interface, then opens the save wizard for it over the main window. The locations chosen
// stay while the program runs (they are not settings).

#include "editor/editor_state.h"
#include "gui/wizard/save_wizard_form.h"

#include <functional>
#include <string>

class QWidget;

namespace mevrada {

class DialogProvider;

// What the Catalogue or Batch Mode panel holds when its button is pressed.
struct FolderToolChoice
{
    std::string Folder; // "" while none is chosen
    QString FolderText; // the folder box as shown ("None" until one is chosen)
    std::string Mask = "*.mp3";
    bool SubFolders = false;
    bool CatalogTags = false; // "Capture ID3 v1 Tag"
};

class SaveCommands
{
public:
    // The wizard is placed over `mainWindow`, which is also the dialogs' parent.
    SaveCommands(DialogProvider& dialogs, TSaveWizardForm& wizard, QWidget* mainWindow);

    // Called after a run that replaced the file open in the editor (an export over it, a batch
    // through its folder), with its path, so that the editor shows the file as it is now.
    void SetOpenFileReplaced(std::function<void(const std::string&)> reopen)
    {
        m_reopen = std::move(reopen);
    }

    // Visual Editor: the folder for the section files, then the wizard.
    void SaveSplit(EditorState& state);
    // "Export Selection as MP3...": only with a section selected; the save dialog proposes the
    // open file itself.
    void ExportSelection(EditorState& state);
    // MP3 Joiner: the joined file's name, then the wizard.
    void SaveJoined(EditorState& state);
    // MP3 -> WAV: the folder when the files go into one, then the wizard.
    void SaveWav(EditorState& state, bool besideEachMp3);
    // MP3 Catalog: the CSV file's name, then the wizard.
    void CreateCatalog(EditorState& state, const FolderToolChoice& choice);
    // Batch Mode: the wizard at once.
    void StartBatch(EditorState& state, const FolderToolChoice& choice);

    const std::string& SplitOutputDir() const { return m_splitOutputDir; }
    const std::string& ExportFileName() const { return m_exportFileName; }
    const std::string& JoinedFileName() const { return m_joinedFileName; }
    const std::string& WavOutputDir() const { return m_wavOutputDir; }
    const std::string& CatalogFileName() const { return m_catalogFileName; }
    // Set while an export's dialog and wizard are up.
    bool ExportSelectionFlag() const { return m_exportSelection; }

private:
    // The wizard over the main window for `request`, then the editor's file reopened when the
    // run replaced it.
    void OpenWizard(EditorState& state, const SaveRequest& request);
    QString AskFolder(const QString& title, const std::string& current);

    DialogProvider& m_dialogs;
    TSaveWizardForm& m_wizard;
    QWidget* m_mainWindow;
    std::function<void(const std::string&)> m_reopen;

    std::string m_splitOutputDir;
    std::string m_exportFileName;
    std::string m_joinedFileName;
    std::string m_wavOutputDir;
    std::string m_catalogFileName;
    bool m_exportSelection = false;
};

} // namespace mevrada
