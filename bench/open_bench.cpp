// Opening a long file in the Visual Editor: the full analysis, the gain scan in its progress
// window, the curve and the markers, as File > Open runs them, on a warm page cache. Then the
// display of that file: a zoom step or a scroll step redrawn and painted, and the time from a
// zoom to a stretch of two pixels or more per frame until its decoded waveform is drawn.
//
// Usage: mevrada_open_bench FIXTURE.mp3 [MINUTES] [ROUNDS]
// Builds a file of MINUTES (default 120) of audio by repeating the audio frames of FIXTURE,
// reads it once, then opens it ROUNDS (default 7) times in the main window (offscreen) and
// prints the median with the fastest and the slowest round.

#include "analysis/analyser.h"
#include "editor/positions.h"
#include "gui/editor/visual_editor_view.h"
#include "gui/editor/waveform_display.h"
#include "shell/main_form.h"
#include "shell/mevrada_application.h"
#include "shell/program.h"

#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace mevrada;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    MevradaApplication app(argc, argv);
    if (argc < 2) {
        std::cerr << "usage: mevrada_open_bench FIXTURE.mp3 [MINUTES] [ROUNDS]\n";
        return 2;
    }
    const std::string fixture = argv[1];
    const long minutes = argc > 2 ? std::atol(argv[2]) : 120;
    const int rounds = std::max(argc > 3 ? std::atoi(argv[3]) : 7, 1);

    AnalysisFile probe;
    MPEGData source;
    if (AnalyseFile(probe, fixture, source) != ValidMpegFile || source.FrameCount < 1) {
        std::cerr << fixture << ": Not a Valid MPEG File.\n";
        return 1;
    }
    std::ifstream in(fixture, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    const std::vector<char> audio(bytes.begin() + source.AudioStart,
                                  bytes.begin() + source.AudioEnd);

    QTemporaryDir dir;
    const std::string path = dir.filePath(QStringLiteral("two-hours.mp3")).toStdString();
    const long frames = HundredthsToFrames(minutes * 60 * 100, FrameDurationOf(source));
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (long written = 0; written < frames; written += source.FrameCount)
            out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
    }
    {
        std::ifstream warm(path, std::ios::binary);
        std::vector<char> block(1 << 20);
        while (warm.read(block.data(), static_cast<std::streamsize>(block.size()))) {
        }
    }

    ShellOptions options;
    options.SettingsFile = dir.filePath(QStringLiteral("settings.ini"));
    options.HelpFolder = dir.filePath(QStringLiteral("no-help"));
    options.SplashMilliseconds = 0;
    EditorState state;
    const auto form = StartUp(app, options, state);
    form->show();

    std::vector<double> times;
    for (int round = 0; round < rounds; ++round) {
        const auto start = std::chrono::steady_clock::now();
        form->OpenInEditor(path);
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (state.Editor.MarkerCount() != 2) {
            std::cerr << path << ": not opened\n";
            return 1;
        }
    }
    std::sort(times.begin(), times.end());
    std::printf("open (analyse+scan+draw) %.1f ms  (fastest %.1f, slowest %.1f; %d frames, "
                "%.1f MB, %d rounds)\n",
                times[times.size() / 2] * 1e3, times.front() * 1e3, times.back() * 1e3,
                state.OpenFile.FrameCount,
                static_cast<double>(std::filesystem::file_size(path)) / 1e6, rounds);

    // Zooming and scrolling: each step draws the picture anew and paints it.
    auto* view = form->findChild<VisualEditorView*>(QStringLiteral("VisualEditorView"));
    auto* display = form->findChild<WaveformDisplay*>(QStringLiteral("ImgMP3"));
    if (view == nullptr || display == nullptr) {
        std::cerr << "no display\n";
        return 1;
    }
    const auto timed = [&](auto&& step) {
        const auto start = std::chrono::steady_clock::now();
        step();
        display->repaint();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    // At the designed size and at 1600 x 1000.
    for (const QSize size : {QSize(), QSize(1600, 1000)}) {
        if (size.isValid()) {
            form->resize(size);
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        }
        std::printf("display %d x %d:\n", display->width(), display->height());
        std::vector<double> zooms, scrolls, waveforms;
        for (int round = 0; round < rounds; ++round) {
            view->ShowWholeFile();
            // In from the whole file to 16 pixels a frame and out again, around the middle.
            for (int step = 0; step < 24; ++step)
                zooms.push_back(timed([&] { view->ZoomAt(200 + round, 1.5); }));
            for (int step = 0; step < 24; ++step)
                zooms.push_back(timed([&] { view->ZoomAt(200 + round, 1 / 1.5); }));
            // Scrolling at one pixel per frame and below.
            view->ShowWholeFile();
            view->ZoomAt(200, 300);
            for (int step = 0; step < 40; ++step)
                scrolls.push_back(timed([&] { view->ScrollTo(view->Mapping().Offset + 120); }));
            // The first waveform of a stretch not decoded before.
            view->ShowWholeFile();
            view->ScrollTo(0);
            const auto start = std::chrono::steady_clock::now();
            bool shown = false;
            const auto connection =
                QObject::connect(view, &VisualEditorView::WaveformShown, [&] { shown = true; });
            view->ZoomAt(30 + 60 * round, 1e6);
            while (!shown && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QObject::disconnect(connection);
            display->repaint();
            waveforms.push_back(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
        std::printf("display zoom step redrawn %.2f ms (slowest %.2f; %zu steps)\n",
                    median(zooms) * 1e3, *std::max_element(zooms.begin(), zooms.end()) * 1e3,
                    zooms.size());
        std::printf("display scroll step redrawn %.2f ms (slowest %.2f; %zu steps)\n",
                    median(scrolls) * 1e3, *std::max_element(scrolls.begin(), scrolls.end()) * 1e3,
                    scrolls.size());
        std::printf("first zoomed waveform shown %.1f ms (slowest %.1f; %d rounds)\n",
                    median(waveforms) * 1e3,
                    *std::max_element(waveforms.begin(), waveforms.end()) * 1e3, rounds);
    }
    form->close();
    return 0;
}
