// The information panel: stream values and ID3 v1 tag of the file in focus, the genre box that
// only displays, and the collapsing sections.

#include "shell_fixture.h"

#include "gui/widgets.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace mevrada::test {
namespace {

using InfoPanelTest = ShellTest;

// Gathers the texts of the nine value labels into one list, so that a test compares a whole panel
// at once. The expected lists have to follow the numbering of the labels.
QStringList PanelValues(const TMevradaForm& form)
{
    QStringList values;
    for (const QLabel* value : Numbered<QLabel>(form, "MPEGTxt", 9))
        values << value->text();
    return values;
}

// Opens the encoder files one after another in the same window and compares the whole panel after
// each opening.
TEST_F(InfoPanelTest, StreamValuesOfEncoderFiles)
{
    const struct
    {
        const char* file;
        QStringList
            values; // size, length, type, bit rate, rate, CRC, copyright, original, emphasis
    } cases[] = {
        {"cbr128.mp3",
         {"35,944 bytes", "00:00:02", "MPEG Version 1 Layer III", "128 kbps", "44100 Hz", "No",
          "No", "Yes", "None"}},
        {"crc.mp3",
         {"35,944 bytes", "00:00:02", "MPEG Version 1 Layer III", "128 kbps", "44100 Hz", "Yes",
          "No", "Yes", "None"}},
        {"vbr_xing.mp3",
         {"20,893 bytes", "00:00:02", "MPEG Version 1 Layer III", "VBR", "44100 Hz", "No", "No",
          "Yes", "None"}},
        {"mpeg2.mp3",
         {"18,181 bytes", "00:00:02", "MPEG Version 2 Layer III", "64 kbps", "22050 Hz", "No", "No",
          "Yes", "None"}},
        {"mpeg25.mp3",
         // 42 frames at 11025 Hz; every frame counts 2.6 hundredths, whatever its rate
         {"9,404 bytes", "00:00:01", "MPEG Version 2.5 Layer III", "32 kbps", "11025 Hz", "No",
          "No", "Yes", "None"}},
        {"layer2.mp2",
         {"53,210 bytes", "00:00:02", "MPEG Version 1 Layer II", "192 kbps", "44100 Hz", "No", "No",
          "Yes", "None"}},
    };
    TMevradaForm& form = Start();
    // The window is not restarted between the files, so a value left over from the previous file
    // fails the next case. For example crc.mp3 differs from cbr128.mp3 in its sixth value alone,
    // "Yes" after "No".
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        form.OpenInEditor(Bytes(Fixture(c.file)));
        EXPECT_EQ(PanelValues(form), c.values);
    }
    // Checked after the loop, so it covers all the openings: none of these files may bring up a
    // message.
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
    QStringList labels;
    for (const QLabel* label : Numbered<QLabel>(form, "MPEGLbl", 9))
        labels << label->text();
    // The captions stand in the same order as the values above, so a caption that changes places
    // with its neighbour fails here although the values still match.
    EXPECT_EQ(labels,
              (QStringList{"Size:", "Length of Song:", "Type:", "Bit Rate:", "Sampling Rate:",
                           "Check Sum:", "Copyrighted:", "Original:", "Emphasis:"}));
}

// Shows three files in turn: a tag with all its texts, a tag with odd contents, and a file for
// which the fields must be empty again.
TEST_F(InfoPanelTest, TagFieldsAndGenre)
{
    // Windows-1252 text, and a genre number beyond the list.
    StreamBuilder odd;
    // The byte E9 is an accented e in Windows-1252 but no valid UTF-8 on its own, so the wrong
    // decoding shows. The tag follows the frames because an ID3 v1 tag sits at the end of the
    // file.
    odd.Frames(FrameSpec{}, 20).Append(MakeTagV1("Caf\xE9", "", "", "99", "", 200));
    odd.WriteTo(Temp.File("odd.mp3"));
    TMevradaForm& form = Start();

    form.OpenInEditor(Bytes(Fixture("tagged.mp3")));
    QStringList texts;
    for (const QLineEdit* field : Numbered<QLineEdit>(form, "ID3Text", 5))
        texts << field->text();
    EXPECT_EQ(texts, (QStringList{"Fixture Title", "Fixture Artist", "Fixture Album", "2004",
                                  "Fixture comment"}));
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentText(), "Jazz");
    // The empty entry at index 0 and 148 genres after it. The last index is therefore 148, and the
    // genre number 200 of odd.mp3 has no entry.
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->count(), 149);
    EXPECT_TRUE(Child<QLineEdit>(form, "ID3Text1")->isReadOnly());

    form.OpenInEditor(Bytes(Path("odd.mp3")));
    // C3 A9 is the UTF-8 spelling of the character that the file holds as the single byte E9.
    EXPECT_EQ(Child<QLineEdit>(form, "ID3Text1")->text(), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(Child<QLineEdit>(form, "ID3Text4")->text(), "99");
    // An unknown genre selects nothing at all (-1). That differs from index 0, the empty entry,
    // which is expected further down for cbr128.mp3.
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), -1);

    form.OpenInEditor(Bytes(Fixture("cbr128.mp3")));
    // The title of odd.mp3 must not stay behind when the next file has none to show.
    EXPECT_TRUE(Child<QLineEdit>(form, "ID3Text1")->text().isEmpty());
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), 0);
}

// The box stays enabled for the keyboard, so a key press does change its entry. The test sends
// such keys and expects the change to be taken back, to a value that depends on the tool.
TEST_F(InfoPanelTest, GenreBoxUndoesTheUsersChoice)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(Fixture("tagged.mp3")));
    const int jazz = Child<QComboBox>(form, "ID3Genre")->currentIndex();
    // With Jazz at index 0 the later checks could not tell "genre restored" from "empty entry
    // selected".
    ASSERT_GT(jazz, 0);

    // The open file (divided into sections from its opening) gets its genre back.
    ASSERT_EQ(State.Editor.SectionCount(), 1);
    // Without the undoing this key would leave the entry after Jazz selected.
    QTest::keyClick(Child<QComboBox>(form, "ID3Genre"), Qt::Key_Down);
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), jazz);

    // Without an open file (the catalogue shows none), and in the list tools, the empty entry
    // is selected.
    form.SelectTool(CatalogTool);
    QTest::keyClick(Child<QComboBox>(form, "ID3Genre"), Qt::Key_Down);
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), 0);

    form.SelectTool(WavTool);
    AddThroughDialog({Fixture("tagged.mp3")});
    // Makes the added row the current one, because the panel shows the tag of the row in focus.
    Child<FileListBox>(form, "WavListBox1")
        ->setCurrentItem(Child<FileListBox>(form, "WavListBox1")->topLevelItem(0));
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), jazz);
    // The row's Jazz was on show a moment ago, yet it is not restored: with no open file to take
    // the genre from, the box falls back to the empty entry.
    QTest::keyClick(Child<QComboBox>(form, "ID3Genre"), Qt::Key_Up);
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), 0);
}

// Folds the panels with their own buttons and checks height, visibility of the contents and the
// place of the panel below, first in the information panel and then in the work area.
TEST_F(InfoPanelTest, SectionsCollapseAndMoveWhatIsBelow)
{
    TMevradaForm& form = Start();
    const int id3Top = Child<CollapsiblePanel>(form, "ID3Panel1")->y();

    Child<CollapsiblePanel>(form, "MPEGPanel1")->UpButton()->click();
    EXPECT_EQ(Child<CollapsiblePanel>(form, "MPEGPanel1")->height(),
              CollapsiblePanel::HeaderHeight);
    // A label that was merely cut off by the smaller panel would still count as visible to Qt, so
    // this demands that the contents are really hidden.
    EXPECT_FALSE(Child<QLabel>(form, "MPEGTxt1")->isVisible());
    // The panel below moves up by what the folded one gives up: 180 expanded less 25 for the
    // header is 155.
    EXPECT_EQ(Child<CollapsiblePanel>(form, "ID3Panel1")->y(), id3Top - 155);
    EXPECT_TRUE(Child<CollapsiblePanel>(form, "MPEGPanel1")->DownButton()->isVisible());
    EXPECT_FALSE(Child<CollapsiblePanel>(form, "MPEGPanel1")->UpButton()->isVisible());

    Child<CollapsiblePanel>(form, "MPEGPanel1")->DownButton()->click();
    EXPECT_EQ(Child<CollapsiblePanel>(form, "ID3Panel1")->y(), id3Top);
    EXPECT_TRUE(Child<QLabel>(form, "MPEGTxt1")->isVisible());

    Child<CollapsiblePanel>(form, "ID3Panel1")->UpButton()->click();
    EXPECT_FALSE(Child<QComboBox>(form, "ID3Genre")->isVisible());
    EXPECT_EQ(Child<CollapsiblePanel>(form, "ID3Panel1")->height(), CollapsiblePanel::HeaderHeight);
    Child<CollapsiblePanel>(form, "ID3Panel1")->DownButton()->click();
    EXPECT_TRUE(Child<QComboBox>(form, "ID3Genre")->isVisible());

    // The work area's upper panels move the panels under them between 261 and 106.
    const struct
    {
        std::uint8_t tool;
        CollapsiblePanel* upper;
        QWidget* lower;
    } pairs[] = {{VisualEditorTool, Child<CollapsiblePanel>(form, "VisualPanel1"),
                  Child<CollapsiblePanel>(form, "RangePanel1")},
                 {VisualEditorTool, Child<CollapsiblePanel>(form, "VisualPanel1"),
                  Child<CollapsiblePanel>(form, "SectionPanel1")},
                 {JoinerTool, Child<CollapsiblePanel>(form, "JoinListPanel1"),
                  Child<CollapsiblePanel>(form, "JoinPanel1")},
                 {WavTool, Child<CollapsiblePanel>(form, "WavListPanel1"),
                  Child<CollapsiblePanel>(form, "WavPanel1")}};
    for (const auto& pair : pairs) {
        // The pairs belong to different tools, so the right tool has to be on show before its
        // panels are folded and measured.
        form.SelectTool(pair.tool);
        SCOPED_TRACE(pair.upper->objectName().toStdString());
        EXPECT_EQ(pair.lower->y(), 261);
        pair.upper->UpButton()->click();
        EXPECT_EQ(pair.upper->height(), 25);
        EXPECT_EQ(pair.lower->y(), 106);
        pair.upper->DownButton()->click();
        EXPECT_EQ(pair.upper->height(), 180);
        // Back at the starting place exactly. The second pair relies on it, since it folds the
        // same upper panel as the first.
        EXPECT_EQ(pair.lower->y(), 261);
    }
}

} // namespace
} // namespace mevrada::test
