#pragma once
// The main window: the five tools, the File, Tools and Help menus, the Joiner and WAV file lists,
// the information panel, the settings and the recent-file list.

#include "analysis/analysis_file.h"
#include "analysis/mpeg_data.h"
#include "shell/help_viewer.h"
#include "shell/shell_options.h"
#include "base/file_names.h"
#include "shell/recent_files.h"

#include <QImage>
#include <QMainWindow>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QSettings;
class QToolButton;

namespace mevrada {

class CollapsiblePanel;
class DialogProvider;
class FileListBox;
class GradientPanel;
class TAboutMeForm;
class TErrorForm;
class TProgressForm;
class TSaveWizardForm;
class TSplitWizardForm;

// The tools of the main window, as stored in the setting "OpenTool".
enum Tool : std::uint8_t
{
    VisualEditorTool = 0,
    JoinerTool = 1,
    WavTool = 2,
    CatalogTool = 3,
    BatchTool = 4,
};

// Counts and selections of the editor's markers and sections that the tool view reads. They stay
// zero (no file divided into sections) until the marker and section model drives them.
struct EditorSelection
{
    std::int32_t MarkerCount = 0;     // N
    std::int32_t SelectedMarker = 0;  // M, 0 = none
    std::int32_t SectionCount = 0;    // K
    std::int32_t SelectedSection = 0; // S, 0 = none
};

// Result of AddToList besides a code of the analyser.
inline constexpr int AddedToList = 100;
inline constexpr int MixedVersionOrLayer = 99;

class TMevradaForm : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window and runs FormCreate: reads the settings, builds the recent-file menu,
    // makes the display and the two lists accept dropped files, installs the error report
    // handler and brings the controls into line with the last used tool.
    explicit TMevradaForm(const ShellOptions& options, QWidget* parent = nullptr);
    ~TMevradaForm() override;

    // --- Recent files -------------------------------------------------------------------
    void UpdateRecentFiles(const QString& path);
    void RefreshRecentMenu();
    void EnableRecentFiles(bool enabled);
    // The click on a recent-file item: open (tool 0) or add to the current list (tools 1, 2).
    void OpenRecent(const QString& path);

    // --- Opening files and the lists ----------------------------------------------------
    // The File menu's open command for the current tool.
    void OpenFileDialog();
    // Full analysis of path; on success it becomes the open file of the Visual Editor.
    void OpenInEditor(const QString& path);
    // Adds path to the list of the current tool (1 or 2): AddedToList, MixedVersionOrLayer, or
    // the analyser's result for a file that is not valid.
    int AddToList(const QString& path);
    // Files dropped on the display or a list, in order.
    void FilesDropped(const QStringList& paths);
    void MoveItemUp(Tool list);
    void MoveItemDown(Tool list);
    void DeleteItem(Tool list);
    void ClearList(Tool list);
    // Fills the information panel from one record.
    void ShowFileInfo(const MPEGData& data);

    // --- Tools --------------------------------------------------------------------------
    void SelectTool(std::uint8_t tool);
    // Brings every tool-dependent control into line with the current tool and its data.
    void RefreshToolView();

    // --- Help, windows, errors ----------------------------------------------------------
    // Shows a help topic such as "::/Intro.html"; nothing without help pages.
    void ShowHelp(const QString& topic);
    void CentreOverMain(QWidget* form) const;
    // Shows an unexpected failure in the error report; OK there ends the program.
    void MyExceptionHandler(const QString& message);
    DialogProvider& Dialogs() const { return *m_dialogs; }
    HelpViewer& Help() { return m_help; }

    // --- State (the window owns it for the program's lifetime) --------------------------
    QString LastDirectory;
    std::uint8_t CurrentTool = VisualEditorTool;
    RecentList RecentFiles;
    mevrada::AnalysisFile AnalysisFile;
    MPEGData OpenFile;
    // Element 0 of each list is a blank record; row i of the list box belongs to element i + 1.
    std::vector<MPEGData> JoinData;
    std::vector<MPEGData> WavData;
    EditorSelection Editor;
    // Edit marks of the marker position, section length and section size fields.
    std::uint8_t PositionMark = 0;
    std::uint8_t LengthMark = 0;
    std::uint8_t SizeMark = 0;

    // --- Windows made after this one by StartUp -----------------------------------------
    TErrorForm* ErrorForm = nullptr;
    TProgressForm* ProgressForm = nullptr;
    TSplitWizardForm* SplitWizardForm = nullptr;
    TSaveWizardForm* SaveWizardForm = nullptr;
    TAboutMeForm* AboutMeForm = nullptr;

    // --- Controls -----------------------------------------------------------------------
    QMenu* File1;
    QAction* FileOpenMenu;
    QAction* FileSaveMenu;
    QAction* FileMP3Menu;
    QAction* MRUSeparator1;
    std::array<QAction*, 4> MRUFile;
    QAction* MRUSeparator2;
    QAction* Exit1;
    QMenu* Tools1;
    QAction* VisualEditor1;
    QAction* MP3Joiner1;
    QAction* MP3WAV1;
    QAction* MP3Catalog1;
    QAction* BatchMode1;
    QMenu* Help1;
    QAction* Introduction1;
    QAction* ToolGuide1;
    QAction* Tutorials1;
    QAction* WebSite1;
    QAction* AboutMevrada1;

    GradientPanel* ToolPanel1;
    std::array<QToolButton*, 5> ToolButtons; // Tool1 .. Tool5

    CollapsiblePanel* VisualPanel1;
    QFrame* MP3Panel;
    QLabel* ImgMP3;
    CollapsiblePanel* RangePanel1;
    QComboBox* RangeSelectMarker;
    QLineEdit* RangePos;
    QPushButton* Range_Add;
    QPushButton* Range_Del;
    QToolButton* Range_Before;
    QToolButton* Range_After;
    CollapsiblePanel* SectionPanel1;
    QLabel* SectionTotal;
    QComboBox* SectionSelectSection;
    QLineEdit* SectionLengthEdit;
    QLineEdit* SectionSizeEdit;
    QMenu* PopupMenu1; // the display's
    QAction* AddMarker1;
    QAction* ResetMarkers1;
    QAction* ExportasMP31;
    QAction* S1;
    QMenu* AutoSectionLength2;
    QMenu* AutoSectionSize2;
    QMenu* PopupMenu2; // the selected marker's
    QAction* DeleteMarker1;
    QAction* Play3SecsBefore1;
    QAction* Play3SecsAfter1;
    QMenu* PopupMenu3; // the section fields'
    QMenu* AutoSectionLength1;
    QMenu* AutoSectionSize1;
    QAction* SplitWizard1;

    CollapsiblePanel* JoinListPanel1;
    FileListBox* JoinListBox1;
    CollapsiblePanel* JoinPanel1;
    QLabel* JoinTxt1;
    QLabel* JoinTxt2;
    QLabel* JoinTxt3;
    QPushButton* Join_MoveUp;
    QPushButton* Join_MoveDown;
    QPushButton* Join_Del;
    QPushButton* Join_Clear;
    CollapsiblePanel* WavListPanel1;
    FileListBox* WavListBox1;
    CollapsiblePanel* WavPanel1;
    QLabel* WavTxt1;
    QRadioButton* Wav_Radio1; // "In One Directory"
    QRadioButton* Wav_Radio2; // "Beside Each MP3"
    QPushButton* Wav_MoveUp;
    QPushButton* Wav_MoveDown;
    QPushButton* Wav_Del;
    QPushButton* Wav_Clear;
    QMenu* PopupMenu4; // the two lists'
    QAction* MoveItemUp1;
    QAction* MoveItemDown1;
    QAction* DeleteItem1;
    QAction* ClearList1;

    CollapsiblePanel* CatalogPanel1;
    QLineEdit* Catalog_Dir;
    QPushButton* Catalog_Select;
    QComboBox* Catalog_Filter;
    QCheckBox* Catalog_Sub;
    QCheckBox* Catalog_Tag;
    QPushButton* Catalog_Create;
    CollapsiblePanel* BatchPanel1;
    QLineEdit* Batch_Dir;
    QPushButton* Batch_Select;
    QComboBox* Batch_Filter;
    QCheckBox* Batch_Sub;
    QPushButton* Batch_Go;

    GradientPanel* InfoPanel1;
    CollapsiblePanel* MPEGPanel1;
    std::array<QLabel*, 9> MPEGLbl;
    std::array<QLabel*, 9> MPEGTxt;
    CollapsiblePanel* ID3Panel1;
    std::array<QLineEdit*, 5> ID3Text;
    QComboBox* ID3Genre;

    // The display picture (background before a file is drawn).
    QImage DisplayImage;

protected:
    // FormClose: closes the help window and writes the settings.
    void closeEvent(QCloseEvent* event) override;
    // Drops of files on MP3Panel, JoinListBox1 and WavListBox1.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Construction of the controls (main_form_build.cpp).
    void BuildMenus();
    void BuildToolStrip(QWidget* central);
    void BuildEditorPanels(QWidget* central);
    void BuildListPanels(QWidget* central);
    void BuildDirectoryPanels(QWidget* central);
    void BuildInfoColumn(QWidget* central);
    void ConnectHandlers();

    // FormCreate and its parts.
    void FormCreate();
    std::unique_ptr<QSettings> OpenSettings() const;
    void ReadSettings();
    void WriteSettings();
    void RegisterDropTarget(QWidget* target);

    // The display area.
    void FillDisplay();
    // Gain scan, level curve and the two end markers of a newly opened file; they come with
    // the waveform display and the marker model, until then the file opens without them.
    void ScanAndMarkOpenFile();

    // Handlers.
    void MRUFileClick(int index);
    void ID3GenreChange();
    void ChooseDirectory();
    void AddFiles(const QStringList& paths, bool dropped);
    void ListSelectionChanged();

    // Tool view helpers.
    FileListBox* ListBox(Tool list) const;
    std::vector<MPEGData>& ListData(Tool list);
    static int SelectedRow(const FileListBox* box);
    void SelectRow(FileListBox* box, int row);
    void AppendRow(FileListBox* box, const MPEGData& data, int number);
    void RefreshListTool(Tool list);
    void SetSectionCommandsEnabled(bool enabled);
    void SetMarkerCommandsEnabled(bool markerSelected);
    void SetTitleFor(const MPEGData* shown);

    ShellOptions m_options;
    std::unique_ptr<DialogProvider> m_ownDialogs;
    DialogProvider* m_dialogs;
    HelpViewer m_help;
    std::vector<QWidget*> m_dropTargets;
    QLabel* m_displayHint = nullptr; // over the empty display while no file is open
};

} // namespace mevrada
