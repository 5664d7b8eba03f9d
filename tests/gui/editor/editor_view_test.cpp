// The Visual Editor on real widgets: opening a file through its scan window, the curve, the
// marker glyphs, the marker and section panels, the display's menus and the command line.

#include "shell_fixture.h"

#include "editor/positions.h"
#include "gui/editor/progress_form.h"
#include "gui/editor/waveform_display.h"
#include "gui/time_fields.h"
#include "shell/program.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace mevrada::test {
namespace {

constexpr int H = WaveformDisplay::ImageHeight;

// Runs `action` whenever `watched` is shown.
class OnShow : public QObject
{
public:
    OnShow(QObject* watched, std::function<void()> action) : m_action(std::move(action))
    {
        watched->installEventFilter(this);
    }
    int Shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            ++Shown;
            if (m_action)
                m_action();
        }
        return false;
    }

private:
    std::function<void()> m_action;
};

class EditorViewTest : public ShellTest
{
public:
    // MPEG 1 Layer III stereo frames: the first half at display level 40, the second at 100.
    // 6000 frames fill the display's whole width and move the scan's bar.
    QString TwoLevelFile(const std::string& name, int frames = 6000) const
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

    TProgressForm* Progress() const { return Child<TProgressForm>(*Form, "ProgressForm"); }
    QImage Picture() const { return Child<WaveformDisplay>(*Form, "ImgMP3")->Picture(); }
    QColor At(int x, int y) const { return Picture().pixelColor(x, y); }
    QComboBox* Markers() const { return Child<QComboBox>(*Form, "RangeSelectMarker"); }
    QComboBox* Sections() const { return Child<QComboBox>(*Form, "SectionSelectSection"); }
    QLineEdit* RangePos() const { return Child<QLineEdit>(*Form, "RangePos"); }
    QString Total() const { return Child<QLabel>(*Form, "SectionTotal")->text(); }
    std::int32_t T() const { return State.OpenFile.FrameCount; }
    // What a time field shows for a position of the files opened here, all 44100 Hz MPEG 1
    // Layer III: 1152 samples a frame, frames * 115200 / 44100 hundredths.
    // The position field's text for a frame at 44100 Hz: the first hundredth inside it (its
    // start rounded up), which typed back names the frame again.
    static QString TimeAt44100(std::int64_t frames)
    {
        return QString::fromStdString(TimeFieldText((frames * 115200 + 44099) / 44100));
    }

    // A mouse event on the glyph strip at x (buttons held: `held`).
    void Glyphs(QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held) const
    {
        QWidget* strip = Child<QWidget>(*Form, "MarkerGlyphs");
        const QPointF local(x, 5);
        QMouseEvent event(type, local, strip->mapToGlobal(local), button, held, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
    }
    // Opens the display's menu at column x of the picture.
    void DisplayMenu(int x) const
    {
        auto* panel = Child<QFrame>(*Form, "MP3Panel");
        const QPoint at(panel->contentsRect().left() + x, 50);
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, panel->mapToGlobal(at));
        QApplication::sendEvent(panel, &event);
    }
    void Type(QLineEdit* field, const QString& keys) const
    {
        field->setFocus();
        field->setCursorPosition(0);
        QTest::keyClicks(field, keys);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

TEST_F(EditorViewTest, OpeningScansInTheProgressWindowAndDrawsCurveAndMarkers)
{
    TMevradaForm& form = Start();
    const DisplayColours colours;
    EXPECT_EQ(At(200, 60), colours.Background); // blank until a file is opened
    OnShow shown(Progress(), {});
    QSignalSpy bar(Progress()->ProgressBar1, &QProgressBar::valueChanged);
    AddThroughDialog({TwoLevelFile("two.mp3")});

    EXPECT_EQ(shown.Shown, 1);
    EXPECT_FALSE(Progress()->isVisible());
    EXPECT_GE(bar.count(), 10); // about every 5 %, then back to 0
    EXPECT_EQ(Progress()->ProgressBar1->value(), 0);
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
    EXPECT_EQ(T(), 6000); // every frame of the file
    EXPECT_GT(State.OpenFile.AverageGain, 0);
    EXPECT_EQ(form.windowTitle(), "Mevrada - 'two.mp3'");

    // Markers at the first frame and at the end, none selected.
    ASSERT_EQ(Markers()->count(), 3);
    EXPECT_EQ(Markers()->itemText(1), "Marker 1 - 00:00:00");
    EXPECT_EQ(State.Editor.Position(2), T());
    EXPECT_EQ(State.Editor.Pixel(2), 460);
    EXPECT_EQ(Markers()->currentIndex(), 0);
    EXPECT_EQ(Total(), "1");
    EXPECT_FALSE(Child<QPushButton>(form, "Range_Del")->isEnabled());
    EXPECT_FALSE(RangePos()->isEnabled());

    // The curve: level 40 in the first half, 100 in the second; fill below, background above.
    for (const auto& [x, level] : {std::pair{20, 40}, {200, 40}, {260, 100}, {440, 100}}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(At(x, H - level + 3), colours.Fill);
        EXPECT_EQ(At(x, H - level - 3), colours.Background);
        EXPECT_EQ(At(x, H - 1), colours.Fill);
    }
}

TEST_F(EditorViewTest, CancelStopsTheScanAndTheCurveStaysFlatAfterIt)
{
    const std::pair<const char*, std::function<void(TProgressForm*)>> ways[] = {
        {"Cancel button",
         [](TProgressForm* p) { QTest::mouseClick(p->cmdCancel, Qt::LeftButton); }},
        {"Escape", [](TProgressForm* p) { QTest::keyClick(p, Qt::Key_Escape); }},
    };
    for (const auto& way : ways) {
        // Named references, not structured bindings, go into the lambda (clang before 16).
        const auto& name = way.first;
        const auto& cancel = way.second;
        SCOPED_TRACE(name);
        TMevradaForm& form = Start();
        const QString file = TwoLevelFile("two.mp3");
        TProgressForm* progress = Progress();
        // The first movement of the bar is at 5 %: still in the lower half.
        QObject::connect(progress->ProgressBar1, &QProgressBar::valueChanged, progress,
                         [&, progress](int value) {
                             if (value > 0 && !progress->Cancelled)
                                 cancel(progress);
                         });
        form.OpenInEditor(Bytes(file));

        EXPECT_FALSE(progress->isVisible());
        EXPECT_EQ(progress->result(), QDialog::Rejected);
        EXPECT_LT(State.Profile.GainProfileLast, 1000);
        EXPECT_EQ(State.OpenFile.AverageGain, 0);
        EXPECT_EQ(T(), 6000); // the analyser's count stays
        EXPECT_TRUE(Dialogs.Messages.isEmpty());
        // The file is open, and the second half of the curve is flat at the last level read.
        EXPECT_EQ(Total(), "1");
        EXPECT_EQ(At(440, H - 40 + 3), DisplayColours{}.Fill);
        EXPECT_EQ(At(440, H - 40 - 3), DisplayColours{}.Background);
        Finish();
    }
}

TEST_F(EditorViewTest, TypedPositionsMoveTheSelectedMarker)
{
    struct Case
    {
        const char* name;
        int marker;
        QString keys;
        std::function<std::int32_t(std::int32_t)> position; // of the typed marker, from T
        int selectedAfter;
    };
    const Case cases[] = {
        {"one second", 2, "00000100", [](std::int32_t) { return 38; }, 2},
        {"past the end, onto the other marker", 1, "99999999", [](std::int32_t t) { return t - 1; },
         1},
        {"letters never reach the field", 2, "ab:cd-x.", [](std::int32_t t) { return t; }, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Start();
        Form->OpenInEditor(Bytes(Fixture("cbr128.mp3")));
        const std::int32_t t = T();
        Markers()->setCurrentIndex(c.marker);
        ASSERT_TRUE(RangePos()->isEnabled());
        const QString before = RangePos()->displayText();
        Type(RangePos(), c.keys);
        EXPECT_EQ(State.Editor.SelectedMarker(), c.selectedAfter);
        EXPECT_EQ(State.Editor.Position(c.selectedAfter), c.position(t));
        EXPECT_EQ(RangePos()->displayText(), TimeAt44100(c.position(t)));
        if (c.keys.startsWith('a')) {
            EXPECT_EQ(RangePos()->displayText(), before);
        }
        EXPECT_EQ(Markers()->count(), 3);
        Finish();
    }
}

TEST_F(EditorViewTest, AddDeleteAndSelectSectionsWithTheirHighlight)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(TwoLevelFile("two.mp3")));
    auto* add = Child<QPushButton>(form, "Range_Add");
    auto* del = Child<QPushButton>(form, "Range_Del");
    add->click();
    ASSERT_EQ(Markers()->count(), 4);
    EXPECT_EQ(State.Editor.SelectedMarker(), 2);
    EXPECT_EQ(State.Editor.Position(2), T() / 2);
    EXPECT_EQ(State.Editor.Pixel(2), 230);
    EXPECT_TRUE(del->isEnabled());
    EXPECT_EQ(Total(), "2");

    // Section 2 inverts columns 230..459; choosing section 1 restores them first.
    const QImage plain = Picture();
    Sections()->setCurrentIndex(2);
    EXPECT_TRUE(Child<QLineEdit>(form, "SectionLengthEdit")->isEnabled());
    EXPECT_FALSE(RangePos()->isEnabled());
    EXPECT_EQ(At(300, 5).rgb(), ~plain.pixel(300, 5) | 0xFF000000u);
    EXPECT_EQ(At(229, 5).rgb(), plain.pixel(229, 5));
    EXPECT_EQ(At(300, 5), QColor(55, 47, 43)); // the background, inverted
    Sections()->setCurrentIndex(1);
    EXPECT_EQ(At(300, 5).rgb(), plain.pixel(300, 5));
    EXPECT_EQ(At(100, 5).rgb(), ~plain.pixel(100, 5) | 0xFF000000u);

    // Another tool and back: the same section, still highlighted once.
    const QImage highlighted = Picture();
    form.SelectTool(JoinerTool);
    form.SelectTool(VisualEditorTool);
    EXPECT_EQ(Sections()->currentIndex(), 1);
    EXPECT_EQ(Picture(), highlighted);
    EXPECT_TRUE(Child<QAction>(form, "FileMP3Menu")->isEnabled());

    // A click on the display selects the section under the pointer.
    QTest::mouseClick(Child<WaveformDisplay>(form, "ImgMP3"), Qt::LeftButton, {}, QPoint(400, 60));
    EXPECT_EQ(Sections()->currentIndex(), 2);
    EXPECT_EQ(Picture().pixel(100, 5), plain.pixel(100, 5));

    // Delete the middle marker: one section again, and two markers cannot be deleted.
    Markers()->setCurrentIndex(2);
    del->click();
    EXPECT_EQ(Markers()->count(), 3);
    EXPECT_EQ(Total(), "1");
    Markers()->setCurrentIndex(1);
    EXPECT_FALSE(del->isEnabled());
    EXPECT_FALSE(Child<QAction>(form, "DeleteMarker1")->isEnabled());
}

// A section field left without a number moves nothing and keeps its text; a number typed into
// it afterwards is applied as the core applies it.
TEST_F(EditorViewTest, ASectionFieldWithoutANumberMovesNothing)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(TwoLevelFile("two.mp3")));
    Child<QPushButton>(form, "Range_Add")->click();
    Sections()->setCurrentIndex(1);
    const std::vector<std::int32_t> before = State.Editor.Markers().Position;
    EditorModel expected = State.Editor;

    auto* size = Child<QLineEdit>(form, "SectionSizeEdit");
    ASSERT_TRUE(size->isEnabled());
    size->setFocus();
    size->selectAll();
    QTest::keyClick(size, Qt::Key_Backspace);
    QTest::keyClick(size, Qt::Key_Return);
    EXPECT_EQ(State.Editor.Markers().Position, before);
    EXPECT_EQ(size->text(), "");
    EXPECT_EQ(State.Editor.Sections().SizeMark, 1);
    EXPECT_EQ(Sections()->currentIndex(), 1);

    QTest::keyClicks(size, "100");
    QTest::keyClick(size, Qt::Key_Return);
    expected.TypeSectionSize("100");
    expected.ApplySectionSizeField();
    EXPECT_NE(expected.Markers().Position, before);
    EXPECT_EQ(State.Editor.Markers().Position, expected.Markers().Position);
    EXPECT_EQ(size->text(), QString::fromStdString(expected.SectionSizeText()));
}

TEST_F(EditorViewTest, DisplayMenuAddsMarkersAndAppliesPresets)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(TwoLevelFile("two.mp3")));
    EXPECT_FALSE(Child<QMenu>(form, "AutoSectionSize2")->menuAction()->isEnabled());

    // The menu opens on section 1, "&Add Marker" puts a marker at the menu's column.
    DisplayMenu(100);
    auto* menu = Child<QMenu>(form, "PopupMenu1");
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(Sections()->currentIndex(), 1);
    EXPECT_TRUE(Child<QMenu>(form, "AutoSectionSize2")->menuAction()->isEnabled());
    Child<QAction>(form, "AddMarker1")->trigger();
    menu->hide();
    ASSERT_EQ(Markers()->count(), 4);
    EXPECT_EQ(State.Editor.Pixel(2), 100);
    EXPECT_EQ(State.Editor.Position(2), PixelToFrame(100, T(), 460));
    EXPECT_EQ(Sections()->currentIndex(), 0);

    // "1.44Mb" on section 2 ends it 1,440 Kbytes after its start.
    DisplayMenu(200);
    EXPECT_EQ(Sections()->currentIndex(), 2);
    Child<QAction>(form, "N144MbFloppyDisk2")->trigger();
    menu->hide();
    EXPECT_EQ(Total(), "3");
    EXPECT_GE(State.Editor.SectionKbytes(2), 1439);
    EXPECT_LE(State.Editor.SectionKbytes(2), 1440);

    // "15 mins" from the fields' menu: longer than the file, so section 1 runs to the end.
    Sections()->setCurrentIndex(1);
    Child<QAction>(form, "N15mins1")->trigger();
    EXPECT_EQ(Total(), "1");
    EXPECT_EQ(State.Editor.Position(State.Editor.MarkerCount()), T());

    // Reset puts back the two end markers.
    Child<QPushButton>(form, "Range_Add")->click();
    Child<QAction>(form, "ResetMarkers1")->trigger();
    EXPECT_EQ(Markers()->count(), 3);
    EXPECT_EQ(Sections()->currentIndex(), 0);
}

TEST_F(EditorViewTest, DraggedMarkersStayOnTheDisplay)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(TwoLevelFile("two.mp3")));
    // Marker 1's glyph is at strip x 0..8; its centre at 4.
    Glyphs(QEvent::MouseButtonPress, 4, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(State.Editor.SelectedMarker(), 1);
    Glyphs(QEvent::MouseMove, -80, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(State.Editor.Pixel(1), 0);
    EXPECT_EQ(State.Editor.Position(1), 0);
    Glyphs(QEvent::MouseMove, 900, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(State.Editor.Pixel(1), 460);
    EXPECT_EQ(State.Editor.Position(1), T());
    EXPECT_EQ(RangePos()->displayText(), TimeAt44100(T()));
    Glyphs(QEvent::MouseButtonRelease, 900, Qt::LeftButton, Qt::NoButton);
    // Released on the other marker: it steps off it and the list is sorted again.
    EXPECT_EQ(State.Editor.Position(1), T() - 1);
    EXPECT_EQ(State.Editor.Position(2), T());
    EXPECT_EQ(Markers()->currentIndex(), 1);

    // A right click on the other glyph selects it and opens its menu.
    Glyphs(QEvent::MouseButtonPress, 460 + 8, Qt::RightButton, Qt::RightButton);
    EXPECT_EQ(State.Editor.SelectedMarker(), 2);
    EXPECT_TRUE(Child<QMenu>(form, "PopupMenu2")->isVisible());
    Child<QMenu>(form, "PopupMenu2")->hide();
    // Moving without the left button drags nothing.
    Glyphs(QEvent::MouseMove, 100, Qt::NoButton, Qt::RightButton);
    EXPECT_EQ(State.Editor.Position(2), T());
}

// Files that cannot be opened, in the editor and in the Joiner's list: a file that was read but
// is not MPEG audio says so; one that could not be used at all names itself and the reason.
TEST_F(EditorViewTest, FilesThatCannotBeOpenedSayWhy)
{
    namespace fs = std::filesystem;
    fs::create_directory(Temp.File("Music"));
    std::ofstream(Temp.File("empty.mp3")).close();
    fs::create_symlink(Temp.File("nowhere.mp3"), Temp.File("gone.mp3"));
    fs::copy_file(Bytes(Fixture("cbr128.mp3")), Temp.File("locked.mp3"));
    fs::permissions(Temp.File("locked.mp3"), fs::perms::none);
    // The other user must reach the files of the test's folder.
    fs::permissions(Temp.Path, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
    const struct
    {
        const char* name;
        std::string path;
        QString message;
        bool unreadable; // checked as a user without the right to read it
    } cases[] = {
        {"not MPEG audio", Bytes(JunkFile("notes.mp3")), "notes.mp3: Not a Valid MPEG File.",
         false},
        {"one frame", Bytes(Mpeg1File("short.mp3", 1)), "short.mp3: Not a Valid MPEG File.", false},
        {"a folder", Temp.File("Music").string(), "Music: is a folder", false},
        {"an empty file", Temp.File("empty.mp3").string(), "empty.mp3: the file is empty", false},
        {"a link to nothing", Temp.File("gone.mp3").string(), "gone.mp3: No such file or directory",
         false},
        {"no permission", Temp.File("locked.mp3").string(),
         "locked.mp3: cannot open: Permission denied", true},
    };
    TMevradaForm& form = Start();
    for (const std::uint8_t tool : {VisualEditorTool, JoinerTool}) {
        form.SelectTool(tool);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (tool == JoinerTool ? " in the Joiner" : ""));
            const auto check = [&] {
                Dialogs.Messages.clear();
                form.FilesDropped({c.path});
                return Dialogs.Messages == QStringList{c.message} && !State.Editor.FileOpen() &&
                       State.JoinList.Count() == 0;
            };
            if (!c.unreadable || ::geteuid() != 0) {
                EXPECT_TRUE(check()) << Dialogs.Messages.join("|").toStdString();
                continue;
            }
            // Root reads any file: the open runs in a child that has become user "nobody".
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(2);
                ::_exit(check() ? 0 : 1);
            }
            int status = 0;
            ::waitpid(child, &status, 0);
            ASSERT_TRUE(WIFEXITED(status));
            if (WEXITSTATUS(status) != 2) {
                EXPECT_EQ(WEXITSTATUS(status), 0) << "as user nobody";
            }
        }
    }
}

// Text pasted into a numeric field keeps only what its key filter lets through, whichever way
// it arrives; Enter then applies what is left.
TEST(NumericFields, PastedTextKeepsWhatTheKeysCouldType)
{
    const struct
    {
        const char* pasted;
        QString kept;
    } cases[] = {
        {"12x!", "12"}, {"abc", ""}, {" 4 5\n6\t", "456"}, {"-7.5", "75"}, {"0099", "0099"},
    };
    const std::pair<const char*, std::function<void(QLineEdit*)>> ways[] = {
        {"Ctrl+V", [](QLineEdit* f) { QTest::keyClick(f, Qt::Key_V, Qt::ControlModifier); }},
        {"the context menu's Paste", [](QLineEdit* f) { f->paste(); }},
    };
    for (const auto& [way, paste] : ways) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(way) + ": " + c.pasted);
            QLineEdit field;
            QStringList applied;
            FilterAndApply(&field, [&] { applied << field.text(); });
            field.show();
            field.setFocus();
            QApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
            paste(&field);
            EXPECT_EQ(field.text(), c.kept);
            QTest::keyClick(&field, Qt::Key_Return);
            EXPECT_EQ(applied, QStringList{c.kept});
        }
    }
}

TEST_F(EditorViewTest, VeryShortFilesOpenWithoutACurve)
{
    // The analyser refuses a stream of one frame; two frames and more open.
    for (const int frames : {1, 2, 3, 12}) {
        SCOPED_TRACE(frames);
        Dialogs.Messages.clear();
        TMevradaForm& form = Start();
        form.OpenInEditor(Bytes(Mpeg1File("short.mp3", frames)));
        EXPECT_FALSE(Progress()->isVisible());
        EXPECT_FALSE(form.Busy());
        if (frames == 1) {
            EXPECT_EQ(Dialogs.Messages, QStringList{"short.mp3: Not a Valid MPEG File."});
            EXPECT_EQ(Total(), "None");
            Finish();
            continue;
        }
        EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join("|").toStdString();
        ASSERT_EQ(Markers()->count(), 3);
        EXPECT_EQ(State.Editor.Position(2), T());
        EXPECT_GE(T(), 0);
        // Fewer than 10 frames draw no curve.
        if (T() < 10) {
            EXPECT_EQ(At(0, H - 1), DisplayColours{}.Background);
        }
        Child<QPushButton>(form, "Range_Add")->click();
        Type(RangePos(), "99999999");
        QTest::mouseClick(Child<WaveformDisplay>(form, "ImgMP3"), Qt::LeftButton, {},
                          QPoint(1, 60));
        EXPECT_GE(State.Editor.Position(1), 0);
        EXPECT_LE(State.Editor.Position(State.Editor.MarkerCount()), T());
        Finish();
    }
}

TEST_F(EditorViewTest, AFileThatVanishesBeforeTheScanIsReportedAndNotOpened)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(Fixture("cbr128.mp3")));
    const QString file = TwoLevelFile("going.mp3", 200);
    OnShow vanish(Progress(), [&] { std::filesystem::remove(Temp.File("going.mp3")); });
    form.OpenInEditor(Bytes(file));

    EXPECT_EQ(vanish.Shown, 1);
    EXPECT_FALSE(Progress()->isVisible());
    EXPECT_EQ(Dialogs.Messages, QStringList{"The file could not be read."});
    EXPECT_EQ(form.windowTitle(), "Mevrada");
    EXPECT_EQ(State.OpenFile.FileSize, 0);
    EXPECT_EQ(Markers()->count(), 1);
    EXPECT_EQ(Total(), "None");
    EXPECT_FALSE(Child<QAction>(form, "FileSaveMenu")->isEnabled());
    EXPECT_FALSE(form.Busy());
    // The editor works again afterwards.
    form.OpenInEditor(Bytes(Fixture("cbr128.mp3")));
    EXPECT_EQ(Total(), "1");
}

TEST_F(EditorViewTest, NoSecondOpenStartsWhileAScanRuns)
{
    SetSetting("MRU1", Fixture("mono.mp3"));
    TMevradaForm& form = Start();
    const QString first = TwoLevelFile("first.mp3");
    bool tried = false;
    QObject::connect(Progress()->ProgressBar1, &QProgressBar::valueChanged, &form, [&](int value) {
        if (value == 0 || tried)
            return;
        tried = true;
        EXPECT_TRUE(form.Busy());
        Dialogs.FileAnswers.push_back({Fixture("tagged.mp3")});
        Child<QAction>(form, "FileOpenMenu")->trigger();
        Child<QAction>(form, "MRUFile1")->trigger();
        DropFiles(Child<QFrame>(form, "MP3Panel"), {Fixture("crc.mp3")});
        form.OpenInEditor(Bytes(Fixture("mpeg2.mp3")));
    });
    form.OpenInEditor(Bytes(first));
    ASSERT_TRUE(tried);
    EXPECT_EQ(QString::fromStdString(State.OpenFile.FileName), first);
    EXPECT_EQ(Dialogs.OpenRequests.size(), 0U);
    EXPECT_EQ(T(), 6000); // every frame of the file
    EXPECT_FALSE(form.Busy());
}

TEST_F(EditorViewTest, TheCommandLineFileOpensInTheVisualEditor)
{
    const char raw[] = "/tmp/caf\xe9-\xff.mp3"; // not UTF-8: stays as its bytes
    const char* argv[] = {"mevrada", raw};
    EXPECT_EQ(StartFileFromArguments(2, argv), std::string(raw));
    EXPECT_EQ(StartFileFromArguments(1, argv), "");

    SetSetting("OpenTool", 1);
    TMevradaForm& form = Start();
    ShellOptions options;
    options.StartFile = Bytes(Fixture("cbr128.mp3"));
    OpenStartFile(form, options);
    EXPECT_EQ(State.OpenFile.FileSize, 0); // after start-up, from the event loop
    QCoreApplication::processEvents();
    EXPECT_EQ(form.CurrentTool(), VisualEditorTool);
    EXPECT_EQ(form.windowTitle(), "Mevrada - 'cbr128.mp3'");
    EXPECT_EQ(Total(), "1");
}

TEST_F(EditorViewTest, PreviewsPlayAroundTheSelectedMarkerAndLeaveNothingBehind)
{
    // Previews write their piece of the file into the user's temporary folder; here that is a
    // folder of the test's own, so what is left behind can be seen.
    const auto previews = Temp.Path / "previews";
    std::filesystem::create_directory(previews);
    const QByteArray oldTemp = qgetenv("TMPDIR");
    const QByteArray oldDriver = qgetenv("MEVRADA_AUDIO_DRIVER");
    qputenv("TMPDIR", QByteArray::fromStdString(previews.string()));
    const struct
    {
        const char* driver;
        const char* button;
        QString note; // the note beside the buttons, "" for none
    } cases[] = {
        {"test", "Range_Before", ""}, // libout123's driver that needs no sound card
        {"test", "Range_After", ""},
        {"no-such-driver", "Range_After", ""}, // nothing to play after the end marker
        // No device: a short note in the user's words, no message box.
        {"no-such-driver", "Range_Before", "No sound device could be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.driver) + " " + c.button);
        qputenv("MEVRADA_AUDIO_DRIVER", c.driver);
        QToolTip::hideText();
        TMevradaForm& form = Start();
        form.OpenInEditor(Bytes(Fixture("cbr128.mp3")));
        Markers()->setCurrentIndex(2); // the end marker: "before" has audio, "after" none
        auto* button = Child<QToolButton>(form, c.button);
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        // Enabled again on every path, and the preview file is gone.
        EXPECT_TRUE(button->isEnabled());
        EXPECT_TRUE(Child<QAction>(form, "Play3SecsBefore1")->isEnabled());
        EXPECT_TRUE(std::filesystem::is_empty(previews));
        EXPECT_TRUE(Dialogs.Messages.isEmpty());
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.note);
        Finish();
    }
    // An empty TMPDIR is not an unset one: the next test's temporary folder would fail.
    if (oldTemp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTemp);
    if (oldDriver.isEmpty())
        qunsetenv("MEVRADA_AUDIO_DRIVER");
    else
        qputenv("MEVRADA_AUDIO_DRIVER", oldDriver);
}

} // namespace
} // namespace mevrada::test
