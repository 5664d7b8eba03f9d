#include "exercise.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "editor/stream_info.h"

namespace mevrada::fuzz {
namespace {

[[noreturn]] void Broken(const char* rule, long long value)
{
    std::fprintf(stderr, "analysis rule broken: %s (%lld)\n", rule, value);
    std::abort();
}

void Require(bool holds, const char* rule, long long value)
{
    if (!holds)
        Broken(rule, value);
}

// A walk of at most maxSteps frames from start, as the job runner and the gain scan walk.
void Walk(AnalysisFile& file, MPEGData data, std::int64_t start, std::int64_t size,
          bool assumeTagV1)
{
    std::int64_t position = start;
    for (int steps = 0; steps < 64 && position > 0; ++steps) {
        const FrameStep step = StepFrame(file, data, position, size, assumeTagV1);
        Require(step.Next == -1 || step.Next > step.Frame, "a walk moves forward", step.Next);
        position = step.Next;
    }
}

} // namespace

void ExerciseFile(const std::string& path)
{
    AnalysisFile file;
    MPEGData data;
    const std::int32_t result = AnalyseFile(file, path, data);
    Require(!file.IsOpen(), "analysis closes the file", result);
    Require(result == ValidMpegFile || result == NotValid, "analysis result", result);

    std::error_code ec;
    const auto size = static_cast<std::int64_t>(std::filesystem::file_size(path, ec));
    if (ec)
        return;

    // Backward searches from every small origin (the tail buffer of a short file), the quarter
    // points and around the end, for the codes found and for MPEG 1 Layer III.
    const std::int64_t origins[] = {0,        1,        2,        3,        4,    5,
                                    size / 4, size / 2, size - 5, size - 1, size, size + 5};
    for (const std::int64_t origin : origins) {
        MPEGData temp;
        const FrameBoundary found =
            FindFrameBoundary(file, path, temp, origin, data.VersionCode, data.LayerCode);
        Require(found.Position <= std::max(origin, size), "a boundary lies in the file",
                found.Position);
        FindFrameBoundary(file, path, temp, origin, 3, 1);
    }

    try {
        file.Open(path);
    } catch (const std::exception&) {
        return;
    }
    for (const std::int64_t start :
         {std::int64_t{0}, std::int64_t{1}, std::int64_t{2}, std::int64_t{3}, data.AudioStart}) {
        Walk(file, data, start, size, false);
        Walk(file, data, start, size, true);
    }
    file.Close();

    if (result != ValidMpegFile)
        return;
    Require(data.AudioStart < data.AudioEnd, "audio starts before it ends", data.AudioStart);
    Require(data.AudioEnd <= data.FileSize, "audio ends in the file", data.AudioEnd);
    Require(data.FrameCount >= 0, "frame count", data.FrameCount);

    // The texts of the information panel: the length of a huge frame count must not overflow.
    StreamInfoRows(data);
    TagDisplayTexts(data);

    GainProfileData profile;
    MPEGData scanned = data;
    FunctionProgress progress([](int percent) {
        Require(percent >= 0 && percent <= 100, "progress within 0..100", percent);
    });
    RunGainScan(file, scanned, profile, progress);
    Require(profile.GainProfile.capacity() <=
                static_cast<std::size_t>(data.FileSize / 24 + 3) * 2 + 16,
            "profile memory bounded by the file size",
            static_cast<long long>(profile.GainProfile.capacity()));
    Require(!file.IsOpen(), "the scan closes the file", 0);
}

} // namespace mevrada::fuzz
