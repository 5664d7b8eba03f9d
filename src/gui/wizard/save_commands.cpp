/*
 * Runs the main window's save commands: each checks that there is something to save, asks for a
 * location where its tool needs one, fills a SaveRequest and passes it to OpenWizard. An empty
 * answer from a dialog ends the command before anything is remembered or opened. Accepted
 * locations are stored before the wizard opens, so they are kept even if the wizard is then
 * cancelled, and some serve as the next starting folder. OpenWizard is the single way into the
 * wizard and compares the editor's open file before and after, so a command need not know whether
 * its run replaced that file.
 */
#include "gui/wizard/save_commands.h"

#include "base/file_names.h"
#include "gui/centre_over_main.h"
#include "gui/dialog_provider.h"
#include "jobs/output_file.h"
#include "wizard/job_building.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <optional>
#include <tuple>

namespace mevrada {

namespace {

const QStringList Mp3Filters{QStringLiteral("MP3 Files (*.mp3)"), QStringLiteral("All Files (*)")};
const QStringList CsvFilters{QStringLiteral("CSV (Comma Delimited) (*.csv)"),
                             QStringLiteral("All Files (*)")};

// Paths are kept as the bytes the file system uses and become QString only for Qt's dialogs and
// messages. Text is the way back, and both use Qt's file name encoding so that a path survives the
// round trip.
std::string Bytes(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

QString Text(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

// Which file a path names, and its state: a rename onto it or a rewrite changes one of them.
using FileIdentity = std::tuple<dev_t, ino_t, off_t, std::int64_t, long>;

// Device and inode change when another file is renamed onto the path; size and modification time,
// down to the nanosecond, show a rewrite in place. An empty path or a failing stat gives no
// identity.
std::optional<FileIdentity> IdentityOf(const std::string& path)
{
    struct stat info
    {
    };
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{info.st_dev, info.st_ino, info.st_size,
                        static_cast<std::int64_t>(info.st_mtim.tv_sec), info.st_mtim.tv_nsec};
}

std::vector<std::int32_t> MarkerPositions(const EditorModel& editor)
{
    std::vector<std::int32_t> positions;
    // Markers are numbered from 1, so the last one is MarkerCount itself; starting from 0 or
    // stopping one short would shift or lose a section border.
    for (std::int32_t i = 1; i <= editor.MarkerCount(); ++i)
        positions.push_back(editor.Position(i));
    return positions;
}

// The request gets a list of its own, which later changes to the rows on screen do not reach.
std::vector<MPEGData> Records(const FileList& list)
{
    std::vector<MPEGData> records;
    for (int row = 0; row < list.Count(); ++row)
        records.push_back(list.Record(row));
    return records;
}

} // namespace

// The dialogs and the wizard are held by reference and not owned, so both must outlive this
// object.
SaveCommands::SaveCommands(DialogProvider& dialogs, TSaveWizardForm& wizard, QWidget* mainWindow)
    : m_dialogs(dialogs), m_wizard(wizard), m_mainWindow(mainWindow)
{
}

QString SaveCommands::AskFolder(const QString& title, const std::string& current)
{
    return m_dialogs.ChooseFolder(m_mainWindow, title, Text(current));
}

void SaveCommands::SaveSplit(EditorState& state)
{
    if (!state.Editor.FileOpen())
        return;
    // The first split starts in the open file's folder, later ones in the folder chosen last: for
    // /music/a.mp3 the first proposal is /music.
    const QString folder =
        AskFolder(QStringLiteral("Select Directory for Split Section Output:"),
                  m_splitOutputDir.empty() ? FolderOf(state.OpenFile.FileName) : m_splitOutputDir);
    if (folder.isEmpty())
        return;
    m_splitOutputDir = Bytes(folder);
    SaveRequest request;
    request.Tool = SaveTool::Split;
    // The request points into the editor state instead of copying it, so the state must stay in
    // place until the wizard is done with the request.
    request.File = &state.File;
    request.OpenFile = &state.OpenFile;
    request.Markers = MarkerPositions(state.Editor);
    // Without marker texts the request keeps its default, so the wizard is not handed an empty
    // set.
    if (!state.MarkerTexts.empty())
        request.MarkerTexts = &state.MarkerTexts;
    request.OutputDir = m_splitOutputDir;
    OpenWizard(state, request);
}

// Saves the selected section under a chosen name, or trims the open file if that is the name
// chosen. The two cases ask different questions, and the wizard opens only after a yes or when no
// file is in the way.
void SaveCommands::ExportSelection(EditorState& state)
{
    const int section = state.Editor.SelectedSection();
    if (!state.Editor.FileOpen() || section <= 0)
        return;
    // The flag stays up through the dialogs and the wizard and is lowered on the last line. A
    // return added in between would leave it set.
    m_exportSelection = true;
    SaveFileRequest dialog;
    dialog.FileName = Text(state.OpenFile.FileName);
    dialog.StartFolder = Text(FolderOf(state.OpenFile.FileName));
    dialog.DefaultSuffix = QStringLiteral("mp3");
    dialog.Filters = Mp3Filters;
    // The questions about an existing file are asked below: the open file has one of its own.
    dialog.ConfirmOverwrite = false;
    const QString chosen = m_dialogs.SaveFile(m_mainWindow, dialog);
    // Decided before the test for an existing file, because the open file exists as well and would
    // otherwise get the ordinary replace question.
    const bool trim = !chosen.isEmpty() && SameFile(Bytes(chosen), state.OpenFile.FileName);
    bool go = !chosen.isEmpty();
    if (trim) {
        // Trimming the open file to its selection is a feature, and it destroys the rest of
        // the file: a question of its own that says how much, No the default.
        const SectionRange range = state.Editor.Section(section);
        go = m_dialogs.ConfirmLoss(
            m_mainWindow, QStringLiteral("Trim the Open File?"),
            QStringLiteral("Trim \"%1\" to the selected section?\n\nThe file itself is replaced "
                           "by the section: %2 will be gone for good.\n\nChoose No and give "
                           "another name to keep the file as it is.")
                .arg(QString::fromStdString(FileNamePart(state.OpenFile.FileName)),
                     QString::fromStdString(TrimLossText(state.OpenFile, range.Start, range.End))));
    } else if (go && QFileInfo::exists(chosen)) {
        go = m_dialogs.Question(m_mainWindow,
                                QStringLiteral("\"%1\" already exists.\nDo you want to replace it?")
                                    .arg(QFileInfo(chosen).fileName()));
    }
    if (go) {
        // The name is remembered only once the question has been answered with yes, so a refused
        // name does not replace the last one used.
        m_exportFileName = Bytes(chosen);
        SaveRequest request;
        request.TrimInPlace = trim;
        request.Tool = SaveTool::Export;
        request.File = &state.File;
        request.OpenFile = &state.OpenFile;
        request.Markers = MarkerPositions(state.Editor);
        request.Section = section;
        request.OutputFile = m_exportFileName;
        OpenWizard(state, request);
    }
    m_exportSelection = false;
}

void SaveCommands::SaveJoined(EditorState& state)
{
    if (state.JoinList.Count() < 1)
        return;
    SaveFileRequest dialog;
    dialog.FileName = QStringLiteral("Joined.mp3");
    // The folder of the last joined file, else of the first file to join: never the folder
    // the program happened to start in.
    dialog.StartFolder = Text(m_joinedFileName.empty() ? FolderOf(state.JoinList.Record(0).FileName)
                                                       : FolderOf(m_joinedFileName));
    dialog.DefaultSuffix = QStringLiteral("mp3");
    dialog.Filters = Mp3Filters;
    const QString chosen = m_dialogs.SaveFile(m_mainWindow, dialog);
    if (chosen.isEmpty())
        return;
    m_joinedFileName = Bytes(chosen);
    SaveRequest request;
    request.Tool = SaveTool::Join;
    // The records are copied in the order of the list, which is also the order by which the tag
    // page numbers its files.
    request.JoinFiles = Records(state.JoinList);
    request.OutputFile = m_joinedFileName;
    OpenWizard(state, request);
}

void SaveCommands::SaveWav(EditorState& state, bool besideEachMp3)
{
    SaveRequest request;
    request.Tool = SaveTool::Wav;
    request.Placement = besideEachMp3 ? WavPlacement::BesideEachMp3 : WavPlacement::OneDirectory;
    // Files written beside their sources need no folder, so nothing is asked and OutputDir keeps
    // its default.
    if (!besideEachMp3) {
        // The first file's folder is proposed only when none was chosen before. The test for an
        // empty list keeps Record(0) from being asked for a row that does not exist.
        const QString folder = AskFolder(QStringLiteral("Select Directory for WAV Output:"),
                                         !m_wavOutputDir.empty() || state.WavList.Count() == 0
                                             ? m_wavOutputDir
                                             : FolderOf(state.WavList.Record(0).FileName));
        if (folder.isEmpty())
            return;
        m_wavOutputDir = Bytes(folder);
        request.OutputDir = m_wavOutputDir;
    }
    for (int row = 0; row < state.WavList.Count(); ++row)
        request.WavFiles.push_back(state.WavList.Record(row).FileName);
    OpenWizard(state, request);
}

void SaveCommands::CreateCatalog(EditorState& state, const FolderToolChoice& choice)
{
    // Without a chosen folder there is nothing to search (the panel's button is off then too).
    if (choice.Folder.empty())
        return;
    SaveFileRequest dialog;
    dialog.FileName = QStringLiteral("Untitled.csv");
    // FolderText can read "None" while no folder is chosen; the test of Folder above makes sure
    // that the text is a real folder by now.
    dialog.StartFolder = choice.FolderText;
    dialog.DefaultSuffix = QStringLiteral("csv");
    dialog.Filters = CsvFilters;
    const QString chosen = m_dialogs.SaveFile(m_mainWindow, dialog);
    if (chosen.isEmpty())
        return;
    m_catalogFileName = Bytes(chosen);
    SaveRequest request;
    request.Tool = SaveTool::Catalog;
    request.OutputFile = m_catalogFileName;
    request.ScanFolder = choice.Folder;
    request.ScanMask = choice.Mask;
    request.ScanSubFolders = choice.SubFolders;
    request.CatalogTags = choice.CatalogTags;
    OpenWizard(state, request);
}

// Batch Mode rewrites files where they are, so there is no output to ask for: folder, mask and
// subfolder choice go straight to the wizard.
void SaveCommands::StartBatch(EditorState& state, const FolderToolChoice& choice)
{
    if (choice.Folder.empty())
        return;
    SaveRequest request;
    request.Tool = SaveTool::Batch;
    request.ScanFolder = choice.Folder;
    request.ScanMask = choice.Mask;
    request.ScanSubFolders = choice.SubFolders;
    OpenWizard(state, request);
}

void SaveCommands::OpenWizard(EditorState& state, const SaveRequest& request)
{
    // A copy of the path, so the comparison and the reopening use the file that was open at the
    // start even if the state changes during the run.
    const std::string openFile = state.Editor.FileOpen() ? state.OpenFile.FileName : "";
    const auto before = IdentityOf(openFile);
    CentreOverMain(m_mainWindow, &m_wizard);
    m_wizard.Open(request);
    // A run may have renamed a new file onto the open one, or rewritten it in place.
    if (before && IdentityOf(openFile) != before && m_reopen)
        m_reopen(openFile);
}

} // namespace mevrada
