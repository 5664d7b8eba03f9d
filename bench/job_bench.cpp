// Job engine speed on a large file, beside the standard tools a user would otherwise run:
// split into 10 sections against cp of the file, join of 10 files against cat of them, and
// normalisation by +2 steps against mp3gain -g 2 on a copy (skipped when mp3gain is missing).
//
// Usage: mevrada_job_bench FIXTURE.mp3 [MEGABYTES]
// Builds a file of about MEGABYTES (default 100) by repeating the audio frames of FIXTURE (use a
// CRC-protected MPEG 1 Layer III fixture so that normalisation rewrites CRCs too); prints the
// best of three runs of each.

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
#include <vector>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "base/ask_user.h"
#include "jobs/job_runner.h"
#include "wizard/job_building.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace mevrada;

// Runs the work three times and keeps the smallest time, since noise from other processes can only
// add to a run: 1.2, 1.0 and 1.1 s give 1.0. There is no untimed setup step, so whatever a caller
// does inside run, such as deleting its last output, counts towards the figure.
template <typename F> double BestSeconds(F&& run)
{
    // Far longer than a real run, so the first round replaces it.
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

// RunJobs needs a report to call back into. Empty handlers keep progress output out of the
// timings, and a constant false from CancelRequested lets each run go to its end.
class Silent final : public JobReport
{
public:
    void JobStarted(int, int, const std::string&) override {}
    void StepStarted(std::string_view) override {}
    void SetPosition(int) override {}
    bool CancelRequested() override { return false; }
};

// A failed command would leave a short, meaningless time, so the program stops instead. The text
// reaches the shell unchanged, so callers must quote paths themselves.
void Shell(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        std::cerr << "failed: " << command << '\n';
        std::exit(1);
    }
}

// The shell's own lookup sets the exit status, 0 when the name resolves; the program itself is not
// started.
bool Installed(const char* program)
{
    return std::system((std::string("command -v ") + program + " > /dev/null 2>&1").c_str()) == 0;
}

void RunOrDie(JobList& jobs)
{
    Silent report;
    const RunResult result = RunJobs(jobs, report);
    if (result.Outcome != RunOutcome::Finished) {
        std::cerr << result.Message << '\n';
        std::exit(1);
    }
}

// High-water mark of this process since it started, in kilobytes on Linux. Children such as cp,
// cat and mp3gain are not included, but the analysis and the fixture buffers are.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: mevrada_job_bench FIXTURE.mp3 [MEGABYTES]\n";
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
    std::ifstream in(fixture, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in), {}};
    const std::vector<char> audio(bytes.begin() + source.AudioStart,
                                  bytes.begin() + source.AudioEnd);

    const fs::path dir = fs::temp_directory_path() / "mevrada-job-bench";
    // The folder name is fixed, so files kept from an earlier run are cleared first.
    fs::remove_all(dir);
    fs::create_directories(dir / "split");
    fs::create_directories(dir / "parts");
    const std::string path = (dir / "large.mp3").string();
    {
        // The enclosing block closes the stream, so all bytes are flushed before cat and the
        // analysis read the file.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        // Only whole copies are written, so the size may pass the target by less than one copy: 1
        // MB from 300,000 bytes of audio takes four copies, 1.2 MB.
        for (long written = 0; written < megabytes * 1000 * 1000;
             written += static_cast<long>(audio.size()))
            out.write(audio.data(), static_cast<std::streamsize>(audio.size()));
    }
    // Fills the page cache so that the first timed run does not pay for disk reads.
    Shell("cat '" + path + "' > /dev/null");

    // Analysis and gain scan run once here, outside the timings, so the split and normalise
    // figures cover only building and running the jobs.
    MPEGData data;
    AnalyseFile(file, path, data);
    GainProfileData profile;
    RunGainScan(file, data, profile);
    std::vector<std::int32_t> markers;
    // Eleven markers bound ten sections. The product is taken in 64 bits because ten times a large
    // frame count can exceed 32. With 1005 frames the markers are 0, 100, 201 and so on to 1005,
    // so the last section ends exactly at the end.
    for (int i = 0; i <= 10; ++i)
        markers.push_back(
            static_cast<std::int32_t>(static_cast<std::int64_t>(data.FrameCount) * i / 10));

    const std::string splitDir = (dir / "split").string();
    const double split = BestSeconds([&] {
        // Each round starts with an empty folder; the sections of the last round stay there as
        // input for the join.
        fs::remove_all(splitDir);
        fs::create_directories(splitDir);
        JobList jobs;
        FixedAnswer yes(true);
        BuildSplitJobs(jobs, file, {data, markers}, splitDir, SaveOptions{}, yes);
        RunOrDie(jobs);
    });
    const double cp = BestSeconds([&] {
        fs::remove(dir / "copy.mp3");
        Shell("cp '" + path + "' '" + (dir / "copy.mp3").string() + "'");
    });

    // Join: the ten section files back into one.
    std::vector<MPEGData> parts;
    std::string catList;
    // Directory order is unspecified, hence the sort of parts below. catList keeps the order
    // found, which does not change how many bytes cat copies.
    for (const auto& entry : fs::directory_iterator(splitDir)) {
        parts.emplace_back();
        AnalyseFile(file, entry.path().string(), parts.back());
        catList += " '" + entry.path().string() + "'";
    }
    std::sort(parts.begin(), parts.end(),
              [](const MPEGData& a, const MPEGData& b) { return a.FileName < b.FileName; });
    const std::string joined = (dir / "joined.mp3").string();
    const double join = BestSeconds([&] {
        fs::remove(joined);
        JobList jobs;
        BuildJoinJobs(jobs, parts, joined, SaveOptions{});
        RunOrDie(jobs);
    });
    const double cat = BestSeconds([&] {
        fs::remove(dir / "cat.mp3");
        Shell("cat" + catList + " > '" + (dir / "cat.mp3").string() + "'");
    });

    // Normalise +2 steps: the whole file exported with a fixed change, against mp3gain on a copy.
    SaveOptions louder;
    // These settings must stay equal to the -g 2 given to mp3gain below, or the ratio compares
    // different work.
    louder.SplitNorm.Mode = Normalisation::Fixed;
    louder.SplitNorm.SliderPosition = 10;
    const std::string normalised = (dir / "normalised.mp3").string();
    const double normalise = BestSeconds([&] {
        fs::remove(normalised);
        JobList jobs;
        // Markers at 0 and FrameCount make the whole file one section.
        BuildExportJobs(jobs, file, {data, {0, data.FrameCount}}, 1, normalised, louder);
        RunOrDie(jobs);
    });

    std::printf("file                  %s (%.1f MB, %d frames from %s)\n", path.c_str(),
                fs::file_size(path) / 1e6, data.FrameCount, fixture.c_str());
    std::printf("split into 10         %10.1f ms\n", split * 1e3);
    std::printf("cp FILE COPY          %10.1f ms   split / cp   %5.2f\n", cp * 1e3, split / cp);
    std::printf("join of 10            %10.1f ms\n", join * 1e3);
    std::printf("cat 10 files > FILE   %10.1f ms   join / cat   %5.2f\n", cat * 1e3, join / cat);
    std::printf("normalise +2 (export) %10.1f ms\n", normalise * 1e3);
    if (Installed("mp3gain")) {
        const std::string copy = (dir / "gain.mp3").string();
        // mp3gain changes the file in place: the copy is made before each timed run.
        double mp3gain = 1e9;
        // A separate loop because the copy must stay outside the clock. Without a fresh copy the
        // gain would add up over the rounds: +2, +4, +6.
        for (int i = 0; i < 3; ++i) {
            fs::copy_file(path, copy, fs::copy_options::overwrite_existing);
            const auto start = Clock::now();
            Shell("mp3gain -q -g 2 '" + copy + "' > /dev/null 2>&1");
            mp3gain =
                std::min(mp3gain, std::chrono::duration<double>(Clock::now() - start).count());
        }
        std::printf("mp3gain -g 2 (copy)   %10.1f ms   normalise / mp3gain %5.2f\n", mp3gain * 1e3,
                    normalise / mp3gain);
    } else {
        std::printf("mp3gain               not installed, skipped\n");
    }
    std::printf("peak memory           %10ld KB\n", PeakKilobytes());
    // Setting the variable to any value, even an empty one, keeps the files.
    if (!std::getenv("MEVRADA_BENCH_KEEP"))
        fs::remove_all(dir);
    return 0;
}
