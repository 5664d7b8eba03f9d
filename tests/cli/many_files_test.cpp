// towav, catalog and batch with several workers: every file, report line and exit status is the
// one a run with one worker gives.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "cli_run.h"
#include "decoder.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;

using test::Cli;

// A folder of music as users have it: several stream kinds, tags, a sub-folder, a file that is
// no MPEG audio, a link and a hard link, a read-only file.
void MakeTree(const fs::path& root)
{
    const fs::path m = root / "m";
    fs::create_directories(m / "sub");
    const std::pair<const char*, const char*> files[] = {
        {"a.mp3", "cbr128.mp3"},
        {"b.mp3", "tagged.mp3"},
        {"c.mp3", "vbr_xing.mp3"},
        {"d.mp3", "mono.mp3"},
        {"e.mp3", "mpeg2.mp3"},
        {"f.mp3", "crc.mp3"},
        {"g.mp3", "ape_tag_before_id3v1.mp3"},
        {"h.mp3", "csv_formula_in_tag.mp3"},
        {"sub/i.mp3", "cbr_info.mp3"},
        {"sub/j.mp3", "tagged.mp3"},
        {"sub/k.mp3", "mpeg25.mp3"},
        {"sub/l.mp3", "cbr128.mp3"},
    };
    for (const auto& [name, fixture] : files)
        fs::copy_file(test::FixturePath(fixture), m / name);
    test::WriteFile(m / "notes.mp3", std::vector<uint8_t>(300, 'x'));
}

// Links and a read-only file, for Batch Mode.
void AddLinks(const fs::path& root)
{
    const fs::path m = root / "m";
    fs::create_symlink("a.mp3", m / "link_to_a.mp3");
    fs::create_hard_link(m / "b.mp3", m / "sub/hard_b.mp3");
    fs::copy_file(test::FixturePath("tagged.mp3"), m / "readonly.mp3");
    fs::permissions(m / "readonly.mp3", fs::perms::owner_read | fs::perms::group_read);
}

// Every entry under root: files by their bytes and mode, links by their target, hard links by
// their count.
std::map<std::string, std::string> Snapshot(const fs::path& root)
{
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(entry.path(), root).string();
        if (entry.is_symlink()) {
            entries[name] = "link to " + fs::read_symlink(entry.path()).string();
        } else if (entry.is_regular_file()) {
            const auto bytes = test::ReadFile(entry.path());
            entries[name] = std::string(bytes.begin(), bytes.end()) + " links " +
                            std::to_string(fs::hard_link_count(entry.path())) + " mode " +
                            std::to_string(static_cast<unsigned>(entry.status().permissions()));
        } else {
            entries[name] = "folder";
        }
    }
    return entries;
}

struct RunCase
{
    const char* Name;
    bool Links;
    // The command line for a tree at root, without --jobs.
    std::function<std::vector<std::string>(const fs::path& root)> Args;
    // Something to do to the tree before the run (a folder in an output's way, say).
    std::function<void(const fs::path& root)> Prepare;
    int Status;
};

std::vector<std::string> AllMp3(const fs::path& root)
{
    const fs::path m = root / "m";
    std::vector<std::string> files;
    for (const char* name :
         {"a", "b", "c", "d", "e", "f", "g", "h", "sub/i", "sub/j", "sub/k", "sub/l"})
        files.push_back((m / (std::string(name) + ".mp3")).string());
    return files;
}

std::vector<std::string> Join(std::vector<std::string> head, const std::vector<std::string>& tail)
{
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
}

TEST(ManyFiles, SeveralWorkersWriteAndReportWhatOneWorkerDoes)
{
    const RunCase cases[] = {
        {"towav beside each file",
         false,
         [](const fs::path& root) {
             return Join({"towav", "--json"}, AllMp3(root));
         },
         {},
         0},
        {"towav into one folder",
         false,
         [](const fs::path& root) {
             fs::create_directory(root / "wav");
             return Join({"towav", "-o", (root / "wav").string()}, AllMp3(root));
         },
         {},
         0},
        // The fifth output cannot take its name: the outputs before it stay, none after it is
        // written, as when the files are done one after another.
        {"towav failing midway", false,
         [](const fs::path& root) {
             return Join({"towav", "--force"}, AllMp3(root));
         },
         [](const fs::path& root) { fs::create_directories(root / "m/e.wav/full"); }, 1},
        {"catalog",
         false,
         [](const fs::path& root) {
             return std::vector<std::string>{"catalog",     (root / "m").string(),
                                             "-o",          (root / "all.csv").string(),
                                             "--recursive", "--tags",
                                             "--json"};
         },
         {},
         0},
        {"catalog of every entry",
         false,
         [](const fs::path& root) {
             return std::vector<std::string>{"catalog", (root / "m").string(),
                                             "-o",      (root / "all.csv").string(),
                                             "--mask",  "*.*"};
         },
         {},
         0},
        {"batch over a folder, names given twice, links",
         true,
         [](const fs::path& root) {
             const fs::path m = root / "m";
             return std::vector<std::string>{"batch",
                                             "--normalise",
                                             "2",
                                             "--recursive",
                                             "--json",
                                             (m / "b.mp3").string(),
                                             (m / "link_to_a.mp3").string(),
                                             m.string(),
                                             (m / "a.mp3").string()};
         },
         {},
         0},
        {"batch with fades, tags and limits",
         true,
         [](const fs::path& root) {
             return std::vector<std::string>{
                 "batch",   "--fade-in", "1",           "--no-id3v2",  "--title",
                 "Changed", "--start",   "00:00:00:10", "--recursive", (root / "m").string()};
         },
         {},
         0},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::map<std::string, std::string> first;
        std::string firstOut, firstErr;
        // Both runs see the tree at the same place: the catalogue names folders in full.
        test::TempDir dir;
        const fs::path root = dir.Path / "tree";
        for (const char* jobs : {"1", "4"}) {
            fs::remove_all(root);
            fs::create_directory(root);
            MakeTree(root);
            if (c.Links)
                AddLinks(root);
            if (c.Prepare)
                c.Prepare(root);
            auto args = c.Args(root);
            args.insert(args.begin() + 1, {"--jobs", jobs});
            const auto run = Cli(args);
            EXPECT_EQ(run.status, c.Status) << jobs << " workers: " << run.err;
            const auto files = Snapshot(root);
            // Temporary names are random; a message may name one.
            const std::regex temp("wav[0-9a-f]+-[0-9]+\\.tmp");
            const std::string out = std::regex_replace(run.out, temp, "wav.tmp");
            const std::string err = std::regex_replace(run.err, temp, "wav.tmp");
            // No temporary file is left behind.
            for (const auto& [name, content] : files)
                EXPECT_FALSE(name.ends_with(".tmp")) << jobs << " workers left " << name;
            if (std::string(jobs) == "1") {
                first = files;
                firstOut = out;
                firstErr = err;
                continue;
            }
            EXPECT_EQ(out, firstOut);
            EXPECT_EQ(err, firstErr);
            ASSERT_EQ(files.size(), first.size());
            for (const auto& [name, content] : first) {
                ASSERT_TRUE(files.contains(name)) << name;
                EXPECT_TRUE(files.at(name) == content) << name << " differs";
            }
        }
    }
}

TEST(ManyFiles, WavFilesOfSeveralWorkersHoldTheDecodedAudio)
{
    // The comparison above shows equality with one worker; this shows the files are right,
    // read back by the decoder.
    test::TempDir dir;
    MakeTree(dir.Path);
    const auto sources = AllMp3(dir.Path);
    const auto run = Cli(Join({"towav", "--jobs", "3"}, sources));
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& source : sources) {
        const std::string wav = source.substr(0, source.size() - 4) + ".wav";
        const test::Pcm decoded = test::DecodePcm(source);
        ASSERT_FALSE(decoded.Bytes.empty()) << source;
        const auto bytes = test::ReadFile(wav);
        // The samples follow the "data" chunk's id and size, to the end of the file.
        const std::string chunk = "data";
        const auto at = std::search(bytes.begin(), bytes.end(), chunk.begin(), chunk.end());
        ASSERT_NE(at, bytes.end()) << wav;
        EXPECT_TRUE(std::vector<uint8_t>(at + 8, bytes.end()) == decoded.Bytes) << wav;
    }
}

TEST(ManyFiles, JobsTakesAWholeNumberOfWorkers)
{
    test::TempDir dir;
    MakeTree(dir.Path);
    const std::string a = (dir.Path / "m/a.mp3").string();
    const std::vector<std::vector<std::string>> commands = {
        {"towav", a},
        {"catalog", (dir.Path / "m").string(), "-o", (dir.Path / "x.csv").string()},
        {"batch", "--normalise", "1", a},
    };
    for (const auto& command : commands) {
        for (const char* bad : {"0", "-2", "two", "", "1.5", "257"}) {
            auto args = command;
            args.insert(args.begin() + 1, {"--jobs", bad});
            const auto run = Cli(args);
            EXPECT_EQ(run.status, 2) << command.front() << " --jobs " << bad;
            EXPECT_NE(run.err.find("--jobs takes a number of workers"), std::string::npos)
                << run.err;
        }
        auto help = Cli({command.front(), "--help"});
        EXPECT_NE(help.out.find("--jobs N"), std::string::npos) << command.front();
    }
    // No output was written by the refused runs.
    EXPECT_FALSE(fs::exists(dir.Path / "m/a.wav"));
    EXPECT_FALSE(fs::exists(dir.Path / "x.csv"));
}

} // namespace
} // namespace mevrada
