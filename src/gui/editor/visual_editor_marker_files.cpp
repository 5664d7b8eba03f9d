// Markers from other sources and back: pauses, cue sheets, label files and a file's chapters.
#include "gui/editor/visual_editor_view.h"

#include "analysis/tags/chapters.h"
#include "editor/positions.h"
#include "gui/dialog_provider.h"
#include "gui/guard.h"
#include "gui/widgets.h"
#include "wizard/source_times.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>

namespace mevrada {

namespace {

// The whole of a small file chosen in a dialog; nullopt when it cannot be read.
std::optional<std::string> ReadChosenFile(const QString& path, QString& why)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        why = file.errorString();
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading breaks off, so only this check tells a part of
    // the file from the whole.
    if (file.error() != QFileDevice::NoError) {
        why = file.errorString();
        return std::nullopt;
    }
    // The bytes go on undecoded and with their line ends as they are; making sense of them is left
    // to the parser.
    return bytes.toStdString();
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

// The common end of the imports, the pause search and the chapters. An error is shown and nothing
// else happens; otherwise the markers are replaced, the display is refreshed and the source's
// notes are shown.
void VisualEditorView::TakeSourceMarkers(const SourceMarkers& markers, const QString& sourceName)
{
    QWidget* parent = MP3Panel->window();
    if (!markers.Error.empty()) {
        m_dialogs.Information(parent, sourceName + QStringLiteral(": ") + FromUtf8(markers.Error) +
                                          tr("; the markers are unchanged."));
        return;
    }
    Name(tr("Markers from %1").arg(sourceName));
    Guarded([&] { m_state.Editor.ReplaceMarkers(MarkerPositions(markers.Markers)); });
    // The positions went to the editor above; the markers as read are kept here because the two
    // exports pass them on along with the section bounds.
    m_state.MarkerTexts = markers.Markers;
    Refresh();
    // Shown after the refresh, so the new markers are already in place behind the message. Two
    // notes from a.cue give "a.cue:" and then one line for each note.
    if (!markers.Notes.empty()) {
        QString text = sourceName + QStringLiteral(":");
        for (const std::string& note : markers.Notes)
            text += QStringLiteral("\n") + FromUtf8(note);
        m_dialogs.Information(parent, text);
    }
}

void VisualEditorView::MarkersAtPauses()
{
    if (!m_state.Editor.FileOpen() || m_busy)
        return;
    const std::optional<PauseDialogValues> values =
        m_dialogs.AskPauseOptions(MP3Panel->window(), m_pauseValues);
    // No values means that the dialog was cancelled.
    if (!values)
        return;
    PauseOptions options;
    options.ThresholdDb = values->ThresholdDb;
    options.MinSeconds = values->MinSeconds;
    if (const std::string error = CheckPauseOptions(options); !error.empty()) {
        m_dialogs.Information(MP3Panel->window(), FromUtf8(error));
        return;
    }
    // Remembered only after passing the check, so the next dialog starts from the last accepted
    // values and not from rejected ones.
    m_pauseValues = *values;
    SourceMarkers markers;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Override cursors stack, so each one set needs a restore. The guard does it also when
        // FindPauses throws, and at the end of the try block, before a message can appear under
        // the wait cursor.
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        markers =
            MarkersFromPauses(FindPauses(m_state.OpenFile, options), m_state.OpenFile.FrameCount);
    } catch (const std::exception& error) {
        markers.Error = error.what();
    }
    TakeSourceMarkers(markers, tr("Markers at Pauses"));
    m_state.MarkerTexts.clear();
}

// Supplies only the title, the filter and the parsing; ImportMarkerFile does the rest and calls
// the lambda before it returns. A sheet that cannot be parsed becomes a SourceMarkers with its
// Error set, the form in which TakeSourceMarkers expects a failure.
void VisualEditorView::ImportCueSheet()
{
    ImportMarkerFile(tr("Import Cue Sheet"), tr("Cue Sheets (*.cue *.CUE)"),
                     [this](const std::string& bytes) {
                         const CueReadResult read = ParseCueSheet(bytes);
                         if (!read.Sheet) {
                             SourceMarkers failed;
                             failed.Error = read.Error;
                             return failed;
                         }
                         return MarkersFromCueSheet(
                             *read.Sheet, SourceTimesOf(m_state.File, m_state.OpenFile), false);
                     });
}

// Follows the same pattern as ImportCueSheet, with labels in place of a sheet.
void VisualEditorView::ImportLabelFile()
{
    ImportMarkerFile(tr("Import Label File"), tr("Label Files (*.txt *.TXT)"),
                     [this](const std::string& bytes) {
                         const LabelReadResult read = ParseLabelFile(bytes);
                         if (!read.Labels) {
                             SourceMarkers failed;
                             failed.Error = read.Error;
                             return failed;
                         }
                         return MarkersFromLabels(
                             *read.Labels, SourceTimesOf(m_state.File, m_state.OpenFile), false);
                     });
}

void VisualEditorView::ImportMarkerFile(
    const QString& title, const QString& filter,
    const std::function<SourceMarkers(const std::string&)>& markersOf)
{
    if (!m_state.Editor.FileOpen() || m_busy)
        return;
    OpenFilesRequest request;
    request.Title = title;
    request.StartFolder = QFileInfo(QString::fromStdString(m_state.OpenFile.FileName)).path();
    request.Filters = {filter, tr("All Files (*)")};
    const QStringList chosen = m_dialogs.OpenFiles(MP3Panel->window(), request);
    if (chosen.isEmpty())
        return;
    // Only the first chosen file is used, and its name without the folder heads the messages.
    const QString name = QFileInfo(chosen.front()).fileName();
    QString why;
    const std::optional<std::string> bytes = ReadChosenFile(chosen.front(), why);
    SourceMarkers markers;
    if (!bytes) {
        markers.Error = why.toStdString();
    } else {
        // The filters admit any file, so the content may be anything. An exception from the parser
        // becomes an Error, and a file that could not be read takes the same path to
        // TakeSourceMarkers.
        try {
            markers = markersOf(*bytes);
        } catch (const std::exception& error) {
            markers.Error = error.what();
        }
    }
    TakeSourceMarkers(markers, name);
}

// Returns true only once the file is in place; a cancelled dialog and a failed write both give
// false, the latter after a message.
bool VisualEditorView::WriteChosenFile(const QString& title, const QString& suffix,
                                       const QString& filter, const std::string& text)
{
    const QFileInfo source(QString::fromStdString(m_state.OpenFile.FileName));
    SaveFileRequest request;
    // completeBaseName drops only the last suffix: live.set.mp3 is offered as live.set.cue.
    request.FileName = source.completeBaseName() + QStringLiteral(".") + suffix;
    request.StartFolder = source.path();
    request.DefaultSuffix = suffix;
    request.Filters = {filter};
    Q_UNUSED(title);
    const QString path = m_dialogs.SaveFile(MP3Panel->window(), request);
    if (path.isEmpty())
        return false;
    // Written under a temporary name and renamed when whole.
    QSaveFile file(path);
    // The conditions run in order and stop at the first failure. After a short write commit is not
    // reached, so the temporary file is dropped and an existing file of that name stays as it was.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.commit()) {
        m_dialogs.Information(MP3Panel->window(), QFileInfo(path).fileName() +
                                                      QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

void VisualEditorView::ExportCueSheet()
{
    if (!m_state.Editor.FileOpen() || m_busy)
        return;
    Guarded([&] {
        const SourceTimes times = SourceTimesOf(m_state.File, m_state.OpenFile);
        const std::vector<std::int32_t> markers = m_state.Editor.Markers().Position;
        // The text is built before the call, so an exception while building it comes before the
        // save dialog opens. The result can be ignored: the user has either cancelled or already
        // seen the message.
        WriteChosenFile(
            tr("Export Markers as Cue Sheet"), QStringLiteral("cue"), tr("Cue Sheets (*.cue)"),
            WriteCueSheet(times.FileName,
                          SectionsAsCueSheet(SectionBounds(markers, m_state.OpenFile.FrameCount),
                                             m_state.MarkerTexts, times)));
    });
}

// Works like ExportCueSheet, but the writer gets only the labels and not the name of the source
// file.
void VisualEditorView::ExportLabelFile()
{
    if (!m_state.Editor.FileOpen() || m_busy)
        return;
    Guarded([&] {
        const SourceTimes times = SourceTimesOf(m_state.File, m_state.OpenFile);
        const std::vector<std::int32_t> markers = m_state.Editor.Markers().Position;
        WriteChosenFile(
            tr("Export Markers as Label File"), QStringLiteral("txt"), tr("Label Files (*.txt)"),
            WriteLabelFile(SectionsAsLabels(SectionBounds(markers, m_state.OpenFile.FrameCount),
                                            m_state.MarkerTexts, times)));
    });
}

void VisualEditorView::OfferChapters()
{
    // Without this tag mark the file is not searched for chapters, and nothing is asked.
    if (m_state.OpenFile.HasTagV2 != 1 || !m_state.Editor.FileOpen())
        return;
    const std::vector<Chapter> chapters = ReadChapters(m_state.OpenFile.FileName);
    if (chapters.empty())
        return;
    // One chapter has its own sentence, so that translators need not bend the plural. The cast
    // picks a definite overload of arg for the size.
    const QString question = chapters.size() == 1
                                 ? tr("This file has 1 chapter. Put a marker at it?")
                                 : tr("This file has %1 chapters. Put a marker at each?")
                                       .arg(static_cast<qulonglong>(chapters.size()));
    if (!m_dialogs.Question(VisualPanel1->window(), question))
        return;
    std::vector<Label> labels;
    // Chapters count in milliseconds and labels in seconds: a StartMs of 90500 becomes 90.5.
    // Dividing by 1000.0 keeps the fraction.
    for (const Chapter& chapter : chapters)
        labels.push_back({chapter.StartMs / 1000.0, chapter.EndMs / 1000.0, chapter.Title});
    SourceMarkers markers;
    try {
        markers = MarkersFromLabels(labels, SourceTimesOf(m_state.File, m_state.OpenFile), false);
    } catch (const std::exception& error) {
        markers.Error = error.what();
    }
    // From here chapters are treated like an imported label file, with their titles kept for the
    // exports and the open file's own name in the messages.
    TakeSourceMarkers(markers,
                      QFileInfo(QString::fromStdString(m_state.OpenFile.FileName)).fileName());
}

} // namespace mevrada
