#pragma once
// The entry of mevrada-cli: finds the command, parses its options and runs it.

#include <iosfwd>
#include <string>
#include <vector>

namespace mevrada::cli {

// args are the process arguments after the program name. Results go to out, messages to err;
// errIsTerminal lets commands show progress lines. Returns the process exit status.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
         bool errIsTerminal = false);

} // namespace mevrada::cli
