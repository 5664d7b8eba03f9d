// Analysis and gain-scan speed on a large file, beside the time `cat` needs to read it.
//
// Usage: mevrada_bench FIXTURE.mp3 [MEGABYTES]
// Builds a file of about MEGABYTES (default 100) by repeating the audio frames of FIXTURE,
// reads it once so that it sits in the page cache, then times ROUNDS (default 15) rounds of
// the full analysis, the gain scan and `cat FILE > /dev/null`, taking turns so that a noisy
// neighbour slows all three alike. Prints the median, the fastest and the slowest round of
// each, and the median over the rounds of the ratio scan / cat measured side by side.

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

template <typename F> double Seconds(F&& run)
{
    const auto start = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Spread
{
    double Median, Low, High;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    return {median, values.front(), values.back()};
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
    const int rounds = std::max(argc > 3 ? std::atoi(argv[3]) : 15, 1);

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
    const std::string catCommand = "cat '" + path + "' > /dev/null";
    if (std::system(catCommand.c_str()) != 0) // warms the page cache
        return 1;

    MPEGData data;
    std::int32_t frames = 0;
    std::vector<double> analysis, scan, cat, ratio;
    for (int round = 0; round < rounds; ++round) {
        analysis.push_back(Seconds([&] { AnalyseFile(file, path, data); }));
        const double scanned = Seconds([&] {
            MPEGData copy = data;
            GainProfileData profile;
            RunGainScan(file, copy, profile);
            frames = profile.GainProfileLast + 1;
        });
        const double catted = Seconds([&] {
            if (std::system(catCommand.c_str()) != 0)
                std::exit(1);
        });
        scan.push_back(scanned);
        cat.push_back(catted);
        ratio.push_back(scanned / catted);
    }

    const auto print = [](const char* what, const Spread& s, double scale, const char* unit) {
        std::printf("%-21s%10.3f %s  (fastest %.3f, slowest %.3f)\n", what, s.Median * scale, unit,
                    s.Low * scale, s.High * scale);
    };
    std::printf("file                 %s (%.1f MB, %d frames from %s)\n", path.c_str(), size / 1e6,
                data.FrameCount, fixture.c_str());
    std::printf("rounds               %d, median (fastest, slowest)\n", rounds);
    print("full analysis", SpreadOf(analysis), 1e3, "ms");
    print("gain scan", SpreadOf(scan), 1e3, "ms");
    std::printf("                     %.1f ns per frame, %d frames walked\n",
                SpreadOf(scan).Median * 1e9 / std::max(frames, 1), frames);
    print("cat FILE > /dev/null", SpreadOf(cat), 1e3, "ms");
    print("scan / cat", SpreadOf(ratio), 1, "");
    if (!std::getenv("MEVRADA_BENCH_KEEP"))
        std::filesystem::remove(path);
    return 0;
}
