// Opening a long file in the Visual Editor: the full analysis, the gain scan in its progress
// window, the curve and the markers, as File > Open runs them, on a warm page cache.
//
// Usage: mevrada_open_bench FIXTURE.mp3 [MINUTES] [ROUNDS]
// Builds a file of MINUTES (default 120) of audio by repeating the audio frames of FIXTURE,
// reads it once, then opens it ROUNDS (default 7) times in the main window (offscreen) and
// prints the median with the fastest and the slowest round.

#include "analysis/analyser.h"
#include "editor/positions.h"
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
    form->close();
    return 0;
}
