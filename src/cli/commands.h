#pragma once
// The commands of mevrada-cli. Each writes its results to `out`, messages to `err`, and
// returns the process exit status.

#include <iosfwd>
#include <string>
#include <vector>

namespace mevrada::cli {

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

} // namespace mevrada::cli
