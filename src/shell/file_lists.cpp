// Opening files, dropped files, the Joiner and WAV lists and the information panel.

#include "analysis/analyser.h"
#include "analysis/id3.h"
#include "editor/stream_info.h"
#include "editor/time_text.h"
#include "shell/dialog_provider.h"
#include "shell/guard.h"
#include "shell/main_form.h"
#include "shell/widgets.h"

#include <QComboBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QSignalBlocker>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace mevrada {

namespace {

const QString NotValidMessage = QStringLiteral("Not a Valid MPEG File.");
const QString MixMessage = QStringLiteral("You Cannot Mix MPEG Versions or Layers.");
// After a drop the message has no full stop.
const QString MixMessageAfterDrop = QStringLiteral("You Cannot Mix MPEG Versions or Layers");

std::string GroupSeparator()
{
    return QLocale().groupSeparator().toStdString();
}

QStringList LocalFiles(const QMimeData* mime)
{
    QStringList files;
    if (mime == nullptr || !mime->hasUrls())
        return files;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            files << url.toLocalFile();
    }
    return files;
}

} // namespace

void TMevradaForm::OpenFileDialog()
{
    if (CurrentTool == CatalogTool || CurrentTool == BatchTool) {
        ChooseDirectory();
        return;
    }
    if (CurrentTool > WavTool)
        return;
    OpenFilesRequest request;
    request.Title = CurrentTool == VisualEditorTool ? tr("Open MP3") : tr("Add MP3");
    if (!LastDirectory.isEmpty() && QDir(LastDirectory).exists())
        request.StartFolder = LastDirectory;
    request.Filters = {tr("MP3 Files (*.mp3 *.MP3)"), tr("All Files (*)")};
    request.Multiple = CurrentTool != VisualEditorTool;
    const QStringList files = Dialogs().OpenFiles(this, request);
    if (files.isEmpty())
        return;
    LastDirectory = QFileInfo(files.first()).absolutePath();
    if (CurrentTool == VisualEditorTool)
        OpenInEditor(files.first());
    else
        AddFiles(files, false);
}

void TMevradaForm::ChooseDirectory()
{
    QLineEdit* field = nullptr;
    QString title;
    if (CurrentTool == CatalogTool) {
        field = Catalog_Dir;
        title = tr("Select Directory to Catalog:");
    } else if (CurrentTool == BatchTool) {
        field = Batch_Dir;
        title = tr("Select Directory for Batch Mode:");
    } else {
        return;
    }
    const QString start = field->text() != QStringLiteral("None") ? field->text() : LastDirectory;
    const QString folder = Dialogs().ChooseFolder(this, title, start);
    if (!folder.isEmpty())
        field->setText(QDir::cleanPath(folder));
    RefreshToolView();
}

void TMevradaForm::OpenInEditor(const QString& path)
{
    MPEGData record;
    if (AnalyseFile(AnalysisFile, QFile::encodeName(path).toStdString(), record) != ValidMpegFile) {
        Dialogs().Information(this, NotValidMessage);
        return;
    }
    UpdateRecentFiles(path);
    OpenFile = record;
    FillDisplay();
    Editor = EditorSelection{};
    ShowFileInfo(OpenFile);
    ScanAndMarkOpenFile();
    RefreshToolView();
}

int TMevradaForm::AddToList(const QString& path)
{
    if (CurrentTool != JoinerTool && CurrentTool != WavTool)
        return NotValid;
    const auto list = static_cast<Tool>(CurrentTool);
    MPEGData record;
    const int result = AnalyseFile(AnalysisFile, QFile::encodeName(path).toStdString(), record);
    if (result != ValidMpegFile)
        return result;
    std::vector<MPEGData>& data = ListData(list);
    FileListBox* box = ListBox(list);
    const int count = box->topLevelItemCount();
    // Only the first row is compared: a join needs one MPEG version and layer throughout.
    if (list == JoinerTool && count > 0 &&
        (data[1].VersionCode != record.VersionCode || data[1].LayerCode != record.LayerCode))
        return MixedVersionOrLayer;
    data.resize(count + 1);
    data.push_back(record);
    const QSignalBlocker quiet(box);
    AppendRow(box, record, count + 1);
    return AddedToList;
}

void TMevradaForm::AddFiles(const QStringList& paths, bool dropped)
{
    bool mixed = false;
    bool invalid = false;
    for (const QString& path : paths) {
        const int result = AddToList(path);
        if (result == MixedVersionOrLayer)
            mixed = true;
        else if (result != AddedToList)
            invalid = true;
    }
    if (mixed)
        Dialogs().Information(this, dropped ? MixMessageAfterDrop : MixMessage);
    else if (invalid)
        Dialogs().Information(this, NotValidMessage);
    RefreshToolView();
}

void TMevradaForm::FilesDropped(const QStringList& paths)
{
    if (paths.isEmpty())
        return;
    if (CurrentTool == VisualEditorTool)
        OpenInEditor(paths.first());
    else if (CurrentTool == JoinerTool || CurrentTool == WavTool)
        AddFiles(paths, true);
}

bool TMevradaForm::eventFilter(QObject* watched, QEvent* event)
{
    const bool target =
        std::find(m_dropTargets.begin(), m_dropTargets.end(), watched) != m_dropTargets.end();
    if (!target)
        return QMainWindow::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!LocalFiles(drag->mimeData()).isEmpty())
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(event);
        const QStringList files = LocalFiles(drop->mimeData());
        drop->acceptProposedAction();
        // Opening may show a message box; it waits until the drag has finished.
        QMetaObject::invokeMethod(
            this, [this, files] { Guarded([&] { FilesDropped(files); }); }, Qt::QueuedConnection);
        return true;
    }
    default:
        return QMainWindow::eventFilter(watched, event);
    }
}

// --- The two lists --------------------------------------------------------------------------

FileListBox* TMevradaForm::ListBox(Tool list) const
{
    return list == JoinerTool ? JoinListBox1 : WavListBox1;
}

std::vector<MPEGData>& TMevradaForm::ListData(Tool list)
{
    return list == JoinerTool ? JoinData : WavData;
}

int TMevradaForm::SelectedRow(const FileListBox* box)
{
    const auto items = box->selectedItems();
    return items.isEmpty() ? -1 : box->indexOfTopLevelItem(items.first());
}

void TMevradaForm::SelectRow(FileListBox* box, int row)
{
    box->clearSelection();
    if (QTreeWidgetItem* item = box->topLevelItem(row)) {
        box->setCurrentItem(item);
        item->setSelected(true);
    }
}

void TMevradaForm::AppendRow(FileListBox* box, const MPEGData& data, int number)
{
    const std::string name = ShortenName(FileNamePart(data.FileName), NameForm::Long);
    const QString bitrate = data.BitrateText == "VBR"
                                ? QStringLiteral("VBR")
                                : QString::fromStdString(data.BitrateText) + QStringLiteral("kbps");
    auto* item = new QTreeWidgetItem(QStringList{
        QString::number(number),
        QStringLiteral("'") + QString::fromStdString(name) + QStringLiteral("'"),
        bitrate,
        QString::fromStdString(ShortTimeText(FramesToHundredths(data.FrameCount))),
        QString::fromStdString(KbText(data.FileSize, GroupSeparator())),
    });
    item->setTextAlignment(4, Qt::AlignRight | Qt::AlignVCenter);
    item->setToolTip(1, QString::fromStdString(data.FileName));
    box->addTopLevelItem(item);
}

void TMevradaForm::MoveItemUp(Tool list)
{
    FileListBox* box = ListBox(list);
    std::vector<MPEGData>& data = ListData(list);
    const int row = SelectedRow(box);
    if (row < 1)
        return;
    const QSignalBlocker quiet(box);
    std::swap(data.at(row), data.at(row + 1));
    for (int column = 1; column <= 4; ++column) {
        QTreeWidgetItem* above = box->topLevelItem(row - 1);
        QTreeWidgetItem* here = box->topLevelItem(row);
        const QString text = above->text(column);
        above->setText(column, here->text(column));
        here->setText(column, text);
        const QString tip = above->toolTip(column);
        above->setToolTip(column, here->toolTip(column));
        here->setToolTip(column, tip);
    }
    SelectRow(box, row - 1);
    RefreshToolView();
}

void TMevradaForm::MoveItemDown(Tool list)
{
    FileListBox* box = ListBox(list);
    std::vector<MPEGData>& data = ListData(list);
    const int row = SelectedRow(box);
    if (row < 0 || row >= box->topLevelItemCount() - 1)
        return;
    const QSignalBlocker quiet(box);
    std::swap(data.at(row + 1), data.at(row + 2));
    for (int column = 1; column <= 4; ++column) {
        QTreeWidgetItem* here = box->topLevelItem(row);
        QTreeWidgetItem* below = box->topLevelItem(row + 1);
        const QString text = here->text(column);
        here->setText(column, below->text(column));
        below->setText(column, text);
        const QString tip = here->toolTip(column);
        here->setToolTip(column, below->toolTip(column));
        below->setToolTip(column, tip);
    }
    SelectRow(box, row + 1);
    RefreshToolView();
}

void TMevradaForm::DeleteItem(Tool list)
{
    FileListBox* box = ListBox(list);
    std::vector<MPEGData>& data = ListData(list);
    const int row = SelectedRow(box);
    if (row < 0)
        return;
    const QSignalBlocker quiet(box);
    const int count = box->topLevelItemCount();
    for (int k = row + 1; k < count; ++k) {
        data.at(k) = data.at(k + 1);
        box->topLevelItem(k)->setText(0, QString::number(k));
    }
    data.pop_back();
    delete box->takeTopLevelItem(row);
    box->clearSelection();
    box->setCurrentItem(nullptr);
    RefreshToolView();
}

void TMevradaForm::ClearList(Tool list)
{
    FileListBox* box = ListBox(list);
    const QSignalBlocker quiet(box);
    box->clear();
    ListData(list).assign(1, MPEGData{});
    RefreshToolView();
}

// --- The information panel ------------------------------------------------------------------

void TMevradaForm::ShowFileInfo(const MPEGData& data)
{
    const auto rows = StreamInfoRows(data, GroupSeparator());
    for (std::size_t i = 0; i < rows.size(); ++i)
        MPEGTxt[i]->setText(QString::fromStdString(rows[i].Value));
    const auto tags = TagDisplayTexts(data);
    for (std::size_t i = 0; i < tags.size(); ++i)
        ID3Text[i]->setText(QString::fromStdString(Windows1252ToUtf8(tags[i])));
    ID3Genre->setCurrentIndex(GenreBoxIndex(data));
}

void TMevradaForm::ID3GenreChange()
{
    // The box only shows the tag: a choice of the user is put back at once.
    ID3Genre->setCurrentIndex(0);
    if (CurrentTool == VisualEditorTool && Editor.SectionCount >= 1 && OpenFile.HasTagV1 == 1)
        ID3Genre->setCurrentIndex(GenreBoxIndex(OpenFile));
}

} // namespace mevrada
