// Opening files, the Joiner and WAV lists and their commands, dropped files.

#include "shell_fixture.h"

#include "shell/widgets.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>

#include <filesystem>

namespace mevrada::test {
namespace {

using FileListTest = ShellTest;

// The two mix texts differ only in the closing full stop, so comparing the whole message list also
// proves which route, dialog or drop, raised each refusal.
const QString MixFromDialog = QStringLiteral("You Cannot Mix MPEG Versions or Layers.");
const QString MixFromDrop = QStringLiteral("You Cannot Mix MPEG Versions or Layers");
const QString NotValid = QStringLiteral("Not a Valid MPEG File.");

// The first accepted file fixes the version and layer for the Joiner list. A mismatch is skipped
// without ending the addition, so third.mp3 still goes in after other.mp3 is refused.
TEST_F(FileListTest, JoinerRefusesAnotherVersionOrLayer)
{
    const QString first = Mpeg1File("first.mp3");
    const QString other = Mpeg2File("other.mp3");
    const QString third = Mpeg1File("third.mp3");
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);

    AddThroughDialog({first, other, third});
    EXPECT_EQ(Dialogs.Messages, QStringList{MixFromDialog});
    EXPECT_EQ(Column(form.JoinListBox1, 1), (QStringList{"'first.mp3'", "'third.mp3'"}));

    // In a Qt item view the viewport is the widget that receives drop events, so the drop is aimed
    // there and not at the list itself.
    DropFiles(form.JoinListBox1->viewport(), {other});
    EXPECT_EQ(Dialogs.Messages, (QStringList{MixFromDialog, MixFromDrop}));
    EXPECT_EQ(form.JoinListBox1->topLevelItemCount(), 2);
    // JoinData holds one record more than the list has rows, because index 0 is a blank record:
    // two rows, three records.
    EXPECT_EQ(form.JoinData.size(), 3u);
}

// However many files one addition refuses, a single message appears. With both kinds of refusal
// the mix text wins, even when the invalid file comes first, as with junk before other.
TEST_F(FileListTest, OneMessagePerAdditionMixTakingPrecedence)
{
    const QString first = Mpeg1File("first.mp3");
    const QString other = Mpeg2File("other.mp3");
    const QString junk = JunkFile("junk.mp3");
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);

    // Two of the three files are refused but only one message follows. The accepted one,
    // first.mp3, then sets the version that makes other.mp3 a mix in the next addition.
    AddThroughDialog({junk, first, junk});
    EXPECT_EQ(Dialogs.Messages, QStringList{NotValid});
    AddThroughDialog({junk, other});
    EXPECT_EQ(Dialogs.Messages, (QStringList{NotValid, MixFromDialog}));
    DropFiles(form.JoinListBox1->viewport(), {junk});
    EXPECT_EQ(Dialogs.Messages, (QStringList{NotValid, MixFromDialog, NotValid}));
    EXPECT_EQ(form.JoinListBox1->topLevelItemCount(), 1);
}

// AddToList reports its outcome as a return value, so each case is checked by code here: added,
// mixed, or -1 for a file that does not exist. Only the two additions of the MPEG 2 file leave
// rows.
TEST_F(FileListTest, EmptyJoinerTakesTheFirstFilesVersion)
{
    const QString mpeg2 = Mpeg2File("two.mp3");
    const QString mpeg1 = Mpeg1File("one.mp3");
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);
    EXPECT_EQ(form.AddToList(mpeg2), AddedToList);
    EXPECT_EQ(form.AddToList(mpeg1), MixedVersionOrLayer);
    EXPECT_EQ(form.AddToList(mpeg2), AddedToList); // the same file may come twice
    EXPECT_EQ(form.AddToList(Path("missing.mp3")), -1);
    EXPECT_EQ(form.JoinListBox1->topLevelItemCount(), 2);
}

// Unlike the Joiner, this list compares nothing between files: both versions go in without a
// message, and the repeated file gets its own numbered row.
TEST_F(FileListTest, WavListTakesAnyVersion)
{
    const QString mpeg1 = Mpeg1File("one.mp3");
    const QString mpeg2 = Mpeg2File("two.mp3");
    TMevradaForm& form = Start();
    form.SelectTool(WavTool);
    AddThroughDialog({mpeg1, mpeg2, mpeg1});
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
    EXPECT_EQ(Column(form.WavListBox1, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(form.JoinListBox1->topLevelItemCount(), 0);
}

TEST_F(FileListTest, OpenDialogPerToolAndTheLastFolder)
{
    // The folder has to exist before the song is written into it.
    std::filesystem::create_directory(Temp.File("music"));
    const QString inMusic = Mpeg1File("music/song.mp3");
    const QString other = Mpeg1File("other.mp3");
    TMevradaForm& form = Start();

    form.FileOpenMenu->trigger(); // cancelled: nothing changes
    ASSERT_EQ(Dialogs.OpenRequests.size(), 1u);
    EXPECT_FALSE(Dialogs.OpenRequests[0].Multiple);
    EXPECT_TRUE(Dialogs.OpenRequests[0].StartFolder.isEmpty());
    EXPECT_TRUE(Dialogs.OpenRequests[0].Filters.first().contains("*.mp3"));
    EXPECT_TRUE(form.LastDirectory.isEmpty());

    // The previous trigger found no queued answer and so counted as cancelled; queuing one makes
    // this trigger open the file.
    Dialogs.FileAnswers.push_back({inMusic});
    form.FileOpenMenu->trigger();
    EXPECT_EQ(form.OpenFile.FileName, inMusic.toStdString());
    EXPECT_EQ(form.LastDirectory, Path("music"));

    form.SelectTool(WavTool);
    AddThroughDialog({other, inMusic});
    // Cancelled requests are recorded too: one cancelled, one answered and this addition make
    // three, so index 2 is the WAV list's request.
    ASSERT_EQ(Dialogs.OpenRequests.size(), 3u);
    EXPECT_TRUE(Dialogs.OpenRequests[2].Multiple);
    EXPECT_EQ(Dialogs.OpenRequests[2].StartFolder, Path("music"));
    // The files come from two folders, and the first one decides: other.mp3 lies in the temporary
    // folder itself. The dialog had still started in the music folder, since the change comes
    // after the choice.
    EXPECT_EQ(form.LastDirectory, QString::fromStdString(Temp.Path.string()));
    EXPECT_EQ(Column(form.WavListBox1, 1), (QStringList{"'other.mp3'", "'song.mp3'"}));
}

TEST_F(FileListTest, InvalidFileLeavesTheEditorAsItWas)
{
    const QString good = Mpeg1File("good.mp3");
    TMevradaForm& form = Start();
    form.OpenInEditor(good);
    form.OpenInEditor(JunkFile("junk.mp3"));
    EXPECT_EQ(Dialogs.Messages, QStringList{NotValid});
    EXPECT_EQ(form.OpenFile.FileName, good.toStdString());
    // The recent list has four slots, with unused ones kept as empty strings. The refused file
    // takes none of them.
    EXPECT_EQ(form.RecentFiles, (RecentList{good.toStdString(), "", "", ""}));
}

TEST_F(FileListTest, FolderBrowserForCatalogAndBatch)
{
    TMevradaForm& form = Start();
    const QString folder = QString::fromStdString(Temp.Path.string());

    form.SelectTool(CatalogTool);
    form.FileOpenMenu->trigger(); // cancelled
    EXPECT_EQ(form.Catalog_Dir->text(), "None");
    EXPECT_FALSE(form.FileSaveMenu->isEnabled());
    Dialogs.FolderAnswer = folder;
    form.FileOpenMenu->trigger();
    EXPECT_EQ(form.Catalog_Dir->text(), folder);
    EXPECT_TRUE(form.FileSaveMenu->isEnabled());
    EXPECT_TRUE(form.Catalog_Create->isEnabled());

    // The folder picked for the catalog does not carry over: batch mode stays disabled until its
    // own folder is chosen.
    form.SelectTool(BatchTool);
    EXPECT_FALSE(form.Batch_Go->isEnabled());
    form.Batch_Select->click();
    EXPECT_EQ(form.Batch_Dir->text(), folder);
    EXPECT_TRUE(form.Batch_Go->isEnabled());
    // The catalog title appears twice because the cancelled request is recorded as well.
    EXPECT_EQ(Dialogs.FolderTitles,
              (QStringList{"Select Directory to Catalog:", "Select Directory to Catalog:",
                           "Select Directory for Batch Mode:"}));
}

TEST_F(FileListTest, DropsFollowTheCurrentTool)
{
    const QString a = Mpeg1File("a.mp3");
    const QString b = Mpeg1File("b.mp3");
    const QString c = Mpeg2File("c.mp3");
    TMevradaForm& form = Start();

    // The editor holds one file, so only the first of the three is opened, and b and c do not
    // reach the recent list either.
    DropFiles(form.MP3Panel, {a, b, c});
    EXPECT_EQ(form.OpenFile.FileName, a.toStdString());
    EXPECT_EQ(form.RecentFiles, (RecentList{a.toStdString(), "", "", ""}));

    form.SelectTool(WavTool);
    DropFiles(form.WavListBox1->viewport(), {a, b, c});
    EXPECT_EQ(Column(form.WavListBox1, 1), (QStringList{"'a.mp3'", "'b.mp3'", "'c.mp3'"}));
    EXPECT_EQ(form.WavTxt1->text(), "3");

    form.SelectTool(CatalogTool);
    // The drop lands on the WAV list, yet the current tool is the catalog, so the three rows stay
    // as they are and no message appears.
    DropFiles(form.WavListBox1->viewport(), {a});
    EXPECT_EQ(form.WavListBox1->topLevelItemCount(), 3);
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
}

TEST_F(FileListTest, MoveDeleteAndClearKeepRowsAndRecordsTogether)
{
    // Different frame counts give each file its own size, so the size shown later tells which
    // record is selected.
    const QString f1 = Mpeg1File("f1.mp3", 12);
    const QString f2 = Mpeg1File("f2.mp3", 16);
    const QString f3 = Mpeg1File("f3.mp3", 20);
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);
    AddThroughDialog({f1, f2, f3});
    FileListBox* list = form.JoinListBox1;
    // Reads the names from the records and not from the rows, so a command that changed only one
    // of the two would be caught. It starts at 1 to skip the blank record.
    const auto records = [&] {
        QStringList names;
        for (std::size_t i = 1; i < form.JoinData.size(); ++i)
            names << QString::fromStdString(FileNamePart(form.JoinData[i].FileName));
        return names;
    };

    // Moving swaps the files but not the numbers in column 0, and the selection follows the moved
    // file from row 0 to row 1.
    list->setCurrentItem(list->topLevelItem(0));
    form.Join_MoveDown->click();
    EXPECT_EQ(Column(list, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(list, 1), (QStringList{"'f2.mp3'", "'f1.mp3'", "'f3.mp3'"}));
    EXPECT_EQ(records(), (QStringList{"f2.mp3", "f1.mp3", "f3.mp3"}));
    EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 1);
    EXPECT_EQ(form.MPEGTxt[0]->text(), "5,004 bytes"); // f1 is shown: 12 frames of 417 bytes

    // No row is selected again here: the move up relies on f1 still being current after the move
    // down.
    form.Join_MoveUp->click();
    EXPECT_EQ(Column(list, 1), (QStringList{"'f1.mp3'", "'f2.mp3'", "'f3.mp3'"}));
    EXPECT_EQ(records(), (QStringList{"f1.mp3", "f2.mp3", "f3.mp3"}));
    EXPECT_EQ(list->indexOfTopLevelItem(list->currentItem()), 0);

    // Deleting the middle row renumbers the one behind it, so f3 becomes number 2, and no row is
    // left selected.
    list->setCurrentItem(list->topLevelItem(1));
    form.Join_Del->click();
    EXPECT_EQ(Column(list, 0), (QStringList{"1", "2"}));
    EXPECT_EQ(Column(list, 1), (QStringList{"'f1.mp3'", "'f3.mp3'"}));
    EXPECT_EQ(records(), (QStringList{"f1.mp3", "f3.mp3"}));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_EQ(form.MPEGTxt[0]->text(), "None"); // no row selected: the blank record

    form.ClearList1->trigger(); // the shared popup acts on the current tool's list
    EXPECT_EQ(list->topLevelItemCount(), 0);
    // An assertion that stops the test, because the next line reads index 0.
    ASSERT_EQ(form.JoinData.size(), 1u);
    EXPECT_EQ(form.JoinData[0].FileSize, 0);
    EXPECT_EQ(form.JoinTxt1->text(), "None");
}

TEST_F(FileListTest, DeletingTheOnlyRowLeavesTheBlankRecord)
{
    TMevradaForm& form = Start();
    form.SelectTool(WavTool);
    AddThroughDialog({Mpeg1File("only.mp3")});
    form.WavListBox1->setCurrentItem(form.WavListBox1->topLevelItem(0));
    // Checked first so that the later "None" proves the details were reset and had not simply been
    // blank from the start.
    EXPECT_EQ(form.MPEGTxt[2]->text(), "MPEG Version 1 Layer III");
    form.DeleteItem1->trigger();
    EXPECT_EQ(form.WavListBox1->topLevelItemCount(), 0);
    EXPECT_EQ(form.WavData.size(), 1u);
    for (const QLabel* value : form.MPEGTxt)
        EXPECT_EQ(value->text(), "None");
    EXPECT_EQ(form.WavTxt1->text(), "None");
}

// The same file is put in both lists, so a command that cleared the wrong list or both would show
// up in the counts.
TEST_F(FileListTest, PopupActsOnTheCurrentToolsListOnly)
{
    const QString a = Mpeg1File("a.mp3");
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);
    AddThroughDialog({a});
    form.SelectTool(WavTool);
    AddThroughDialog({a});
    form.ClearList1->trigger();
    EXPECT_EQ(form.WavListBox1->topLevelItemCount(), 0);
    EXPECT_EQ(form.JoinListBox1->topLevelItemCount(), 1);
}

TEST_F(FileListTest, RowTexts)
{
    // 999 bytes: a leading tag of 219 bytes and 30 MPEG 2 frames of 26 (8 kbit/s, 22.05 kHz).
    FrameSpec tiny;
    tiny.VersionCode = 2;
    tiny.BitrateIndex = 1;
    StreamBuilder small;
    // 219 + 30 * 26 = 999 bytes. Rounding to the nearest unit would show 1Kb; the expected 0Kb
    // shows that sizes are cut down to whole units.
    small.Append(MakeLeadingTag(219)).Frames(tiny, 30);
    ASSERT_EQ(small.Size(), 999u);
    small.WriteTo(Temp.File("small.mp3"));
    const std::string longName = std::string(60, 'n') + ".mp3";
    TMevradaForm& form = Start();
    form.SelectTool(WavTool);
    AddThroughDialog(
        {Path("small.mp3"), Fixture("cbr128.mp3"), Fixture("vbr_xing.mp3"), Mpeg1File(longName)});
    ASSERT_TRUE(Dialogs.Messages.isEmpty());
    EXPECT_EQ(Column(form.WavListBox1, 4), (QStringList{"0Kb", "35Kb", "20Kb", "8Kb"}));
    EXPECT_EQ(Column(form.WavListBox1, 2), (QStringList{"8kbps", "128kbps", "VBR", "128kbps"}));
    EXPECT_EQ(form.WavListBox1->topLevelItem(1)->text(3), "00:00:02");
    // The name has 64 characters. The first 6, three dots and the last 41 (37 letters and ".mp3")
    // make 50, and the window title uses the same shortened form.
    const QString shortened =
        QString::fromStdString("nnnnnn..." + longName.substr(longName.size() - 41));
    EXPECT_EQ(form.WavListBox1->topLevelItem(3)->text(1), "'" + shortened + "'");
    form.WavListBox1->setCurrentItem(form.WavListBox1->topLevelItem(3));
    EXPECT_EQ(form.windowTitle(), "Mevrada - '" + shortened + "'");
}

TEST_F(FileListTest, ListColumns)
{
    TMevradaForm& form = Start();
    form.SelectTool(JoinerTool);
    const FileListBox* list = form.JoinListBox1;
    const QTreeWidgetItem* header = list->headerItem();
    QStringList labels;
    for (int column = 0; column < 5; ++column)
        labels << header->text(column);
    EXPECT_EQ(labels, (QStringList{"No.", "Filename", "Bitrate", "Length", "File Size"}));
    EXPECT_TRUE(header->textAlignment(4) & Qt::AlignRight);
    EXPECT_FALSE(header->textAlignment(3) & Qt::AlignRight);
    int total = 0;
    for (int column = 0; column < 5; ++column) {
        // The file name column is exempt from the minimum width; the others must keep at least
        // their design width.
        if (column != 1) {
            EXPECT_GE(list->columnWidth(column), FileListBox::DesignWidths[column]) << column;
        }
        total += list->columnWidth(column);
    }
    // Every column is in view: no text hides behind a scroll bar.
    EXPECT_LE(total, list->viewport()->width());

    AddThroughDialog({Mpeg1File("a.mp3")});
    // Qt keeps the alignment of the header and of each row separately, so a right-aligned header
    // does not prove that the sizes below it are.
    EXPECT_TRUE(list->topLevelItem(0)->textAlignment(4) & Qt::AlignRight);
}

} // namespace
} // namespace mevrada::test
