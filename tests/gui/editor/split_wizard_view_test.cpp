// The split wizard's window on real widgets: activation, the radio buttons, typing with Enter or
// a click, OK, Cancel and Escape, the editor's presets while it is open, and Help.

#include "shell_fixture.h"

#include "editor/split_wizard.h"
#include "gui/editor/split_wizard_form.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QRadioButton>
#include <QTest>
#include <QTextBrowser>
#include <QTimer>

#include <filesystem>
#include <functional>

namespace mevrada::test {
namespace {

// Drives the split wizard through the editor's own menu actions and compares what it shows and
// lays down with the core's functions run on the same open file. A test opens a generated file,
// then RunWizard triggers an opener and runs the test's steps inside the modal window. Those steps
// pick a method, type into its field and close the window. Afterwards the test reads the dialog's
// result and the editor's markers. The shared state is the program's State, so a file must be open
// before the wizard is used.
class SplitWizardViewTest : public ShellTest
{
public:
    // Starts the program and opens a file of 3000 frames (about 78 seconds, 1.25 Mbytes), long
    // enough for sections above the 190-frame minimum.
    void OpenLongFile(const QString& helpFolder = {}, int frames = 3000)
    {
        Start(helpFolder);
        Form->OpenInEditor(Bytes(Mpeg1File("long.mp3", frames)));
        ASSERT_TRUE(State.Editor.FileOpen());
    }

    // The wizard is a child of the main form and outlives its showings, which is why tests can
    // still read its result() after RunWizard has returned. It can be looked up only once Start
    // has made the form.
    TSplitWizardForm* Wizard() const { return Child<TSplitWizardForm>(*Form, "SplitWizardForm"); }
    QLineEdit* Field(const char* name) const { return Child<QLineEdit>(*Wizard(), name); }
    // The method number is the same everywhere in these tests: 1 splits by total, 2 by play
    // length, 3 by file size. It also ends the radio button's name.
    QRadioButton* Radio(int method) const
    {
        return Child<QRadioButton>(*Wizard(), QStringLiteral("SplitRadio%1").arg(method));
    }
    QPushButton* Button(const char* name) const { return Child<QPushButton>(*Wizard(), name); }
    QMenu* Menu(const char* name) const { return Child<QMenu>(*Form, name); }

    SplitWizardFields Shown() const
    {
        // The length field has an input mask, so its displayText() is read: text() would drop the
        // mask's blank positions and differ from what the user sees.
        return {Field("SplitSectionTotal")->text().toStdString(),
                Field("SplitSectionLength")->displayText().toStdString(),
                Field("SplitSectionSize")->text().toStdString()};
    }
    std::vector<std::int32_t> Markers() const
    {
        std::vector<std::int32_t> positions;
        // Markers are numbered from 1, and both ends of the file count as markers. An unsplit file
        // of 3000 frames gives {0, 3000}.
        for (std::int32_t i = 1; i <= State.Editor.MarkerCount(); ++i)
            positions.push_back(State.Editor.Position(i));
        return positions;
    }

    // Opens the wizard through `opener` and runs `inside` while it is up; a wizard still open
    // afterwards is cancelled, so a failing case cannot hang the test.
    void RunWizard(const std::function<void(TSplitWizardForm&)>& inside, const char* opener = "S1")
    {
        TSplitWizardForm* wizard = Wizard();
        bool ran = false;
        // Triggering the opener does not return until the wizard has closed, so the steps are
        // queued first and run from the wizard's own event loop. Queued after the trigger, they
        // would never find the window open.
        QTimer::singleShot(0, wizard, [&] {
            ran = true;
            EXPECT_TRUE(wizard->isVisible());
            EXPECT_TRUE(wizard->isModal());
            inside(*wizard);
            // Also catches a failed ASSERT in `inside`, which leaves only that function and not
            // the test: the wizard is rejected here and the opener can return.
            if (wizard->isVisible())
                wizard->reject();
        });
        Child<QAction>(*Form, opener)->trigger();
        // Proves that the steps ran at all. Without it, an opener that showed no wizard would let
        // a test pass with its inner checks skipped.
        EXPECT_TRUE(ran);
        EXPECT_FALSE(wizard->isVisible());
        EXPECT_FALSE(wizard->IsOpen());
    }

    // Replaces a field's text by typing `keys` (through the key filter), then presses Enter.
    static void Type(QLineEdit* field, const QString& keys, bool enter = true)
    {
        // Only the checked method's field is enabled and can take the focus, so click the matching
        // radio button before typing a length or a size. Selecting everything makes the first
        // accepted key replace the old text; if the filter refuses every key, the old text stays.
        field->setFocus();
        field->selectAll();
        // Typing an empty string sends no key at all, so the selected text is deleted with
        // Backspace instead.
        if (keys.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, keys);
        if (enter)
            QTest::keyClick(field, Qt::Key_Return);
    }
};

// Indexed by method number; the empty entry at 0 only shifts the names so that method 1 finds the
// total's field.
const char* const FieldNames[] = {"", "SplitSectionTotal", "SplitSectionLength",
                                  "SplitSectionSize"};

TEST_F(SplitWizardViewTest, EveryShowingStartsWithOneSectionOfTheWholeFile)
{
    OpenLongFile();
    const SplitWizardFields whole = ActivateFields(State.OpenFile);
    // Both openers show the same wizard object, so the second pass also proves that the size typed
    // at the end of the first one is gone.
    for (const char* opener : {"S1", "SplitWizard1"}) {
        SCOPED_TRACE(opener);
        RunWizard(
            [&](TSplitWizardForm& wizard) {
                EXPECT_EQ(wizard.windowTitle(), "Split Wizard...");
                EXPECT_EQ(Shown().Total, "1");
                EXPECT_EQ(Shown().Size, whole.Size);
                EXPECT_EQ(Shown().Length, whole.Length);
                // A Kbyte is 1000 bytes here and the division drops the rest: about 1.25 Mbytes of
                // audio shows as roughly 1250.
                EXPECT_EQ(std::stoi(whole.Size),
                          (State.OpenFile.AudioEnd - State.OpenFile.AudioStart) / 1000);
                EXPECT_TRUE(Radio(1)->isChecked());
                // The units beside the length and size fields are expected disabled because method
                // 1 is checked at the start; the radio buttons' own captions stay enabled.
                const struct
                {
                    const char* name;
                    QString caption;
                    bool enabled;
                } labels[] = {{"SplitRadio1", "Total No. Of Sections:", true},
                              {"SplitRadio2", "Section Play Length:", true},
                              {"SplitRadio3", "Section File Size:", true},
                              {"Gui_Label2", "Total", true},
                              {"Gui_Label3", "HH:MM:SS:XX", false},
                              {"Gui_Label4", "Kbytes", false},
                              {"Split_Okay", "OK", true},
                              {"Split_Cancel", "Cancel", true},
                              {"Split_Help", "Help", true}};
                for (const auto& label : labels) {
                    SCOPED_TRACE(label.name);
                    auto* widget = wizard.findChild<QWidget*>(QString::fromLatin1(label.name));
                    ASSERT_NE(widget, nullptr);
                    EXPECT_EQ(widget->property("text").toString(), label.caption);
                    EXPECT_EQ(widget->isEnabled(), label.enabled);
                }
                EXPECT_TRUE(Field("SplitSectionTotal")->isEnabled());
                EXPECT_FALSE(Field("SplitSectionLength")->isEnabled());
                EXPECT_FALSE(Field("SplitSectionSize")->isEnabled());
                EXPECT_EQ(Field("SplitSectionTotal")->maxLength(), 10);
                EXPECT_EQ(Field("SplitSectionSize")->maxLength(), 10);
                // What is typed now is forgotten by the next showing.
                QTest::mouseClick(Radio(3), Qt::LeftButton);
                Type(Field("SplitSectionSize"), "300");
                // Makes sure that Enter really changed the field; otherwise the next showing would
                // have nothing to forget.
                EXPECT_NE(Shown().Size, whole.Size);
            },
            opener);
    }
}

TEST_F(SplitWizardViewTest, RadioButtonsSwitchFieldsLabelsAndThePresetMenus)
{
    OpenLongFile();
    // Picks a section first, so that both preset menus are enabled before the wizard opens and
    // their later changes come from the wizard.
    Child<QComboBox>(*Form, "SectionSelectSection")->setCurrentIndex(1);
    QAction* lengths = Menu("AutoSectionLength1")->menuAction();
    QAction* sizes = Menu("AutoSectionSize1")->menuAction();
    ASSERT_TRUE(lengths->isEnabled() && sizes->isEnabled());
    QAction* splitWizard1 = Child<QAction>(*Form, "SplitWizard1");
    RunWizard([&](TSplitWizardForm&) {
        EXPECT_FALSE(splitWizard1->isVisible());
        const struct
        {
            int method;
            bool lengthPresets, sizePresets;
        } cases[] = {{2, true, false}, {3, false, true}, {1, false, true}, {2, true, false}};
        const char* const labels[] = {"", "Gui_Label2", "Gui_Label3", "Gui_Label4"};
        // Method 1 is tried right after method 3 and finds the size presets still enabled. The
        // list ends with method 2, which leaves them disabled, so the check after closing proves
        // that closing the wizard enables them again.
        for (const auto& c : cases) {
            SCOPED_TRACE(c.method);
            QTest::mouseClick(Radio(c.method), Qt::LeftButton);
            for (int m = 1; m <= 3; ++m) {
                EXPECT_EQ(Radio(m)->isChecked(), m == c.method);
                EXPECT_EQ(Field(FieldNames[m])->isEnabled(), m == c.method);
                EXPECT_EQ(Child<QLabel>(*Wizard(), labels[m])->isEnabled(), m == c.method);
            }
            EXPECT_EQ(lengths->isEnabled(), c.lengthPresets);
            EXPECT_EQ(sizes->isEnabled(), c.sizePresets);
        }
    });
    EXPECT_TRUE(splitWizard1->isVisible());
    EXPECT_TRUE(lengths->isEnabled());
    EXPECT_TRUE(sizes->isEnabled());
}

// What the window shows after Enter and what OK lays down are the core's results for the same
// typed value.
TEST_F(SplitWizardViewTest, EnterShowsAndOkLaysTheCoresSplit)
{
    // With `enter` false the typed text is still unapplied when OK is clicked, so OK itself must
    // take it into account.
    struct Case
    {
        const char* name;
        int method;
        QString keys;
        std::string reaches; // the field's text after the key filter and the mask
        bool enter;
    };
    const Case cases[] = {
        {"4 sections", 1, "4", "4", true},
        {"7 sections, OK without Enter", 1, "7", "7", false},
        {"more sections than fit", 1, "999", "999", true},
        {"15 seconds", 2, "00001500", "00:00:15:00", true},
        {"1 second, raised to 5", 2, "00000100", "00:00:01:00", true},
        {"20 seconds, OK without Enter", 2, "00002000", "00:00:20:00", false},
        {"300 Kbytes", 3, "300", "300", true},
        {"2 Kbytes, raised", 3, "2", "2", true},
        {"more than the file", 3, "999999", "999999", false},
    };
    OpenLongFile();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one open file, so each starts from the markers the previous one laid.
        // Neighbouring cases must therefore give different splits, or the comparison with `before`
        // fails. The last case goes back to a single section.
        const std::vector<std::int32_t> before = Markers();
        SplitWizardFields fields;
        RunWizard([&](TSplitWizardForm&) {
            if (c.method != 1)
                QTest::mouseClick(Radio(c.method), Qt::LeftButton);
            // The core gets the fields as the window showed them before typing, with only the
            // method's own field replaced by the text that reaches it.
            fields = Shown();
            Type(Field(FieldNames[c.method]), c.keys, c.enter);
            (c.method == 1   ? fields.Total
             : c.method == 2 ? fields.Length
                             : fields.Size) = c.reaches;
            if (c.enter) {
                // Works on a copy, because the Apply functions rewrite the fields, while the split
                // expected below is computed from the text as typed. Enter before OK must
                // therefore lead to the same markers as OK alone.
                SplitWizardFields applied = fields;
                c.method == 1   ? ApplyTotal(State.OpenFile, applied)
                : c.method == 2 ? ApplyLength(State.OpenFile, applied)
                                : ApplySize(State.OpenFile, applied);
                EXPECT_EQ(Shown().Total, applied.Total);
                EXPECT_EQ(Shown().Length, applied.Length);
                EXPECT_EQ(Shown().Size, applied.Size);
            }
            QTest::mouseClick(Button("Split_Okay"), Qt::LeftButton);
        });
        EXPECT_EQ(Wizard()->result(), QDialog::Accepted);
        const auto expected = SplitIntoSections(State.OpenFile, c.method, fields);
        ASSERT_TRUE(expected.has_value());
        EXPECT_EQ(Markers(), *expected);
        EXPECT_NE(Markers(), before);
        EXPECT_EQ(Markers().front(), 0);
        // The first and last markers stay at the file's ends, so n sections have n + 1 markers: 4
        // sections give 5, and the editor's label must show 4.
        EXPECT_EQ(Markers().back(), State.OpenFile.FrameCount);
        // The editor shows the new sections.
        EXPECT_EQ(Child<QLabel>(*Form, "SectionTotal")->text(),
                  QString::number(Markers().size() - 1));
    }
}

TEST_F(SplitWizardViewTest, AClickIntoTheFieldAppliesWhatWasTypedAndTabLeavesIt)
{
    OpenLongFile();
    RunWizard([&](TSplitWizardForm&) {
        // Taken before typing, so that the expected values start from the same fields as the
        // window's own calculation.
        SplitWizardFields fields = Shown();
        Type(Field("SplitSectionTotal"), "3", false);
        EXPECT_EQ(Shown().Size, ActivateFields(State.OpenFile).Size); // not applied yet
        QTest::mouseClick(Field("SplitSectionTotal"), Qt::LeftButton);
        fields.Total = "3";
        ApplyTotal(State.OpenFile, fields);
        EXPECT_EQ(Shown().Size, fields.Size);
        EXPECT_EQ(Shown().Length, fields.Length);
        // Tab leaves the field, as in any window.
        QTest::keyClick(Field("SplitSectionTotal"), Qt::Key_Tab);
        // Asks the wizard for its focus widget and not the application, so the check does not
        // depend on the window being active.
        EXPECT_NE(Wizard()->focusWidget(), Field("SplitSectionTotal"));
    });
}

TEST_F(SplitWizardViewTest, CancelAndEscapeLeaveTheMarkers)
{
    OpenLongFile();
    // Each way of closing must end as Rejected. Escape is sent both to the window and to a field,
    // since a key pressed in the field has to reach the dialog as well.
    const std::pair<const char*, std::function<void(TSplitWizardForm&)>> ways[] = {
        {"Cancel",
         [&](TSplitWizardForm&) { QTest::mouseClick(Button("Split_Cancel"), Qt::LeftButton); }},
        {"Escape", [](TSplitWizardForm& w) { QTest::keyClick(&w, Qt::Key_Escape); }},
        {"Escape in a field",
         [&](TSplitWizardForm&) { QTest::keyClick(Field("SplitSectionTotal"), Qt::Key_Escape); }},
        {"Enter on the focused Cancel",
         [&](TSplitWizardForm&) {
             // Enter must press the button that has the focus; if it went to OK instead, the 5
             // sections typed before would be laid.
             Button("Split_Cancel")->setFocus();
             QTest::keyClick(Button("Split_Cancel"), Qt::Key_Return);
         }},
        {"the title bar's close button", [](TSplitWizardForm& w) { w.close(); }},
    };
    for (const auto& way : ways) {
        // Named references, not structured bindings, go into the lambda (clang before 16).
        const auto& name = way.first;
        const auto& close = way.second;
        SCOPED_TRACE(name);
        const std::vector<std::int32_t> before = Markers();
        RunWizard([&](TSplitWizardForm& wizard) {
            Type(Field("SplitSectionTotal"), "5");
            close(wizard);
            // Checked while still inside the steps: RunWizard rejects a wizard left open, which
            // would give the same result and hide that this way does not close it.
            EXPECT_FALSE(wizard.isVisible());
        });
        EXPECT_EQ(Wizard()->result(), QDialog::Rejected);
        EXPECT_EQ(Markers(), before);
        // Only the file's two ends are there, so none of the earlier ways has left a split behind
        // either.
        EXPECT_EQ(before.size(), 2U);
    }
}

// Enter on the focused OK button lays the split, as a click does; Enter in a field only applies.
TEST_F(SplitWizardViewTest, AFocusedOkTakesEnter)
{
    OpenLongFile();
    RunWizard([&](TSplitWizardForm& wizard) {
        Type(Field("SplitSectionTotal"), "4");
        EXPECT_TRUE(wizard.isVisible());
        Button("Split_Okay")->setFocus();
        // The keypad's Enter is a different key from the Return that Type sends; both have to
        // work.
        QTest::keyClick(Button("Split_Okay"), Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_FALSE(wizard.isVisible());
    });
    EXPECT_EQ(Wizard()->result(), QDialog::Accepted);
    EXPECT_EQ(Markers().size(), 5U);
}

// Typed nonsense is filtered or corrected in place; the markers move only on a good OK.
TEST_F(SplitWizardViewTest, BadInputKeepsTheLimits)
{
    struct Case
    {
        const char* name;
        int method;
        QString keys;
        // Picks the one field to compare, since a corrected entry also changes the other two.
        std::function<std::string(const SplitWizardFields&)>
            shown; // the method's field after Enter
        std::function<std::string(const SplitWizardFields&)> expected;
    };
    const auto total = [](const SplitWizardFields& f) { return f.Total; };
    const auto length = [](const SplitWizardFields& f) { return f.Length; };
    const auto size = [](const SplitWizardFields& f) { return f.Size; };
    // Ignores the fields it is given and returns a copy of the text, which the inner lambda keeps
    // after the call has ended.
    const auto fixed = [](std::string text) {
        return [text](const SplitWizardFields&) { return text; };
    };
    // Opens the file while initialising `whole`, because the expected values below are computed
    // from the open file and need its frame count and audio range.
    const SplitWizardFields whole = [&] {
        OpenLongFile();
        return ActivateFields(State.OpenFile);
    }();
    const auto wholeLength = fixed(whole.Length);
    const MPEGData& data = State.OpenFile;
    // The size of 192.5 average frames in Kbytes, cut to a whole number, plus one. For 3000 frames
    // and 1.25 Mbytes: 192.5 / 3000 * 1250000 / 1000 = 80.2, so 81. Starting with 192.5 keeps the
    // calculation in floating point; a whole-number division by the frame count would give 0.
    const std::string minimumSize =
        std::to_string(static_cast<std::int64_t>(192.5 / data.FrameCount *
                                                 (data.AudioEnd - data.AudioStart) / 1000) +
                       1);
    const auto wholeSize = fixed(whole.Size);
    // Refused letters leave the selected old text in place, while "-5" loses only its minus and
    // becomes 5. An empty field stays empty after Enter. Numbers out of range are moved to the
    // nearest limit, and for the total that is 999, although 3000 frames hold only 15 sections of
    // 190 frames.
    const Case cases[] = {
        {"letters in the total", 1, "abc", total, fixed("1")},
        {"letters in the size", 3, "x.y", size, wholeSize},
        {"letters in the length", 2, "ab:cd", length, wholeLength},
        {"empty total", 1, "", total, fixed("")},
        {"empty size", 3, "", size, fixed("")},
        {"total 0", 1, "0", total, fixed("1")},
        {"total -5", 1, "-5", total, fixed("5")},
        {"ten nines", 1, "9999999999", total, fixed("999")},
        {"eleven nines are cut to ten", 1, "99999999999", total, fixed("999")},
        {"size 0: raised to 192.5 frames and one", 3, "0", size, fixed(minimumSize)},
        {"size of ten nines", 3, "9999999999", size, wholeSize},
        {"99:99:99:99", 2, "99999999", length, wholeLength},
        {"00:00:00:00", 2, "00000000", length, fixed("00:00:05:00")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::int32_t> before = Markers();
        RunWizard([&](TSplitWizardForm&) {
            QTest::mouseClick(Radio(c.method), Qt::LeftButton);
            Type(Field(FieldNames[c.method]), c.keys);
            EXPECT_EQ(c.shown(Shown()), c.expected(Shown()));
            QTest::mouseClick(Button("Split_Cancel"), Qt::LeftButton);
        });
        EXPECT_EQ(Markers(), before);
    }
    // An empty total cannot split: OK closes the window and the markers stay.
    const std::vector<std::int32_t> before = Markers();
    RunWizard([&](TSplitWizardForm&) {
        Type(Field("SplitSectionTotal"), "");
        QTest::mouseClick(Button("Split_Okay"), Qt::LeftButton);
    });
    // Accepted says only that OK closed the window, not that a split was laid; the markers have to
    // be compared as well.
    EXPECT_EQ(Wizard()->result(), QDialog::Accepted);
    EXPECT_EQ(Markers(), before);
}

TEST_F(SplitWizardViewTest, PresetsWriteIntoTheWizardWhileItIsOpen)
{
    // With the usual 3000 frames, 1.25 Mbytes, the 1440 Kbyte preset would be cut to the whole
    // file, and the two sections expected below would not appear.
    OpenLongFile({}, 4000); // 1.67 Mbytes: more than a floppy disk
    auto* sections = Child<QComboBox>(*Form, "SectionSelectSection");
    // With a section selected, a preset sent to the editor by mistake would change that section's
    // length or the markers, and the checks after closing would notice.
    sections->setCurrentIndex(1);
    auto* sectionLength = Child<QLineEdit>(*Form, "SectionLengthEdit");
    const QString sectionLengthBefore = sectionLength->displayText();
    const std::vector<std::int32_t> before = Markers();
    const SplitWizardFields whole = ActivateFields(State.OpenFile);
    RunWizard([&](TSplitWizardForm&) {
        // The length field's menu is the editor's PopupMenu3, without its Split Wizard item.
        QLineEdit* length = Field("SplitSectionLength");
        QTest::mouseClick(Radio(2), Qt::LeftButton);
        const QPoint at(5, 5);
        // The event is built and sent by hand, and sendEvent returns only after it has been
        // handled, so the menu can be checked on the next line.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, length->mapToGlobal(at));
        QApplication::sendEvent(length, &menu);
        EXPECT_TRUE(Menu("PopupMenu3")->isVisible());
        Menu("PopupMenu3")->close();

        // A value unlike the whole length is put in first, so that the preset's effect on the
        // field can be seen.
        Type(length, "00002000");
        ASSERT_EQ(Shown().Length, "00:00:20:00");
        // "74 mins (CD/MD)" on a file of 78 seconds: cut to the whole file.
        Menu("AutoSectionLength1")->actions().at(4)->trigger();
        EXPECT_EQ(Shown().Length, whole.Length);
        EXPECT_EQ(Shown().Total, "1");

        QTest::mouseClick(Radio(3), Qt::LeftButton);
        Type(Field("SplitSectionSize"), "300");
        ASSERT_EQ(Shown().Size, "300");
        // The display's menu routes its presets the same way.
        Menu("AutoSectionSize2")->actions().at(0)->trigger();
        EXPECT_EQ(Shown().Size, "1440");
        // About 1670 Kbytes in sections of 1440 need a second, shorter section.
        EXPECT_EQ(Shown().Total, "2");
        // The largest size is more than the file: cut to the whole.
        Menu("AutoSectionSize1")->actions().back()->trigger();
        EXPECT_EQ(Shown().Size, whole.Size);
        EXPECT_EQ(Shown().Total, "1");
        QTest::mouseClick(Button("Split_Cancel"), Qt::LeftButton);
    });
    // The section field was not touched; after closing the presets work on it again.
    EXPECT_EQ(sectionLength->displayText(), sectionLengthBefore);
    EXPECT_EQ(Markers(), before);
    // The wizard is closed now, so a size preset acts on the selected section again. That section
    // is the whole file, and making it shorter has to change the markers.
    Menu("AutoSectionSize1")->actions().at(0)->trigger();
    EXPECT_NE(Markers(), before);
}

TEST_F(SplitWizardViewTest, HelpShowsTheSplitPageBesideTheWizard)
{
    // The folder and its page are written before the program starts, because the folder is handed
    // over at the start.
    std::filesystem::create_directory(Temp.File("help"));
    const std::string html = "<html><body><p>Split</p></body></html>";
    WriteFile(Temp.File("help") / "Split.html", std::vector<uint8_t>(html.begin(), html.end()));
    OpenLongFile(Path("help"));
    RunWizard([&](TSplitWizardForm& wizard) {
        QTest::mouseClick(Button("Split_Help"), Qt::LeftButton);
        // The click returns while the wizard is still up, so the help window must open without
        // waiting to be closed.
        ASSERT_NE(Form->Help().Window(), nullptr);
        EXPECT_TRUE(Form->Help().Window()->isVisible());
        EXPECT_EQ(Form->Help().Window()->Browser()->source().fileName(), "Split.html");
        EXPECT_TRUE(wizard.isVisible());
        QTest::mouseClick(Button("Split_Cancel"), Qt::LeftButton);
    });
}

TEST_F(SplitWizardViewTest, NoWizardWithoutAnOpenFile)
{
    // Started without opening a file: both openers must be off, since the wizard's first fields
    // are computed from the open file.
    Start();
    EXPECT_FALSE(Child<QAction>(*Form, "S1")->isEnabled());
    EXPECT_FALSE(Child<QAction>(*Form, "SplitWizard1")->isEnabled());
}

} // namespace
} // namespace mevrada::test
