// Opening files, the Joiner and WAV lists and their commands, dropped files.

#include "shell_fixture.h"

#include "base/file_names.h"
#include "gui/widgets.h"

#include <QAction>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace mevrada::test {
namespace {

using FileListTest = ShellTest;

// These two texts differ only in the final full stop: the open dialog's message has it, the drop's
// does not. The tests compare whole strings, so neither constant can stand in for the other.
const QString MixFromDialog = QStringLiteral("You Cannot Mix MPEG Versions or Layers.");
const QString MixFromDrop = QStringLiteral("You Cannot Mix MPEG Versions or Layers");
// Every message names the file.
const QString NotValid = QStringLiteral("junk.mp3: Not a Valid MPEG File.");

// The same refusal by both ways in. The Joiner already holds MPEG 1 files when the MPEG 2 one is
// dropped, and neither the widget nor State.JoinList may grow by it.
TEST_F(FileListTest, JoinerRefusesAnotherVersionOrLayer)
{
    const QString first = Mpeg1File("first.mp3");
    const QString other = Mpeg2File("other.mp3");
    const QString third = Mpeg1File("third.mp3");
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);

    // The refused file stands in the middle, so the row for third.mp3 shows that a refusal skips
    // one file and does not end the addition.
    AddThroughDialog({first, other, third});
    EXPECT_EQ(Dialogs.Messages, QStringList{MixFromDialog});
    EXPECT_EQ(Column(Child<FileListBox>(form, "JoinListBox1"), 1),
              (QStringList{"'first.mp3'", "'third.mp3'"}));

    // Messages is not emptied between steps, so each expectation lists what has been shown since
    // the test began, the dialog's message first.
    DropFiles(Child<FileListBox>(form, "JoinListBox1")->viewport(), {other});
    EXPECT_EQ(Dialogs.Messages, (QStringList{MixFromDialog, MixFromDrop}));
    EXPECT_EQ(Child<FileListBox>(form, "JoinListBox1")->topLevelItemCount(), 2);
    EXPECT_EQ(State.JoinList.Count(), 2);
}

// An addition of several files reports at most one problem, however many files fail, and a mix
// outranks an invalid file.
TEST_F(FileListTest, OneMessagePerAdditionMixTakingPrecedence)
{
    const QString first = Mpeg1File("first.mp3");
    const QString other = Mpeg2File("other.mp3");
    const QString junk = JunkFile("junk.mp3");
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);

    // Two bad files around a good one: one message, and first.mp3 still goes in, which fixes the
    // version for the next step.
    AddThroughDialog({junk, first, junk});
    EXPECT_EQ(Dialogs.Messages, QStringList{NotValid});
    // The invalid file comes first here, yet the mix is what gets reported, so the message is
    // chosen by kind and not by the order of the files.
    AddThroughDialog({junk, other});
    EXPECT_EQ(Dialogs.Messages, (QStringList{NotValid, MixFromDialog}));
    DropFiles(Child<FileListBox>(form, "JoinListBox1")->viewport(), {junk});
    EXPECT_EQ(Dialogs.Messages, (QStringList{NotValid, MixFromDialog, NotValid}));
    EXPECT_EQ(Child<FileListBox>(form, "JoinListBox1")->topLevelItemCount(), 1);
}

// The first file to enter an empty list sets the version for the rest. Starting with MPEG 2 shows
// that the rule is not a preference for MPEG 1. AddFile gives the message shown, or an empty
// string when the file went in.
TEST_F(FileListTest, EmptyJoinerTakesTheFirstFilesVersion)
{
    const QString mpeg2 = Mpeg2File("two.mp3");
    const QString mpeg1 = Mpeg1File("one.mp3");
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);
    EXPECT_EQ(AddFile(mpeg2), "");
    EXPECT_EQ(AddFile(mpeg1), MixFromDialog);
    EXPECT_EQ(AddFile(mpeg2), ""); // the same file may come twice
    // A file that is not there says so, in place of "not valid".
    EXPECT_EQ(AddFile(Path("missing.mp3")), "missing.mp3: No such file or directory");
    // The two rows are both two.mp3; the refused one.mp3 and the missing file left none.
    EXPECT_EQ(Child<FileListBox>(form, "JoinListBox1")->topLevelItemCount(), 2);
}

// The mix that the Joiner refuses passes here without a message, a repeated file included. The
// empty Joiner at the end shows that the addition went to the current tool's list alone.
TEST_F(FileListTest, WavListTakesAnyVersion)
{
    const QString mpeg1 = Mpeg1File("one.mp3");
    const QString mpeg2 = Mpeg2File("two.mp3");
    TMevradaForm& form = Start();
    form.SelectTool(WavTool);
    AddThroughDialog({mpeg1, mpeg2, mpeg1});
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
    EXPECT_EQ(Column(Child<FileListBox>(form, "WavListBox1"), 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Child<FileListBox>(form, "JoinListBox1")->topLevelItemCount(), 0);
}

// The editor's dialog asks for one file and the list tools' for several, but they share one
// remembered folder. It is empty at first, stays so after a cancelled dialog, and then moves with
// each successful choice.
TEST_F(FileListTest, OpenDialogPerToolAndTheLastFolder)
{
    std::filesystem::create_directory(Temp.File("music"));
    const QString inMusic = Mpeg1File("music/song.mp3");
    const QString other = Mpeg1File("other.mp3");
    TMevradaForm& form = Start();

    Child<QAction>(form, "FileOpenMenu")->trigger(); // cancelled: nothing changes
    ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
    EXPECT_FALSE(Dialogs.OpenRequests[0].Multiple);
    EXPECT_TRUE(Dialogs.OpenRequests[0].StartFolder.isEmpty());
    EXPECT_TRUE(Dialogs.OpenRequests[0].Filters.first().contains("*.mp3"));
    EXPECT_TRUE(form.LastDirectory().isEmpty());

    // The answer has to be queued before the action runs; the trigger above had none queued and so
    // counted as cancelled.
    Dialogs.FileAnswers.push_back({inMusic});
    Child<QAction>(form, "FileOpenMenu")->trigger();
    EXPECT_EQ(State.OpenFile.FileName, inMusic.toStdString());
    EXPECT_EQ(form.LastDirectory(), Path("music"));

    form.SelectTool(WavTool);
    AddThroughDialog({other, inMusic});
    // The cancelled request is recorded too, so the requests are the cancelled one, the opened one
    // and the list's, and index 2 is the list's.
    ASSERT_EQ(Dialogs.OpenRequests.size(), 3u);
    EXPECT_TRUE(Dialogs.OpenRequests[2].Multiple);
    // The list's dialog starts in the folder the editor's dialog left behind.
    EXPECT_EQ(Dialogs.OpenRequests[2].StartFolder, Path("music"));
    // The two chosen files lie in different folders. The first, other.mp3, decides the folder
    // remembered, not the last one, which would give music again.
    EXPECT_EQ(form.LastDirectory(), QString::fromStdString(Temp.Path.string()));
    EXPECT_EQ(Column(Child<FileListBox>(form, "WavListBox1"), 1),
              (QStringList{"'other.mp3'", "'song.mp3'"}));
}

// A file that fails to open must not replace the open file or enter the recent list. That list has
// four places, and unused ones are empty strings.
TEST_F(FileListTest, InvalidFileLeavesTheEditorAsItWas)
{
    const QString good = Mpeg1File("good.mp3");
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(good));
    form.OpenInEditor(Bytes(JunkFile("junk.mp3")));
    EXPECT_EQ(Dialogs.Messages, QStringList{NotValid});
    EXPECT_EQ(State.OpenFile.FileName, good.toStdString());
    EXPECT_EQ(form.RecentFiles(), (RecentList{good.toStdString(), "", "", ""}));
}

// The catalogue and the batch tool each keep their own folder, and their commands stay disabled
// until one is chosen. A cancelled browser leaves the field at "None".
TEST_F(FileListTest, FolderBrowserForCatalogAndBatch)
{
    TMevradaForm& form = Start();
    const QString folder = QString::fromStdString(Temp.Path.string());

    form.SelectTool(CatalogTool);
    Child<QAction>(form, "FileOpenMenu")->trigger(); // cancelled
    EXPECT_EQ(Child<QLineEdit>(form, "Catalog_Dir")->text(), "None");
    EXPECT_FALSE(Child<QAction>(form, "FileSaveMenu")->isEnabled());
    // This answer stays in place, so it also serves the batch tool's browser further down.
    Dialogs.FolderAnswer = folder;
    Child<QAction>(form, "FileOpenMenu")->trigger();
    EXPECT_EQ(Child<QLineEdit>(form, "Catalog_Dir")->text(), folder);
    EXPECT_TRUE(Child<QAction>(form, "FileSaveMenu")->isEnabled());
    EXPECT_TRUE(Child<QPushButton>(form, "Catalog_Create")->isEnabled());

    form.SelectTool(BatchTool);
    // Still disabled although the catalogue already has a folder: choosing one there does not
    // count for the batch tool.
    EXPECT_FALSE(Child<QPushButton>(form, "Batch_Go")->isEnabled());
    Child<QPushButton>(form, "Batch_Select")->click();
    EXPECT_EQ(Child<QLineEdit>(form, "Batch_Dir")->text(), folder);
    EXPECT_TRUE(Child<QPushButton>(form, "Batch_Go")->isEnabled());
    // The catalogue's title comes twice because the cancelled request is recorded as well.
    EXPECT_EQ(Dialogs.FolderTitles,
              (QStringList{"Select Directory to Catalog:", "Select Directory to Catalog:",
                           "Select Directory for Batch Mode:"}));
}

// What a drop does depends on the current tool: the editor opens one file, the WAV list takes them
// all, and the catalogue ignores files.
TEST_F(FileListTest, DropsFollowTheCurrentTool)
{
    const QString a = Mpeg1File("a.mp3");
    const QString b = Mpeg1File("b.mp3");
    const QString c = Mpeg2File("c.mp3");
    TMevradaForm& form = Start();

    // Of several files dropped on the editor the first is opened. The recent list holds a.mp3
    // alone, so the other two were not opened in passing.
    DropFiles(Child<QFrame>(form, "MP3Panel"), {a, b, c});
    EXPECT_EQ(State.OpenFile.FileName, a.toStdString());
    EXPECT_EQ(form.RecentFiles(), (RecentList{a.toStdString(), "", "", ""}));

    form.SelectTool(WavTool);
    DropFiles(Child<FileListBox>(form, "WavListBox1")->viewport(), {a, b, c});
    EXPECT_EQ(Column(Child<FileListBox>(form, "WavListBox1"), 1),
              (QStringList{"'a.mp3'", "'b.mp3'", "'c.mp3'"}));
    EXPECT_EQ(Child<QLabel>(form, "WavTxt1")->text(), "3");

    form.SelectTool(CatalogTool);
    // The drop lands on the WAV list's own widget, but with the catalogue current it adds no row
    // and shows no message.
    DropFiles(Child<FileListBox>(form, "WavListBox1")->viewport(), {a});
    EXPECT_EQ(Child<FileListBox>(form, "WavListBox1")->topLevelItemCount(), 3);
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
}

// The rows on screen and the records in State.JoinList are two separate lists matched by position.
// After each command both are compared, since a command that changed just one would make later
// ones act on the wrong file.
TEST_F(FileListTest, MoveDeleteAndClearKeepRowsAndRecordsTogether)
{
    // Different frame counts give different file sizes, so the size in the panel tells which of
    // the three files it shows.
    const QString f1 = Mpeg1File("f1.mp3", 12);
    const QString f2 = Mpeg1File("f2.mp3", 16);
    const QString f3 = Mpeg1File("f3.mp3", 20);
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);
    AddThroughDialog({f1, f2, f3});
    FileListBox* list = Child<FileListBox>(form, "JoinListBox1");
    // Reads the names from the records, not from the widget, and without their folder. State is
    // read anew at each call, so the same helper serves after every command.
    const auto records = [&] {
        QStringList names;
        for (int row = 0; row < State.JoinList.Count(); ++row)
            names << QString::fromStdString(FileNamePart(State.JoinList.Record(row).FileName));
        return names;
    };

    list->setCurrentItem(list->topLevelItem(0));
    Child<QPushButton>(form, "Join_MoveDown")->click();
    // The numbers belong to the positions, not the files: after the swap they still run 1, 2, 3.
    EXPECT_EQ(Column(list, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(list, 1), (QStringList{"'f2.mp3'", "'f1.mp3'", "'f3.mp3'"}));
    EXPECT_EQ(records(), (QStringList{"f2.mp3", "f1.mp3", "f3.mp3"}));
    // The moved file stays current in its new place. The Join_MoveUp click below relies on this:
    // it selects nothing first and still brings f1 back to the top.
    EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 1);
    EXPECT_EQ(Child<QLabel>(form, "MPEGTxt1")->text(),
              "5,004 bytes"); // f1 is shown: 12 frames of 417 bytes

    Child<QPushButton>(form, "Join_MoveUp")->click();
    EXPECT_EQ(Column(list, 1), (QStringList{"'f1.mp3'", "'f2.mp3'", "'f3.mp3'"}));
    EXPECT_EQ(records(), (QStringList{"f1.mp3", "f2.mp3", "f3.mp3"}));
    EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 0);

    list->setCurrentItem(list->topLevelItem(1));
    Child<QPushButton>(form, "Join_Del")->click();
    // f3 was number 3 and becomes 2, so the rows after a deleted one are renumbered.
    EXPECT_EQ(Column(list, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(Column(list, 1), (QStringList{"'f1.mp3'", "'f3.mp3'"}));
    EXPECT_EQ(records(), (QStringList{"f1.mp3", "f3.mp3"}));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(Child<QLabel>(form, "MPEGTxt1")->text(), "None"); // no row selected: the blank record

    Child<QAction>(form, "ClearList1")
        ->trigger(); // the shared popup acts on the current tool's list
    EXPECT_EQ(list->topLevelItemCount(), 0);
    EXPECT_EQ(State.JoinList.Count(), 0);
    EXPECT_EQ(Child<QLabel>(form, "JoinTxt1")->text(), "None");
}

// With the last row gone there is no neighbour to show, so all nine stream values and the list's
// file count must fall back to "None".
TEST_F(FileListTest, DeletingTheOnlyRowLeavesTheBlankRecord)
{
    TMevradaForm& form = Start();
    form.SelectTool(WavTool);
    AddThroughDialog({Mpeg1File("only.mp3")});
    Child<FileListBox>(form, "WavListBox1")
        ->setCurrentItem(Child<FileListBox>(form, "WavListBox1")->topLevelItem(0));
    // Proves that the panel was filled before the deletion; otherwise the "None" values below
    // could have been there from the start.
    EXPECT_EQ(Child<QLabel>(form, "MPEGTxt3")->text(), "MPEG Version 1 Layer III");
    Child<QAction>(form, "DeleteItem1")->trigger();
    EXPECT_EQ(Child<FileListBox>(form, "WavListBox1")->topLevelItemCount(), 0);
    EXPECT_EQ(State.WavList.Count(), 0);
    for (int i = 1; i <= 9; ++i)
        EXPECT_EQ(Child<QLabel>(form, QStringLiteral("MPEGTxt%1").arg(i))->text(), "None");
    EXPECT_EQ(Child<QLabel>(form, "WavTxt1")->text(), "None");
}

// The same file is in both lists, so the remaining Joiner row shows that the shared action cleared
// the WAV list and nothing else.
TEST_F(FileListTest, PopupActsOnTheCurrentToolsListOnly)
{
    const QString a = Mpeg1File("a.mp3");
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);
    AddThroughDialog({a});
    form.SelectTool(WavTool);
    AddThroughDialog({a});
    Child<QAction>(form, "ClearList1")->trigger();
    EXPECT_EQ(Child<FileListBox>(form, "WavListBox1")->topLevelItemCount(), 0);
    EXPECT_EQ(Child<FileListBox>(form, "JoinListBox1")->topLevelItemCount(), 1);
}

// Covers the texts of a row at their edges: a file under one Kb, a variable bit rate, and a name
// too long to show whole.
TEST_F(FileListTest, RowTexts)
{
    // 999 bytes: a leading tag of 219 bytes and 30 MPEG 2 frames of 26 (8 kbit/s, 22.05 kHz).
    FrameSpec tiny;
    tiny.VersionCode = 2;
    tiny.BitrateIndex = 1;
    StreamBuilder small;
    small.Append(MakeLeadingTag(219)).Frames(tiny, 30);
    // The size test below rests on this total: 219 + 30 * 26 = 999.
    ASSERT_EQ(small.Size(), 999u);
    small.WriteTo(Temp.File("small.mp3"));
    const std::string longName = std::string(60, 'n') + ".mp3";
    TMevradaForm& form = Start();
    form.SelectTool(WavTool);
    AddThroughDialog(
        {Path("small.mp3"), Fixture("cbr128.mp3"), Fixture("vbr_xing.mp3"), Mpeg1File(longName)});
    ASSERT_TRUE(Dialogs.Messages.isEmpty());
    // Sizes are cut, not rounded: 999 bytes give 0Kb.
    EXPECT_EQ(Column(Child<FileListBox>(form, "WavListBox1"), 4),
              (QStringList{"0Kb", "35Kb", "20Kb", "8Kb"}));
    EXPECT_EQ(Column(Child<FileListBox>(form, "WavListBox1"), 2),
              (QStringList{"8kbps", "128kbps", "VBR", "128kbps"}));
    EXPECT_EQ(Child<FileListBox>(form, "WavListBox1")->topLevelItem(1)->text(3), "00:00:02");
    // The name has 60 + 4 = 64 characters. Its first six, three dots and its last 41 make 6 + 3 +
    // 41 = 50, and the end is kept so that the extension still shows.
    const QString shortened =
        QString::fromStdString("nnnnnn..." + longName.substr(longName.size() - 41));
    EXPECT_EQ(Child<FileListBox>(form, "WavListBox1")->topLevelItem(3)->text(1),
              "'" + shortened + "'");
    Child<FileListBox>(form, "WavListBox1")
        ->setCurrentItem(Child<FileListBox>(form, "WavListBox1")->topLevelItem(3));
    // The window title takes the same shortened text as the row, quotes included.
    EXPECT_EQ(form.windowTitle(), "Mevrada - '" + shortened + "'");
}

TEST_F(FileListTest, ListColumns)
{
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);
    const FileListBox* list = Child<FileListBox>(form, "JoinListBox1");
    const QTreeWidgetItem* header = list->headerItem();
    QStringList labels;
    for (int column = 0; column < 5; ++column)
        labels << header->text(column);
    EXPECT_EQ(labels, (QStringList{"No.", "Filename", "Bitrate", "Length", "File Size"}));
    // An alignment can also carry a vertical part, so the bit is tested instead of comparing the
    // whole value.
    EXPECT_TRUE(header->textAlignment(4) & Qt::AlignRight);
    EXPECT_FALSE(header->textAlignment(3) & Qt::AlignRight);
    // The design widths are lower bounds: a column may be wider to hold its text.
    for (int column = 0; column < 5; ++column)
        EXPECT_GE(list->columnWidth(column), FileListBox::DesignWidths[column]) << column;

    // A long name shows as its 50-character row text, whole: the list does not cut it again.
    AddThroughDialog({Mpeg1File(std::string(60, 'n') + ".mp3")});
    const QTreeWidgetItem* row = list->topLevelItem(0);
    EXPECT_EQ(row->text(1).size(), 52); // 50 characters between quotes
    EXPECT_EQ(list->textElideMode(), Qt::ElideNone);
    // With eliding off, a text wider than its column would be clipped without any dots, so the
    // column must be at least as wide as the quoted name.
    EXPECT_GE(list->columnWidth(1), list->fontMetrics().horizontalAdvance(row->text(1)));
    EXPECT_TRUE(row->textAlignment(4) & Qt::AlignRight);
}

// The header is a widget with a viewport of its own, so a drop on it does not reach the rows'
// viewport and has to be tested separately.
TEST_F(FileListTest, TheWholeListTakesDropsHeaderIncluded)
{
    TMevradaForm& form = Start();
    form.SelectTool(WavTool);
    const auto* list = Child<FileListBox>(form, "WavListBox1");
    DropFiles(list->header()->viewport(), {Mpeg1File("on-header.mp3")});
    DropFiles(list->viewport(), {Mpeg1File("on-rows.mp3")});
    EXPECT_EQ(Column(list, 1), (QStringList{"'on-header.mp3'", "'on-rows.mp3'"}));
}

// Follows one name through a drop, the open dialog and the saved recent list. Each way in must end
// with the bytes on disk, because a name changed by a text conversion would no longer find the
// file.
TEST_F(FileListTest, NamesThatAreNotUtf8ReachTheCoreAsTheirBytes)
{
    // "caf\xE9.mp3" as an old Latin-1 system wrote it: not valid UTF-8.
    const std::string name = "caf\xE9.mp3";
    Mpeg1File(name);
    const std::string bytes = (Temp.Path / name).string();
    // Percent-encoding works on the bytes, so E9 travels as %E9 and never passes through Unicode
    // text. The slashes are exempted to keep the path's folders apart.
    const QUrl url =
        QUrl::fromEncoded("file://" + QByteArray::fromStdString(bytes).toPercentEncoding("/"));

    TMevradaForm& form = Start();
    DropUrls(Child<QFrame>(form, "MP3Panel"), {url});
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join(' ').toStdString();
    EXPECT_EQ(State.OpenFile.FileName, bytes);
    EXPECT_EQ(form.RecentFiles()[0], bytes);

    // The open dialog hands back the name as Qt shows it; the file is still found.
    form.SelectTool(JoinerTool);
    AddThroughDialog({QFile::decodeName(QByteArray::fromStdString(bytes))});
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join(' ').toStdString();
    ASSERT_EQ(State.JoinList.Count(), 1);
    // The byte E9 alone is not valid UTF-8, so the decoded name cannot simply be encoded again in
    // a UTF-8 locale; the record must hold the original bytes all the same.
    EXPECT_EQ(State.JoinList.Record(0).FileName, bytes);

    // The recent-file entry survives the settings and opens again.
    Finish();
    // State outlives the form. Without this reset the last check could pass on the file opened in
    // the first session.
    State.OpenFile = {};
    TMevradaForm& again = Start();
    EXPECT_EQ(again.RecentFiles()[0], bytes);
    again.SelectTool(VisualEditorTool);
    Child<QAction>(again, "MRUFile1")->trigger();
    EXPECT_EQ(State.OpenFile.FileName, bytes);
}

// A file named on the command line relative to the folder the program started in is
// remembered by its absolute path (its bytes kept), so that the recent entry opens the same file
// when the program starts elsewhere.
TEST_F(FileListTest, ARelativePathIsRememberedAsAnAbsoluteOne)
{
    // The odd byte is used here too, so that making the path absolute is also shown to keep the
    // name's bytes.
    const std::string name = "caf\xE9.mp3";
    std::filesystem::create_directory(Temp.Path / "files");
    Mpeg1File("files/" + name);
    const std::string absolute = (Temp.Path / "files" / name).string();

    // The working folder belongs to the whole process, so it is noted here and put back; otherwise
    // later tests would run inside this test's temporary folder.
    const auto started = std::filesystem::current_path();
    std::filesystem::current_path(Temp.Path);
    TMevradaForm& form = Start();
    form.OpenFromCommandLine("files/" + name);
    // Put back before the recent entry is used: from here "files/..." no longer leads to the file,
    // so only an absolute path can open it again.
    std::filesystem::current_path(started);
    EXPECT_TRUE(Dialogs.Messages.isEmpty()) << Dialogs.Messages.join(' ').toStdString();
    EXPECT_EQ(form.RecentFiles()[0], absolute);

    Finish();
    State.OpenFile = {};
    TMevradaForm& again = Start();
    Child<QAction>(again, "MRUFile1")->trigger();
    EXPECT_EQ(State.OpenFile.FileName, absolute);
}

} // namespace
} // namespace mevrada::test
