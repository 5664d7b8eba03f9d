#include "gui/editor/visual_editor_view.h"

#include "analysis/analyser.h"
#include "gui/art.h"
#include "gui/centre_over_main.h"
#include "gui/dialog_provider.h"
#include "gui/editor/marker_glyphs.h"
#include "gui/editor/marker_panel.h"
#include "gui/editor/progress_form.h"
#include "gui/editor/section_panel.h"
#include "gui/editor/split_wizard_form.h"
#include "gui/editor/waveform_display.h"
#include "gui/guard.h"
#include "gui/widgets.h"
#include "gui/work_area.h"
#include "jobs/preview.h"

#include <QAction>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace mevrada {

VisualEditorView::VisualEditorView(EditorState& state, DialogProvider& dialogs, QWidget* workArea)
    : QObject(workArea), m_state(state), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("VisualEditorView"));
    BuildPanels(workArea);
    BuildMenus(workArea);
    m_playTimer = new QTimer(this);
    m_playTimer->setInterval(25);
    BuildEditActions(workArea->window());
    Connect();
    FillDisplay();
    m_loader = std::make_unique<FrameSamplesLoader>([this](FrameSamples samples) {
        // On the loader's thread: the view takes them on its own (never after it is gone).
        QMetaObject::invokeMethod(
            this,
            [this, samples = std::move(samples)]() mutable {
                if (samples.Error.empty() && samples.FirstFrame == m_requestedFirst &&
                    samples.EndFrame == m_requestedEnd) {
                    m_samples = std::move(samples);
                    Guarded([&] { Redraw(); });
                }
            },
            Qt::QueuedConnection);
    });
}

VisualEditorView::~VisualEditorView() = default;

void VisualEditorView::BuildPanels(QWidget* workArea)
{
    VisualPanel1 =
        new CollapsiblePanel(QStringLiteral("VisualPanel1"), tr("Visual MP3 Display"),
                             Picture::VisualEditor, QStringLiteral("Visual_Up"),
                             QStringLiteral("Visual_Down"), WorkArea::UpperHeight, workArea);
    VisualPanel1->setGeometry(WorkArea::Left, WorkArea::UpperTop, WorkArea::Width,
                              WorkArea::UpperHeight);
    // MP3Panel stands at 15,34 of VisualPanel1; the body starts at 1,25.
    MP3Panel = Named(new QFrame(VisualPanel1->Body()), "MP3Panel");
    MP3Panel->setFrameStyle(QFrame::Box | QFrame::Plain);
    MP3Panel->setLineWidth(1);
    MP3Panel->setGeometry(14, 9, 461, 131);
    MP3Panel->setContextMenuPolicy(Qt::CustomContextMenu);
    QPalette border = MP3Panel->palette();
    border.setColor(QPalette::WindowText, Colours::PanelBorder);
    MP3Panel->setPalette(border);
    ImgMP3 = new WaveformDisplay(MP3Panel);
    ImgMP3->move(1, 1);
    m_displayHint = new QLabel(tr("Drop an MP3 file here, or choose File > Open MP3..."), MP3Panel);
    m_displayHint->setObjectName(QStringLiteral("DisplayHint"));
    m_displayHint->setGeometry(ImgMP3->geometry());
    m_displayHint->setAlignment(Qt::AlignCenter);
    m_displayHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette hint = m_displayHint->palette();
    hint.setColor(QPalette::WindowText, QColor(0x5a, 0x66, 0x73));
    m_displayHint->setPalette(hint);

    m_glyphs = new MarkerGlyphs(m_state.Editor, VisualPanel1->Body());
    m_scroll = new QScrollBar(Qt::Horizontal, VisualPanel1);
    m_scroll->setObjectName(QStringLiteral("DisplayScroll"));
    m_scroll->setToolTip(tr("Move through the file"));
    m_scroll->hide();
    m_playTime = new QLabel(VisualPanel1);
    m_playTime->setObjectName(QStringLiteral("PlayTime"));
    m_playTime->setToolTip(tr("Play position"));
    m_playTime->hide();
    LayoutDisplay();
    // The panel's body is sized by the panel's own resize handling: the display follows it.
    VisualPanel1->Body()->installEventFilter(this);

    RangePanel1 = new MarkerPanel(m_state.Editor, WorkArea::LowerHeight, workArea);
    RangePanel1->setGeometry(WorkArea::Left, WorkArea::LowerTop, 242, WorkArea::LowerHeight);
    SectionPanel1 = new SectionPanel(m_state.Editor, WorkArea::LowerHeight, workArea);
    SectionPanel1->setGeometry(WorkArea::Left + 250, WorkArea::LowerTop, 242,
                               WorkArea::LowerHeight);
}

void VisualEditorView::LayoutDisplay()
{
    // The designed body is 490 x 154 with the display's panel at 14,9 (461 x 131); what the
    // panel has beyond that goes to the display. A collapsed panel keeps the display as it was.
    QWidget* body = VisualPanel1->Body();
    if (VisualPanel1->IsCollapsed())
        return;
    const int extraWidth = std::max(0, body->width() - 490);
    const int extraHeight = std::max(0, body->height() - 154);
    MP3Panel->setGeometry(14, 9, 461 + extraWidth, 131 + extraHeight);
    const QSize picture(WaveformDisplay::ImageWidth + extraWidth,
                        WaveformDisplay::ImageHeight + extraHeight);
    const bool resized = picture != ImgMP3->Picture().size();
    ImgMP3->SetPictureSize(picture);
    m_displayHint->setGeometry(ImgMP3->geometry());
    // Glyph i's centre stands over column pixel(i) of the display, just below the panel.
    m_glyphs->setGeometry(MP3Panel->x() + 1 - 4, MP3Panel->geometry().bottom() + 1,
                          MP3Panel->width() + MarkerGlyphs::GlyphWidth, MarkerGlyphs::GlyphHeight);
    // The scroll bar stands in the header, right of the title, left of the collapse button.
    const QFontMetrics title(VisualPanel1->TitleFont());
    int left =
        VisualPanel1->TitleRect().left() + title.horizontalAdvance(VisualPanel1->Title()) + 12;
    // The play position (hh:mm:ss.xx) right of the title, then the scroll bar.
    const int timeWidth =
        m_playTime->fontMetrics().horizontalAdvance(QStringLiteral("00:00:00.00")) + 6;
    m_playTime->setGeometry(left, 0, timeWidth, CollapsiblePanel::HeaderHeight);
    left += timeWidth + 4;
    const int right = VisualPanel1->width() - CollapsiblePanel::HeaderHeight - 6;
    const int height = std::min(CollapsiblePanel::HeaderHeight - 8, 16);
    m_scroll->setGeometry(left, (CollapsiblePanel::HeaderHeight - height) / 2,
                          std::max(40, right - left), height);
    if (!resized)
        return;
    if (m_state.Editor.FileOpen())
        Guarded([&] { SetMapping(ResizedMapping(Mapping(), picture.width())); });
    else
        FillDisplay();
}

bool VisualEditorView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == VisualPanel1->Body() && event->type() == QEvent::Resize)
        LayoutDisplay();
    return QObject::eventFilter(watched, event);
}

void VisualEditorView::Connect()
{
    // Every handler runs under the guard; every operation on the model is followed by Sync.
    const auto on = [this](auto* sender, auto signal, auto body) {
        connect(sender, signal, this, [body] { Guarded(body); });
    };
    const auto edit = [this](auto* sender, auto signal, auto body) {
        connect(sender, signal, this, [this, body] {
            Guarded(body);
            Sync();
        });
    };
    EditorModel& editor = m_state.Editor;
    connect(RangePanel1, &MarkerPanel::Edited, this, [this] { Sync(); });
    // The buttons' own handlers change the markers on the click: the step's name comes first.
    for (const auto& [button, name] :
         {std::pair{"Range_Add", "Add Marker"}, std::pair{"Range_Del", "Delete Marker"}}) {
        if (auto* press = RangePanel1->findChild<QPushButton*>(QString::fromLatin1(button))) {
            const QString command = tr(name);
            connect(press, &QPushButton::pressed, this, [this, command] { Name(command); });
        }
    }
    on(RangePanel1, &MarkerPanel::PlayBeforeClicked, [this] { PlayPreview(false); });
    on(RangePanel1, &MarkerPanel::PlayAfterClicked, [this] { PlayPreview(true); });
    on(Play3SecsBefore1, &QAction::triggered, [this] { PlayPreview(false); });
    on(Play3SecsAfter1, &QAction::triggered, [this] { PlayPreview(true); });
    connect(SectionPanel1, &SectionPanel::Edited, this, [this] { Sync(); });
    connect(ExportasMP31, &QAction::triggered, this, [this] { emit ExportRequested(); });
    connect(m_glyphs, &MarkerGlyphs::Edited, this, [this] { Sync(); });
    // Zoomed in, a marker dragged past an edge takes the display along: the file scrolls by as
    // far as the pointer went past, and the marker stands on the edge column's frame.
    connect(m_glyphs, &MarkerGlyphs::DraggedPast, this, [this](int pixels) {
        Guarded([&] {
            EditorModel& editor = m_state.Editor;
            const std::int32_t m = editor.SelectedMarker();
            if (IsWholeFile(Mapping()) || m < 1 || editor.Markers().Dragging != 1)
                return;
            const std::int64_t before = Mapping().Offset;
            ScrollTo(before + pixels);
            if (Mapping().Offset == before)
                return;
            const int edge = pixels < 0 ? 0 : Mapping().Visible - 1;
            editor.GlyphMouseMove(edge - editor.Pixel(m) + 4);
            Sync();
        });
    });
    connect(ImgMP3, &WaveformDisplay::Pressed, this, [this](int x) {
        Guarded([&] { m_state.Editor.SectionAtPixel(x); });
        Sync();
    });
    connect(MP3Panel, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        Guarded([&] {
            m_popupX = at.x() - MP3Panel->contentsRect().left();
            m_state.Editor.SectionAtPixel(m_popupX);
            Sync();
            PopupMenu1->popup(MP3Panel->mapToGlobal(at));
        });
    });
    connect(m_glyphs, &MarkerGlyphs::MenuRequested, this,
            [this](const QPoint& at) { Guarded([&] { PopupMenu2->popup(at); }); });
    connect(SectionPanel1, &SectionPanel::MenuRequested, this,
            [this](const QPoint& at) { Guarded([&] { PopupMenu3->popup(at); }); });
    edit(AddMarker1, &QAction::triggered, [this, &editor] {
        Name(tr("Add Marker"));
        editor.AddMarkerAtPixel(m_popupX);
    });
    edit(DeleteMarker1, &QAction::triggered, [this, &editor] {
        if (!m_active)
            return;
        Name(tr("Delete Marker"));
        editor.DeleteSelectedMarker();
    });
    on(ResetMarkers1, &QAction::triggered, [this, &editor] {
        Name(tr("Reset Markers"));
        editor.ResetMarkers();
        m_state.MarkerTexts.clear();
        Refresh();
    });
    connect(MarkersatPauses1, &QAction::triggered, this, [this] { MarkersAtPauses(); });
    for (const bool length : {true, false}) {
        for (QMenu* presets : length ? std::array{AutoSectionLength1, AutoSectionLength2}
                                     : std::array{AutoSectionSize1, AutoSectionSize2}) {
            const QList<QAction*> items = presets->actions();
            for (qsizetype i = 0; i < items.size(); ++i) {
                const auto index = static_cast<std::size_t>(i);
                connect(items[i], &QAction::triggered, this,
                        [this, length, index] { ApplyPreset(length, index); });
            }
        }
    }
    for (QAction* command : {S1, SplitWizard1})
        on(command, &QAction::triggered, [this] { OpenSplitWizard(); });

    connect(Undo1, &QAction::triggered, this, [this] { Undo(); });
    connect(Redo1, &QAction::triggered, this, [this] { Redo(); });
    connect(FirstMarker1, &QAction::triggered, this, [this] { SelectEndMarker(false); });
    connect(LastMarker1, &QAction::triggered, this, [this] { SelectEndMarker(true); });
    connect(NudgeLeft1, &QAction::triggered, this, [this] { NudgeMarker(-1, false); });
    connect(NudgeRight1, &QAction::triggered, this, [this] { NudgeMarker(1, false); });
    connect(NudgeLeftFar1, &QAction::triggered, this, [this] { NudgeMarker(-1, true); });
    connect(NudgeRightFar1, &QAction::triggered, this, [this] { NudgeMarker(1, true); });
    on(PlayStop1, &QAction::triggered, [this] { PlayStop(); });
    on(PlaySection1, &QAction::triggered, [this] { PlaySection(); });
    connect(m_playTimer, &QTimer::timeout, this, [this] { Guarded([&] { PlaybackTick(); }); });
    on(ZoomIn1, &QAction::triggered, [this] { ZoomAt(PointerColumn(), 2.0); });
    on(ZoomOut1, &QAction::triggered, [this] { ZoomAt(PointerColumn(), 0.5); });
    on(ZoomToSelection1, &QAction::triggered, [this] { ZoomToSelection(); });
    on(WholeFile1, &QAction::triggered, [this] { ShowWholeFile(); });
    connect(m_scroll, &QScrollBar::valueChanged, this,
            [this](int value) { Guarded([&] { ScrollTo(value); }); });
    // Ctrl and the wheel zoom around the pointer; the wheel alone moves through the file.
    connect(ImgMP3, &WaveformDisplay::Wheel, this,
            [this](int x, double steps, Qt::KeyboardModifiers modifiers) {
                Guarded([&] {
                    if (modifiers & Qt::ControlModifier)
                        ZoomAt(x, std::pow(1.25, steps));
                    else
                        ScrollTo(Mapping().Offset -
                                 static_cast<std::int64_t>(steps * Mapping().Visible / 8));
                });
            });

    // Collapsing the display moves the panels below it up by the height it gave up.
    connect(VisualPanel1, &CollapsiblePanel::Toggled, this, [this](bool collapsed) {
        const int shift =
            collapsed ? -VisualPanel1->CollapseShift() : VisualPanel1->CollapseShift();
        for (QWidget* panel :
             {static_cast<QWidget*>(RangePanel1), static_cast<QWidget*>(SectionPanel1)})
            panel->move(panel->x(), panel->y() + shift);
    });
}

void VisualEditorView::SetWindows(TProgressForm* progress, TSplitWizardForm* wizard)
{
    m_progress = progress;
    m_wizard = wizard;
    if (wizard == nullptr)
        return;
    connect(wizard, &TSplitWizardForm::MenuRequested, this,
            [this](const QPoint& at) { Guarded([&] { PopupMenu3->popup(at); }); });
    connect(wizard, &TSplitWizardForm::HelpRequested, this,
            [this] { emit HelpRequested(QStringLiteral("::/Split.html")); });
    connect(wizard, &TSplitWizardForm::PresetsChanged, this, [this, wizard] {
        AutoSectionLength1->menuAction()->setEnabled(wizard->Model().LengthPresetsEnabled());
        AutoSectionSize1->menuAction()->setEnabled(wizard->Model().SizePresetsEnabled());
    });
}

QWidget* VisualEditorView::DropTarget() const
{
    return MP3Panel;
}

bool VisualEditorView::Open(const std::string& path)
{
    // The window paints and the scan's Cancel works while a file is opened; a second open
    // (the menu, a recent file, a drop) waits for its end instead of reusing the file handle.
    if (m_busy)
        return false;
    m_busy = true;
    const auto done = qScopeGuard([this] { m_busy = false; });
    MPEGData record;
    AnalysisProblem problem;
    if (AnalyseFile(m_state.File, path, record, problem) != ValidMpegFile) {
        // A file that is there but is not MPEG audio, or one that cannot be read at all: the
        // latter says why (no permission, a folder, an empty file).
        m_dialogs.Information(VisualPanel1->window(), NotOpenedMessage(path, problem.Reason));
        return false;
    }
    emit FileAccepted(path);
    // A play of the file before ends with it.
    if (m_playback)
        m_playback->Stop();
    m_playTimer->stop();
    m_state.OpenFile = record;
    FillDisplay();
    m_state.Editor.ClearMarkers();
    m_state.Editor.TakeInversions();
    m_state.MarkerTexts.clear();
    emit FileShown(m_state.OpenFile);
    ScanAndMarkOpenFile();
    return true;
}

bool VisualEditorView::ScanAndMarkOpenFile()
{
    MPEGData& open = m_state.OpenFile;
    GainScanResult result;
    if (m_progress != nullptr) {
        CentreOverMain(VisualPanel1->window(), m_progress);
        result = m_progress->RunScan(m_state.File, open, m_state.Profile);
    } else {
        result = RunGainScan(m_state.File, open, m_state.Profile);
    }
    // A stream too short to give one profile entry is still a file to edit; a file that cannot
    // be read (gone, or unreadable since it was analysed) is not.
    if (result == GainScanResult::ReadFailed) {
        Close();
        m_dialogs.Information(VisualPanel1->window(), tr("The file could not be read."));
        return false;
    }
    m_scanCancelled = result == GainScanResult::Cancelled;
    m_headFrame = -1;
    m_samples = FrameSamples{};
    m_requestedFirst = m_requestedEnd = -1;
    m_state.Editor.Open(open, QLocale().groupSeparator().toStdString());
    m_state.Editor.TakeInversions();
    // The whole file over the display: on the designed display of a file of 4580 frames or
    // more this is the designed drawing and arithmetic; a shorter file fills the display too.
    ShowWholeFile();
    // Nothing of another file's markers can be undone.
    m_state.History.Reset(m_state.Editor);
    m_glyphs->update();
    OfferChapters();
    return true;
}

void VisualEditorView::Close()
{
    m_state.OpenFile = MPEGData{};
    m_state.Profile = GainProfileData{};
    m_state.Editor.ClearMarkers();
    m_state.MarkerTexts.clear();
    m_state.Editor.TakeInversions();
    m_state.History.Clear();
    if (m_playback)
        m_playback->Stop();
    m_playTimer->stop();
    m_headFrame = -1;
    ImgMP3->SetPlayHead(-1);
    m_playTime->hide();
    m_samples = FrameSamples{};
    m_requestedFirst = m_requestedEnd = -1;
    m_scroll->hide();
    FillDisplay();
    m_glyphs->update();
}

void VisualEditorView::FillDisplay()
{
    ImgMP3->SetColours(DisplayColours{});
    ImgMP3->Clear();
}

void VisualEditorView::SetActive(bool active)
{
    m_active = active;
    for (QWidget* panel : {static_cast<QWidget*>(VisualPanel1), static_cast<QWidget*>(RangePanel1),
                           static_cast<QWidget*>(SectionPanel1)})
        panel->setVisible(active);
    ApplyHistoryState();
    m_scroll->setVisible(active && m_state.Editor.FileOpen() && m_scroll->maximum() > 0);
}

void VisualEditorView::Refresh()
{
    m_displayHint->setVisible(m_state.OpenFile.FileSize <= 0);
    // The edit marks are cleared, and the selected marker and section are selected again: the
    // section's highlight is removed and drawn again, so it stays.
    m_state.Editor.RefreshSelection();
    Sync();
}

void VisualEditorView::Sync()
{
    EditorModel& editor = m_state.Editor;
    // Every operation on the markers ends here: whatever moved them is one undo step.
    m_state.History.Record(editor, (m_command.isEmpty() ? tr("Marker Change") : m_command)
                                       .remove(QLatin1Char('&'))
                                       .toStdString());
    m_command.clear();
    RangePanel1->Refresh();
    SectionPanel1->Refresh();
    for (const auto& [left, right] : editor.TakeInversions())
        ImgMP3->Invert(left, right);
    m_glyphs->update();
    if (m_active)
        ApplyControls(editor.Controls());
}

void VisualEditorView::ApplyControls(const EditorControls& controls)
{
    RangePanel1->ApplyControls(controls);
    SectionPanel1->ApplyControls(controls);
    for (QAction* command : {AddMarker1, ResetMarkers1, S1, SplitWizard1})
        command->setEnabled(controls.FileOpen);
    DeleteMarker1->setEnabled(controls.DeleteMarker);
    Play3SecsBefore1->setEnabled(controls.RangePos);
    Play3SecsAfter1->setEnabled(controls.RangePos);
    ExportasMP31->setEnabled(controls.SectionCommands);
    for (QMenu* presets :
         {AutoSectionLength2, AutoSectionSize2, AutoSectionLength1, AutoSectionSize1})
        presets->menuAction()->setEnabled(controls.SectionCommands);
    ApplyHistoryState();
    emit ControlsChanged(controls);
}

} // namespace mevrada
