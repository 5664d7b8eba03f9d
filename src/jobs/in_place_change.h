#pragma once
// Changes made inside a file that keeps its size: a volume change or a fade (the global_gain
// fields and CRCs of the frames), a new ID3 v1 tag over the old one, a leading tag rendered to
// its old size. Only the bytes that change are written, in place, under the protection of an
// undo journal (base/journal.h): a run killed at any moment leaves a file that the next run's
// clean-up of leftovers (RemoveDeadTempFiles) rolls back to its old bytes, or the new file once
// the change is complete and checked. Changes that alter the size keep the copy to a temporary
// file and the rename.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_list.h"

namespace mevrada {

// The bytes a change gives a file, range by range, with the bytes they replace.
class InPlacePatch
{
public:
    // The region of `before.size()` bytes at offset becomes `after` (the same size): only the
    // bytes from the first to the last that differ are kept. Regions are added in increasing
    // offsets and do not overlap.
    void Change(std::int64_t offset, std::span<const std::uint8_t> before,
                std::span<const std::uint8_t> after);

    // Every difference between two versions of a file of one size: runs of changed bytes less
    // than 16 bytes apart make one range.
    static InPlacePatch Between(std::span<const std::uint8_t> before,
                                std::span<const std::uint8_t> after);

    // Room for this many ranges and bytes, so that a long file's patch grows without copies.
    void Reserve(std::size_t ranges, std::size_t bytes)
    {
        m_ranges.reserve(ranges);
        m_before.reserve(bytes);
        m_after.reserve(bytes);
    }

    struct Range
    {
        std::int64_t Offset;
        std::size_t At; // into the byte stores
        std::size_t Length;
    };
    const std::vector<Range>& Ranges() const { return m_ranges; }
    std::span<const std::uint8_t> Before(const Range& range) const
    {
        return std::span(m_before).subspan(range.At, range.Length);
    }
    std::span<const std::uint8_t> After(const Range& range) const
    {
        return std::span(m_after).subspan(range.At, range.Length);
    }
    bool Empty() const { return m_ranges.empty(); }
    std::size_t Bytes() const { return m_after.size(); }

private:
    std::vector<Range> m_ranges;
    std::vector<std::uint8_t> m_before;
    std::vector<std::uint8_t> m_after;
};

// Puts `patch` into the file at `path`: the journal of the old bytes written and flushed, the
// new bytes written and flushed, `check` run on the changed file, the journal removed. When
// anything fails (check throws FileError, a write fails) the old bytes are put back and the
// journal removed before FileError is thrown; if even that fails, the journal stays for the
// next run. An empty patch does nothing. Throws FileError naming `path`.
void ApplyInPlace(const std::string& path, const InPlacePatch& patch,
                  const std::function<void()>& check);

// What the runner lends the change of one job: a yield point (it may throw to cancel; the
// file is not touched before the last one), the step texts and the share of the job done.
struct InPlaceRun
{
    std::function<void()> Yield;
    std::function<void(std::string_view)> Step;
    std::function<void(double)> Progress;
};

// A Batch Mode job (ReplacesSource) whose output would have its source's size, with every
// frame at its old offset, made in place: the gain step, the ID3 v1 tag and a leading tag of
// the same size, byte for byte what the copy to a temporary file would give. Returns false,
// with nothing read or written but the file's state and its ends, when the job needs the
// copy instead (a cut, a tag that grows, shrinks, appears or goes, a new header frame, bytes
// between frames that the copy leaves out). Throws FileError, the file left as it was, when the
// change fails or the changed file does not read back as its frames.
bool ChangeInPlace(JobStacker& job, const InPlaceRun& run);

// Tests only: false sends every job to the copy (true, the default, changes in place where
// the job allows it), and the gain command's changes too (gain_rewrite.h).
void UseChangesInPlace(bool use);
bool ChangesInPlaceAllowed();

// Tests only: the moments of ApplyInPlace at which a test may stop the process, as a crash
// would. The hook is called with the moment and, for RangeWritten (after each write of the
// patch, a block of up to 256 KB or a lone range), the number of ranges written so far.
enum class InPlaceMoment
{
    BeforeJournal,
    JournalWritten,
    RangeWritten,
    Patched, // every range written, not yet flushed
    Checked, // the changed file read back and flushed; the journal not yet removed
};
void SetInPlaceHook(std::function<void(InPlaceMoment, std::size_t)> hook);

} // namespace mevrada
