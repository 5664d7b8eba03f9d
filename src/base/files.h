#pragma once
// Files of the core: the folder of a path, whether two paths name one file, temporary files and
// the safe way to give an output its final name.

#include <string>

namespace mevrada {

// Creates a new empty file "<prefix><hex digits>.tmp" in `folder` (O_CREAT | O_EXCL, trying
// further numbers on a collision) and returns its path. Throws FileError when the folder is
// missing or not writable.
std::string MakeTempFileName(const std::string& folder, const std::string& prefix);

// Gives tempFile the name destFile in one rename(2): an existing destFile stays whole until the
// new file takes its place, and the new file then keeps its permission bits (and its owner and
// group where the system allows), its data flushed to the disk before. When the rename fails,
// tempFile is removed and FileError thrown; destFile is untouched.
void ReplaceFile(const std::string& tempFile, const std::string& destFile);

// The folder part of a path ("." when it has none).
std::string FolderOf(const std::string& path);

// True when both paths name the same existing file (same device and inode).
bool SameFile(const std::string& a, const std::string& b);

} // namespace mevrada
