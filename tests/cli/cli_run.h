#pragma once
// Runs mevrada-cli in the test process and keeps what it wrote.

#include <sstream>
#include <string>
#include <vector>

#include "cli/commands.h"
#include "frame_synth.h"

namespace mevrada::test {

struct CliRun
{
    int status;
    std::string out, err;
};

// The command line after the program name; stderr is not a terminal, so no progress lines.
inline CliRun Cli(const std::vector<std::string>& args)
{
    std::ostringstream out, err;
    const int status = cli::Main(args, out, err);
    return {status, out.str(), err.str()};
}

inline std::string Fixture(const char* name)
{
    return FixturePath(name).string();
}

} // namespace mevrada::test
