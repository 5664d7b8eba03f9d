#pragma once

// The peer programs that check what the product wrote (ffmpeg, mp3gain, loudgain, mutagen),
// run as whole processes. They are Debian packages the set-up script installs for the tests.

#include <cstdint>
#include <string>
#include <vector>

namespace mevrada::test {

struct ToolRun
{
    int Status = -1;    // the exit status, or -1 when the program could not be started
    std::string Output; // what it wrote to stdout and stderr, in the order written
};

// Runs the program args[0] (looked up in PATH) with the other arguments, each passed as it is
// (no shell); stdin is empty.
ToolRun RunTool(const std::vector<std::string>& args);

// True when `name` is found in PATH.
bool ToolInstalled(const std::string& name);

// The whole file decoded to signed 16-bit interleaved samples by another decoder than
// libmpg123's own interface, each with its own reading of a LAME tag's delay and padding:
// ffmpeg, and GStreamer (mpegaudioparse ! mpg123audiodec). Ran is false when the program is not
// installed (the check is then left out); Status is its exit status.
struct PeerPcm
{
    bool Ran = false;
    int Status = -1;
    std::vector<std::uint8_t> Bytes;
    std::string Output; // what the program said
};
PeerPcm FfmpegPcm(const std::string& path);
PeerPcm GstreamerPcm(const std::string& path);

} // namespace mevrada::test
