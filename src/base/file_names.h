#pragma once
// File names as menus, titles, list rows and messages show them, and the simple tests on a
// path that several subsystems make.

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

// True when path names a regular file (or a link to one) that holds at least one byte. False
// for "", a folder, a missing file or one whose size cannot be read.
bool FileExistsAndNotEmpty(const std::string& path);

// Why FileExistsAndNotEmpty is false, in words for the user ("No such file or directory",
// "is a folder", "the file is empty"); "" when it is true.
std::string WhyNotAUsableFile(const std::string& path);
// The same, with systemError set to the errno of a failed look at the file (0 when the file was
// seen and is simply not usable: a folder, an empty file).
std::string WhyNotAUsableFile(const std::string& path, int& systemError);

} // namespace mevrada
