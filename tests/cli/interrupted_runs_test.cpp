// Runs that end early: a child process running a command is killed (SIGKILL) or asked to stop
// (SIGTERM, SIGHUP, SIGINT) at chosen points of its run, found by the run's own reports, never by
// timing. Afterwards every output is its old or its new version, a stopped run removed its
// temporary file and printed a result that lists exactly the new files, and the next run in the
// folder removes what a killed one left and says so. Runs that fail print their result too.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

#include "base/files.h"
#include "cli/job_run.h"
#include "cli/terminal_progress.h"
#include "cli_run.h"

namespace mevrada {
namespace {

namespace fs = std::filesystem;
using test::Cli;
using test::Fixture;
using Bytes = std::vector<std::uint8_t>;

std::string Text(const fs::path& path)
{
    const Bytes bytes = test::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

struct ChildRun
{
    pid_t Pid = 0;
    int Status = 0; // as waitpid gives it
    std::string Out, Err;
};

// Runs the command in a child process with the command-line tool's signal handling. `stopAt`
// sees every report of the run; the first time it answers true the child sends itself `signal`.
ChildRun RunInChild(const std::vector<std::string>& args,
                    const std::function<bool(std::string_view, int)>& stopAt, int signal,
                    const fs::path& scratch)
{
    const fs::path outFile = scratch / "stdout", errFile = scratch / "stderr";
    ChildRun run;
    run.Pid = ::fork();
    if (run.Pid == 0) {
        cli::InstallInterruptHandler();
        bool sent = false;
        cli::SetRunReportHook([&](std::string_view what, int number) {
            if (!sent && stopAt(what, number)) {
                sent = true;
                ::raise(signal);
            }
        });
        const auto result = Cli(args);
        test::WriteFile(outFile, Bytes(result.out.begin(), result.out.end()));
        test::WriteFile(errFile, Bytes(result.err.begin(), result.err.end()));
        ::_exit(result.status);
    }
    ::waitpid(run.Pid, &run.Status, 0);
    if (fs::exists(outFile))
        run.Out = Text(outFile);
    if (fs::exists(errFile))
        run.Err = Text(errFile);
    fs::remove(outFile);
    fs::remove(errFile);
    return run;
}

// The "File" values of the "Outputs" list of a JSON result, as file names.
std::set<std::string> ReportedOutputs(const std::string& json)
{
    std::set<std::string> names;
    const std::size_t start = json.find("\"Outputs\":[");
    if (start == std::string::npos)
        return {"(no Outputs list)"};
    const std::string list = json.substr(start, json.find(']', start) - start);
    const std::regex file("\"File\":\"([^\"]*)\"");
    for (auto it = std::sregex_iterator(list.begin(), list.end(), file);
         it != std::sregex_iterator(); ++it)
        names.insert(fs::path((*it)[1].str()).filename().string());
    return names;
}

std::map<std::string, Bytes> Contents(const fs::path& folder)
{
    std::map<std::string, Bytes> files;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file())
            files[entry.path().filename().string()] = test::ReadFile(entry.path());
    return files;
}

// A long constant-bitrate stream: the frames of cbr128.mp3 ten times over (860 frames).
void WriteLongSource(const fs::path& path)
{
    const Bytes frames = test::ReadFile(test::FixturePath("cbr128.mp3"));
    Bytes all;
    for (int i = 0; i < 10; ++i)
        all.insert(all.end(), frames.begin(), frames.end());
    test::WriteFile(path, all);
}

struct Command
{
    std::string Name;
    // The command line for a source folder and an output folder.
    std::function<std::vector<std::string>(const fs::path&, const fs::path&)> Args;
    // The files in the output folder before the run (their old versions).
    std::function<void(const fs::path&, const fs::path&)> Prepare;
    // Where the run is stopped.
    std::function<bool(std::string_view, int)> StopAt;
    std::string Point;
    // Killed there, the run leaves its temporary file (between two outputs there is none).
    bool KillLeavesTemp = true;
    // Running again gives the same files (a batch run changes its files once more).
    bool Repeatable = true;
};

std::vector<Command> Commands()
{
    const auto oldVersions = [](std::vector<std::string> names) {
        return [names](const fs::path&, const fs::path& out) {
            for (const std::string& name : names)
                test::WriteFile(out / name, Bytes(100, 0x55));
        };
    };
    const auto atJob = [](int index) {
        return
            [index](std::string_view what, int number) { return what == "job" && number == index; };
    };
    const auto atPosition = [](int percent) {
        return [percent](std::string_view what, int number) {
            return what == "position" && number >= percent;
        };
    };
    const auto split = [](const fs::path& in, const fs::path& out) {
        return std::vector<std::string>{"split",       (in / "long.mp3").string(),
                                        "--at",        "300,600",
                                        "-o",          out.string(),
                                        "--force",     "--json",
                                        "--normalise", "1"};
    };
    const auto towav = [](const fs::path& in, const fs::path& out) {
        return std::vector<std::string>{"towav",
                                        (in / "a.mp3").string(),
                                        (in / "b.mp3").string(),
                                        (in / "c.mp3").string(),
                                        "-o",
                                        out.string(),
                                        "--force",
                                        "--json",
                                        "--jobs",
                                        "1"};
    };
    const auto exportOne = [](const fs::path& in, const fs::path& out) {
        return std::vector<std::string>{
            "export", (in / "long.mp3").string(), "--from",  "10",    "--to", "800",
            "-o",     (out / "e.mp3").string(),   "--force", "--json"};
    };
    const std::vector<std::string> parts{"Part 01 - long.mp3", "Part 02 - long.mp3",
                                         "Part 03 - long.mp3"};
    return {
        // The first part copied, not yet renamed; the second part started.
        {"split", split, oldVersions(parts), atPosition(33), "the first part copied"},
        {"split", split, oldVersions(parts), atJob(1), "the second part starting", false},
        // Inside the decoding of the second file.
        {"towav", towav, oldVersions({"a.wav", "b.wav"}), atPosition(50), "inside the second file"},
        {"export", exportOne, oldVersions({"e.mp3"}), atPosition(100), "the frames copied"},
        // Batch Mode rewrites its sources in place: they are the old versions.
        {"batch",
         [](const fs::path&, const fs::path& out) {
             return std::vector<std::string>{"batch",  out.string(), "--normalise", "2", "--json",
                                             "--jobs", "1"};
         },
         [](const fs::path& in, const fs::path& out) {
             for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
                 fs::copy_file(in / name, out / name);
         },
         atJob(1), "the second file starting", false, false},
        {"batch",
         [](const fs::path&, const fs::path& out) {
             return std::vector<std::string>{"batch",  out.string(), "--normalise", "2", "--json",
                                             "--jobs", "1"};
         },
         [](const fs::path& in, const fs::path& out) {
             for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
                 fs::copy_file(in / name, out / name);
         },
         atPosition(50), "inside the second file", true, false},
    };
}

TEST(InterruptedRuns, EveryFileIsOldOrNewAndNothingOfADeadRunStays)
{
    test::TempDir dir;
    const fs::path in = dir.File("in"), scratch = dir.File("scratch");
    fs::create_directories(in);
    fs::create_directories(scratch);
    WriteLongSource(in / "long.mp3");
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        WriteLongSource(in / name);

    for (const Command& command : Commands()) {
        // The new versions: a complete run in a folder of its own.
        const fs::path reference = dir.File("reference-" + command.Name);
        fs::remove_all(reference);
        fs::create_directories(reference);
        command.Prepare(in, reference);
        const std::map<std::string, Bytes> old = Contents(reference);
        const auto complete = Cli(command.Args(in, reference));
        ASSERT_EQ(complete.status, 0) << complete.err;
        const std::map<std::string, Bytes> fresh = Contents(reference);

        for (const int signal : {SIGKILL, SIGTERM, SIGHUP, SIGINT}) {
            SCOPED_TRACE(command.Name + " stopped at " + command.Point + " by signal " +
                         std::to_string(signal));
            const fs::path out = dir.File("out");
            fs::remove_all(out);
            fs::create_directories(out);
            command.Prepare(in, out);
            const ChildRun run = RunInChild(command.Args(in, out), command.StopAt, signal, scratch);

            std::set<std::string> leftovers, rewritten;
            for (const auto& [name, bytes] : Contents(out)) {
                if (name.ends_with(".tmp")) {
                    leftovers.insert(name);
                    EXPECT_EQ(TempFileOwner(name), run.Pid) << name << " names its owner";
                    continue;
                }
                const auto was = old.find(name);
                const auto now = fresh.find(name);
                ASSERT_TRUE(now != fresh.end()) << "unexpected file " << name;
                if (bytes == now->second)
                    rewritten.insert(name);
                else
                    EXPECT_TRUE(was != old.end() && bytes == was->second)
                        << name << " is neither its old nor its new version";
            }
            for (const auto& [name, bytes] : old)
                EXPECT_TRUE(fs::exists(out / name)) << name << " is missing";

            if (signal == SIGKILL) {
                ASSERT_TRUE(WIFSIGNALED(run.Status));
                EXPECT_EQ(WTERMSIG(run.Status), SIGKILL);
                // Killed with its temporary file open: it stays, and the next run removes it.
                EXPECT_EQ(leftovers.empty(), !command.KillLeavesTemp);
            } else {
                ASSERT_TRUE(WIFEXITED(run.Status)) << run.Err;
                EXPECT_EQ(WEXITSTATUS(run.Status), 3) << run.Err;
                EXPECT_TRUE(leftovers.empty()) << *leftovers.begin();
                EXPECT_NE(run.Err.find("cancelled"), std::string::npos) << run.Err;
                // The result lists exactly the outputs the run finished.
                if (command.Name == "batch") {
                    EXPECT_NE(run.Out.find("\"Cancelled\":1"), std::string::npos) << run.Out;
                    for (const std::string& name : rewritten)
                        EXPECT_NE(run.Out.find("/" + name + "\",\"Changes\""), std::string::npos)
                            << run.Out;
                } else {
                    EXPECT_NE(run.Out.find("\"Outcome\":\"Cancelled\""), std::string::npos)
                        << run.Out;
                    EXPECT_EQ(ReportedOutputs(run.Out), rewritten) << run.Out;
                }
            }

            // The next run in the folder: what the dead run left goes, and is told.
            const auto next = Cli(command.Args(in, out));
            EXPECT_EQ(next.status, 0) << next.err;
            for (const std::string& name : leftovers) {
                EXPECT_NE(next.err.find("note: removed " + std::to_string(leftovers.size()) +
                                        " temporary file"),
                          std::string::npos)
                    << next.err;
                EXPECT_NE(next.err.find(name), std::string::npos) << next.err;
            }
            if (leftovers.empty()) {
                EXPECT_EQ(next.err.find("temporary"), std::string::npos) << next.err;
            }
            if (command.Repeatable) {
                EXPECT_EQ(Contents(out), fresh);
            } else {
                for (const auto& entry : fs::directory_iterator(out))
                    EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
            }
        }
    }
}

// A temporary file of a process that still runs, or of this one, is never removed; one of a
// process that has ended is, and names that are not ours stay whatever they hold.
TEST(InterruptedRuns, OnlyTemporaryFilesOfEndedProcessesAreRemoved)
{
    test::TempDir dir;
    const pid_t ended = ::fork();
    if (ended == 0)
        ::_exit(0);
    ::waitpid(ended, nullptr, 0);
    const std::string self = std::to_string(::getpid()), gone = std::to_string(ended);
    const std::vector<std::string> names{
        "mp31a2b-" + gone + ".tmp",   // removed
        "wav1a2b3-" + gone + ".tmp",  // removed
        "csvffff-" + gone + ".tmp",   // removed
        "mp31a2b-" + self + ".tmp",   // this process
        "mp31a2b-1.tmp",              // a process that runs (init)
        "mp31a2b.tmp",                // without an owner: another program's, or an old one
        "abc1a2b-" + gone + ".tmp",   // another prefix
        "mp31a2b-" + gone + ".tmp.x", // not a temporary name
        "Part 01.mp3",
    };
    for (const std::string& name : names)
        test::WriteFile(dir.File(name), Bytes(10, 1));
    fs::create_directory(dir.File("mp3aaaa-" + gone + ".tmp")); // a folder stays

    const std::vector<std::string> removed = RemoveDeadTempFiles(dir.Path.string());
    const std::set<std::string> removedNames = [&] {
        std::set<std::string> set;
        for (const std::string& path : removed)
            set.insert(fs::path(path).filename().string());
        return set;
    }();
    EXPECT_EQ(removedNames, (std::set<std::string>{names[0], names[1], names[2]}));
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(fs::exists(dir.File(names[i])), i >= 3) << names[i];
    EXPECT_TRUE(fs::is_directory(dir.File("mp3aaaa-" + gone + ".tmp")));

    // A temporary file made now names this process.
    const std::string made = MakeTempFileName(dir.Path.string(), "wav");
    EXPECT_EQ(TempFileOwner(fs::path(made).filename().string()), ::getpid()) << made;
    EXPECT_TRUE(fs::path(made).filename().string().starts_with("wav"));
}

// Failed runs print their result object too: the outputs finished before the failure (exactly
// the new files on disk) and the failure with its file and reason, the output's own name.
// Ctrl-C while the outputs of a split are measured for --normalise loudness: the run says it was
// cancelled (exit 3), and the parts stay as the split wrote them.
TEST(InterruptedRuns, LoudnessNormalisationStoppedLeavesThePartsAsWritten)
{
    test::TempDir dir;
    const fs::path plain = dir.File("plain"), stopped = dir.File("stopped");
    fs::create_directories(plain);
    fs::create_directories(stopped);
    const std::string source = Fixture("cbr128.mp3");
    ASSERT_EQ(Cli({"split", source, "--at", "38", "-o", plain.string(), "--quiet"}).status, 0);
    // Two jobs write the parts; the third job report is the measuring's first.
    int jobs = 0;
    const ChildRun run = RunInChild(
        {"split", source, "--at", "38", "-o", stopped.string(), "--normalise", "loudness"},
        [&](std::string_view what, int) { return what == "job" && ++jobs == 3; }, SIGINT, dir.Path);
    ASSERT_TRUE(WIFEXITED(run.Status)) << run.Err;
    EXPECT_EQ(WEXITSTATUS(run.Status), 3) << run.Err;
    EXPECT_NE(run.Err.find("loudness normalisation cancelled"), std::string::npos) << run.Err;
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(stopped)) {
        names.insert(entry.path().filename().string());
        EXPECT_EQ(test::ReadFile(entry.path()), test::ReadFile(plain / entry.path().filename()));
    }
    EXPECT_EQ(names.size(), 2u);
}

TEST(FailedRuns, JsonListsTheFilesWrittenAndTheFailure)
{
    test::TempDir dir;
    const fs::path in = dir.File("in");
    fs::create_directories(in);
    WriteLongSource(in / "long.mp3");
    for (const char* name : {"a.mp3", "b.mp3"})
        WriteLongSource(in / name);
    test::WriteFile(in / "text.mp3", Bytes(500, 'x'));
    struct Case
    {
        std::vector<std::string> Args;
        std::string Blocked;           // an output name taken by a folder: its rename fails
        std::set<std::string> Written; // the outputs finished before
        std::string FailedFile;        // the failure's file name
        std::string Reason;            // part of its reason
    };
    const fs::path out = dir.File("out");
    const Case cases[] = {
        {{"split", (in / "long.mp3").string(), "--at", "300,600", "-o", out.string()},
         "Part 02 - long.mp3",
         {"Part 01 - long.mp3"},
         "Part 02 - long.mp3",
         "the new file cannot take this name: Is a directory"},
        {{"towav", (in / "a.mp3").string(), (in / "b.mp3").string(), "-o", out.string()},
         "b.wav",
         {"a.wav"},
         "b.wav",
         "the new file cannot take this name: Is a directory"},
        {{"export", (in / "long.mp3").string(), "--from", "1", "--to", "5", "-o",
          (out / "e.mp3").string()},
         "e.mp3",
         {},
         "e.mp3",
         "Is a directory"},
        {{"join", "-o", (out / "j.mp3").string(), (in / "a.mp3").string(), (in / "b.mp3").string()},
         "j.mp3",
         {},
         "j.mp3",
         "Is a directory"},
        // The catalogue's CSV cannot take its name: no CSV.
        {{"catalog", in.string(), "-o", (out / "c.csv").string()},
         "c.csv",
         {},
         "c.csv",
         "the new file cannot take this name: Is a directory"},
        // Failures before the run: the same object, nothing written.
        {{"towav", (in / "a.mp3").string(), (in / "text.mp3").string(), "-o", out.string()},
         "",
         {},
         "text.mp3",
         "Not a Valid MPEG File."},
        // A part the analyser would reject fails its section.
        {{"split", Fixture("fuzz/split_writes_part_info_rejects.mp3"), "--count", "4", "-o",
          out.string()},
         "",
         {},
         "Part 01 - split_writes_part_info_rejects.mp3",
         "not written: it would not read back as MPEG audio (Not a Valid MPEG File.)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Args.front() + " " + c.FailedFile);
        fs::remove_all(out);
        fs::create_directories(out);
        if (!c.Blocked.empty())
            fs::create_directory(out / c.Blocked);
        std::vector<std::string> args = c.Args;
        args.push_back("--json");
        const auto run = Cli(args);
        EXPECT_EQ(run.status, 1) << run.err;
        EXPECT_NE(run.out.find("\"Outcome\":\"Failed\""), std::string::npos) << run.out;
        EXPECT_EQ(ReportedOutputs(run.out), c.Written) << run.out;
        std::set<std::string> onDisk;
        for (const auto& [name, bytes] : Contents(out))
            onDisk.insert(name);
        EXPECT_EQ(onDisk, c.Written) << "no temporary file, nothing else";
        const fs::path failed = c.FailedFile == "text.mp3" ? in / c.FailedFile : out / c.FailedFile;
        EXPECT_NE(run.out.find("\"Failure\":{\"File\":\"" + failed.string() + "\",\"Reason\":\""),
                  std::string::npos)
            << run.out;
        EXPECT_NE(run.out.find(c.Reason), std::string::npos) << run.out;
        EXPECT_EQ(run.out.find(".tmp"), std::string::npos) << run.out;
        EXPECT_EQ(run.err.find(".tmp"), std::string::npos) << run.err;
    }
}

} // namespace
} // namespace mevrada
