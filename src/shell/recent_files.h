#pragma once
// The list of recently opened files, as the File menu shows it and the settings keep it.
// Qt-free, so the rule can be checked without widgets.

#include <array>
#include <string>

namespace mevrada {

// The four most recently opened files, most recent first; "" for an unused entry.
using RecentList = std::array<std::string, 4>;

// Brings path to the top of the list. A path that is not among the first three entries pushes
// every entry down by one (the fourth falls out, even when it was path itself); one found at
// entry 2 or 3 moves up to entry 1 and the entries above it move down by one; entry 1 stays.
// Paths are compared exactly, byte for byte.
void UpdateRecentList(RecentList& list, const std::string& path);

} // namespace mevrada
