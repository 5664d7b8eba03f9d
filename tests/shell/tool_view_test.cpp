// The tool modes: which panels, captions, titles and enabled states each tool shows.

#include "shell_fixture.h"

#include "gui/widgets.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace mevrada::test {
namespace {

using ToolViewTest = ShellTest;

// One row of the table below. The four trailing flags default to false, so a row may stop at the
// title. FileMP3Menu is checked for every tool, which means a Joiner, WAV, catalog or batch row
// expects it disabled without saying so.
struct ViewCase
{
    const char* name;
    // The value passed to SelectTool, 0 to 4: editor, Joiner, WAV, catalog, batch.
    std::uint8_t tool;
    // Brings the form into the wanted state before the final SelectTool. It may be empty for a
    // form left as it started, and gets the fixture as an argument because the table's lambdas
    // capture nothing of the test.
    std::function<void(ShellTest&, TMevradaForm&)> prepare;
    const char* openCaption;
    const char* saveCaption;
    // Does double duty: for the catalog and batch tools it is also the expected state of the
    // panel's own start button, and for the editor it stands for "a file is open".
    bool saveEnabled;
    const char* title; // "" = the base title
    // Tool 0 only: Range_Add, Range_Del, RangePos (and the previews), FileMP3Menu.
    bool add = false, del = false, position = false, exportSelection = false;
};

// Runs each row on a freshly started form: prepare the state, select the tool, then compare
// captions, title, panels and enabled states. A new control that depends on the tool needs a check
// in the loop and, if its state follows no existing field, a new field in the row.
TEST_F(ToolViewTest, EveryToolShowsItsPanelsCaptionsAndStates)
{
    // Opens the fixture, then drives the marker and section controls.
    const auto openFile = [](std::function<void(TMevradaForm&)> then) {
        // The returned lambdas outlive the helper call that made them, so they capture their
        // arguments by value; a reference would dangle by the time the loop runs them.
        return [then](ShellTest& test, TMevradaForm& form) {
            form.OpenInEditor(Bytes(test.Fixture("cbr128.mp3")));
            if (then)
                then(form);
        };
    };
    // Takes a zero-based index into the marker list. With one section open there are two markers,
    // so index 1 is the last of them.
    const auto selectMarker = [](int item) {
        return [item](TMevradaForm& form) {
            Child<QComboBox>(form, "RangeSelectMarker")->setCurrentIndex(item);
        };
    };
    // Adds a third marker first, which gives two sections. Section 0 means "leave the selection as
    // the click made it": the row using it expects the position field and the delete button
    // enabled, so the new marker has to be the selected one.
    const auto addMarkerThenSelectSection = [](int section) {
        return [section](TMevradaForm& form) {
            Child<QPushButton>(form, "Range_Add")->click();
            if (section > 0)
                Child<QComboBox>(form, "SectionSelectSection")->setCurrentIndex(section);
        };
    };
    // Adds the same file several times, so the Joiner has to count duplicates as separate entries.
    // A negative index selects no row.
    const auto joinFiles = [](int count, int selected) {
        return [count, selected](ShellTest& test, TMevradaForm& form) {
            // The Joiner has to be in front before the dialog is used, since the files are meant
            // for its list.
            form.SelectTool(JoinerTool);
            for (int i = 0; i < count; ++i)
                test.AddThroughDialog({test.Fixture("cbr128.mp3")});
            if (selected >= 0)
                Child<FileListBox>(form, "JoinListBox1")
                    ->setCurrentItem(
                        Child<FileListBox>(form, "JoinListBox1")->topLevelItem(selected));
        };
    };
    // The pairs of rows mark the thresholds. Saving needs two files in the Joiner but only one in
    // the WAV list, and a directory for catalog and batch. In the editor, deleting needs a
    // selected marker out of three; with only two it stays disabled. The title names a file only
    // when one is open in the editor or selected in the list.
    const ViewCase cases[] = {
        {"editor, nothing open", 0, {}, "&Open MP3...", "&Save Split MP3's...", false, ""},
        {"editor, not an MPEG file", 0,
         [](ShellTest& test, TMevradaForm& form) {
             // A file that is not MPEG has to leave the editor as if nothing were open: base title
             // and saving disabled.
             form.OpenInEditor(Bytes(test.JunkFile("junk.mp3")));
         },
         "&Open MP3...", "&Save Split MP3's...", false, ""},
        {"editor, one section", 0, openFile({}), "&Open MP3...", "&Save Split MP3's...", true,
         "Mevrada - 'cbr128.mp3'", true, false, false, false},
        {"editor, marker of two selected", 0, openFile(selectMarker(1)), "&Open MP3...",
         "&Save Split MP3's...", true, "Mevrada - 'cbr128.mp3'", true, false, true, false},
        {"editor, marker of three selected", 0, openFile(addMarkerThenSelectSection(0)),
         "&Open MP3...", "&Save Split MP3's...", true, "Mevrada - 'cbr128.mp3'", true, true, true,
         false},
        {"editor, section selected", 0, openFile(addMarkerThenSelectSection(2)), "&Open MP3...",
         "&Save Split MP3's...", true, "Mevrada - 'cbr128.mp3'", true, false, false, true},
        {"joiner, empty", 1, {}, "&Add MP3...", "&Save Joined MP3...", false, ""},
        {"joiner, one file", 1, joinFiles(1, -1), "&Add MP3...", "&Save Joined MP3...", false, ""},
        {"joiner, two files", 1, joinFiles(2, -1), "&Add MP3...", "&Save Joined MP3...", true, ""},
        {"joiner, row selected", 1, joinFiles(2, 1), "&Add MP3...", "&Save Joined MP3...", true,
         "Mevrada - 'cbr128.mp3'"},
        {"wav, empty", 2, {}, "&Add MP3...", "&Convert to WAV...", false, ""},
        {"wav, one file", 2,
         [](ShellTest& test, TMevradaForm& form) {
             form.SelectTool(WavTool);
             test.AddThroughDialog({test.Fixture("mono.mp3")});
         },
         "&Add MP3...", "&Convert to WAV...", true, ""},
        {"catalog, no folder", 3, {}, "&Select Directory...", "&Create Catalog...", false, ""},
        {"catalog, folder", 3,
         [](ShellTest&, TMevradaForm& form) {
             // The directory is typed while the editor is still in front, so the SelectTool call
             // in the loop has to work out the button states from text entered earlier.
             Child<QLineEdit>(form, "Catalog_Dir")->setText("/music");
         },
         "&Select Directory...", "&Create Catalog...", true, ""},
        {"batch, no folder", 4, {}, "&Select Directory...", "Start &Batch...", false, ""},
        {"batch, folder", 4,
         [](ShellTest&, TMevradaForm& form) {
             Child<QLineEdit>(form, "Batch_Dir")->setText("/music");
         },
         "&Select Directory...", "Start &Batch...", true, ""},
    };
    for (const ViewCase& c : cases) {
        // Adds the row's name to each failure message, as all rows share the same expectations
        // below.
        SCOPED_TRACE(c.name);
        // Stored before Start, so that the setting is already there when the form comes up.
        SetSetting("MRU1", Fixture("mono.mp3")); // one recent item to be enabled or not
        TMevradaForm& form = Start();
        if (c.prepare)
            c.prepare(*this, form);
        // For the Joiner and WAV rows that select their tool while preparing, this selects the
        // same tool again, which must keep both the files and the selected row.
        form.SelectTool(c.tool);

        EXPECT_EQ(Child<QAction>(form, "FileOpenMenu")->text(), c.openCaption);
        EXPECT_EQ(Child<QAction>(form, "FileSaveMenu")->text(), c.saveCaption);
        EXPECT_EQ(Child<QAction>(form, "FileSaveMenu")->isEnabled(), c.saveEnabled);
        // Tests the first character, so an empty string picks the base title.
        EXPECT_EQ(form.windowTitle(), *c.title ? QString(c.title) : QString("Mevrada"));
        // Pairs each panel with the one tool that shows it. The loop checks both directions: with
        // tool 1, the two Joiner panels must be visible and the other seven hidden.
        const std::vector<std::pair<QWidget*, std::uint8_t>> panels{
            {Child<CollapsiblePanel>(form, "VisualPanel1"), 0},
            {Child<CollapsiblePanel>(form, "RangePanel1"), 0},
            {Child<CollapsiblePanel>(form, "SectionPanel1"), 0},
            {Child<CollapsiblePanel>(form, "JoinListPanel1"), 1},
            {Child<CollapsiblePanel>(form, "JoinPanel1"), 1},
            {Child<CollapsiblePanel>(form, "WavListPanel1"), 2},
            {Child<CollapsiblePanel>(form, "WavPanel1"), 2},
            {Child<CollapsiblePanel>(form, "CatalogPanel1"), 3},
            {Child<CollapsiblePanel>(form, "BatchPanel1"), 4}};
        // isVisible is true only if the parents are shown too, so this relies on the form itself
        // being on screen.
        for (const auto& [panel, tool] : panels)
            EXPECT_EQ(panel->isVisible(), tool == c.tool) << panel->objectName().toStdString();
        // This panel belongs to no single tool and stays visible for all five.
        EXPECT_TRUE(Child<GradientPanel>(form, "InfoPanel1")->isVisible());
        // An assertion rather than an expectation: if the recent item is not there, its enabled
        // state says nothing, and the test stops here.
        ASSERT_TRUE(Child<QAction>(form, "MRUFile1")->isVisible());
        // Recent files can be opened in the editor, the Joiner and the WAV list, tools 0 to 2;
        // catalog and batch work on a directory.
        EXPECT_EQ(Child<QAction>(form, "MRUFile1")->isEnabled(), c.tool <= 2);
        EXPECT_EQ(Child<QAction>(form, "FileMP3Menu")->isEnabled(), c.exportSelection);
        if (c.tool == CatalogTool) {
            EXPECT_EQ(Child<QPushButton>(form, "Catalog_Create")->isEnabled(), c.saveEnabled);
        }
        if (c.tool == BatchTool) {
            EXPECT_EQ(Child<QPushButton>(form, "Batch_Go")->isEnabled(), c.saveEnabled);
        }
        if (c.tool == VisualEditorTool) {
            // In the editor rows saving is enabled exactly when a valid file is open, so the flag
            // can serve for the controls that need just that.
            const bool open = c.saveEnabled;
            EXPECT_EQ(Child<QPushButton>(form, "Range_Add")->isEnabled(), c.add);
            EXPECT_EQ(Child<QAction>(form, "AddMarker1")->isEnabled(), c.add);
            EXPECT_EQ(Child<QAction>(form, "ResetMarkers1")->isEnabled(), open);
            EXPECT_EQ(Child<QComboBox>(form, "RangeSelectMarker")->isEnabled(), open);
            EXPECT_EQ(Child<QComboBox>(form, "SectionSelectSection")->isEnabled(), open);
            EXPECT_EQ(Child<QAction>(form, "S1")->isEnabled(), open);
            EXPECT_EQ(Child<QAction>(form, "SplitWizard1")->isEnabled(), open);
            EXPECT_EQ(Child<QPushButton>(form, "Range_Del")->isEnabled(), c.del);
            EXPECT_EQ(Child<QAction>(form, "DeleteMarker1")->isEnabled(), c.del);
            // The position field and the previews follow a selected marker, while the export
            // controls further down follow a selected section. No row enables both groups.
            EXPECT_EQ(Child<QLineEdit>(form, "RangePos")->isEnabled(), c.position);
            EXPECT_EQ(Child<QToolButton>(form, "Range_Before")->isEnabled(), c.position);
            EXPECT_EQ(Child<QAction>(form, "Play3SecsAfter1")->isEnabled(), c.position);
            EXPECT_EQ(Child<QLineEdit>(form, "SectionLengthEdit")->isEnabled(), c.exportSelection);
            EXPECT_EQ(Child<QAction>(form, "ExportasMP31")->isEnabled(), c.exportSelection);
            // The submenu's entry in its parent menu is an action of its own, and that is the one
            // checked here.
            EXPECT_EQ(Child<QMenu>(form, "AutoSectionSize1")->menuAction()->isEnabled(),
                      c.exportSelection);
        }
        // Ends this round, so that the next row can call Start again.
        Finish();
    }
}

// Checks both ways to choose a tool, the strip's buttons and the menu items, against the same
// CurrentTool value.
TEST_F(ToolViewTest, ToolButtonsAndMenuItemsSelectTheTool)
{
    TMevradaForm& form = Start();
    // The order has to match the tool numbers, because the loop indexes this array with the tool.
    const QAction* items[] = {Child<QAction>(form, "VisualEditor1"),
                              Child<QAction>(form, "MP3Joiner1"), Child<QAction>(form, "MP3WAV1"),
                              Child<QAction>(form, "MP3Catalog1"),
                              Child<QAction>(form, "BatchMode1")};
    // The form starts on tool 0 and each pass ends on its own tool, so in this order each click is
    // a real change: 0 to 3, 3 to 1, 1 to 4, 4 to 0, 0 to 2.
    for (std::uint8_t t : {3, 1, 4, 0, 2}) {
        // Button names count from one: tool 3 is the button Tool4.
        Child<QToolButton>(form, QStringLiteral("Tool%1").arg(t + 1))->click();
        EXPECT_EQ(form.CurrentTool(), t);
        // Moves to a neighbour first, otherwise the menu item would select the tool already shown.
        // The remainder wraps tool 4 round to 0.
        form.SelectTool((t + 1) % 5);
        // trigger is not a const method, while the array holds pointers to const.
        const_cast<QAction*>(items[t])->trigger();
        EXPECT_EQ(form.CurrentTool(), t);
    }
    EXPECT_EQ(Child<QToolButton>(form, "Tool3")->text(), "MP3 ->WAV");
    EXPECT_EQ(Child<QToolButton>(form, "Tool3")->toolTip(), "MP3 -> WAV");
    // The buttons have no checked state; the strip marks the current one through a property, which
    // the next test reads.
    EXPECT_FALSE(Child<QToolButton>(form, "Tool1")->isCheckable());
}

TEST_F(ToolViewTest, TheStripMarksTheToolShownAlsoAfterAFileDialog)
{
    TMevradaForm& form = Start();
    // Collects the names of all marked buttons instead of the first, so a second mark left behind
    // fails the comparison just as a missing one does.
    const auto marked = [&] {
        QStringList current;
        for (int t = 1; t <= 5; ++t) {
            auto* button = Child<QToolButton>(form, QStringLiteral("Tool%1").arg(t));
            if (button->property("current").toBool())
                current << button->objectName();
        }
        return current;
    };
    EXPECT_EQ(marked(), QStringList{"Tool1"});
    Child<QToolButton>(form, "Tool2")->click();
    EXPECT_EQ(marked(), QStringList{"Tool2"});
    // A file added through the open dialog leaves the mark on the Joiner.
    AddThroughDialog({Mpeg1File("a.mp3")});
    EXPECT_EQ(marked(), QStringList{"Tool2"});
    form.SelectTool(WavTool);
    AddThroughDialog({Mpeg1File("b.mp3")});
    EXPECT_EQ(marked(), QStringList{"Tool3"});
    // Choosing the tool from the menu has to move the mark as well, here to the button of tool 4.
    Child<QAction>(form, "BatchMode1")->trigger();
    EXPECT_EQ(marked(), QStringList{"Tool5"});
}

// Follows the list buttons, their menu actions and the totals from an empty list through three
// files to a single one.
TEST_F(ToolViewTest, ListCommandsFollowTheSelection)
{
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);
    EXPECT_EQ(Child<QLabel>(form, "JoinTxt1")->text(), "None");
    EXPECT_EQ(Child<QLabel>(form, "JoinTxt2")->text(), "00:00:00");
    EXPECT_EQ(Child<QLabel>(form, "JoinTxt3")->text(), "0Kb");
    for (QPushButton* button :
         {Child<QPushButton>(form, "Join_Clear"), Child<QPushButton>(form, "Join_Del"),
          Child<QPushButton>(form, "Join_MoveUp"), Child<QPushButton>(form, "Join_MoveDown")})
        EXPECT_FALSE(button->isEnabled());

    // Three files of 40 frames: 103 hundredths and 16,680 bytes of audio each.
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        AddThroughDialog({Mpeg1File(name, 40)});
    // Selects the tool already in front; the list and its totals have to survive that.
    form.SelectTool(form.CurrentTool());
    EXPECT_EQ(Child<QLabel>(form, "JoinTxt1")->text(), "3");
    // Three times 103 hundredths is 3.09 seconds, shown as whole seconds.
    EXPECT_EQ(Child<QLabel>(form, "JoinTxt2")->text(), "00:00:03");
    // Three times 16,680 is 50,040 bytes. The expected 50 counts 1000 bytes to the Kb; with 1024
    // it would be about 48.9.
    EXPECT_EQ(Child<QLabel>(form, "JoinTxt3")->text(), "50Kb");
    EXPECT_TRUE(Child<QPushButton>(form, "Join_Clear")->isEnabled());
    EXPECT_TRUE(Child<QAction>(form, "ClearList1")->isEnabled());
    // Adding files selects no row, so there is nothing to delete yet, although the list can be
    // cleared.
    EXPECT_FALSE(Child<QPushButton>(form, "Join_Del")->isEnabled());

    // The first row cannot move up, the last cannot move down, and the middle one can do both.
    const struct
    {
        int row;
        bool up, down;
    } rows[] = {{0, false, true}, {1, true, true}, {2, true, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.row);
        // No SelectTool follows, so the change of selection alone has to update the buttons and
        // the menu actions.
        Child<FileListBox>(form, "JoinListBox1")
            ->setCurrentItem(Child<FileListBox>(form, "JoinListBox1")->topLevelItem(r.row));
        EXPECT_TRUE(Child<QPushButton>(form, "Join_Del")->isEnabled());
        EXPECT_TRUE(Child<QAction>(form, "DeleteItem1")->isEnabled());
        EXPECT_EQ(Child<QPushButton>(form, "Join_MoveUp")->isEnabled(), r.up);
        EXPECT_EQ(Child<QAction>(form, "MoveItemUp1")->isEnabled(), r.up);
        EXPECT_EQ(Child<QPushButton>(form, "Join_MoveDown")->isEnabled(), r.down);
        EXPECT_EQ(Child<QAction>(form, "MoveItemDown1")->isEnabled(), r.down);
    }

    form.SelectTool(WavTool);
    AddThroughDialog({Mpeg1File("only.mp3")});
    // With a single file, row 0 is both first and last: it can be deleted but moved neither way.
    Child<FileListBox>(form, "WavListBox1")
        ->setCurrentItem(Child<FileListBox>(form, "WavListBox1")->topLevelItem(0));
    EXPECT_EQ(Child<QLabel>(form, "WavTxt1")->text(), "1");
    EXPECT_TRUE(Child<QPushButton>(form, "Wav_Del")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(form, "Wav_MoveUp")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>(form, "Wav_MoveDown")->isEnabled());
    // The same menu action served the Joiner's list above; now it has to answer for the WAV list.
    EXPECT_FALSE(Child<QAction>(form, "MoveItemDown1")->isEnabled());
}

// Gives the editor and the Joiner one file each, then switches away and back to see that neither
// loses it.
TEST_F(ToolViewTest, ToolsKeepTheirDataWhenSwitching)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(Fixture("tagged.mp3")));
    form.SelectTool(JoinerTool);
    AddThroughDialog({Fixture("cbr128.mp3")});
    form.SelectTool(CatalogTool);
    // The catalog has no file of its own to describe, so the details of the editor's file must not
    // linger here.
    EXPECT_EQ(Child<QLabel>(form, "MPEGTxt1")->text(), "None");
    EXPECT_TRUE(Child<QLineEdit>(form, "ID3Text1")->text().isEmpty());
    form.SelectTool(VisualEditorTool);
    // The title is back without opening the file again, so the editor kept it while other tools
    // were in front.
    EXPECT_EQ(Child<QLineEdit>(form, "ID3Text1")->text(), "Fixture Title");
    form.SelectTool(JoinerTool);
    EXPECT_EQ(Child<FileListBox>(form, "JoinListBox1")->topLevelItemCount(), 1);
}

// Any number above 4 names no tool. The Joiner is selected first because its caption and panels
// differ from those of the starting state, so a fall back to the editor would show up.
TEST_F(ToolViewTest, AnUnknownToolLeavesEveryControlAsItIs)
{
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);
    form.SelectTool(7);
    EXPECT_EQ(Child<QAction>(form, "FileOpenMenu")->text(), "&Add MP3...");
    EXPECT_TRUE(Child<CollapsiblePanel>(form, "JoinListPanel1")->isVisible());
    EXPECT_FALSE(Child<CollapsiblePanel>(form, "VisualPanel1")->isVisible());
}

} // namespace
} // namespace mevrada::test
