// The information panel: stream values and ID3 v1 tag of the file in focus, the genre box that
// only displays, and the collapsing sections.

#include "shell_fixture.h"

#include "analysis/tags/taglib_adaptor.h"
#include "cli/commands.h"
#include "decoder.h"
#include "editor/time_text.h"
#include "gui/widgets.h"
#include "jobs/loudness_measure.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <set>
#include <sstream>

namespace mevrada::test {
namespace {

using InfoPanelTest = ShellTest;

QStringList PanelValues(const TMevradaForm& form)
{
    QStringList values;
    for (const QLabel* value : Numbered<QLabel>(form, "MPEGTxt", 9))
        values << value->text();
    return values;
}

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
         // 43 frames after the scan, 576 samples at 11025 Hz: 2.24 s
         {"9,404 bytes", "00:00:02", "MPEG Version 2.5 Layer III", "32 kbps", "11025 Hz", "No",
          "No", "Yes", "None"}},
        {"layer2.mp2",
         {"53,210 bytes", "00:00:02", "MPEG Version 1 Layer II", "192 kbps", "44100 Hz", "No", "No",
          "Yes", "None"}},
    };
    TMevradaForm& form = Start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        form.OpenInEditor(Bytes(Fixture(c.file)));
        EXPECT_EQ(PanelValues(form), c.values);
    }
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
    QStringList labels;
    for (const QLabel* label : Numbered<QLabel>(form, "MPEGLbl", 9))
        labels << label->text();
    EXPECT_EQ(labels,
              (QStringList{"Size:", "Length of Song:", "Type:", "Bit Rate:", "Sampling Rate:",
                           "Check Sum:", "Copyrighted:", "Original:", "Emphasis:"}));
}

// The number after "key": in a line of JSON, or -1.
std::int64_t JsonNumber(const std::string& json, const std::string& key)
{
    const std::string field = "\"" + key + "\":";
    const auto at = json.find(field);
    return at == std::string::npos ? -1 : std::stoll(json.substr(at + field.size()));
}

// The length the panel shows for a file of a list, the list's row and mevrada-cli info give is
// the length libmpg123 decodes: its samples (every frame's, without gapless trimming: the
// program counts frames, not the encoder's delay and padding a LAME tag names) divided by the
// sample rate.
TEST_F(InfoPanelTest, LengthsAgreeWithTheDecodedSamples)
{
    // Six reproducers are left out. Three are not one stream to libmpg123 and the analyser
    // alike: it decodes frames the analyser does not reach, or none after a tag size that runs
    // past the end. Three hold frames of other sizes or layers, or bytes that are not frames,
    // after their first frame: without a scan the frame count is the estimate from the first
    // frame's size, not the frames' count.
    const std::set<std::string> notOneStream{
        "batch_output_rejected_a.mp3",     "batch_output_rejected_b.mp3",
        "id3v2_claims_256mb.mp3",          "join_with_tag_rejected.mp3",
        "layer2_frames_inside_layer3.mp3", "split_drops_sections.mp3"};
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(FixturePath("")))
        if ((entry.path().extension() == ".mp3" || entry.path().extension() == ".mp2") &&
            !notOneStream.contains(entry.path().filename().string()))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    ASSERT_GE(files.size(), 10u);
    // Streams of 30.02 s at 48000 and 32000 Hz (1251 and 834 frames of 1152 samples, 30.024 s).
    FrameSpec at48000;
    at48000.SampleRateIndex = 1;
    StreamBuilder().Frames(at48000, 1251).WriteTo(Temp.File("at48000.mp3"));
    FrameSpec at32000;
    at32000.SampleRateIndex = 2;
    StreamBuilder().Frames(at32000, 834).WriteTo(Temp.File("at32000.mp3"));
    files.push_back(Temp.File("at48000.mp3"));
    files.push_back(Temp.File("at32000.mp3"));

    TMevradaForm& form = Start();
    form.SelectTool(WavTool);
    QStringList paths;
    for (const auto& file : files)
        paths << QString::fromStdString(file.string());
    AddThroughDialog(paths);
    FileListBox* list = Child<FileListBox>(form, "WavListBox1");
    ASSERT_EQ(list->topLevelItemCount(), static_cast<int>(files.size()));
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string file = files[i].string();
        SCOPED_TRACE(files[i].filename().string());
        const SampleCount decoded = CountSamples(file);
        ASSERT_GT(decoded.Samples, 0);
        const std::string length = ShortTimeText(decoded.Samples * 100 / decoded.Rate);

        std::ostringstream json, text, err;
        ASSERT_EQ(cli::Main({"info", "--json", file}, json, err), 0) << err.str();
        const std::int64_t shown = JsonNumber(json.str(), "LengthHundredths");
        // Within 0.01 s: |shown / 100 - samples / rate| < 1 / 100.
        EXPECT_LT(std::abs(shown * decoded.Rate - decoded.Samples * 100), decoded.Rate)
            << shown << " hundredths, " << decoded.Samples << " samples at " << decoded.Rate;
        ASSERT_EQ(cli::Main({"info", file}, text, err), 0) << err.str();
        EXPECT_NE(text.str().find("Length of Song:  " + length), std::string::npos) << text.str();

        list->setCurrentItem(list->topLevelItem(static_cast<int>(i)));
        EXPECT_EQ(PanelValues(form).value(1), QString::fromStdString(length));
        EXPECT_EQ(list->topLevelItem(static_cast<int>(i))->text(3), QString::fromStdString(length));
    }
    EXPECT_EQ(PanelValues(form).value(1), "00:00:30"); // the 32000 Hz stream, as the 48000 Hz
    EXPECT_TRUE(Dialogs.Messages.isEmpty());
}

TEST_F(InfoPanelTest, TagFieldsAndGenre)
{
    // Windows-1252 text, and a genre number beyond the list.
    StreamBuilder odd;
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
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->count(), 149);
    EXPECT_TRUE(Child<QLineEdit>(form, "ID3Text1")->isReadOnly());
    // Shown only: the fields look like the panel, not like edits waiting for text.
    for (const QLineEdit* field : Numbered<QLineEdit>(form, "ID3Text", 5))
        EXPECT_EQ(field->palette().color(QPalette::Base), field->palette().color(QPalette::Window))
            << field->objectName().toStdString();

    form.OpenInEditor(Bytes(Path("odd.mp3")));
    EXPECT_EQ(Child<QLineEdit>(form, "ID3Text1")->text(), QString::fromUtf8("Caf\xC3\xA9"));
    EXPECT_EQ(Child<QLineEdit>(form, "ID3Text4")->text(), "99");
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), -1);

    form.OpenInEditor(Bytes(Fixture("cbr128.mp3")));
    EXPECT_TRUE(Child<QLineEdit>(form, "ID3Text1")->text().isEmpty());
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), 0);
    EXPECT_FALSE(Child<QLineEdit>(form, "ID3v2Text1")->isVisible()) << "no ID3 v2 tag";
}

// Beside the ID3 v1 fields, the ID3 v2 texts a player shows, for a file that has them.
TEST_F(InfoPanelTest, TagV2TextsBesideTheTagV1Fields)
{
    TagV2Edit edit;
    edit.Title = "Живой концерт";
    edit.Artist = "楽団";
    edit.Album = "Live";
    edit.Year = "2001";
    edit.Comment = "a comment";
    edit.Genre = "Jazz";
    const TagV2Rendered tag = EditTagV2({}, edit);
    ASSERT_TRUE(tag.Problem.empty());
    std::vector<std::uint8_t> bytes = tag.Bytes;
    const std::vector<std::uint8_t> audio = ReadFile(FixturePath("cbr128.mp3"));
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    WriteFile(Temp.File("v2.mp3"), bytes);
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(Path("v2.mp3")));
    QStringList texts;
    for (const QLineEdit* field : Numbered<QLineEdit>(form, "ID3v2Text", 6)) {
        EXPECT_TRUE(field->isVisible());
        EXPECT_TRUE(field->isReadOnly());
        texts << field->text();
    }
    EXPECT_EQ(texts, (QStringList{QString::fromUtf8("Живой концерт"), QString::fromUtf8("楽団"),
                                  "Live", "2001", "a comment", "Jazz"}));
    // The ID3 v1 fields stay as they are: this file has none.
    EXPECT_TRUE(Child<QLineEdit>(form, "ID3Text1")->text().isEmpty());
    // The columns are named, the ID3 v2 one with the tag's version, and every box still has
    // its text line and frame inside the section.
    EXPECT_TRUE(Child<QLabel>(form, "ID3v2Column")->isVisible());
    EXPECT_EQ(Child<QLabel>(form, "ID3v2Column")->text(), "ID3v2.4");
    EXPECT_EQ(Child<QLabel>(form, "ID3v1Column")->text(), "ID3v1");
    const auto* section = Child<CollapsiblePanel>(form, "ID3Panel1");
    EXPECT_LE(section->ContentsMinimum().height(), section->height());
    for (const QLineEdit* field : Numbered<QLineEdit>(form, "ID3v2Text", 6)) {
        EXPECT_GE(field->height(), field->fontMetrics().height() + 4);
        EXPECT_TRUE(section->Body()->rect().contains(field->geometry()));
    }
    EXPECT_LE(Child<QLabel>(form, "ID3v2Column")->geometry().bottom(),
              Child<QLineEdit>(form, "ID3v2Text1")->geometry().top());

    edit.Version = 3;
    const TagV2Rendered older = EditTagV2({}, edit);
    ASSERT_TRUE(older.Problem.empty());
    bytes = older.Bytes;
    bytes.insert(bytes.end(), audio.begin(), audio.end());
    WriteFile(Temp.File("v23.mp3"), bytes);
    form.OpenInEditor(Bytes(Path("v23.mp3")));
    EXPECT_EQ(Child<QLabel>(form, "ID3v2Column")->text(), "ID3v2.3");

    form.OpenInEditor(Bytes(Fixture("cbr128.mp3")));
    EXPECT_FALSE(Child<QLineEdit>(form, "ID3v2Text1")->isVisible());
    EXPECT_FALSE(Child<QLabel>(form, "ID3v2Column")->isVisible());
}

// Below the stream values, the loudness once this session measured it (gone when the file
// changes), else the track gain of the file's ReplayGain tag, else nothing.
TEST_F(InfoPanelTest, LoudnessWhenMeasuredOrInTheReplayGainTag)
{
    std::filesystem::copy_file(FixturePath("cbr128.mp3"), Temp.File("song.mp3"));
    GainTagEdit tags;
    tags.ReplayGain.TrackGainDb = -3.25;
    tags.ReplayGain.TrackPeak = 0.5;
    WriteFile(Temp.File("tagged.mp3"), WithGainTags(ReadFile(FixturePath("vbr_xing.mp3")), tags));
    TMevradaForm& form = Start();
    const auto* value = Child<QLabel>(form, "LoudnessTxt");

    form.OpenInEditor(Bytes(Path("song.mp3")));
    EXPECT_FALSE(value->isVisible());
    form.OpenInEditor(Bytes(Path("tagged.mp3")));
    EXPECT_TRUE(value->isVisible());
    EXPECT_EQ(value->text(), "ReplayGain -3.25 dB");

    // Measured as the gain command measures (the report only watches).
    struct Quiet : JobReport
    {
        void JobStarted(int, int, const std::string&) override {}
        void StepStarted(std::string_view) override {}
        void SetPosition(int) override {}
        bool CancelRequested() override { return false; }
    } report;
    std::vector<FileLoudness> measured(1);
    measured[0].File = Temp.File("song.mp3").string();
    ASSERT_TRUE(MeasureLoudness(measured, {}, report));
    ASSERT_TRUE(measured[0].Value.Lufs);
    form.OpenInEditor(Bytes(Path("song.mp3")));
    EXPECT_TRUE(value->isVisible());
    EXPECT_TRUE(Child<QLabel>(form, "LoudnessLbl")->isVisible());
    EXPECT_EQ(value->text().toStdString(),
              LufsText(measured[0].Value) + ", " + TruePeakText(measured[0].Value));
    EXPECT_TRUE(value->text().endsWith(" dBTP")) << value->text().toStdString();

    // Changed since: the measured value no longer stands for it.
    std::vector<std::uint8_t> changed = ReadFile(Temp.File("song.mp3"));
    changed.push_back(0);
    WriteFile(Temp.File("song.mp3"), changed);
    form.OpenInEditor(Bytes(Path("song.mp3")));
    EXPECT_FALSE(value->isVisible());
}

TEST_F(InfoPanelTest, GenreBoxUndoesTheUsersChoice)
{
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(Fixture("tagged.mp3")));
    const int jazz = Child<QComboBox>(form, "ID3Genre")->currentIndex();
    ASSERT_GT(jazz, 0);

    // The open file (divided into sections from its opening) gets its genre back.
    ASSERT_EQ(State.Editor.SectionCount(), 1);
    QTest::keyClick(Child<QComboBox>(form, "ID3Genre"), Qt::Key_Down);
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), jazz);

    // Without an open file (the catalogue shows none), and in the list tools, the empty entry
    // is selected.
    form.SelectTool(CatalogTool);
    QTest::keyClick(Child<QComboBox>(form, "ID3Genre"), Qt::Key_Down);
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), 0);

    form.SelectTool(WavTool);
    AddThroughDialog({Fixture("tagged.mp3")});
    Child<FileListBox>(form, "WavListBox1")
        ->setCurrentItem(Child<FileListBox>(form, "WavListBox1")->topLevelItem(0));
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), jazz);
    QTest::keyClick(Child<QComboBox>(form, "ID3Genre"), Qt::Key_Up);
    EXPECT_EQ(Child<QComboBox>(form, "ID3Genre")->currentIndex(), 0);
}

TEST_F(InfoPanelTest, SectionsCollapseAndMoveWhatIsBelow)
{
    TMevradaForm& form = Start();
    const int id3Top = Child<CollapsiblePanel>(form, "ID3Panel1")->y();

    Child<CollapsiblePanel>(form, "MPEGPanel1")->UpButton()->click();
    EXPECT_EQ(Child<CollapsiblePanel>(form, "MPEGPanel1")->height(),
              CollapsiblePanel::HeaderHeight);
    EXPECT_FALSE(Child<QLabel>(form, "MPEGTxt1")->isVisible());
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
        form.SelectTool(pair.tool);
        SCOPED_TRACE(pair.upper->objectName().toStdString());
        EXPECT_EQ(pair.lower->y(), 261);
        pair.upper->UpButton()->click();
        EXPECT_EQ(pair.upper->height(), 25);
        EXPECT_EQ(pair.lower->y(), 106);
        pair.upper->DownButton()->click();
        EXPECT_EQ(pair.upper->height(), 180);
        EXPECT_EQ(pair.lower->y(), 261);
    }
}

} // namespace
} // namespace mevrada::test
