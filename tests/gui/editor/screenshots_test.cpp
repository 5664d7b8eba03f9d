// The Visual Editor as a user sees it, at the designed size and maximised, the whole file and
// zoomed in, playing: the display, its glyphs and the play head where they belong, the panels
// apart. With MEVRADA_SCREENSHOT_DIR set, each state is also saved as a picture of the screen
// (run under a real display with a window manager to see the window's frame too).

#include "shell_fixture.h"

#include "analysis/analyser.h"
#include "gui/editor/visual_editor_view.h"
#include "gui/editor/waveform_display.h"

#include <QApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <fstream>
#include <iterator>
#include <vector>

namespace mevrada::test {
namespace {

class ScreenshotTest : public ShellTest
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
    static void Settle()
    {
        for (int i = 0; i < 10; ++i)
            QApplication::processEvents();
    }
    VisualEditorView* View() const { return Child<VisualEditorView>(*Form, "VisualEditorView"); }
    WaveformDisplay* Display() const { return Child<WaveformDisplay>(*Form, "ImgMP3"); }

    // The glyph row shows marker i's glyph centred over its column: a glyph pixel there.
    void ExpectGlyphsWhereTheMarkersAre() const
    {
        QWidget* strip = Child<QWidget>(*Form, "MarkerGlyphs");
        const QImage row = strip->grab().toImage();
        const qreal ratio = row.devicePixelRatio();
        for (std::int32_t i = 1; i <= State.Editor.MarkerCount(); ++i) {
            const int x = State.Editor.Pixel(i) + 4;
            if (x < 0 || x >= strip->width())
                continue;
            const QColor at =
                row.pixelColor(static_cast<int>(x * ratio), static_cast<int>(8 * ratio));
            EXPECT_LT(at.lightness(), 160) << "marker " << i << " at " << x;
        }
    }
    void Save(const char* name) const
    {
        const QByteArray folder = qgetenv("MEVRADA_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        Settle();
        QScreen* screen = Form->screen();
        screen->grabWindow(0).save(QString::fromUtf8(folder) + QLatin1Char('/') +
                                   QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    void ShowState(const char* name)
    {
        Settle();
        // The display fills its panel, the panels stand apart, the glyphs under their columns.
        EXPECT_EQ(State.Editor.Mapping().Visible, Display()->width()) << name;
        auto* scroller = Child<QScrollArea>(*Form, "WorkAreaScroller");
        EXPECT_FALSE(scroller->horizontalScrollBar()->isVisible()) << name;
        EXPECT_FALSE(scroller->verticalScrollBar()->isVisible()) << name;
        ExpectGlyphsWhereTheMarkersAre();
        Save(name);
    }

private:
    QByteArray m_oldDriver;
};

TEST_F(ScreenshotTest, DesignedAndMaximisedWholeFileZoomedAndPlaying)
{
    qputenv("MEVRADA_AUDIO_DRIVER", "test");
    TMevradaForm& form = Start();
    // Real music: the audio frames of an encoder's output, repeated, so that the zoomed
    // display shows a real waveform.
    AnalysisFile file;
    MPEGData fixture;
    ASSERT_EQ(AnalyseFile(file, Bytes(Fixture("cbr128.mp3")), fixture), ValidMpegFile);
    std::ifstream in(Bytes(Fixture("cbr128.mp3")), std::ios::binary);
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    StreamBuilder stream;
    for (int i = 0; i < 60; ++i)
        stream.Append(std::vector<std::uint8_t>(bytes.begin() + fixture.AudioStart,
                                                bytes.begin() + fixture.AudioEnd));
    stream.WriteTo(Temp.File("shots.mp3"));
    form.OpenInEditor(Bytes(Path("shots.mp3")));
    const std::int32_t t = State.OpenFile.FrameCount;
    ASSERT_GT(t, 3000);
    const std::int32_t second = t / 3;
    for (const std::int32_t at : {second, 2 * t / 3})
        State.Editor.AddMarker(0, at);
    State.Editor.SelectMarker(0);
    State.Editor.SelectSection(2);
    View()->Refresh();

    for (const bool maximised : {false, true}) {
        if (maximised) {
            form.showMaximized();
            Settle();
            // A window manager maximises in its own time (offscreen there is none).
            if (QGuiApplication::platformName() != QLatin1String("offscreen")) {
                EXPECT_TRUE(QTest::qWaitFor([&] { return Display()->width() > 459; }, 5000));
            }
        }
        View()->ShowWholeFile();
        ShowState(maximised ? "maximised-whole-file" : "designed-whole-file");
        // Playing from the start of section 2: the head over its column while it plays.
        ASSERT_TRUE(View()->PlayFrames(second, t));
        if (View()->Playing()) {
            View()->PlaybackTick();
            if (View()->Playing()) {
                EXPECT_EQ(Display()->PlayHead(),
                          MappedPixel(State.Editor.Mapping(), View()->PlayHeadFrame()));
                Save(maximised ? "maximised-playing" : "designed-playing");
            }
        }
        View()->PlayStop();
        // Zoomed in on the second marker, eight pixels a frame, with the waveform.
        QSignalSpy shown(View(), &VisualEditorView::WaveformShown);
        View()->ScrollTo(0);
        View()->ZoomAt(0, 1.0);
        State.Editor.SelectMarker(2);
        View()->Refresh();
        const DisplayMapping around =
            ZoomToFrames(State.Editor.Mapping(), second - 30, second + 30);
        View()->ZoomAt(0, static_cast<double>(around.Span) /
                              static_cast<double>(State.Editor.Mapping().Span));
        View()->ScrollTo(MappedPixel(State.Editor.Mapping(), second) +
                         State.Editor.Mapping().Offset - Display()->width() / 2);
        ASSERT_GE(PixelsPerFrame(State.Editor.Mapping()), 2);
        ASSERT_TRUE(shown.count() > 0 || shown.wait(10000));
        ShowState(maximised ? "maximised-zoomed" : "designed-zoomed");
        const std::int64_t x = MappedPixel(State.Editor.Mapping(), second);
        EXPECT_GE(x, 0);
        EXPECT_LT(x, Display()->width());
        EXPECT_EQ(State.Editor.Pixel(2), x);
    }
}

} // namespace
} // namespace mevrada::test
