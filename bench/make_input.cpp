// Builds the large inputs of the benchmarks from the audio frames of a small real file.
//
// Usage: mevrada_bench_input FIXTURE.mp3 OUTPUT.mp3 MEGABYTES
// Writes OUTPUT.mp3 by repeating the audio frames of FIXTURE (without its tags) until the file
// holds at least MEGABYTES (10^6 bytes, may be fractional); every copy ends on a frame boundary,
// so the output is one valid stream.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "analysis/analyser.h"

int main(int argc, char** argv)
{
    using namespace mevrada;
    if (argc != 4) {
        std::cerr << "usage: mevrada_bench_input FIXTURE.mp3 OUTPUT.mp3 MEGABYTES\n";
        return 2;
    }
    const std::string fixture = argv[1];
    const std::string output = argv[2];
    const double megabytes = std::atof(argv[3]);
    AnalysisFile file;
    MPEGData source;
    if (AnalyseFile(file, fixture, source) != ValidMpegFile ||
        source.AudioEnd <= source.AudioStart) {
        std::cerr << fixture << ": Not a Valid MPEG File.\n";
        return 1;
    }
    std::ifstream in(fixture, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    const std::vector<char> audio(bytes.begin() + source.AudioStart,
                                  bytes.begin() + source.AudioEnd);
    std::ofstream out(output, std::ios::binary | std::ios::trunc);
    const auto target = static_cast<long long>(megabytes * 1e6);
    long long written = 0;
    do {
        out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
        written += static_cast<long long>(audio.size());
    } while (written < target);
    out.close();
    if (!out) {
        std::cerr << output << ": could not be written\n";
        return 1;
    }
    return 0;
}
