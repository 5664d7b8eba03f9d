// Analysis and gain-scan speed on a large file, beside the time `cat` needs to read it.
//
// Usage: mevrada_bench FIXTURE.mp3 [MEGABYTES]
// Builds a file of about MEGABYTES (default 100) by repeating the audio frames of FIXTURE,
// reads it once so that it sits in the page cache, then prints the best of five runs of each.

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

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename F> double BestSeconds(F&& run)
{
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

std::vector<char> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main(int argc, char** argv)
{
    using namespace mevrada;
    if (argc < 2) {
        std::cerr << "usage: mevrada_bench FIXTURE.mp3 [MEGABYTES]\n";
        return 2;
    }
    const std::string fixture = argv[1];
    const long megabytes = argc > 2 ? std::atol(argv[2]) : 100;

    AnalysisFile file;
    MPEGData source;
    if (AnalyseFile(file, fixture, source) != ValidMpegFile) {
        std::cerr << fixture << ": Not a Valid MPEG File.\n";
        return 1;
    }
    const std::vector<char> bytes = ReadAll(fixture);
    const std::vector<char> audio(bytes.begin() + source.AudioStart,
                                  bytes.begin() + source.AudioEnd);

    const auto dir = std::filesystem::temp_directory_path() / "mevrada-bench";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "large.mp3").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        const long target = megabytes * 1000 * 1000;
        for (long written = 0; written < target; written += static_cast<long>(audio.size()))
            out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
    }
    const auto size = std::filesystem::file_size(path);
    const std::string cat = "cat '" + path + "' > /dev/null";
    if (std::system(cat.c_str()) != 0) // warms the page cache
        return 1;

    MPEGData data;
    const double analysis = BestSeconds([&] { AnalyseFile(file, path, data); });
    const std::int32_t analysedFrames = data.FrameCount;

    std::int32_t frames = 0;
    const double scan = BestSeconds([&] {
        MPEGData copy = data;
        GainProfileData profile;
        std::uint8_t cancelled = 0;
        RunGainScan(file, copy, profile, cancelled);
        frames = profile.GainProfileLast + 1;
    });
    const double catSeconds = BestSeconds([&] {
        if (std::system(cat.c_str()) != 0)
            std::exit(1);
    });

    std::printf("file                 %s (%.1f MB, %d frames from %s)\n", path.c_str(), size / 1e6,
                analysedFrames, fixture.c_str());
    std::printf("full analysis        %10.3f ms\n", analysis * 1e3);
    std::printf("gain scan            %10.3f ms  (%.1f ns per frame, %d frames)\n", scan * 1e3,
                scan * 1e9 / std::max(frames, 1), frames);
    std::printf("cat FILE > /dev/null %10.3f ms  (for scale)\n", catSeconds * 1e3);
    std::printf("scan / cat           %10.2f\n", scan / catSeconds);
    if (!std::getenv("MEVRADA_BENCH_KEEP"))
        std::filesystem::remove(path);
    return 0;
}
