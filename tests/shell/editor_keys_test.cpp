// The Visual Editor's keys and its undo history on real widgets: every shortcut shown in its menu
// and running its command, nudging the selected marker, and undo and redo of each kind of change.

#include "shell_fixture.h"

#include "editor/positions.h"
#include "gui/time_fields.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>

#include <functional>

namespace mevrada::test {
namespace {

using Positions = std::vector<std::int32_t>;

class EditorKeysTest : public ShellTest
{
public:
    QString LongFile(const std::string& name, int frames = 6000) const
    {
        FrameSpec frame;
        frame.Gains = {120, 120, 120, 120};
        StreamBuilder stream;
        stream.Frames(frame, frames);
        stream.WriteTo(Temp.File(name));
        return Path(name);
    }
    QComboBox* Markers() const { return Child<QComboBox>(*Form, "RangeSelectMarker"); }
    QComboBox* Sections() const { return Child<QComboBox>(*Form, "SectionSelectSection"); }
    QLineEdit* RangePos() const { return Child<QLineEdit>(*Form, "RangePos"); }
    QAction* Action(const char* name) const { return Child<QAction>(*Form, name); }
    const Positions& Marks() const { return State.Editor.Markers().Position; }
    std::int32_t T() const { return State.OpenFile.FrameCount; }

    // A key pressed with the focus on the work area (no edit field), as a user does.
    void Press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        QWidget* work = Child<QWidget>(*Form, "WorkArea");
        work->setFocus();
        QTest::keyClick(work, static_cast<Qt::Key>(key), modifiers);
    }
    void Glyphs(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held) const
    {
        QWidget* strip = Child<QWidget>(*Form, "MarkerGlyphs");
        const QPointF local(x, 5);
        QMouseEvent event(type, local, strip->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    }
    void DisplayMenu(int x) const
    {
        auto* panel = Child<QFrame>(*Form, "MP3Panel");
        const QPoint at(panel->contentsRect().left() + x, 50);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, panel->mapToGlobal(at));
        QApplication::sendEvent(panel, &event);
        Child<QMenu>(*Form, "PopupMenu1")->hide();
    }
};

// Each shortcut is shown in its menu and runs the menu's command.
TEST_F(EditorKeysTest, ShortcutsAreInTheMenusAndRunTheirCommands)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(LongFile("long.mp3")));
    QApplication::setActiveWindow(&form);
    struct Case
    {
        const char* Action;
        QKeySequence Keys;
    };
    const Case cases[] = {
        {"FileOpenMenu", QKeySequence(Qt::CTRL | Qt::Key_O)},
        {"FileSaveMenu", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"FileMP3Menu", QKeySequence(Qt::CTRL | Qt::Key_E)},
        {"ToolGuide1", QKeySequence(Qt::Key_F1)},
        {"Undo1", QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {"Redo1", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {"FirstMarker1", QKeySequence(Qt::Key_Home)},
        {"LastMarker1", QKeySequence(Qt::Key_End)},
        {"NudgeLeft1", QKeySequence(Qt::Key_Left)},
        {"NudgeRight1", QKeySequence(Qt::Key_Right)},
        {"NudgeLeftFar1", QKeySequence(Qt::SHIFT | Qt::Key_Left)},
        {"NudgeRightFar1", QKeySequence(Qt::SHIFT | Qt::Key_Right)},
        {"DeleteMarker1", QKeySequence(Qt::Key_Delete)},
        {"Exit1", QKeySequence(Qt::CTRL | Qt::Key_Q)}, // last: it closes the window
    };
    // Every one of them sits in a menu of the menu bar, where its keys are shown.
    QList<QAction*> inMenus;
    for (QAction* top : form.menuBar()->actions()) {
        if (top->menu() != nullptr)
            inMenus += top->menu()->actions();
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Action);
        QAction* action = Action(c.Action);
        EXPECT_EQ(action->shortcut(), c.Keys);
        EXPECT_TRUE(inMenus.contains(action));
        // The keys run the command (made enabled here so that each one can fire).
        action->setEnabled(true);
        QSignalSpy triggered(action, &QAction::triggered);
        // The open and save dialogs are answered by the scripted dialogs; the help window opens
        // nothing without pages.
        Press(c.Keys[0].key(), c.Keys[0].keyboardModifiers());
        EXPECT_EQ(triggered.count(), 1);
    }
    EXPECT_FALSE(form.isVisible());
}

// Left and Right move the selected marker by a frame, Shift by ten (one pixel on the whole
// file), Home and End select the end markers, Delete removes the selected one. In an edit field
// the keys stay the field's.
TEST_F(EditorKeysTest, NudgingAndSelectingWithTheKeys)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(LongFile("long.mp3")));
    QApplication::setActiveWindow(&form);
    Press(Qt::Key_End);
    EXPECT_EQ(State.Editor.SelectedMarker(), 2);
    Press(Qt::Key_Left);
    EXPECT_EQ(Marks(), (Positions{0, T() - 1}));
    Press(Qt::Key_Home);
    EXPECT_EQ(State.Editor.SelectedMarker(), 1);
    Press(Qt::Key_Right);
    Press(Qt::Key_Right);
    EXPECT_EQ(Marks(), (Positions{2, T() - 1}));
    // Frame 2 starts at 5.22 hundredths: its first hundredth is 6.
    EXPECT_EQ(RangePos()->displayText(), QString::fromStdString(TimeFieldText(6)));
    // Shift on the whole file: the first frame of the next column (6000 frames over 460).
    Press(Qt::Key_Right, Qt::ShiftModifier);
    const std::int32_t column = FrameToPixel(2, T(), 460);
    EXPECT_EQ(Marks()[0], PixelToFrame(column + 1, T(), 460));
    EXPECT_EQ(State.Editor.Pixel(1), column + 1);
    Press(Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(State.Editor.Pixel(1), column);
    // Delete needs a third marker.
    Press(Qt::Key_Delete);
    EXPECT_EQ(State.Editor.MarkerCount(), 2);
    DisplayMenu(230);
    Action("AddMarker1")->trigger();
    ASSERT_EQ(State.Editor.MarkerCount(), 3);
    Press(Qt::Key_Delete);
    EXPECT_EQ(State.Editor.MarkerCount(), 2);

    // In the position field Left and Home move the text cursor.
    Markers()->setCurrentIndex(2);
    const Positions before = Marks();
    RangePos()->setFocus();
    RangePos()->setCursorPosition(5);
    QTest::keyClick(RangePos(), Qt::Key_Left);
    QTest::keyClick(RangePos(), Qt::Key_Home);
    EXPECT_EQ(RangePos()->cursorPosition(), 0);
    EXPECT_EQ(Marks(), before);
}

// Undo and redo of each kind of change, through the Edit menu's commands.
TEST_F(EditorKeysTest, UndoAndRedoEveryKindOfChange)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(LongFile("long.mp3")));
    QApplication::setActiveWindow(&form);
    EXPECT_FALSE(Action("Undo1")->isEnabled());
    EXPECT_FALSE(Action("Redo1")->isEnabled());

    std::vector<Positions> states{Marks()};
    const auto step = [&](const char* what, const std::function<void()>& change) {
        SCOPED_TRACE(what);
        change();
        ASSERT_NE(Marks(), states.back());
        states.push_back(Marks());
        EXPECT_TRUE(Action("Undo1")->isEnabled());
        EXPECT_FALSE(Action("Redo1")->isEnabled());
    };
    step("add from the display's menu", [&] {
        DisplayMenu(100);
        Action("AddMarker1")->trigger();
    });
    EXPECT_EQ(Action("Undo1")->text(), "&Undo Add Marker");
    step("the Add Marker button", [&] { Child<QPushButton>(*Form, "Range_Add")->click(); });
    EXPECT_EQ(Action("Undo1")->text(), "&Undo Add Marker");
    step("drag", [&] {
        const int at = State.Editor.Pixel(2) + 4;
        Glyphs(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton);
        Glyphs(QEvent::MouseMove, at + 20, Qt::NoButton, Qt::LeftButton);
        Glyphs(QEvent::MouseMove, at + 40, Qt::NoButton, Qt::LeftButton);
        Glyphs(QEvent::MouseButtonRelease, at + 40, Qt::LeftButton, Qt::NoButton);
    });
    step("typed position", [&] {
        Markers()->setCurrentIndex(2);
        RangePos()->setFocus();
        RangePos()->setCursorPosition(0);
        QTest::keyClicks(RangePos(), "00000500");
        QTest::keyClick(RangePos(), Qt::Key_Return);
    });
    step("nudge", [&] {
        Markers()->setCurrentIndex(2);
        Press(Qt::Key_Right);
    });
    step("typed section length", [&] {
        Sections()->setCurrentIndex(1);
        auto* length = Child<QLineEdit>(*Form, "SectionLengthEdit");
        length->setFocus();
        length->setCursorPosition(0);
        QTest::keyClicks(length, "00000300");
        QTest::keyClick(length, Qt::Key_Return);
    });
    step("preset", [&] {
        DisplayMenu(100);
        Action("N144MbFloppyDisk2")->trigger();
    });
    step("delete", [&] {
        Markers()->setCurrentIndex(2);
        Action("DeleteMarker1")->trigger();
    });
    step("reset", [&] { Action("ResetMarkers1")->trigger(); });

    // Back through every step, then forward again.
    for (std::size_t i = states.size() - 1; i > 0; --i) {
        ASSERT_TRUE(Action("Undo1")->isEnabled()) << i;
        Press(Qt::Key_Z, Qt::ControlModifier);
        ASSERT_EQ(Marks(), states[i - 1]) << i;
        EXPECT_EQ(Markers()->count(), static_cast<int>(states[i - 1].size()) + 1);
    }
    EXPECT_FALSE(Action("Undo1")->isEnabled());
    for (std::size_t i = 1; i < states.size(); ++i) {
        Press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_EQ(Marks(), states[i]) << i;
    }
    EXPECT_FALSE(Action("Redo1")->isEnabled());

    // Another file: nothing to undo.
    form.OpenInEditor(Bytes(LongFile("other.mp3", 5000)));
    EXPECT_FALSE(Action("Undo1")->isEnabled());
    EXPECT_FALSE(State.History.CanUndo());
}

} // namespace
} // namespace mevrada::test
