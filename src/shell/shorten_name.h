#pragma once
// File names as menus, titles and list rows show them, and the list of recently opened files.
// Qt-free, so the rules can be checked without widgets.

#include <array>
#include <string>
#include <string_view>

namespace mevrada {

enum class NameForm
{
    Short, // recent-file menu: at most 32 characters
    Long,  // window title and list rows: at most 50 characters
};

// A name longer than the form's limit becomes its first 6 characters, "..." and as many of its
// last characters as make up the limit (23 for the short form, 41 for the long one). Characters
// are Unicode code points of the UTF-8 text; shorter names are returned unchanged.
std::string ShortenName(std::string_view name, NameForm form);

// The file name part of a path (after the last '/').
std::string FileNamePart(std::string_view path);

// The four most recently opened files, most recent first; "" for an unused entry.
using RecentList = std::array<std::string, 4>;

// Brings path to the top of the list. A path that is not among the first three entries pushes
// every entry down by one (the fourth falls out, even when it was path itself); one found at
// entry 2 or 3 moves up to entry 1 and the entries above it move down by one; entry 1 stays.
// Paths are compared exactly, case-sensitively.
void UpdateRecentList(RecentList& list, const std::string& path);

// True when the file exists and holds at least one byte: only such entries are shown in the
// menu and written back to the settings.
bool RecentEntryUsable(const std::string& path);

} // namespace mevrada
