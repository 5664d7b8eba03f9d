// Markers from outside the editor on real widgets: "Markers at Pauses..." of the display's
// menu with its dialog, and the File menu's cue sheet and label file imports and exports, the
// dialogs answered through the dialog interface.

#include "shell_fixture.h"

#include <QAction>
#include <QComboBox>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace mevrada::test {
namespace {

class MarkerFilesTest : public ShellTest
{
public:
    // Music-like sound, 2 s of silence, sound, 1.5 s of silence, sound: made with sox, lame.
    QString Recording()
    {
        const std::string wav = Temp.File("rec.wav").string();
        const std::string mp3 = Temp.File("rec.mp3").string();
        std::string parts;
        const char* synths[] = {
            "3 pinknoise synth sine mix 220 tremolo 3 60 gain -n -10", "2 sine 440 vol 0",
            "3 pinknoise synth sine mix 220 tremolo 3 60 gain -n -10", "1.5 sine 440 vol 0",
            "3 pinknoise synth sine mix 220 tremolo 3 60 gain -n -10"};
        int i = 0;
        for (const char* synth : synths) {
            const std::string part = Temp.File("p" + std::to_string(i++) + ".wav").string();
            const std::string command =
                "sox -q -R -n -r 44100 -c 2 -b 16 '" + part + "' synth " + synth;
            EXPECT_EQ(std::system(command.c_str()), 0) << command;
            parts += " '" + part + "'";
        }
        const std::string command =
            "sox -q" + parts + " '" + wav + "' && lame --quiet -b 128 '" + wav + "' '" + mp3 + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return QString::fromStdString(mp3);
    }
    QAction* Action(const char* name) const { return Child<QAction>(*Form, name); }
    std::vector<std::int32_t> Positions() const { return State.Editor.Markers().Position; }
    std::string Read(const std::string& name) const
    {
        std::ifstream in(Temp.File(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
};

// lame's delay and the decoder's put a time t of the recording at frame (t * 44100 + 1105) /
// 1152 of the stream.
constexpr double FrameAt(double seconds)
{
    return (seconds * 44100 + 1105) / 1152;
}

TEST_F(MarkerFilesTest, PausesCueSheetsAndLabelFilesSetTheMarkers)
{
    Start();
    EXPECT_FALSE(Action("ImportCueSheet1")->isEnabled()); // no file open yet
    AddThroughDialog({Recording()});
    ASSERT_TRUE(State.Editor.FileOpen());
    EXPECT_TRUE(Action("ImportCueSheet1")->isEnabled());
    EXPECT_TRUE(Action("ExportLabelFile1")->isEnabled());
    const std::int32_t t = State.OpenFile.FrameCount;

    // Cancelled: nothing changes.
    Action("MarkersatPauses1")->trigger();
    ASSERT_EQ(Dialogs.PauseStarts.size(), 1u);
    EXPECT_EQ(Dialogs.PauseStarts[0].ThresholdDb, -48);
    EXPECT_EQ(Dialogs.PauseStarts[0].MinSeconds, 1.0);
    EXPECT_EQ(Positions(), (std::vector<std::int32_t>{0, t}));

    // A marker in each pause, 0.8 into it, editable as any other.
    Dialogs.PauseAnswer = PauseDialogValues{-50, 1.0};
    Action("MarkersatPauses1")->trigger();
    const std::vector<std::int32_t> pauses = Positions();
    ASSERT_EQ(pauses.size(), 4u);
    EXPECT_NEAR(pauses[1], FrameAt(3 + 0.8 * 2), 1.5);
    EXPECT_NEAR(pauses[2], FrameAt(8 + 0.8 * 1.5), 1.5);
    EXPECT_EQ(Child<QComboBox>(*Form, "RangeSelectMarker")->count(), 5);
    EXPECT_EQ(Child<QComboBox>(*Form, "SectionSelectSection")->count(), 4);
    EXPECT_EQ(Dialogs.PauseStarts.back().ThresholdDb, -48); // the dialog remembers what was used
    Action("MarkersatPauses1")->trigger();
    EXPECT_EQ(Dialogs.PauseStarts.back().ThresholdDb, -50);

    // A longer minimum finds none: the file keeps its two markers, and the user is told.
    Dialogs.PauseAnswer = PauseDialogValues{-48, 10.0};
    Action("MarkersatPauses1")->trigger();
    EXPECT_EQ(Positions(), (std::vector<std::int32_t>{0, t}));
    ASSERT_FALSE(Dialogs.Messages.isEmpty());
    EXPECT_TRUE(Dialogs.Messages.back().contains("no pause found"))
        << Dialogs.Messages.back().toStdString();

    // The pause markers out as a cue sheet and a label file, and back in.
    Dialogs.PauseAnswer = PauseDialogValues{-48, 1.0};
    Action("MarkersatPauses1")->trigger();
    ASSERT_EQ(Positions(), pauses);
    Dialogs.SaveAnswer = QString::fromStdString(Temp.File("out.cue").string());
    Action("ExportCueSheet1")->trigger();
    EXPECT_EQ(Dialogs.SaveRequests.back().FileName, "rec.cue");
    const std::string sheet = Read("out.cue");
    EXPECT_NE(sheet.find("FILE \"rec.mp3\" MP3"), std::string::npos) << sheet;
    EXPECT_NE(sheet.find("TRACK 03 AUDIO"), std::string::npos) << sheet;
    Dialogs.SaveAnswer = QString::fromStdString(Temp.File("out.txt").string());
    Action("ExportLabelFile1")->trigger();
    EXPECT_NE(Read("out.txt").find("\tSection 3\n"), std::string::npos) << Read("out.txt");

    Action("ResetMarkers1")->trigger();
    Dialogs.FileAnswers.push_back({QString::fromStdString(Temp.File("out.cue").string())});
    Action("ImportCueSheet1")->trigger();
    const std::vector<std::int32_t> fromSheet = Positions();
    ASSERT_EQ(fromSheet.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(fromSheet[i], pauses[i], 1) << i; // a cue frame is 1/75 s, a frame 1152/44100
    Action("ResetMarkers1")->trigger();
    Dialogs.FileAnswers.push_back({QString::fromStdString(Temp.File("out.txt").string())});
    Action("ImportLabelFile1")->trigger();
    EXPECT_EQ(Positions(), pauses);

    // A sheet with titles: they come back in the exported sheet.
    std::ofstream(Temp.File("titled.cue"), std::ios::binary)
        << "PERFORMER \"Band\"\nFILE \"rec.wav\" WAVE\n  TRACK 01 AUDIO\n    TITLE \"First\"\n"
           "    INDEX 01 00:00:00\n  TRACK 02 AUDIO\n    TITLE \"Second\"\n    INDEX 01 00:05:00\n";
    Dialogs.FileAnswers.push_back({QString::fromStdString(Temp.File("titled.cue").string())});
    Action("ImportCueSheet1")->trigger();
    EXPECT_EQ(Positions().size(), 3u);
    EXPECT_TRUE(Dialogs.Messages.back().contains("names 'rec.wav'"));
    Dialogs.SaveAnswer = QString::fromStdString(Temp.File("titled-out.cue").string());
    Action("ExportCueSheet1")->trigger();
    const std::string titled = Read("titled-out.cue");
    EXPECT_NE(titled.find("TITLE \"Second\""), std::string::npos) << titled;
    EXPECT_NE(titled.find("PERFORMER \"Band\""), std::string::npos) << titled;

    // Files that are not what they claim: a message, the markers unchanged.
    const std::vector<std::int32_t> before = Positions();
    std::ofstream(Temp.File("bad.cue"), std::ios::binary) << "<html>not a sheet</html>\n";
    Dialogs.FileAnswers.push_back({QString::fromStdString(Temp.File("bad.cue").string())});
    Action("ImportCueSheet1")->trigger();
    EXPECT_TRUE(Dialogs.Messages.back().contains("not a cue sheet"))
        << Dialogs.Messages.back().toStdString();
    EXPECT_EQ(Positions(), before);
    std::ofstream(Temp.File("bad.txt"), std::ios::binary) << "5\t6\tB\n1\t2\tA\n";
    Dialogs.FileAnswers.push_back({QString::fromStdString(Temp.File("bad.txt").string())});
    Action("ImportLabelFile1")->trigger();
    EXPECT_TRUE(Dialogs.Messages.back().contains("line 2"))
        << Dialogs.Messages.back().toStdString();
    EXPECT_EQ(Positions(), before);
}

TEST_F(MarkerFilesTest, AChapteredFileOffersItsChaptersAsMarkers)
{
    Start();
    const QString path = Recording();
    // Chapters written by an independent writer (mutagen): 0-4 s "One", 4-14.5 s "Two".
    const std::string script =
        "/usr/bin/python3 -c \"from mutagen.id3 import ID3, CHAP, CTOC, TIT2, CTOCFlags; "
        "t = ID3(); "
        "t.add(CHAP(element_id='c1', start_time=0, end_time=4000, "
        "sub_frames=[TIT2(text=['One'])])); "
        "t.add(CHAP(element_id='c2', start_time=4000, end_time=14500, "
        "sub_frames=[TIT2(text=['Two'])])); "
        "t.add(CTOC(element_id='toc', flags=CTOCFlags.TOP_LEVEL | CTOCFlags.ORDERED, "
        "child_element_ids=['c1', 'c2'])); t.save('" +
        path.toStdString() + "')\"";
    ASSERT_EQ(std::system(script.c_str()), 0) << script;

    Dialogs.QuestionAnswer = false; // declined: the two markers of a new file
    AddThroughDialog({path});
    ASSERT_FALSE(Dialogs.Messages.isEmpty());
    EXPECT_EQ(Dialogs.Messages.back(), "This file has 2 chapters. Put a marker at each?");
    EXPECT_EQ(Positions().size(), 2u);

    Dialogs.QuestionAnswer = true;
    AddThroughDialog({path});
    const std::vector<std::int32_t> markers = Positions();
    ASSERT_EQ(markers.size(), 3u);
    EXPECT_EQ(markers[0], 0);
    EXPECT_NEAR(markers[1], FrameAt(4.0), 1);
    EXPECT_EQ(markers[2], State.OpenFile.FrameCount);
    ASSERT_EQ(State.MarkerTexts.size(), 3u);
    EXPECT_EQ(State.MarkerTexts[1].Title, "Two");
}

} // namespace
} // namespace mevrada::test
