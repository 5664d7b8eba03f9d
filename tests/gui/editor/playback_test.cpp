// Play and Play Section with the play head, on real widgets, with libout123's "test" driver
// (no sound card): the head follows the samples written and stops at the section's end; with no
// device the user is told once and the commands are off.

#include "shell_fixture.h"

#include "gui/editor/visual_editor_view.h"
#include "gui/editor/waveform_display.h"

#include <QApplication>
#include <QLabel>

namespace mevrada::test {
namespace {

class PlaybackTest : public ShellTest
{
public:
    void SetUp() override { m_oldDriver = qgetenv("MEVRADA_AUDIO_DRIVER"); }
    void TearDown() override
    {
        if (m_oldDriver.isEmpty())
            qunsetenv("MEVRADA_AUDIO_DRIVER");
        else
            qputenv("MEVRADA_AUDIO_DRIVER", m_oldDriver);
        ShellTest::TearDown();
    }
    QString LongFile(const std::string& name, int frames) const
    {
        FrameSpec frame;
        frame.Gains = {120, 120, 120, 120};
        StreamBuilder stream;
        stream.Frames(frame, frames);
        stream.WriteTo(Temp.File(name));
        return Path(name);
    }
    VisualEditorView* View() const { return Child<VisualEditorView>(*Form, "VisualEditorView"); }
    WaveformDisplay* Display() const { return Child<WaveformDisplay>(*Form, "ImgMP3"); }

private:
    QByteArray m_oldDriver;
};

TEST_F(PlaybackTest, PlaySectionMovesTheHeadToTheSectionsEnd)
{
    qputenv("MEVRADA_AUDIO_DRIVER", "test");
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(LongFile("long.mp3", 3000)));
    State.Editor.AddMarker(0, 1000);
    State.Editor.AddMarker(0, 1400);
    State.Editor.SelectMarker(0);
    State.Editor.SelectSection(2);
    View()->Refresh();
    auto* play = Child<QAction>(form, "PlaySection1");
    ASSERT_TRUE(play->isEnabled());
    play->trigger();
    // The test driver may have taken every sample before the next line runs, so the play may
    // already have ended here; it must have started without a message either way.
    ASSERT_TRUE(Dialogs.Messages.isEmpty());
    // The head, tick by tick, as far as the samples written have come: never back, never past
    // the section's end, drawn at its column while it plays.
    std::vector<std::int64_t> heads{View()->PlayHeadFrame()};
    EXPECT_EQ(heads.front(), 1000);
    while (View()->Playing()) {
        View()->PlaybackTick();
        const std::int64_t head = View()->PlayHeadFrame();
        ASSERT_GE(head, heads.back());
        ASSERT_LE(head, 1400);
        if (View()->Playing()) {
            ASSERT_EQ(Display()->PlayHead(), MappedPixel(State.Editor.Mapping(), head));
        }
        heads.push_back(head);
    }
    View()->PlaybackTick();
    EXPECT_EQ(View()->PlayHeadFrame(), 1400);
    EXPECT_EQ(Display()->PlayHead(), -1); // gone once the play has ended
    // Its time: 1400 frames of 1152 samples at 44.1 kHz are 36.57 s.
    EXPECT_EQ(Child<QLabel>(form, "PlayTime")->text(), "00:00:36.57");
    EXPECT_TRUE(Dialogs.Messages.isEmpty());

    // Play from the selected marker, stopped again by Play/Stop.
    State.Editor.SelectMarker(3);
    View()->Refresh();
    View()->PlayStop();
    const std::int64_t from = View()->PlayHeadFrame();
    EXPECT_EQ(from, 1400);
    if (View()->Playing()) {
        View()->PlayStop();
        EXPECT_FALSE(View()->Playing());
    }
    View()->PlaybackTick();
    EXPECT_GE(View()->PlayHeadFrame(), from);
    EXPECT_LE(View()->PlayHeadFrame(), 3000);
}

TEST_F(PlaybackTest, WithoutASoundDeviceTheUserIsToldOnceAndPlayIsOff)
{
    qputenv("MEVRADA_AUDIO_DRIVER", "no-such-driver");
    TMevradaForm& form = Start();
    form.OpenInEditor(Bytes(LongFile("long.mp3", 600)));
    auto* play = Child<QAction>(form, "PlayStop1");
    ASSERT_TRUE(play->isEnabled());
    play->trigger();
    EXPECT_FALSE(View()->Playing());
    ASSERT_EQ(Dialogs.Messages.size(), 1);
    EXPECT_TRUE(Dialogs.Messages.front().contains("No sound device"))
        << Dialogs.Messages.front().toStdString();
    EXPECT_FALSE(play->isEnabled());
    EXPECT_FALSE(Child<QAction>(form, "PlaySection1")->isEnabled());
    // Asked again (a key press the disabled item does not take): no second message.
    View()->PlayStop();
    EXPECT_EQ(Dialogs.Messages.size(), 1);
    // The previews stay as they were.
    State.Editor.SelectMarker(2);
    View()->Refresh();
    EXPECT_TRUE(Child<QAction>(form, "Play3SecsBefore1")->isEnabled());
}

} // namespace
} // namespace mevrada::test
