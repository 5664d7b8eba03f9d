#pragma once
// The Visual Editor's tool view: the level display with its marker glyphs, the marker and
// section panels, their three popup menus, the previews, the gain scan of a newly opened file in
// its progress window and the split wizard. The main window places it, shows or hides it with
// the tool, and takes its signals; the rules of the editing live in EditorModel.

#include "editor/editor_state.h"
#include "editor/marker_sources/source_markers.h"
#include "gui/dialog_provider.h"
#include "jobs/frame_playback.h"
#include "jobs/frame_samples.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include <string>
#include <vector>

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QScrollBar;
class QTimer;
class QWidget;

namespace mevrada {

class CollapsiblePanel;
class DialogProvider;
class MarkerGlyphs;
class MarkerPanel;
class SectionPanel;
class TProgressForm;
class TSplitWizardForm;
class WaveformDisplay;

class VisualEditorView : public QObject
{
    Q_OBJECT
public:
    // Builds the panels in `workArea` at the work area's places; `state` must outlive the view.
    VisualEditorView(EditorState& state, DialogProvider& dialogs, QWidget* workArea);
    ~VisualEditorView() override;

    // The scan's progress window and the split wizard (either may be missing).
    void SetWindows(TProgressForm* progress, TSplitWizardForm* wizard);

    // Full analysis of the file at `path` (the file system's bytes), then the gain scan in the
    // progress window; on success it is the open file, with a marker at its start and its end.
    // A file that is not MPEG audio, or cannot be read, is refused with a message that says so.
    // True when the file passed the analysis (the view changed); false when it was refused or
    // another open was still running.
    bool Open(const std::string& path);
    // No file open: an empty display, no markers.
    void Close();
    // True while a file is opened or a preview plays: no second one starts.
    bool Busy() const { return m_busy; }

    // Shows or hides the panels; a hidden view applies no control states.
    void SetActive(bool active);
    // Brings the panels, display, glyphs and commands into line with the model after the tool
    // was chosen: the selection is drawn again and the hint shows over an empty display.
    void Refresh();

    // Where files may be dropped to be opened.
    QWidget* DropTarget() const;

    // Markers from outside the editor, each replacing the markers of the open file after the
    // marker rules (the first at the start, the last at the end, at most 1000), then editable
    // as any others; and the sections written out. Each asks for its file or values through
    // the dialogs and tells what went wrong (nothing changes then).
    // "Markers at Pauses...": the pauses below a threshold for a minimum time.
    void MarkersAtPauses();
    // File > Import Cue Sheet...: a marker at every track's INDEX 01, with the track's texts.
    void ImportCueSheet();
    // File > Import Label File...: a marker at every label's start.
    void ImportLabelFile();
    // File > Export Markers as Cue Sheet... / as Label File...: one track or label a section.
    void ExportCueSheet();
    void ExportLabelFile();
    // The editor's commands for the main window's Edit menu, in menu order (nullptr stands for
    // a separator): undo, redo, the keyboard's marker commands. Their shortcuts work anywhere
    // in the window while the Visual Editor is the tool (an edit field keeps its own keys).
    QList<QAction*> EditActions() const;
    // Takes the last change to the markers back, or makes it again.
    void Undo();
    void Redo();
    // The selected marker one frame (or ten; at "whole file" zoom one pixel) left or right.
    void NudgeMarker(int direction, bool far);
    // The first or the last marker selected.
    void SelectEndMarker(bool last);

    // The display's zoom: `factor` times as many pixels per frame around column x of the
    // display (the frame there stays there), the selected section over the whole display, or
    // the whole file; scrolled so that column 0 shows strip pixel `offset`.
    void ZoomAt(int x, double factor);
    void ZoomToSelection();
    void ShowWholeFile();
    void ScrollTo(std::int64_t offset);
    const DisplayMapping& Mapping() const { return m_state.Editor.Mapping(); }
    // The display under a new zoom or scroll position (its width and frames its own), then
    // drawn again.
    void SetMapping(const DisplayMapping& view);

    // Play/Stop (the space bar): stops a play, or plays from the frame under the pointer (the
    // selected marker's when the pointer is not over the display) to the end of the file.
    void PlayStop();
    // Plays the selected section.
    void PlaySection();
    // Plays frames first .. end - 1 with the play head. False when nothing plays; without an
    // audio device the user is told once and the play commands stay off.
    bool PlayFrames(std::int64_t first, std::int64_t end);
    bool Playing() const;
    // Moves the play head to where the samples written have reached and shows its time; ends the
    // play once it has played to its end. A timer calls it while playing.
    void PlaybackTick();
    // The frame the play head stands on (-1 while nothing has played).
    std::int64_t PlayHeadFrame() const { return m_headFrame; }

signals:
    // A file passed the analysis and becomes the open file (the recent files take it).
    void FileAccepted(const std::string& path);
    // The open file and its tags to show beside the view.
    void FileShown(const MPEGData& file);
    // The editor's command states after every operation, for the main window's menus.
    void ControlsChanged(const EditorControls& controls);
    // A help topic such as "::/Split.html".
    void HelpRequested(const QString& topic);
    // "Export as MP3..." of the display's menu: the selected section as a file of its own.
    void ExportRequested();
    // The zoomed display was drawn with the decoded waveform of the frames in view.
    void WaveformShown();

private:
    void BuildPanels(QWidget* workArea);
    void BuildMenus(QWidget* owner);
    void Connect();
    void FillDisplay();
    // The gain scan in the progress window, the curve and the markers at the start and the end.
    // False when the file could not be read (the user has been told).
    bool ScanAndMarkOpenFile();
    // Brings the panels, display, glyphs and commands into line with the model, after every
    // operation on it.
    void Sync();
    void ApplyControls(const EditorControls& controls);
    // "Play 3 Secs Before" / "Play 3 Secs After" around the selected marker.
    void PlayPreview(bool after);
    // The split wizard over the open file, modal, then the editor's refresh.
    void OpenSplitWizard();
    // Runs a preset of the menus: into the split wizard while it is open, else on the section.
    void ApplyPreset(bool length, std::size_t index);
    // A file with ID3 v2 chapters: asks whether to put the markers at them.
    void OfferChapters();
    // The markers a source gave, or its error and notes told.
    void TakeSourceMarkers(const SourceMarkers& markers, const QString& sourceName);
    // Asks for a cue sheet or label file, reads it and hands its bytes to markersOf; a file that
    // cannot be read or parsed is reported as the import's error.
    void ImportMarkerFile(const QString& title, const QString& filter,
                          const std::function<SourceMarkers(const std::string&)>& markersOf);
    // Writes text to a file the save dialog chose; false (the user told) when it failed.
    bool WriteChosenFile(const QString& title, const QString& suffix, const QString& filter,
                         const std::string& text);
    // Builds the Edit menu's commands and puts their shortcuts into `window`.
    void BuildEditActions(QWidget* window);
    // Places the display, its glyph row and scroll bar in VisualPanel1 as it is sized now.
    void LayoutDisplay();
    // Draws the picture under the current mapping (with the decoded waveform where it is
    // zoomed in far enough and the samples are there; otherwise they are asked for) and the
    // section's highlight on it.
    void Redraw();
    // The column of the display under the pointer, or its middle when the pointer is elsewhere.
    int PointerColumn() const;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void ApplyHistoryState();
    // The play head's column and time from m_headFrame.
    void ShowPlayHead();
    // The name the next change to the markers is recorded under (Sync records it).
    void Name(const QString& command) { m_command = command; }

    EditorState& m_state;
    DialogProvider& m_dialogs;
    TProgressForm* m_progress = nullptr;
    TSplitWizardForm* m_wizard = nullptr;
    bool m_active = true;
    bool m_busy = false;
    // The display's x where PopupMenu1 was opened ("&Add Marker" adds there).
    int m_popupX = 0;
    PauseDialogValues m_pauseValues;

    CollapsiblePanel* VisualPanel1;
    QFrame* MP3Panel;
    WaveformDisplay* ImgMP3;
    MarkerGlyphs* m_glyphs;
    QLabel* m_displayHint;
    MarkerPanel* RangePanel1;
    SectionPanel* SectionPanel1;
    QMenu* PopupMenu1; // the display's
    QAction* AddMarker1;
    QAction* ResetMarkers1;
    QAction* MarkersatPauses1;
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
    // The Edit menu's.
    QAction* Undo1;
    QAction* Redo1;
    QAction* FirstMarker1;
    QAction* LastMarker1;
    QAction* NudgeLeft1;
    QAction* NudgeRight1;
    QAction* NudgeLeftFar1;
    QAction* NudgeRightFar1;
    QAction* PlayStop1;
    QAction* PlaySection1;
    QTimer* m_playTimer;
    QLabel* m_playTime;
    std::unique_ptr<FramePlayback> m_playback;
    std::int64_t m_headFrame = -1;
    bool m_noSoundDevice = false;
    QAction* ZoomIn1;
    QAction* ZoomOut1;
    QAction* ZoomToSelection1;
    QAction* WholeFile1;
    QString m_command;
    // Zoomed in: moves through the file (in the display's header).
    QScrollBar* m_scroll;
    bool m_scanCancelled = false;
    // The decoded frames the zoomed display draws its waveform from, and their decoder.
    FrameSamples m_samples;
    std::int64_t m_requestedFirst = -1, m_requestedEnd = -1;
    std::unique_ptr<FrameSamplesLoader> m_loader;
};

} // namespace mevrada
