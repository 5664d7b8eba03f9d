#pragma once
// The undo journal of a change made inside a file that keeps its size: before the first byte of
// the file changes, the original bytes of every range about to change are written to a journal
// beside it ("jnl<hex digits>-<process id>.tmp", the naming of our temporary files) and flushed to
// the disk. While the journal exists the file may hold a mix of old and new bytes; putting the
// journal's bytes back gives the old file exactly. The journal is removed once the new bytes are
// on the disk and checked, and from then on the file is the new one.
//
// Journal layout (integers little-endian):
//   8 bytes   "MvJrnl\r\n" (the line break catches a transfer that rewrites line ends)
//   u32       format version, 1
//   u64, u64  the file's device and inode when the journal was written
//   u64       the file's size (it does not change)
//   u32 + n   the file's name in the journal's folder, n bytes
//   u64       number of ranges, then per range: u64 offset, u32 length, a u32 check of the new
//             bytes of each of its pieces between 4096-byte boundaries of the file (the low half
//             of the checksum below over them), the original bytes
//   u64       checksum of every byte before it (FNV-1a over 64-bit words)
// A journal that ends early or whose checksum does not match was never complete: the file was not
// touched yet. A kill stops a write between pages, so each piece of a range holds its old bytes
// or its new ones; one that holds neither was changed by someone else since, and the journal is
// then not applied at all.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace mevrada {

// Prefix of journal names, beside "mp3", "wav" and "csv" of the temporary files.
inline constexpr const char* JournalPrefix = "jnl";

// One range of a file, the bytes it holds before the change and those it gets.
struct JournalRange
{
    std::int64_t Offset = 0;
    std::span<const std::uint8_t> Original;
    std::span<const std::uint8_t> Changed; // as many bytes
};

// Writes the journal of a change of `target` (an existing regular file) in the target's folder,
// flushes it and the folder to the disk and returns its path. Throws FileError when the folder
// is not writable or a write or flush fails (no journal is left then).
std::string WriteJournal(const std::string& target, const std::vector<JournalRange>& ranges);

// Removes a journal whose change is complete, and flushes the folder unless told not to.
// Throws FileError.
void RemoveJournal(const std::string& journal, bool syncFolder = true);

enum class JournalOutcome
{
    RolledBack, // the file holds its old bytes again; the journal is removed
    Discarded,  // the journal was never complete (the file was not touched): removed
    Kept,       // the file is missing, is no longer the file the journal was written for (other
                // inode or size) or was changed since by someone else: neither is touched, so
                // nothing is lost
};

struct JournalRecovery
{
    JournalOutcome Outcome = JournalOutcome::Kept;
    std::string Target; // the file the journal names (empty when it could not be read)
    std::string Reason; // for Kept: why
};

// Puts the original bytes of `journal` back into the file it names, flushes the file and then
// removes the journal. Safe to repeat after a crash during the roll-back itself. Throws FileError
// when the file cannot be written (the journal then stays for the next run).
JournalRecovery RollBackJournal(const std::string& journal);

} // namespace mevrada
