#include "cut_exercise.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mpg123.h>
#include <set>
#include <sstream>
#include <system_error>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "analysis/mpeg_tables.h"
#include "cli/command.h"
#include "cli/commands.h"
#include "decoder.h"

namespace mevrada::fuzz {
namespace {

[[noreturn]] void Broken(const std::string& rule, const std::string& command,
                         const std::string& detail)
{
    std::fprintf(stderr, "cut rule broken: %s\n  command: %s\n  %s\n", rule.c_str(),
                 command.c_str(), detail.c_str());
    std::abort();
}

std::vector<char> Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The files a run listed in the Outputs of its JSON report (the names in the outputs folder hold
// no character that JSON escapes).
std::set<std::string> ReportedFiles(const std::string& report)
{
    std::set<std::string> files;
    const std::size_t list = report.find("\"Outputs\":[");
    if (list == std::string::npos)
        return {"(no Outputs)"};
    const std::string json = report.substr(list, report.find(']', list) - list);
    const std::string key = "\"File\":\"";
    for (std::size_t at = json.find(key); at != std::string::npos; at = json.find(key, at)) {
        at += key.size();
        const std::size_t end = json.find('"', at);
        if (end == std::string::npos)
            break;
        files.insert(std::filesystem::path(json.substr(at, end - at)).filename().string());
        at = end;
    }
    return files;
}

// A position `share` (0..255 of 256) of the way through a file of `frames` frames of `seconds`,
// written as the way asks: a frame number, a time HH:MM:SS:XX or exact seconds.
std::string Position(int way, std::uint32_t share, std::int64_t frames, double seconds)
{
    char text[48];
    if ((way & 4) == 0) {
        std::snprintf(
            text, sizeof text, "%lld",
            static_cast<long long>(static_cast<std::int64_t>(share) * (frames + 1) / 256));
    } else if ((way & 2) != 0) {
        std::snprintf(text, sizeof text, "%.3fs", seconds * share / 256.0);
    } else {
        const auto hundredths = static_cast<long long>(seconds * 100.0 * share / 256.0);
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld:%02lld", hundredths / 360000 % 100,
                      hundredths / 6000 % 60, hundredths / 100 % 60, hundredths % 100);
    }
    return text;
}

} // namespace

CutChoice CutChoiceOf(const std::uint8_t* data, std::size_t size)
{
    CutChoice choice;
    if (size < 5)
        return choice;
    choice.Way = data[size - 1] % CutWays;
    for (std::size_t i = size - 5; i < size - 1; ++i)
        choice.Choice = choice.Choice << 8 | data[i];
    return choice;
}

int ExerciseCut(const std::string& path, const std::string& outputs, int way, std::uint32_t choice)
{
    // The frames and play time the command will see: the analysis and the gain scan it runs.
    AnalysisFile file;
    MPEGData data;
    if (AnalyseFile(file, path, data) != ValidMpegFile)
        return -1;
    GainProfileData profile;
    if (RunGainScan(file, data, profile) != GainScanResult::Completed || data.FrameCount < 1)
        return -1;
    const FrameHeader header = HeaderOf(data);
    const double seconds = header.SampleRateHz() > 0
                               ? static_cast<double>(data.FrameCount) * header.SamplesPerFrame() /
                                     header.SampleRateHz()
                               : 0.0;

    std::vector<std::string> args;
    const bool exportOne = (way & 1) != 0;
    std::uint32_t a = choice >> 8 & 0xFF, b = choice >> 16 & 0xFF;
    if (exportOne) {
        if (a > b)
            std::swap(a, b);
        b = std::max<std::uint32_t>(b, a + 1);
        args = {"export", path,
                "--from", Position(way, a, data.FrameCount, seconds),
                "--to",   Position(way, std::min<std::uint32_t>(b, 256), data.FrameCount, seconds),
                "-o",     outputs + "/out.mp3"};
    } else if ((way & 6) == 0 && (choice & 0x80000000u) != 0) {
        args = {"split", path, "--count", std::to_string(1 + (choice >> 8) % 6), "-o", outputs};
    } else {
        std::string at;
        const int count = 1 + static_cast<int>(choice % 3);
        for (int i = 0; i < count; ++i)
            at += (i ? "," : "") +
                  Position(way, choice >> (8 + 8 * i) & 0xFF, data.FrameCount, seconds);
        args = {"split", path, "--at", at, "-o", outputs};
    }
    if ((way & 2) != 0)
        args.push_back("--exact");
    if ((choice & 0x40000000u) != 0)
        args.insert(args.end(), {"--normalise", "2"});
    args.insert(args.end(), {"--json", "--quiet"});
    std::string command = "mevrada-cli";
    for (const std::string& arg : args)
        command += " '" + arg + "'";

    // libmpg123's view of the source: outputs of a stream it decodes without losing sync, frame
    // for frame as the scan counted, must decode so too; the damage of one that it reads
    // otherwise may be copied as it is (only whole frames are), and then only the analyser's
    // reading of the outputs is checked.
    const test::Decoded source = test::DecodeFile(path);
    const bool decoderClean =
        source.Opened && source.Errors == 0 && source.FramesDecoded == data.FrameCount;
    const std::vector<char> before = Bytes(path);
    std::ostringstream out, err;
    const int status = cli::Main(args, out, err);

    if (status != cli::ExitOk && status != cli::ExitFailed && status != cli::ExitUsage)
        Broken("exit status 0, 1 or 2", command, std::to_string(status));
    if (status != cli::ExitOk && err.str().empty())
        Broken("a failure says why on stderr", command, std::to_string(status));
    if (Bytes(path) != before)
        Broken("the source is left as it was", command, path);

    std::set<std::string> onDisk;
    for (const auto& entry : std::filesystem::directory_iterator(outputs)) {
        const std::string name = entry.path().filename().string();
        const std::string written = entry.path().string();
        if (name.ends_with(".tmp"))
            Broken("no temporary file is left", command, name + "\n  " + err.str());
        onDisk.insert(name);
        MPEGData output;
        AnalysisProblem problem;
        if (AnalyseFile(file, written, output, problem) != ValidMpegFile)
            Broken("every output reads back as valid MPEG audio", command,
                   name + ": " + problem.Reason + "\n  exit " + std::to_string(status) + ": " +
                       out.str() + err.str());
        if (!decoderClean)
            continue;
        const test::Decoded decoded = test::DecodeFile(written);
        if (!decoded.Opened)
            Broken("libmpg123 opens every output", command, name);
        if (decoded.ErrorCode == MPG123_OUT_OF_SYNC || decoded.ErrorCode == MPG123_RESYNC_FAIL)
            Broken("every output decodes without a sync loss", command,
                   name + ": " + std::to_string(decoded.FramesDecoded) + " frames, then error " +
                       std::to_string(decoded.ErrorCode));
        // A VBR header is a Layer III frame's (libmpg123 reads none in other layers).
        if (output.XingFramesValid == 1 && output.LayerCode == 1 && decoded.Errors == 0 &&
            output.FrameCount != decoded.FramesDecoded)
            Broken("a VBR header counts the frames", command,
                   name + ": header " + std::to_string(output.FrameCount) + ", decoded " +
                       std::to_string(decoded.FramesDecoded));
    }
    // Whatever the outcome, the report lists exactly the outputs on disk (a usage error has no
    // report and writes nothing).
    if (status == cli::ExitUsage ? !onDisk.empty() : ReportedFiles(out.str()) != onDisk)
        Broken("the report lists exactly the files on disk", command, out.str() + err.str());

    for (const auto& entry : std::filesystem::directory_iterator(outputs))
        std::filesystem::remove(entry.path());
    return status;
}

} // namespace mevrada::fuzz
