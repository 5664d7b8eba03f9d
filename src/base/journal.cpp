/*
 * Keeps the bytes that a change in place is about to overwrite, so that a change cut off midway
 * can be undone. WriteJournal must return before the first write to the target: by then the
 * journal, holding the target's identity, each range's old bytes and checks of its new ones, has
 * been flushed beside it. RemoveJournal ends a finished change. RollBackJournal parses the fields
 * in the order they were written and proves the journal complete. It then checks that the file
 * holds nothing but old or new bytes, and only after that writes the old ones back.
 */
#include "base/journal.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_error.h"
#include "base/file_names.h"
#include "base/files.h"
#include "base/large_files.h"

namespace mevrada {
namespace {

constexpr char Magic[8] = {'M', 'v', 'J', 'r', 'n', 'l', '\r', '\n'};
constexpr std::uint32_t Version = 1;

// FNV-1a over 64-bit little-endian words (the last one padded with zeros), then the length: a
// journal holds megabytes for a long file, and a word at a time is eight times faster than the
// byte-wise hash. It detects a journal cut short or torn by a crash, not a deliberate forgery.
std::uint64_t Checksum(const std::uint8_t* bytes, std::size_t n)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    const auto mix = [&](std::uint64_t word) {
        hash ^= word;
        hash *= 0x100000001b3ull;
        // Multiplication carries differences only upwards, so a change in a word's top byte would
        // never reach the low bits. This shift brings it down, which matters because RangeCheck
        // keeps just the low 32 bits.
        hash ^= hash >> 29;
    };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        // Little-endian words on every machine: the journal may be read on another one.
        std::uint64_t word = 0;
        // Copied rather than read through a cast pointer, since a piece may start at any address.
        std::memcpy(&word, bytes + i, 8);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        mix(word);
    }
    // The 0 to 7 bytes left over, taken from the last to the first so that they land as in a
    // little-endian word: 01 02 03 gives 0x030201.
    std::uint64_t last = 0;
    for (std::size_t k = n; k > i; --k)
        last = last << 8 | bytes[k - 1];
    mix(last);
    // The length tells apart inputs that pad to the same word, such as 01 02 03 and 01 02 03 00.
    mix(n);
    return hash;
}

// The low half of the checksum, stored once per piece. Writing and rolling back must both use this
// function on the same pieces.
std::uint32_t RangeCheck(std::span<const std::uint8_t> bytes)
{
    return static_cast<std::uint32_t>(Checksum(bytes.data(), bytes.size()));
}

// A kill stops a write between pages of the file, never inside one: the range's pieces between
// 4096-byte boundaries each hold their old or their new bytes. (Larger pages have these
// boundaries too.)
constexpr std::int64_t PieceBytes = 4096;

// Calls piece(from, count) for each piece of the range at offset, from 0 within it.
template <typename Piece> void ForEachPiece(std::int64_t offset, std::size_t length, Piece piece)
{
    // Offset 4000 and length 5000 give pieces of 96, 4096 and 808 bytes. The number of pieces is
    // not stored in the journal, so both directions depend on this cutting; changing PieceBytes
    // changes the format.
    std::size_t from = 0;
    while (from < length) {
        const std::int64_t at = offset + static_cast<std::int64_t>(from);
        // The distance to the next boundary, a full 4096 when already on one, so count is at least
        // 1 and the loop ends. The offset must not be negative.
        const auto room = static_cast<std::size_t>(PieceBytes - at % PieceBytes);
        const std::size_t count = std::min(room, length - from);
        piece(from, count);
        from += count;
    }
}

// Lowest byte first whatever the machine's order; Reader::U puts the bytes together again.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void PutU64(std::vector<std::uint8_t>& out, std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Reads the journal's fields in order; any read past the end marks it incomplete.
class Reader
{
public:
    // Holds a view, not a copy: the bytes must outlive the reader and the spans that Bytes
    // returns.
    explicit Reader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}
    bool Ok() const { return m_ok; }
    // Reads a little-endian number of 1 to 8 bytes. A failed read gives 0, which is also a valid
    // value, so callers need Ok to tell them apart.
    std::uint64_t U(int bytes)
    {
        if (!Take(static_cast<std::size_t>(bytes)))
            return 0;
        std::uint64_t v = 0;
        // Take has already moved m_at past the field, so the field starts `bytes` before it.
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 |
                m_bytes[m_at - static_cast<std::size_t>(bytes) + static_cast<std::size_t>(i)];
        return v;
    }
    std::span<const std::uint8_t> Bytes(std::uint64_t n)
    {
        if (n > m_bytes.size() || !Take(static_cast<std::size_t>(n)))
            return {};
        return m_bytes.subspan(m_at - static_cast<std::size_t>(n), static_cast<std::size_t>(n));
    }
    std::size_t At() const { return m_at; }

private:
    bool Take(std::size_t n)
    {
        // A failure is permanent, so a caller can read several fields and test Ok once. m_at never
        // passes the size, so the subtraction cannot wrap.
        if (!m_ok || n > m_bytes.size() - m_at) {
            m_ok = false;
            return false;
        }
        m_at += n;
        return true;
    }
    std::span<const std::uint8_t> m_bytes;
    std::size_t m_at = 0;
    bool m_ok = true;
};

[[noreturn]] void Fail(const std::string& path, const std::string& what, int error)
{
    throw FileError(path + ": " + what + ": " + std::strerror(error), error);
}

void WriteAll(int fd, const std::string& path, const std::uint8_t* data, std::size_t n,
              std::int64_t pos)
{
    std::size_t done = 0;
    while (done < n) {
        // pwrite may store fewer bytes than asked for, so the rest is written from where it
        // stopped.
        const ssize_t put =
            ::pwrite(fd, data + done, n - done, pos + static_cast<std::int64_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            Fail(path, "cannot write", errno);
        done += static_cast<std::size_t>(put);
    }
}

// `error` is 0 after a full read, else the errno. Bytes read before a failure are returned too, so
// test `error` first. O_NOFOLLOW makes a symbolic link under the journal's name fail to open.
std::vector<std::uint8_t> ReadAll(const std::string& path, int& error)
{
    std::vector<std::uint8_t> bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        error = errno;
        return bytes;
    }
    std::uint8_t block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
    ::close(fd);
    return bytes;
}

// Flushes a folder's entries: a journal created (or removed) there survives a power cut.
void SyncFolderOf(const std::string& path)
{
    // Flushing a file does not flush its folder entry. This is best effort: a folder that cannot
    // be opened or flushed is no error.
    const int fd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

std::string InFolderOf(const std::string& journal, const std::string& name)
{
    const std::string folder = FolderOf(journal);
    return folder == "/" ? "/" + name : folder + "/" + name;
}

} // namespace

// Each range's Changed must be at least as long as its Original. `target` must be the file's own
// path, not a link, because rolling back opens the stored name with O_NOFOLLOW.
std::string WriteJournal(const std::string& target, const std::vector<JournalRange>& ranges)
{
    struct stat info
    {
    };
    if (::stat(target.c_str(), &info) != 0)
        Fail(target, "cannot read its state", errno);
    // Room for reserve. The fixed fields take 56 bytes, and a range takes 12 plus its checks. A
    // range off the boundaries can have one piece more than counted here (offset 4095, length 2:
    // two pieces, not one); the spare 4 of the 16 cover its check.
    std::size_t total = 64 + FileNamePart(target).size();
    for (const JournalRange& range : ranges)
        total += 16 + range.Original.size() + 4 * (range.Original.size() / PieceBytes + 1);
    std::vector<std::uint8_t> bytes;
    bytes.reserve(total);
    bytes.insert(bytes.end(), Magic, Magic + sizeof Magic);
    PutU32(bytes, Version);
    PutU64(bytes, static_cast<std::uint64_t>(info.st_dev));
    PutU64(bytes, static_cast<std::uint64_t>(info.st_ino));
    PutU64(bytes, static_cast<std::uint64_t>(info.st_size));
    // The name without its folder: the journal lies beside the target and is resolved from there,
    // so renaming the folder does no harm.
    const std::string name = FileNamePart(target);
    PutU32(bytes, static_cast<std::uint32_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
    PutU64(bytes, ranges.size());
    for (const JournalRange& range : ranges) {
        PutU64(bytes, static_cast<std::uint64_t>(range.Offset));
        PutU32(bytes, static_cast<std::uint32_t>(range.Original.size()));
        // The old bytes are stored whole and can be compared directly; the new ones are recognised
        // later only by these checks.
        ForEachPiece(range.Offset, range.Original.size(), [&](std::size_t from, std::size_t n) {
            PutU32(bytes, RangeCheck(range.Changed.subspan(from, n)));
        });
        bytes.insert(bytes.end(), range.Original.begin(), range.Original.end());
    }
    // Computed before it is appended, so it covers everything ahead of itself.
    PutU64(bytes, Checksum(bytes.data(), bytes.size()));

    const std::string journal = MakeTempFileName(FolderOf(target), JournalPrefix);
    const int fd = ::open(journal.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // Saved first, since unlink may change errno.
        const int error = errno;
        ::unlink(journal.c_str());
        Fail(journal, "cannot open", error);
    }
    try {
        WriteAll(fd, journal, bytes.data(), bytes.size(), 0);
        if (::fsync(fd) != 0)
            Fail(journal, "cannot flush to the disk", errno);
    } catch (...) {
        ::close(fd);
        ::unlink(journal.c_str());
        throw;
    }
    ::close(fd);
    // Comes before the caller touches the target; otherwise a power cut could leave a half-changed
    // file with no journal to be found.
    SyncFolderOf(journal);
    return journal;
}

// A journal already gone counts as removed. The target is not flushed here, so its data must be on
// the disk first. Without syncFolder, a power cut may bring the journal back.
void RemoveJournal(const std::string& journal, bool syncFolder)
{
    if (::unlink(journal.c_str()) != 0 && errno != ENOENT)
        Fail(journal, "cannot remove", errno);
    if (syncFolder)
        SyncFolderOf(journal);
}

// A Reason means that journal and file were both left alone; an exception leaves the journal in
// place. A roll-back that is itself cut off can be repeated, as each piece still holds old or new
// bytes.
JournalRecovery RollBackJournal(const std::string& journal)
{
    JournalRecovery result;
    int error = 0;
    const std::vector<std::uint8_t> bytes = ReadAll(journal, error);
    if (error != 0)
        Fail(journal, "cannot read", error);
    Reader in(bytes);
    // A name of ours with other contents is not a journal (never written by us): left alone. One
    // cut off inside the magic is ours, killed as it began.
    const std::size_t lead = std::min(bytes.size(), sizeof Magic);
    // An empty file passes this test and is discarded below: its process died between creating the
    // journal and writing it.
    if (lead > 0 && std::memcmp(bytes.data(), Magic, lead) != 0) {
        result.Reason = "not a journal";
        return result;
    }
    const auto magic = in.Bytes(sizeof Magic);
    const bool ours = in.Ok() && magic.size() == sizeof Magic;
    const std::uint64_t version = in.U(4);
    const std::uint64_t device = in.U(8), inode = in.U(8), size = in.U(8);
    const auto name = in.Bytes(in.U(4));
    const std::uint64_t count = in.U(8);
    std::vector<JournalRange> ranges;
    std::vector<std::uint32_t> checks; // of every range's pieces, in order
    // The checksum is tested only after parsing, so count may be garbage here; Ok stops the loop
    // when the bytes run out.
    for (std::uint64_t i = 0; in.Ok() && i < count; ++i) {
        JournalRange range;
        range.Offset = static_cast<std::int64_t>(in.U(8));
        const auto length = static_cast<std::size_t>(in.U(4));
        // Leaving early makes ranges.size() differ from count, so the journal is judged
        // incomplete.
        if (range.Offset < 0 || length > bytes.size())
            break;
        ForEachPiece(range.Offset, length, [&](std::size_t, std::size_t) {
            checks.push_back(static_cast<std::uint32_t>(in.U(4)));
        });
        range.Original = in.Bytes(length);
        ranges.push_back(range);
    }
    // Taken before the checksum is read, to match what WriteJournal hashed.
    const std::size_t covered = in.At();
    const std::uint64_t checksum = in.U(8);
    const bool complete = ours && version == Version && in.Ok() && ranges.size() == count &&
                          in.At() == bytes.size() && checksum == Checksum(bytes.data(), covered);
    if (!complete) {
        // Written up to a crash, never flushed as a whole: the change had not begun.
        RemoveJournal(journal);
        result.Outcome = JournalOutcome::Discarded;
        return result;
    }
    const std::string_view fileName(reinterpret_cast<const char*>(name.data()), name.size());
    if (fileName.empty() || fileName.find('/') != std::string_view::npos || fileName == "." ||
        fileName == "..") {
        result.Reason = "the journal names no file of its folder";
        return result;
    }
    result.Target = InFolderOf(journal, std::string(fileName));
    const int fd = ::open(result.Target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        result.Reason = std::string("cannot open the file: ") + std::strerror(errno);
        return result;
    }
    struct stat info
    {
    };
    // A file replaced by renaming has another inode even under the same name. The size must match
    // too, since rolling back restores bytes, not a length.
    const bool same = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
                      static_cast<std::uint64_t>(info.st_dev) == device &&
                      static_cast<std::uint64_t>(info.st_ino) == inode &&
                      static_cast<std::uint64_t>(info.st_size) == size;
    bool inside = true;
    for (const JournalRange& range : ranges)
        inside = inside && range.Offset >= 0 &&
                 static_cast<std::uint64_t>(range.Offset) + range.Original.size() <= size;
    if (!same || !inside) {
        ::close(fd);
        result.Reason = !same ? "the file is no longer the one the journal was written for"
                              : "the journal's ranges lie outside the file";
        return result;
    }
    // Each piece of a range holds its old bytes or its new ones (the change stopped somewhere
    // between); anything else was written by someone else since, whose work a roll-back would
    // undo.
    std::vector<std::uint8_t> now;
    // Runs on across the ranges, in step with the order in which checks was filled.
    std::size_t check = 0;
    bool foreign = false;
    for (const JournalRange& range : ranges) {
        now.resize(range.Original.size());
        if (::pread(fd, now.data(), now.size(), range.Offset) != static_cast<ssize_t>(now.size())) {
            ::close(fd);
            result.Reason = "the file cannot be read";
            return result;
        }
        ForEachPiece(range.Offset, now.size(), [&](std::size_t from, std::size_t n) {
            const auto piece = std::span<const std::uint8_t>(now).subspan(from, n);
            const auto old = range.Original.subspan(from, n);
            if (!std::equal(piece.begin(), piece.end(), old.begin(), old.end()) &&
                RangeCheck(piece) != checks[check])
                foreign = true;
            ++check;
        });
    }
    // Decided after all ranges are compared and before the first write, so a refused file is not
    // partly restored.
    if (foreign) {
        ::close(fd);
        result.Reason = "the file was changed since by another program";
        return result;
    }
    try {
        for (const JournalRange& range : ranges)
            WriteAll(fd, result.Target, range.Original.data(), range.Original.size(), range.Offset);
        if (::fsync(fd) != 0)
            Fail(result.Target, "cannot flush to the disk", errno);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    // Only after the flush: until the old bytes are on the disk, the journal is still needed.
    RemoveJournal(journal);
    result.Outcome = JournalOutcome::RolledBack;
    return result;
}

} // namespace mevrada
