// The level display at every zoom and window size on real widgets: pixel <-> frame through the
// pointer (dragging, the display's menu), zooming around the pointer, scrolling, the true
// waveform of a zoomed stretch, and the window grown to 1600 x 1000 with its panels apart.

#include "shell_fixture.h"

#include "editor/positions.h"
#include "gui/editor/visual_editor_view.h"
#include "gui/editor/waveform_display.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

namespace mevrada::test {
namespace {

class DisplayZoomTest : public ShellTest
{
public:
    QString LevelFile(const std::string& name, int frames) const
    {
        FrameSpec low;
        low.Gains = {80, 80, 80, 80};
        FrameSpec high = low;
        high.Gains = {200, 200, 200, 200};
        StreamBuilder stream;
        stream.Frames(low, frames / 2).Frames(high, frames - frames / 2);
        stream.WriteTo(Temp.File(name));
        return Path(name);
    }
    VisualEditorView* View() const { return Child<VisualEditorView>(*Form, "VisualEditorView"); }
    WaveformDisplay* Display() const { return Child<WaveformDisplay>(*Form, "ImgMP3"); }
    // Lets the window lay itself out after a resize (a few rounds of posted events: the window,
    // its scroll area, the work area).
    static void Settle()
    {
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    const DisplayMapping& Mapping() const { return State.Editor.Mapping(); }
    std::int32_t T() const { return State.OpenFile.FrameCount; }

    // Drags the selected marker's glyph so that its centre ends over display column x.
    void DragSelectedTo(int x) const
    {
        QWidget* strip = Child<QWidget>(*Form, "MarkerGlyphs");
        const auto send = [&](QEvent::Type type, int at, Qt::MouseButton button,
                              Qt::MouseButtons held) {
            const QPointF local(at, 5);
            QMouseEvent event(type, local, strip->mapToGlobal(local), button, held, Qt::NoModifier);
            QApplication::sendEvent(strip, &event);
        };
        const int from = State.Editor.Pixel(State.Editor.SelectedMarker()) + 4;
        send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        send(QEvent::MouseMove, x + 4, Qt::NoButton, Qt::LeftButton);
    }
    void Release(int x) const
    {
        QWidget* strip = Child<QWidget>(*Form, "MarkerGlyphs");
        const QPointF local(x + 4, 5);
        QMouseEvent event(QEvent::MouseButtonRelease, local, strip->mapToGlobal(local),
                          Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    }
    void Wheel(int x, int delta, Qt::KeyboardModifiers modifiers) const
    {
        const QPointF at(x, 40);
        QWheelEvent event(at, Display()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          modifiers, Qt::NoScrollPhase, false);
        QApplication::sendEvent(Display(), &event);
    }
    void AddFromMenu(int x) const
    {
        auto* panel = Child<QFrame>(*Form, "MP3Panel");
        const QPoint at(panel->contentsRect().left() + x, 50);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, panel->mapToGlobal(at));
        QApplication::sendEvent(panel, &event);
        Child<QAction>(*Form, "AddMarker1")->trigger();
        Child<QMenu>(*Form, "PopupMenu1")->hide();
    }
};

// The table: for files long and short, at "whole file" and zoomed, on the designed display and
// on a wider one, a marker dragged to a column and one added there from the menu stand on the
// frame that column shows; on the designed display of a long file at "whole file" that is the
// editor's own arithmetic (Trunc(x / 460 * T)).
TEST_F(DisplayZoomTest, PixelsAndFramesThroughThePointerAtEveryZoomAndWidth)
{
    struct Case
    {
        const char* Name;
        int Frames;
        QSize Window; // empty: the designed size
        double Zoom;  // factor over the whole file, around column 200
    };
    const Case cases[] = {
        {"long, designed, whole file", 6000, {}, 1},
        {"long, designed, zoomed", 6000, {}, 6},
        {"long, designed, 8 px a frame", 6000, {}, 1e6},
        {"short, designed, whole file", 1154, {}, 1},
        {"short, designed, zoomed", 1154, {}, 20},
        {"long, wide, whole file", 6000, {1600, 1000}, 1},
        {"long, wide, zoomed", 6000, {1600, 1000}, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TMevradaForm& form = Start();
        if (c.Window.isValid()) {
            form.resize(c.Window);
            Settle();
        }
        form.OpenInEditor(Bytes(LevelFile("f.mp3", c.Frames)));
        const int columns = Display()->Picture().width();
        ASSERT_EQ(Mapping().Visible, columns);
        if (!c.Window.isValid()) {
            ASSERT_EQ(columns, 459);
        } else {
            ASSERT_GT(columns, 1000);
        }
        // Whole file: the end of the file at the column right of the picture.
        EXPECT_EQ(EndPixel(Mapping()), columns + 1);
        EXPECT_EQ(State.Editor.Pixel(2), columns + 1);
        if (c.Zoom > 1)
            View()->ZoomAt(200, c.Zoom);
        if (c.Frames >= 4580 && !c.Window.isValid() && c.Zoom == 1) {
            for (int x = 0; x <= 460; ++x)
                ASSERT_EQ(MappedFrame(Mapping(), x), PixelToFrame(x, T(), 460)) << x;
        }
        for (const int x : {0, 1, 57, 200, 333, columns - 1}) {
            SCOPED_TRACE(x);
            State.Editor.SelectMarker(1);
            DragSelectedTo(x);
            const std::int64_t expected = MappedFrame(Mapping(), x);
            EXPECT_EQ(State.Editor.Position(1), expected);
            if (c.Frames >= 4580 && !c.Window.isValid() && c.Zoom == 1) {
                EXPECT_EQ(expected, PixelToFrame(x, T(), 460));
            }
            Release(x);
        }
        State.Editor.ResetMarkers();
        View()->Refresh();
        AddFromMenu(150);
        ASSERT_EQ(State.Editor.MarkerCount(), 3);
        EXPECT_EQ(State.Editor.Position(2), MappedFrame(Mapping(), 150));
        // Where a frame is a pixel or wider, the glyph stands on the frame's own first column.
        if (PixelsPerFrame(Mapping()) >= 1) {
            EXPECT_EQ(MappedFrame(Mapping(), State.Editor.Pixel(2)), State.Editor.Position(2));
        }
        Finish();
    }
}

// Ctrl and the wheel zoom around the pointer: the frame under it stays under it; the wheel alone
// scrolls, and so does the scroll bar; "Whole File" puts everything back.
TEST_F(DisplayZoomTest, ZoomKeepsTheFrameUnderThePointerAndScrollingMoves)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(LevelFile("f.mp3", 60000)));
    auto* scroll = Child<QScrollBar>(form, "DisplayScroll");
    EXPECT_FALSE(scroll->isVisible());
    for (const int x : {10, 230, 440}) {
        SCOPED_TRACE(x);
        View()->ShowWholeFile();
        std::int64_t before = MappedFrame(Mapping(), x);
        for (int step = 0; step < 40; ++step) {
            Wheel(x, 120, Qt::ControlModifier);
            const std::int64_t now = MappedFrame(Mapping(), x);
            const double perColumn = static_cast<double>(T()) / static_cast<double>(Mapping().Span);
            ASSERT_LE(std::llabs(now - before), static_cast<long long>(perColumn) + 1) << step;
            if (perColumn <= 1) {
                ASSERT_EQ(now, before) << step;
            }
            before = now;
        }
        // As deep as it goes: 16 pixels a frame, at least the 8 asked for.
        EXPECT_EQ(Mapping().Span, std::int64_t{T()} * 16);
    }
    EXPECT_TRUE(scroll->isVisible());
    const std::int64_t first = FirstVisibleFrame(Mapping());
    Wheel(200, -120, Qt::NoModifier);
    EXPECT_GT(FirstVisibleFrame(Mapping()), first);
    scroll->setValue(scroll->maximum());
    EXPECT_EQ(EndPixel(Mapping()), Mapping().Visible - 1);
    EXPECT_EQ(EndVisibleFrame(Mapping()), T());
    Child<QAction>(form, "WholeFile1")->trigger();
    EXPECT_TRUE(IsWholeFile(Mapping()));
    EXPECT_FALSE(scroll->isVisible());

    // "Zoom to Selection": the section's frames over the display.
    State.Editor.AddMarker(0, 20000);
    State.Editor.AddMarker(0, 20300);
    State.Editor.SelectMarker(0);
    State.Editor.SelectSection(2);
    View()->Refresh();
    Child<QAction>(form, "ZoomToSelection1")->trigger();
    EXPECT_EQ(MappedPixel(Mapping(), 20000), 0);
    EXPECT_GE(EndVisibleFrame(Mapping()), 20300);
    // The highlight covers the section on the zoomed display, and the picture's columns are
    // inverted exactly there.
    EXPECT_EQ(State.Editor.Sections().HighlightLeft, 0);
    EXPECT_EQ(State.Editor.Sections().HighlightRight, MappedPixel(Mapping(), 20300));
}

// Zoomed in, a marker dragged past the display's edge scrolls the file along and lands on the
// frame at the edge; released, it stays there.
TEST_F(DisplayZoomTest, DraggingPastTheEdgeScrollsTheZoomedDisplay)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(LevelFile("f.mp3", 60000)));
    State.Editor.AddMarker(0, 30000);
    View()->Refresh();
    View()->SetMapping(ZoomToFrames(Mapping(), 29900, 30100));
    const std::int64_t lastBefore = EndVisibleFrame(Mapping());
    ASSERT_EQ(State.Editor.SelectedMarker(), 2);
    DragSelectedTo(Mapping().Visible + 40); // 41 columns past the right edge
    EXPECT_GT(Mapping().Offset, 0);
    EXPECT_GT(EndVisibleFrame(Mapping()), lastBefore);
    const std::int64_t edgeFrame = MappedFrame(Mapping(), Mapping().Visible - 1);
    EXPECT_EQ(State.Editor.Position(2), edgeFrame);
    Release(Mapping().Visible - 1);
    EXPECT_EQ(State.Editor.Position(2), edgeFrame);
    EXPECT_EQ(State.History.UndoSteps(), 2u); // the add and the drag
    // Past the left edge: back towards the start.
    const std::int64_t offset = Mapping().Offset;
    DragSelectedTo(-30);
    EXPECT_LT(Mapping().Offset, offset);
    EXPECT_EQ(State.Editor.Position(2), MappedFrame(Mapping(), 0));
    Release(0);
}

// A zoomed stretch shows the decoded waveform of its frames, from the loader's thread.
TEST_F(DisplayZoomTest, TheZoomedDisplayDrawsTheDecodedWaveform)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(Fixture("cbr128.mp3")));
    const QImage before = Display()->Picture();
    QSignalSpy shown(View(), &VisualEditorView::WaveformShown);
    View()->ZoomAt(100, 8);
    ASSERT_GE(PixelsPerFrame(Mapping()), 2);
    ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
    // The waveform's colour is on the picture, under the curve.
    const QImage picture = Display()->Picture();
    int wave = 0;
    for (int x = 0; x < picture.width(); ++x) {
        for (int y = 0; y < picture.height(); ++y)
            wave += picture.pixelColor(x, y) == QColor(60, 80, 150) ? 1 : 0;
    }
    EXPECT_GT(wave, picture.width());
    EXPECT_NE(picture, before);
}

// Grown to 1600 x 1000 the window gives the display the extra width and height; the panels keep
// their sizes, stand apart and in line; made small again, everything is as designed.
TEST_F(DisplayZoomTest, AGrownWindowGivesTheDisplayTheRoom)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(LevelFile("f.mp3", 6000)));
    const QSize designed = form.size();
    // At its designed size the window shows the whole work area, without scroll bars.
    auto* scroller = Child<QScrollArea>(form, "WorkAreaScroller");
    EXPECT_EQ(scroller->viewport()->size(), Child<QWidget>(form, "WorkArea")->size());
    EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(scroller->verticalScrollBar()->isVisible());
    const QRect range = Child<QWidget>(form, "RangePanel1")->geometry();
    form.resize(1600, 1000);
    Settle();
    EXPECT_EQ(form.size(), QSize(1600, 1000));
    QWidget* work = Child<QWidget>(form, "WorkArea");
    const auto inWork = [&](const char* name) {
        QWidget* w = Child<QWidget>(form, name);
        return QRect(w->mapTo(work, QPoint(0, 0)), w->size());
    };
    EXPECT_GT(Display()->width(), 1200);
    EXPECT_GT(Display()->height(), 500);
    EXPECT_EQ(Mapping().Visible, Display()->width());
    EXPECT_TRUE(IsWholeFile(Mapping()));
    EXPECT_EQ(State.Editor.Pixel(2), Display()->width() + 1);
    // The lower panels keep their size and stand under the display; the information panel's
    // sections stay at the right edge beside the rows they belong to.
    const QRect visual = inWork("VisualPanel1");
    const QRect rangeNow = inWork("RangePanel1");
    const QRect section = inWork("SectionPanel1");
    const QRect mpeg = inWork("MPEGPanel1");
    const QRect id3 = inWork("ID3Panel1");
    EXPECT_EQ(rangeNow.size(), range.size());
    EXPECT_EQ(rangeNow.top(), visual.bottom() + 1 + 13);
    EXPECT_EQ(section.top(), rangeNow.top());
    EXPECT_EQ(id3.top(), rangeNow.top());
    EXPECT_EQ(mpeg.top(), visual.top());
    const std::vector<QRect> panels{visual, rangeNow, section, mpeg, id3, inWork("MP3Panel")};
    for (std::size_t i = 0; i < 5; ++i) {
        for (std::size_t j = i + 1; j < 5; ++j)
            EXPECT_FALSE(panels[i].intersects(panels[j])) << i << " " << j;
        EXPECT_LE(panels[i].right(), work->width());
        EXPECT_LE(panels[i].bottom(), work->height());
    }
    EXPECT_TRUE(visual.contains(panels[5]));
    EXPECT_GE(mpeg.left(), visual.right());
    // Collapsed, resized and expanded again: the panels below stand under the display again.
    Child<QToolButton>(form, "Visual_Up")->click();
    EXPECT_EQ(inWork("RangePanel1").top(), inWork("VisualPanel1").top() + 25 + 13);
    form.resize(1500, 950);
    Settle();
    EXPECT_EQ(inWork("RangePanel1").top(), inWork("VisualPanel1").top() + 25 + 13);
    Child<QToolButton>(form, "Visual_Down")->click();
    Settle();
    EXPECT_EQ(inWork("RangePanel1").top(), inWork("VisualPanel1").bottom() + 1 + 13);
    EXPECT_EQ(Mapping().Visible, Display()->width());
    EXPECT_EQ(Display()->width(), inWork("VisualPanel1").width() - 2 - 14 - 15 - 2);
    // Back to the designed size: the designed display and arithmetic.
    form.resize(designed);
    Settle();
    EXPECT_EQ(Display()->width(), 459);
    EXPECT_EQ(Mapping(), DesignedMapping(T(), 459));
    EXPECT_EQ(inWork("RangePanel1"), range);
}

} // namespace
} // namespace mevrada::test
