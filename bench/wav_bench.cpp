// MP3 -> WAV speed on a large file: mevrada-cli towav against mpg123 -w on the same file, in
// the same run, rounds interleaved so that both see the same machine load. Also the peak memory
// of the towav process, which must not grow with the file.
//
// Usage: mevrada_wav_bench CLI FIXTURE.mp3 [MEGABYTES] [ROUNDS]
// Builds a file of about MEGABYTES (default 100) by repeating the audio frames of FIXTURE; prints
// the median of ROUNDS (default 3) runs of each with the fastest and slowest beside it.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

#include "analysis/analyser.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double TimedShell(const std::string& command)
{
    const auto start = Clock::now();
    if (std::system(command.c_str()) != 0) {
        std::cerr << "failed: " << command << '\n';
        std::exit(1);
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Peak resident memory of one child process in kilobytes.
long ChildPeakKilobytes(const std::string& program, const std::vector<std::string>& args)
{
    const pid_t child = fork();
    if (child == 0) {
        if (std::freopen("/dev/null", "w", stdout) == nullptr)
            _exit(127);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return usage.ru_maxrss;
}

struct Figures
{
    double Median, Fastest, Slowest;
};

Figures Summarise(std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    return {seconds[seconds.size() / 2], seconds.front(), seconds.back()};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::cerr << "usage: mevrada_wav_bench CLI FIXTURE.mp3 [MEGABYTES] [ROUNDS]\n";
        return 2;
    }
    const std::string cli = fs::absolute(argv[1]).string();
    const std::string fixture = argv[2];
    const long megabytes = argc > 3 ? std::atol(argv[3]) : 100;
    const int rounds = std::max(1, argc > 4 ? std::atoi(argv[4]) : 3);
    mevrada::AnalysisFile file;
    mevrada::MPEGData source;
    if (mevrada::AnalyseFile(file, fixture, source) != mevrada::ValidMpegFile) {
        std::cerr << fixture << ": Not a Valid MPEG File.\n";
        return 1;
    }
    std::ifstream in(fixture, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::vector<char> audio(bytes.begin() + source.AudioStart,
                                  bytes.begin() + source.AudioEnd);

    const fs::path dir = fs::temp_directory_path() / "mevrada-wav-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string path = (dir / "large.mp3").string();
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        for (long written = 0; written < megabytes * 1000 * 1000;
             written += static_cast<long>(audio.size()))
            out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
    }
    const std::string wav = (dir / "large.wav").string();
    const std::string reference = (dir / "mpg123.wav").string();
    TimedShell("cat '" + path + "' > /dev/null");

    // Each run starts with the previous run's output written back to the disk (sync, not
    // timed): otherwise the later of two runs pays for the earlier one's writes.
    std::vector<double> towav, mpg123;
    for (int i = 0; i < rounds; ++i) {
        fs::remove(wav);
        TimedShell("sync");
        towav.push_back(
            TimedShell("'" + cli + "' towav --quiet --force '" + path + "' > /dev/null"));
        fs::remove(reference);
        TimedShell("sync");
        mpg123.push_back(TimedShell("mpg123 -q -w '" + reference + "' '" + path + "'"));
    }
    const bool same = std::system(("cmp -s '" + wav + "' '" + reference + "'").c_str()) == 0;
    fs::remove(wav);
    const long peak = ChildPeakKilobytes(cli, {"towav", "--quiet", "--force", path});

    const Figures ours = Summarise(towav);
    const Figures theirs = Summarise(mpg123);
    std::printf("file                  %s (%.1f MB from %s)\n", path.c_str(),
                fs::file_size(path) / 1e6, fixture.c_str());
    std::printf("towav                 %10.1f ms  (%.1f .. %.1f)\n", ours.Median * 1e3,
                ours.Fastest * 1e3, ours.Slowest * 1e3);
    std::printf("mpg123 -w             %10.1f ms  (%.1f .. %.1f)   towav / mpg123 %5.2f\n",
                theirs.Median * 1e3, theirs.Fastest * 1e3, theirs.Slowest * 1e3,
                ours.Median / theirs.Median);
    std::printf("same WAV bytes        %s\n", same ? "yes" : "NO");
    std::printf("towav peak memory     %10ld KB\n", peak);
    if (!std::getenv("MEVRADA_BENCH_KEEP"))
        fs::remove_all(dir);
    return same ? 0 : 1;
}
