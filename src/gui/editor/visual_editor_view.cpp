#include "gui/editor/visual_editor_view.h"

#include "analysis/analyser.h"
#include "analysis/tags/chapters.h"
#include "base/file_names.h"
#include "editor/positions.h"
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
#include "wizard/source_times.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTimer>

#include <climits>
#include <cmath>

namespace mevrada {

namespace {

QAction* AddItem(QMenu* menu, const char* name, const QString& caption)
{
    return Named(menu->addAction(caption), name);
}

QMenu* AddSubmenu(QMenu* menu, const char* name, const QString& caption)
{
    QMenu* sub = Named(menu->addMenu(caption), name);
    sub->menuAction()->setObjectName(QString::fromLatin1(name) + QStringLiteral("Action"));
    return sub;
}

// The items of a preset submenu from the editor's table. An item is named after its caption's
// letters and digits: "30 mins (Tape)" is N30minsTape<suffix>.
template <std::size_t N>
void AddPresetItems(QMenu* menu, const std::array<SectionPreset, N>& presets, const char* suffix)
{
    for (const SectionPreset& preset : presets) {
        const QString caption =
            QString::fromUtf8(preset.Caption.data(), static_cast<qsizetype>(preset.Caption.size()));
        QString name = QStringLiteral("N");
        for (const QChar c : caption) {
            if (c.isLetterOrNumber())
                name += c;
        }
        menu->addAction(caption)->setObjectName(name + QString::fromLatin1(suffix));
    }
}

} // namespace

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

void VisualEditorView::SetMapping(const DisplayMapping& view)
{
    EditorModel& editor = m_state.Editor;
    DisplayMapping next = view;
    next.FrameCount = editor.FrameCount();
    next.Visible = ImgMP3->Picture().width();
    editor.SetDisplayMapping(ClampedMapping(next));
    const DisplayMapping& now = editor.Mapping();
    // Zoomed in, the scroll bar moves the strip; on the whole file there is nothing to move.
    const std::int64_t last =
        IsWholeFile(now) ? 0 : std::max<std::int64_t>(0, now.Span + 1 - now.Visible);
    const QSignalBlocker quiet(m_scroll);
    m_scroll->setRange(0, static_cast<int>(std::min<std::int64_t>(last, INT_MAX)));
    m_scroll->setPageStep(now.Visible);
    m_scroll->setSingleStep(std::max(1, now.Visible / 20));
    m_scroll->setValue(static_cast<int>(std::min<std::int64_t>(now.Offset, INT_MAX)));
    m_scroll->setVisible(m_active && editor.FileOpen() && last > 0);
    Redraw();
    ShowPlayHead();
    if (m_active)
        ApplyControls(editor.Controls());
}

void VisualEditorView::Redraw()
{
    EditorModel& editor = m_state.Editor;
    if (!editor.FileOpen() || m_state.OpenFile.FileSize <= 0)
        return;
    const DisplayMapping& view = editor.Mapping();
    std::vector<ColumnPeak> peaks;
    // Frames of two pixels and more: the true waveform of the frames in view, decoded on the
    // loader's thread; the curve alone until the samples are there.
    if (PixelsPerFrame(view) >= 2) {
        const std::int64_t first = FirstVisibleFrame(view), end = EndVisibleFrame(view);
        if (m_samples.Holds(first, end) && m_samples.FirstFrame == m_requestedFirst) {
            peaks = ColumnPeaks(m_samples, view);
        } else if (first < m_requestedFirst || end > m_requestedEnd) {
            // A screen's width on either side, so that scrolling finds them decoded.
            const std::int64_t margin = end - first;
            m_requestedFirst = std::max<std::int64_t>(0, first - margin);
            m_requestedEnd = std::min<std::int64_t>(editor.FrameCount(), end + margin);
            m_loader->Request(m_state.OpenFile, m_requestedFirst, m_requestedEnd);
        }
    }
    ImgMP3->DrawMapped(m_state.Profile, view, m_scanCancelled, peaks);
    if (!peaks.empty())
        emit WaveformShown();
    // The picture is new: the selected section's highlight goes on it again.
    editor.SetDisplayMapping(view);
    for (const auto& [left, right] : editor.TakeInversions())
        ImgMP3->Invert(left, right);
    m_glyphs->update();
}

int VisualEditorView::PointerColumn() const
{
    const QPoint at = ImgMP3->mapFromGlobal(QCursor::pos());
    if (ImgMP3->rect().contains(at))
        return at.x();
    return ImgMP3->width() / 2;
}

bool VisualEditorView::Playing() const
{
    return m_playback && m_playback->Playing();
}

void VisualEditorView::PlayStop()
{
    if (Playing()) {
        m_playback->Stop();
        m_playTimer->stop();
        ShowPlayHead();
        return;
    }
    const EditorModel& editor = m_state.Editor;
    if (!m_active || !editor.FileOpen())
        return;
    const QPoint at = ImgMP3->mapFromGlobal(QCursor::pos());
    std::int64_t from = FirstVisibleFrame(Mapping());
    if (ImgMP3->rect().contains(at))
        from = MappedFrame(Mapping(), at.x());
    else if (editor.SelectedMarker() >= 1)
        from = editor.Position(editor.SelectedMarker());
    PlayFrames(from, editor.FrameCount());
}

void VisualEditorView::PlaySection()
{
    const EditorModel& editor = m_state.Editor;
    if (!m_active || editor.SelectedSection() < 1)
        return;
    const SectionRange range = editor.Section(editor.SelectedSection());
    PlayFrames(range.Start, range.End);
}

bool VisualEditorView::PlayFrames(std::int64_t first, std::int64_t end)
{
    if (m_noSoundDevice || m_busy || !m_state.Editor.FileOpen())
        return false;
    if (!m_playback)
        m_playback = std::make_unique<FramePlayback>();
    if (!m_playback->Start(m_state.OpenFile, first, end)) {
        qWarning("Play: %s", m_playback->Error().c_str());
        if (m_playback->NoSoundDevice()) {
            // Said once; the commands stay off from now on.
            m_noSoundDevice = true;
            ApplyHistoryState();
            m_dialogs.Information(VisualPanel1->window(),
                                  tr("No sound device could be opened, so Mevrada cannot play "
                                     "the file. Play and Play Section are turned off."));
        } else {
            RangePanel1->ShowPreviewNote(
                tr("Cannot play: %1").arg(QString::fromStdString(m_playback->Error())));
        }
        return false;
    }
    m_headFrame = m_playback->FirstFrame();
    ShowPlayHead();
    m_playTimer->start();
    return true;
}

void VisualEditorView::PlaybackTick()
{
    if (!m_playback)
        return;
    m_headFrame = m_playback->HeadFrame();
    if (!m_playback->Playing()) {
        m_playTimer->stop();
        const std::string error = m_playback->Finish();
        m_headFrame = m_playback->HeadFrame();
        if (!error.empty())
            qWarning("Play: %s", error.c_str());
    }
    // Zoomed in, the display turns the page when the head leaves it.
    const std::int64_t x = MappedPixel(Mapping(), m_headFrame);
    if (Playing() && (x < 0 || x >= Mapping().Visible))
        SetMapping(ScrolledTo(Mapping(), Mapping().Offset + x));
    ShowPlayHead();
}

void VisualEditorView::ShowPlayHead()
{
    if (m_headFrame < 0 || !m_state.Editor.FileOpen()) {
        ImgMP3->SetPlayHead(-1);
        m_playTime->hide();
        return;
    }
    const std::int64_t x = MappedPixel(Mapping(), m_headFrame);
    ImgMP3->SetPlayHead(Playing() && x >= 0 && x < Mapping().Visible ? static_cast<int>(x) : -1);
    // The real time of the stream (samples over the rate), to the hundredth.
    const FrameDuration duration = m_state.Editor.Duration();
    const std::int64_t hundredths = FramesToHundredths(m_headFrame, duration);
    m_playTime->setText(QStringLiteral("%1:%2:%3.%4")
                            .arg(hundredths / 360000, 2, 10, QLatin1Char('0'))
                            .arg(hundredths / 6000 % 60, 2, 10, QLatin1Char('0'))
                            .arg(hundredths / 100 % 60, 2, 10, QLatin1Char('0'))
                            .arg(hundredths % 100, 2, 10, QLatin1Char('0')));
    m_playTime->setVisible(m_active);
}

void VisualEditorView::ZoomAt(int x, double factor)
{
    if (!m_active || !m_state.Editor.FileOpen())
        return;
    SetMapping(ZoomAround(Mapping(), x, factor));
}

void VisualEditorView::ZoomToSelection()
{
    const EditorModel& editor = m_state.Editor;
    if (!m_active || editor.SelectedSection() < 1)
        return;
    const SectionRange range = editor.Section(editor.SelectedSection());
    SetMapping(ZoomToFrames(Mapping(), range.Start, range.End));
}

void VisualEditorView::ShowWholeFile()
{
    if (!m_state.Editor.FileOpen())
        return;
    SetMapping(WholeFileMapping(m_state.Editor.FrameCount(), ImgMP3->Picture().width()));
}

void VisualEditorView::ScrollTo(std::int64_t offset)
{
    if (!m_state.Editor.FileOpen())
        return;
    SetMapping(ScrolledTo(Mapping(), offset));
}

void VisualEditorView::BuildMenus(QWidget* owner)
{
    // The display's popup menu.
    PopupMenu1 = Named(new QMenu(owner), "PopupMenu1");
    AddMarker1 = AddItem(PopupMenu1, "AddMarker1", tr("&Add Marker"));
    ResetMarkers1 = AddItem(PopupMenu1, "ResetMarkers1", tr("&Reset Markers"));
    MarkersatPauses1 = AddItem(PopupMenu1, "MarkersatPauses1", tr("Markers at &Pauses..."));
    PopupMenu1->addSeparator();
    ExportasMP31 = AddItem(PopupMenu1, "ExportasMP31", tr("Export as &MP3..."));
    S1 = AddItem(PopupMenu1, "S1", tr("&Split Wizard..."));
    PopupMenu1->addSeparator();
    AutoSectionLength2 = AddSubmenu(PopupMenu1, "AutoSectionLength2", tr("Auto Section &Length"));
    AutoSectionSize2 = AddSubmenu(PopupMenu1, "AutoSectionSize2", tr("Auto Section &Size"));

    // The selected marker's popup menu.
    PopupMenu2 = Named(new QMenu(owner), "PopupMenu2");
    DeleteMarker1 = AddItem(PopupMenu2, "DeleteMarker1", tr("&Delete Marker"));
    PopupMenu2->addSeparator();
    Play3SecsBefore1 = AddItem(PopupMenu2, "Play3SecsBefore1", tr("Play 3 Secs &Before"));
    Play3SecsAfter1 = AddItem(PopupMenu2, "Play3SecsAfter1", tr("Play 3 Secs &After"));

    // The popup of the section length and size fields (and of the split wizard's fields).
    PopupMenu3 = Named(new QMenu(owner), "PopupMenu3");
    AutoSectionLength1 = AddSubmenu(PopupMenu3, "AutoSectionLength1", tr("Auto Section &Length"));
    AutoSectionSize1 = AddSubmenu(PopupMenu3, "AutoSectionSize1", tr("Auto Section &Size"));
    PopupMenu3->addSeparator();
    SplitWizard1 = AddItem(PopupMenu3, "SplitWizard1", tr("Split &Wizard..."));

    for (const auto& [menu, suffix] :
         {std::pair{AutoSectionLength1, "1"}, std::pair{AutoSectionLength2, "2"}})
        AddPresetItems(menu, LengthPresets, suffix);
    for (const auto& [menu, suffix] :
         {std::pair{AutoSectionSize1, "1"}, std::pair{AutoSectionSize2, "2"}})
        AddPresetItems(menu, SizePresets, suffix);
}

void VisualEditorView::BuildEditActions(QWidget* window)
{
    const auto item = [this, window](const char* name, const QString& caption,
                                     const QKeySequence& keys) {
        auto* action = new QAction(caption, this);
        action->setObjectName(QString::fromLatin1(name));
        action->setShortcut(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        window->addAction(action);
        return action;
    };
    Undo1 = item("Undo1", tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    Redo1 = item("Redo1", tr("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    FirstMarker1 = item("FirstMarker1", tr("Select &First Marker"), QKeySequence(Qt::Key_Home));
    LastMarker1 = item("LastMarker1", tr("Select &Last Marker"), QKeySequence(Qt::Key_End));
    NudgeLeft1 = item("NudgeLeft1", tr("Marker One Frame Le&ft"), QKeySequence(Qt::Key_Left));
    NudgeRight1 = item("NudgeRight1", tr("Marker One Frame Ri&ght"), QKeySequence(Qt::Key_Right));
    NudgeLeftFar1 =
        item("NudgeLeftFar1", tr("Marker Ten Frames Left"), QKeySequence(Qt::SHIFT | Qt::Key_Left));
    NudgeRightFar1 = item("NudgeRightFar1", tr("Marker Ten Frames Right"),
                          QKeySequence(Qt::SHIFT | Qt::Key_Right));
    PlayStop1 = item("PlayStop1", tr("&Play / Stop"), QKeySequence(Qt::Key_Space));
    PlaySection1 =
        item("PlaySection1", tr("Play Se&ction"), QKeySequence(Qt::SHIFT | Qt::Key_Space));
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(PlayStop1);
    PopupMenu1->addAction(PlaySection1);
    ZoomIn1 = item("ZoomIn1", tr("Zoom &In"), QKeySequence(Qt::Key_Plus));
    ZoomIn1->setShortcuts({QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)});
    ZoomOut1 = item("ZoomOut1", tr("Zoom &Out"), QKeySequence(Qt::Key_Minus));
    ZoomToSelection1 = item("ZoomToSelection1", tr("Zoom to &Selection"), QKeySequence());
    WholeFile1 = item("WholeFile1", tr("&Whole File"), QKeySequence());
    PopupMenu1->addSeparator();
    PopupMenu1->addAction(ZoomToSelection1);
    PopupMenu1->addAction(WholeFile1);
    // The marker menu's Delete takes the Delete key everywhere in the window.
    DeleteMarker1->setShortcut(QKeySequence(Qt::Key_Delete));
    DeleteMarker1->setShortcutContext(Qt::WindowShortcut);
    window->addAction(DeleteMarker1);
}

QList<QAction*> VisualEditorView::EditActions() const
{
    return {Undo1,      Redo1,       nullptr,       FirstMarker1,   LastMarker1, nullptr,
            NudgeLeft1, NudgeRight1, NudgeLeftFar1, NudgeRightFar1, nullptr,     DeleteMarker1};
}

void VisualEditorView::Undo()
{
    if (!m_active || m_busy)
        return;
    Guarded([&] { m_state.History.Undo(m_state.Editor); });
    Refresh();
}

void VisualEditorView::Redo()
{
    if (!m_active || m_busy)
        return;
    Guarded([&] { m_state.History.Redo(m_state.Editor); });
    Refresh();
}

void VisualEditorView::NudgeMarker(int direction, bool far)
{
    if (!m_active)
        return;
    EditorModel& editor = m_state.Editor;
    Name(tr("Move Marker"));
    Guarded([&] {
        // Ten frames; on the whole file one pixel, the finest step the pointer has there.
        if (far && IsWholeFile(editor.Mapping()))
            editor.NudgeSelectedMarkerByPixel(direction);
        else
            editor.NudgeSelectedMarker(far ? 10 * direction : direction);
        // Zoomed in, the display follows the marker.
        if (editor.SelectedMarker() >= 1) {
            const DisplayMapping shown =
                ScrolledToShow(editor.Mapping(), editor.Position(editor.SelectedMarker()));
            if (shown != editor.Mapping())
                SetMapping(shown);
        }
    });
    Sync();
}

void VisualEditorView::SelectEndMarker(bool last)
{
    EditorModel& editor = m_state.Editor;
    if (!m_active || !editor.FileOpen())
        return;
    Guarded([&] { editor.ChooseMarkerItem(last ? editor.MarkerCount() : 1); });
    Sync();
}

void VisualEditorView::ApplyHistoryState()
{
    const EditHistory& history = m_state.History;
    const bool on = m_active && m_state.Editor.FileOpen() && !m_busy;
    Undo1->setEnabled(on && history.CanUndo());
    Redo1->setEnabled(on && history.CanRedo());
    Undo1->setText(history.CanUndo()
                       ? tr("&Undo %1").arg(QString::fromStdString(history.UndoName()))
                       : tr("&Undo"));
    Redo1->setText(history.CanRedo()
                       ? tr("&Redo %1").arg(QString::fromStdString(history.RedoName()))
                       : tr("&Redo"));
    const EditorControls controls = m_state.Editor.Controls();
    for (QAction* keys : {FirstMarker1, LastMarker1})
        keys->setEnabled(on);
    for (QAction* keys : {NudgeLeft1, NudgeRight1, NudgeLeftFar1, NudgeRightFar1})
        keys->setEnabled(on && controls.RangePos);
    const DisplayMapping& view = m_state.Editor.Mapping();
    ZoomIn1->setEnabled(on && view.Span < MaxSpan(view.FrameCount, view.Visible));
    ZoomOut1->setEnabled(on && !IsWholeFile(view));
    WholeFile1->setEnabled(on && !IsWholeFile(view));
    ZoomToSelection1->setEnabled(on && controls.SectionCommands);
    // Without an audio device nothing can play (the user was told once).
    PlayStop1->setEnabled(on && !m_noSoundDevice);
    PlaySection1->setEnabled(on && !m_noSoundDevice && controls.SectionCommands);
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

void VisualEditorView::PlayPreview(bool after)
{
    const EditorModel& editor = m_state.Editor;
    const std::int32_t marker = editor.SelectedMarker();
    if (m_busy || marker < 1 || m_state.OpenFile.FileSize <= 0)
        return;
    const std::int32_t frame = editor.Position(marker);
    // One sound at a time: a play still going ends for the preview.
    if (Playing()) {
        m_playback->Stop();
        m_playTimer->stop();
        ShowPlayHead();
    }
    // The buttons and menu items stay off while the preview plays; the events that keep the
    // window painted meanwhile must not start a second one.
    m_busy = true;
    RangePanel1->SetPreviewsEnabled(false);
    Play3SecsBefore1->setEnabled(false);
    Play3SecsAfter1->setEnabled(false);
    const PreviewResult result =
        mevrada::PlayPreview(m_state.File, m_state.OpenFile, frame,
                             after ? PreviewDirection::After : PreviewDirection::Before);
    m_busy = false;
    Sync();
    if (result.Error.empty())
        return;
    // The audio library's own words ("audio output pulse,alsa: cannot open: ...") mean nothing
    // to the user; they go to the program's error output for whoever looks into it.
    qWarning("Preview: %s", result.Error.c_str());
    RangePanel1->ShowPreviewNote(
        result.NoSoundDevice ? tr("No sound device could be opened")
                             : tr("No preview: %1").arg(QString::fromStdString(result.Error)));
}

void VisualEditorView::OpenSplitWizard()
{
    if (m_wizard == nullptr || m_wizard->IsOpen() || !m_state.Editor.FileOpen())
        return;
    // The wizard's fields take PopupMenu3 as their menu, where it cannot open itself again.
    SplitWizard1->setVisible(false);
    CentreOverMain(VisualPanel1->window(), m_wizard);
    Name(tr("Split Wizard"));
    m_wizard->Open();
    SplitWizard1->setVisible(true);
    AutoSectionLength1->menuAction()->setEnabled(true);
    AutoSectionSize1->menuAction()->setEnabled(true);
    // The new markers, and the editor's own rule for the preset menus once more.
    Sync();
}

void VisualEditorView::ApplyPreset(bool length, std::size_t index)
{
    // While the split wizard is open its fields take the presets instead of the section's.
    if (m_wizard != nullptr && m_wizard->IsOpen()) {
        if (length)
            m_wizard->ApplyLengthPreset(index);
        else
            m_wizard->ApplySizePreset(index);
        return;
    }
    Name(length ? tr("Auto Section Length") : tr("Auto Section Size"));
    Guarded([&] {
        if (length)
            m_state.Editor.ApplyLengthPreset(index);
        else
            m_state.Editor.ApplySizePreset(index);
    });
    Sync();
}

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
    if (file.error() != QFileDevice::NoError) {
        why = file.errorString();
        return std::nullopt;
    }
    return bytes.toStdString();
}

QString FromUtf8(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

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
    m_state.MarkerTexts = markers.Markers;
    Refresh();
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
    if (!values)
        return;
    PauseOptions options;
    options.ThresholdDb = values->ThresholdDb;
    options.MinSeconds = values->MinSeconds;
    if (const std::string error = CheckPauseOptions(options); !error.empty()) {
        m_dialogs.Information(MP3Panel->window(), FromUtf8(error));
        return;
    }
    m_pauseValues = *values;
    SourceMarkers markers;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const auto restore = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
        markers =
            MarkersFromPauses(FindPauses(m_state.OpenFile, options), m_state.OpenFile.FrameCount);
    } catch (const std::exception& error) {
        markers.Error = error.what();
    }
    TakeSourceMarkers(markers, tr("Markers at Pauses"));
    m_state.MarkerTexts.clear();
}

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
    const QString name = QFileInfo(chosen.front()).fileName();
    QString why;
    const std::optional<std::string> bytes = ReadChosenFile(chosen.front(), why);
    SourceMarkers markers;
    if (!bytes) {
        markers.Error = why.toStdString();
    } else {
        try {
            markers = markersOf(*bytes);
        } catch (const std::exception& error) {
            markers.Error = error.what();
        }
    }
    TakeSourceMarkers(markers, name);
}

bool VisualEditorView::WriteChosenFile(const QString& title, const QString& suffix,
                                       const QString& filter, const std::string& text)
{
    const QFileInfo source(QString::fromStdString(m_state.OpenFile.FileName));
    SaveFileRequest request;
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
        WriteChosenFile(
            tr("Export Markers as Cue Sheet"), QStringLiteral("cue"), tr("Cue Sheets (*.cue)"),
            WriteCueSheet(times.FileName,
                          SectionsAsCueSheet(SectionBounds(markers, m_state.OpenFile.FrameCount),
                                             m_state.MarkerTexts, times)));
    });
}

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
    if (m_state.OpenFile.HasTagV2 != 1 || !m_state.Editor.FileOpen())
        return;
    const std::vector<Chapter> chapters = ReadChapters(m_state.OpenFile.FileName);
    if (chapters.empty())
        return;
    const QString question = chapters.size() == 1
                                 ? tr("This file has 1 chapter. Put a marker at it?")
                                 : tr("This file has %1 chapters. Put a marker at each?")
                                       .arg(static_cast<qulonglong>(chapters.size()));
    if (!m_dialogs.Question(VisualPanel1->window(), question))
        return;
    std::vector<Label> labels;
    for (const Chapter& chapter : chapters)
        labels.push_back({chapter.StartMs / 1000.0, chapter.EndMs / 1000.0, chapter.Title});
    SourceMarkers markers;
    try {
        markers = MarkersFromLabels(labels, SourceTimesOf(m_state.File, m_state.OpenFile), false);
    } catch (const std::exception& error) {
        markers.Error = error.what();
    }
    TakeSourceMarkers(markers,
                      QFileInfo(QString::fromStdString(m_state.OpenFile.FileName)).fileName());
}

} // namespace mevrada
