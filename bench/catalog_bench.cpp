// Catalogue and Batch Mode speed over a tree of many small MP3 files.
//
// Catalogue of the tree: files per second, beside `head -c 8192` over the same files (the cost
// of opening each file and reading one block), with the ratio. Batch +2 steps over the tree,
// beside the sum of the per-file normalise times of the job engine (an export of each whole
// file with +2 steps into a new file), with the ratio.
//
// Usage: mevrada_catalog_bench FIXTURE_DIR [FILES]   (default 1000 files, 100 per folder)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <unistd.h>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "jobs/job_runner.h"
#include "wizard/batch.h"
#include "wizard/directory_scan.h"
#include "wizard/job_building.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace mevrada;

class Silent final : public JobReport
{
public:
    void JobStarted(int, int, const std::string&) override {}
    void StepStarted(std::string_view) override {}
    void SetPosition(int) override {}
    bool CancelRequested() override { return false; }
};

template <typename Prepare, typename F> double BestSeconds(Prepare&& prepare, F&& run)
{
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        prepare();
        const auto start = Clock::now();
        run();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

void Shell(const std::string& command)
{
    if (std::system(command.c_str()) != 0) {
        std::cerr << "failed: " << command << '\n';
        std::exit(1);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::cerr << "usage: mevrada_catalog_bench FIXTURE_DIR [FILES]\n";
        return 2;
    }
    const fs::path fixtures = argv[1];
    const int count = argc > 2 ? std::atoi(argv[2]) : 1000;
    const fs::path dir =
        fs::temp_directory_path() / ("mevrada-catalog-bench-" + std::to_string(::getpid()));
    const fs::path pristine = dir / "pristine";
    const fs::path tree = dir / "tree";
    const char* names[] = {"cbr128.mp3", "crc.mp3", "mono.mp3", "vbr_xing.mp3", "tagged.mp3"};
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) {
        const fs::path folder = pristine / ("folder " + std::to_string(i / 100));
        fs::create_directories(folder);
        const fs::path file = folder / ("track " + std::to_string(i) + ".mp3");
        fs::copy_file(fixtures / names[i % 5], file);
        files.push_back(file.string());
    }
    const auto copyTree = [&] {
        fs::remove_all(tree);
        fs::copy(pristine, tree, fs::copy_options::recursive);
    };
    copyTree();
    std::printf("tree: %d MP3 files of 18-37 kB in %d folders\n", count, (count + 99) / 100);

    const std::string csv = (dir / "catalog.csv").string();
    const double catalog =
        BestSeconds([] {},
                    [&] {
                        JobList jobs;
                        ScanReport quiet;
                        ScanDirectory(jobs, tree.string(), "*.mp3", true, quiet);
                        BuildCatalogJobs(jobs, csv, true);
                        Silent report;
                        if (RunJobs(jobs, report).Outcome != RunOutcome::Finished)
                            std::exit(1);
                    });
    const double head = BestSeconds(
        [] {},
        [&] {
            Shell("find '" + tree.string() +
                  "' -type f -name '*.mp3' -print0 | xargs -0 head -q -c 8192 > /dev/null");
        });
    std::printf("catalog (scan + rows)  %8.1f ms  %8.0f files/s\n", catalog * 1e3, count / catalog);
    std::printf("head -c 8192 (each)    %8.1f ms  %8.0f files/s   catalog / head %5.2f\n",
                head * 1e3, count / head, catalog / head);

    BatchOptions plusTwo;
    plusTwo.Volume.Mode = Normalisation::Fixed;
    plusTwo.Volume.SliderPosition = 10;
    std::vector<std::string> treeFiles;
    for (const std::string& file : files)
        treeFiles.push_back((tree / fs::path(file).lexically_relative(pristine)).string());
    const double batch = BestSeconds(copyTree, [&] {
        Silent report;
        const BatchResult result = RunBatch(treeFiles, plusTwo, report);
        if (result.Count(BatchOutcome::Rewritten) != count)
            std::exit(1);
    });
    // The job engine's per-file normalise: each whole file exported with +2 steps, the analysis
    // and gain scan of opening it included, as an editor user would do it file by file.
    SaveOptions louder;
    louder.SplitNorm = plusTwo.Volume;
    const fs::path out = dir / "out.mp3";
    const double perFile =
        BestSeconds([] {},
                    [&] {
                        for (const std::string& file : files) {
                            AnalysisFile handle;
                            MPEGData data;
                            AnalyseFile(handle, file, data);
                            GainProfileData profile;
                            RunGainScan(handle, data, profile);
                            JobList jobs;
                            BuildExportJobs(jobs, handle, {data, {0, data.FrameCount}}, 1,
                                            out.string(), louder);
                            Silent report;
                            if (RunJobs(jobs, report).Outcome != RunOutcome::Finished)
                                std::exit(1);
                        }
                    });
    std::printf("batch +2 (in place)    %8.1f ms  %8.0f files/s\n", batch * 1e3, count / batch);
    std::printf("normalise +2 per file  %8.1f ms  (sum of exports)   batch / sum %5.2f\n",
                perFile * 1e3, batch / perFile);
    fs::remove_all(dir);
    return 0;
}
