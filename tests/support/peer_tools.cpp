/*
 * Starts other programs as child processes, collects their exit status and text, and uses that to
 * decode a file with two independent decoders. Each decoder function first looks for its program
 * in PATH, then picks a fresh temporary file name, has the program write raw samples there, reads
 * them back and deletes the file. A program that is not installed gives a default result with Ran
 * false.
 */
#include "peer_tools.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

extern char** environ;

namespace mevrada::test {

ToolRun RunTool(const std::vector<std::string>& args)
{
    ToolRun run;
    if (args.empty())
        return run;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // The actions run in this order in the child: stdout and stderr become duplicates of the write
    // end first, so closing the two original descriptors afterwards leaves them open.
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    // Reading ends only when no write end is open, so the parent has closed its own above.
    // Draining the pipe before waitpid keeps a child with more output than the pipe holds from
    // blocking for ever.
    char block[4096];
    for (ssize_t got; (got = ::read(pipeEnds[0], block, sizeof block)) > 0;)
        run.Output.append(block, static_cast<std::size_t>(got));
    ::close(pipeEnds[0]);
    if (spawned != 0)
        return run;
    // A child ended by a signal has no exit status, so Status stays -1 while its output is kept.
    int status = 0;
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        run.Status = WEXITSTATUS(status);
    return run;
}

bool ToolInstalled(const std::string& name)
{
    const char* path = std::getenv("PATH");
    std::istringstream folders(path != nullptr ? path : "");
    std::string folder;
    // Empty PATH entries are skipped, and an unset PATH gives false.
    while (std::getline(folders, folder, ':'))
        if (!folder.empty() && ::access((std::filesystem::path(folder) / name).c_str(), X_OK) == 0)
            return true;
    return false;
}

namespace {

// Runs a decoder that writes raw samples to `raw`, then reads them.
PeerPcm DecodeInto(const std::vector<std::string>& args, const std::filesystem::path& raw)
{
    PeerPcm pcm;
    // Set before the start, so a decoder that fails still counts as run and shows it in Status.
    pcm.Ran = true;
    const ToolRun run = RunTool(args);
    pcm.Status = run.Status;
    pcm.Output = run.Output;
    std::ifstream in(raw, std::ios::binary);
    pcm.Bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // With an error code, remove does not throw when the decoder made no file; Bytes is then
    // empty.
    std::error_code ignored;
    std::filesystem::remove(raw, ignored);
    return pcm;
}

// A file name of this process for a decoder's samples.
std::filesystem::path RawFileFor(const char* tool)
{
    // Shared by both decoders: process 4321 gets "mevrada-peer-4321-1-ffmpeg.raw", then
    // "mevrada-peer-4321-2-gst.raw".
    static int serial = 0;
    return std::filesystem::temp_directory_path() /
           ("mevrada-peer-" + std::to_string(::getpid()) + "-" + std::to_string(++serial) + "-" +
            tool + ".raw");
}

} // namespace

PeerPcm FfmpegPcm(const std::string& path)
{
    if (!ToolInstalled("ffmpeg"))
        return {};
    const auto raw = RawFileFor("ffmpeg");
    return DecodeInto({"ffmpeg", "-nostdin", "-v", "error", "-y", "-i", path, "-f", "s16le",
                       "-acodec", "pcm_s16le", raw.string()},
                      raw);
}

PeerPcm GstreamerPcm(const std::string& path)
{
    if (!ToolInstalled("gst-launch-1.0"))
        return {};
    const auto raw = RawFileFor("gst");
    // id3demux passes on the stream after a leading tag (and one without a tag unchanged), which
    // mpegaudioparse alone does not find.
    PeerPcm pcm =
        DecodeInto({"gst-launch-1.0", "-q", "filesrc", "location=" + path, "!", "id3demux", "!",
                    "mpegaudioparse", "!", "mpg123audiodec", "!", "audioconvert", "!",
                    "audio/x-raw,format=S16LE", "!", "filesink", "location=" + raw.string()},
                   raw);
    // Without the plugins (gstreamer1.0-plugins-good and -ugly) the pipeline does not start.
    if (pcm.Status != 0 && pcm.Output.find("no element") != std::string::npos)
        return {};
    // Other failures come back with Ran true, so the caller can tell them from a missing program.
    return pcm;
}

} // namespace mevrada::test
