#include "jobs/in_place_change.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#include "analysis/analyser.h"
#include "analysis/frame_gains.h"
#include "analysis/frame_header.h"
#include "analysis/lame_tag.h"
#include "base/file_error.h"
#include "base/journal.h"
#include "base/large_files.h"
#include "jobs/analyser_calls.h"
#include "jobs/gain.h"
#include "jobs/mp3_writer.h"
#include "jobs/output_file.h"
#include "jobs/output_frames.h"

namespace mevrada {
namespace {

std::atomic<bool> InPlaceEnabled{true};

std::mutex HookLock;
std::function<void(InPlaceMoment, std::size_t)> Hook;

void At(InPlaceMoment moment, std::size_t ranges = 0)
{
    std::function<void(InPlaceMoment, std::size_t)> hook;
    {
        const std::lock_guard<std::mutex> lock(HookLock);
        hook = Hook;
    }
    if (hook)
        hook(moment, ranges);
}

// Patched ranges are written in blocks of at most this many bytes, when no more than
// PatchGapBytes lie between neighbours (frames are at most 2881 bytes long).
constexpr std::size_t PatchBlockBytes = 256 << 10;
constexpr std::size_t PatchGapBytes = 4096;

// The walk looks for a pause or a cancel once per this many frames, as the runner's gain step.
constexpr std::int64_t FramesPerYield = 64;

void WriteRange(int fd, const std::string& path, std::int64_t offset,
                std::span<const std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                                     offset + static_cast<std::int64_t>(done));
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0) {
            const int error = errno;
            throw FileError(path + ": cannot write: " + std::strerror(error), error);
        }
        done += static_cast<std::size_t>(put);
    }
}

void ReadRange(int fd, const std::string& path, std::int64_t offset, std::span<std::uint8_t> bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + done, bytes.size() - done,
                                    offset + static_cast<std::int64_t>(done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            const int error = got < 0 ? errno : EIO;
            throw FileError(path + ": cannot read: " + std::strerror(error), error);
        }
        done += static_cast<std::size_t>(got);
    }
}

// Puts the old bytes of every range back and flushes them; false when that fails.
bool RollBack(int fd, const std::string& path, const InPlacePatch& patch) noexcept
{
    try {
        for (const InPlacePatch::Range& range : patch.Ranges())
            WriteRange(fd, path, range.Offset, patch.Before(range));
        return ::fsync(fd) == 0;
    } catch (...) {
        return false;
    }
}

// The first GainBytesNeeded bytes of a Layer III frame the gain step reaches, with its number
// among those frames (e of the gain step).
struct GainFrame
{
    std::int64_t Offset = 0;
    std::int64_t Index = 0;
    std::array<std::uint8_t, MaxGainBytes> Bytes{};
};

bool Wanted(const JobStacker& job)
{
    return job.Fade == 1 || (job.Normalise == 1 && job.GainChange != 0);
}

std::vector<std::uint8_t> ReadRange(const ByteFile& file, std::int64_t from, std::int64_t count)
{
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(count));
    if (file.ReadAt(from, bytes.data(), bytes.size()) != bytes.size())
        throw FileError(file.Path() + ": the file ended early (it changed since it was read)");
    return bytes;
}

// CRC-16 of the LAME tag's music, the bytes from `from` to `to`, as they are once `changes`
// (ranges in that stretch) are written.
std::uint16_t MusicCrcAfter(const ByteFile& file, std::int64_t from, std::int64_t to,
                            const InPlacePatch& changes)
{
    std::vector<std::uint8_t> block(1 << 18);
    const std::vector<InPlacePatch::Range>& ranges = changes.Ranges();
    auto next = ranges.begin();
    std::uint16_t crc = 0;
    for (std::int64_t at = from; at < to;) {
        const auto count = static_cast<std::size_t>(
            std::min<std::int64_t>(to - at, static_cast<std::int64_t>(block.size())));
        if (file.ReadAt(at, block.data(), count) != count)
            throw FileError(file.Path() + ": the file ended early (it changed since it was read)");
        const std::int64_t end = at + static_cast<std::int64_t>(count);
        // The changed bytes over the old ones; a range may run on into the next block.
        for (auto r = next; r != ranges.end() && r->Offset < end; ++r) {
            const std::int64_t lo = std::max(r->Offset, at);
            const std::int64_t hi = std::min(r->Offset + static_cast<std::int64_t>(r->Length), end);
            if (lo < hi) {
                const auto after = changes.After(*r);
                std::copy(after.begin() + (lo - r->Offset), after.begin() + (hi - r->Offset),
                          block.begin() + (lo - at));
            }
        }
        while (next != ranges.end() &&
               next->Offset + static_cast<std::int64_t>(next->Length) <= end)
            ++next;
        crc = LameCrc16(std::span(block.data(), count), crc);
        at = end;
    }
    return crc;
}

} // namespace

void InPlacePatch::Change(std::int64_t offset, std::span<const std::uint8_t> before,
                          std::span<const std::uint8_t> after)
{
    const std::size_t n = std::min(before.size(), after.size());
    std::size_t first = 0;
    while (first < n && before[first] == after[first])
        ++first;
    if (first == n)
        return;
    std::size_t last = n;
    while (before[last - 1] == after[last - 1])
        --last;
    m_ranges.push_back({offset + static_cast<std::int64_t>(first), m_after.size(), last - first});
    m_before.insert(m_before.end(), before.begin() + static_cast<std::ptrdiff_t>(first),
                    before.begin() + static_cast<std::ptrdiff_t>(last));
    m_after.insert(m_after.end(), after.begin() + static_cast<std::ptrdiff_t>(first),
                   after.begin() + static_cast<std::ptrdiff_t>(last));
}

InPlacePatch InPlacePatch::Between(std::span<const std::uint8_t> before,
                                   std::span<const std::uint8_t> after)
{
    constexpr std::size_t Join = 16;
    InPlacePatch patch;
    const std::size_t n = std::min(before.size(), after.size());
    for (std::size_t i = 0; i < n;) {
        if (before[i] == after[i]) {
            ++i;
            continue;
        }
        std::size_t end = i + 1; // one past the last difference so far
        for (std::size_t k = end; k < n && k < end + Join; ++k)
            if (before[k] != after[k])
                end = k + 1;
        patch.Change(static_cast<std::int64_t>(i), before.subspan(i, end - i),
                     after.subspan(i, end - i));
        i = end;
    }
    return patch;
}

void ApplyInPlace(const std::string& path, const InPlacePatch& patch,
                  const std::function<void()>& check)
{
    if (patch.Empty())
        return;
    At(InPlaceMoment::BeforeJournal);
    // Opened before the journal exists: a file this user may not write fails here, untouched.
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        const int error = errno;
        throw FileError(path + ": cannot open for writing: " + std::strerror(error), error);
    }
    std::string journal;
    try {
        std::vector<JournalRange> ranges;
        ranges.reserve(patch.Ranges().size());
        for (const InPlacePatch::Range& range : patch.Ranges())
            ranges.push_back({range.Offset, patch.Before(range), patch.After(range)});
        journal = WriteJournal(path, ranges);
    } catch (...) {
        ::close(fd);
        throw;
    }
    try {
        At(InPlaceMoment::JournalWritten);
        // Ranges close together (the side information of every frame) go out as one block:
        // the bytes between them are read and written back as they are, so that a block costs
        // two system calls, not one per frame. A lone range (a tag) is written by itself.
        const std::vector<InPlacePatch::Range>& ranges = patch.Ranges();
        std::vector<std::uint8_t> block;
        std::size_t written = 0;
        for (std::size_t i = 0; i < ranges.size();) {
            const std::int64_t from = ranges[i].Offset;
            std::size_t end = i + 1;
            while (end < ranges.size() &&
                   ranges[end].Offset + static_cast<std::int64_t>(ranges[end].Length) - from <=
                       static_cast<std::int64_t>(PatchBlockBytes) &&
                   ranges[end].Offset - (ranges[end - 1].Offset +
                                         static_cast<std::int64_t>(ranges[end - 1].Length)) <=
                       static_cast<std::int64_t>(PatchGapBytes))
                ++end;
            if (end == i + 1) {
                WriteRange(fd, path, from, patch.After(ranges[i]));
            } else {
                const InPlacePatch::Range& last = ranges[end - 1];
                block.resize(static_cast<std::size_t>(
                    last.Offset + static_cast<std::int64_t>(last.Length) - from));
                ReadRange(fd, path, from, block);
                for (std::size_t k = i; k < end; ++k) {
                    const auto bytes = patch.After(ranges[k]);
                    std::copy(bytes.begin(), bytes.end(),
                              block.begin() + (ranges[k].Offset - from));
                }
                WriteRange(fd, path, from, block);
            }
            written += end - i;
            i = end;
            At(InPlaceMoment::RangeWritten, written);
        }
        At(InPlaceMoment::Patched);
        // The disk starts writing the changed pages now, while the check reads them back from
        // memory; the flush then has less to wait for. (Only a start: a failure to start it is
        // the flush's to report.)
        (void)::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
        check();
        if (::fsync(fd) != 0) {
            const int error = errno;
            throw FileError(path + ": cannot flush to the disk: " + std::strerror(error), error);
        }
        At(InPlaceMoment::Checked);
    } catch (const std::exception& failure) {
        const bool restored = RollBack(fd, path, patch);
        ::close(fd);
        if (!restored)
            throw FileError(std::string(failure.what()) +
                            "; the old bytes could not be put back "
                            "now: the next run restores them from " +
                            journal);
        try {
            RemoveJournal(journal);
        } catch (const FileError&) {
            // The file holds its old bytes; the journal that is left only repeats them.
        }
        throw FileError(failure.what());
    }
    ::close(fd);
    // The new bytes are on the disk: a journal that a power cut brings back would only take the
    // file back to its old version, so the folder need not be flushed for its removal.
    RemoveJournal(journal, false);
}

bool ChangeInPlace(JobStacker& job, const InPlaceRun& run)
{
    if (!InPlaceEnabled.load(std::memory_order_relaxed))
        return false;
    // One job that makes the whole output from its own source: a leading tag (copied or
    // rendered), the frames, the tags after them and an ID3 v1 tag; no header frame made anew,
    // no cut, nothing decoded.
    if (job.ReplacesSource != 1 || job.FinishOutput != 1 || job.SourceFile != job.DestFile ||
        job.CopyAudio != 1 || job.WholeFrames != 1 || job.Exact == 1 || !job.LeadFiller.empty() ||
        job.VbrHeader != job.VbrSeekInfo || job.WavJob == 1 || job.CatalogRow == 1 ||
        job.AudioLength <= 0)
        return false;
    // A header frame made anew counts the frames the copy gives it from the scan's index.
    const bool headerFrame = job.VbrHeader == 1;
    if (headerFrame && (job.SourceFrames == nullptr || job.SectionFrames <= 0))
        return false;
    const std::string& path = job.DestFile;
    struct stat info
    {
    };
    // A file with other names keeps its old content under them, as the copy and rename leaves
    // it: only a file with one name is changed in place.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1)
        return false;
    const std::int64_t tagBytes =
        job.CopyTagV2 != 1
            ? 0
            : (job.TagV2 != nullptr ? static_cast<std::int64_t>(job.TagV2->size()) : job.TagV2Size);
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> oldHeader;
    std::function<void(std::uint16_t)> fillMusicCrc;
    if (headerFrame) {
        header = MakeVbrHeaderFrame(job);
        if (header.size() < VbrHeaderCountBytes(job, static_cast<std::size_t>(VbrXingOffset(job))))
            return false;
    }
    const bool tagV1 = job.WriteTagV1 == 1 && TagV1HasContent(job);
    const std::int64_t audioEnd = job.AudioOffset + job.AudioLength;
    const std::int64_t size = audioEnd + job.TrailingTagsLength + (tagV1 ? 128 : 0);
    const bool gain = Wanted(job);
    // Every byte of the output at the offset it has in the source: the frames where they are,
    // the file as long as it is. The gain step then covers exactly the frames.
    if (tagBytes + static_cast<std::int64_t>(header.size()) != job.AudioOffset ||
        size != info.st_size || job.TrailingTagsOffset < 0 ||
        job.TrailingTagsOffset + job.TrailingTagsLength > info.st_size ||
        (gain && job.GainSpan != job.AudioLength))
        return false;

    ByteFile source;
    source.OpenRead(path);
    InPlacePatch patch;
    // The leading tag: a rendered one of the old size replaces the old bytes.
    if (job.CopyTagV2 == 1 && job.TagV2 != nullptr && tagBytes > 0) {
        const std::vector<std::uint8_t> old = ReadRange(source, 0, tagBytes);
        patch.Change(0, old, *job.TagV2);
        if (!patch.Empty())
            run.Step("Writing ID3v2 Tag...");
    }

    // The header frame with the counts of the frames after it, the frames back to back from the
    // end of the header frame to the end of the audio.
    if (headerFrame) {
        OutputFrames starts;
        starts.AddRun(job.AudioOffset, job, job.FirstFrame, job.SectionFrames);
        const std::int64_t n = starts.size();
        const std::vector<std::int64_t> wanted = SeekTableFrames(n);
        std::vector<std::int64_t> offsets;
        for (const std::int64_t j : wanted)
            offsets.push_back(starts.Start(j));
        const auto offsetOf = [&](std::int64_t j) {
            const auto found = std::lower_bound(wanted.begin(), wanted.end(), j);
            return offsets[static_cast<std::size_t>(found - wanted.begin())] - tagBytes;
        };
        FillVbrHeaderCounts(job, header, static_cast<std::size_t>(VbrXingOffset(job)), n,
                            audioEnd - tagBytes, offsetOf);
        // A LAME tag's music CRC is known once the gain changes are: it is filled in then.
        if (job.WriteLame == 1)
            fillMusicCrc = [&](std::uint16_t crc) {
                const auto at = static_cast<std::size_t>(LameTagOffsetIn(job));
                header[at + lame::MusicCrc] = static_cast<std::uint8_t>(crc >> 8);
                header[at + lame::MusicCrc + 1] = static_cast<std::uint8_t>(crc);
                SealLameTag(std::span(header).first(at + lame::Size), at);
            };
        oldHeader = ReadRange(source, tagBytes, static_cast<std::int64_t>(header.size()));
        run.Step("Creating VBR Header...");
    }

    // The frames (their changes kept apart until the header frame's are added before them):
    // one walk reads the gains of every Layer III frame in the span, as the gain
    // step walks its output (which at that point ends with the frames).
    std::int64_t framesWalked = 0;
    InPlacePatch framePatch;
    if (gain) {
        run.Step(job.Normalise == 1 ? "Normalising MP3..." : "Fading MP3...");
        // Without a measuring pass each frame's new gains are known as it is read; with one,
        // the frames' gain bytes are kept until the pass has its average and its last frame.
        const bool measuring = job.MeasureGain == 1 || (job.Fade == 1 && job.FadeOutFrames > 0);
        std::vector<GainFrame> frames;
        if (!measuring)
            job.GainChange = std::clamp(job.GainChange, -MaxGainChange, MaxGainChange);
        // About one frame per 400 bytes, each changing about 30 bytes.
        framePatch.Reserve(static_cast<std::size_t>(job.AudioLength / 400),
                           static_cast<std::size_t>(job.AudioLength / 12));
        const auto adjust = [&](const GainFrame& f) {
            const FrameHeader h = FrameHeader::Decode(f.Bytes.data());
            FrameGains gains = ReadFrameGains(h, f.Bytes.data());
            const int change = job.Normalise == 1 ? job.GainChange : 0;
            for (int i = 0; i < gains.Count; ++i)
                gains.Values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                    AdjustedGain(job, gains.Values[static_cast<std::size_t>(i)], f.Index, change));
            std::array<std::uint8_t, MaxGainBytes> changed = f.Bytes;
            // The CRC covers the side information: it is refreshed.
            WriteFrameGains(h, changed.data(), gains);
            const auto n = static_cast<std::size_t>(GainBytesNeeded(h));
            framePatch.Change(f.Offset, std::span(f.Bytes).first(n), std::span(changed).first(n));
        };
        AnalysisFile walker;
        walker.Open(path);
        MPEGData frame;
        frame.FileName = path;
        std::int64_t position = job.AudioOffset;
        std::int64_t e = -1;
        GainFrame read;
        for (;; ++framesWalked) {
            if (framesWalked % FramesPerYield == 0) {
                run.Yield();
                run.Progress(
                    static_cast<double>(std::max<std::int64_t>(0, position - job.AudioOffset)) /
                    static_cast<double>(job.AudioLength) * 0.8);
            }
            std::int64_t frameStart = 0;
            if (!WalkStep(walker, frame, position, audioEnd, frameStart))
                break;
            if (frameStart < 0 || frameStart + 4 > audioEnd)
                continue;
            std::uint8_t header[4];
            walker.Read(frameStart, header, sizeof header);
            const FrameHeader h = FrameHeader::Decode(header);
            if (!h.HasGlobalGain())
                continue;
            ++e;
            const int need = GainBytesNeeded(h);
            if (frameStart + need > audioEnd)
                continue; // side information cut off by the end of the frames
            GainFrame& kept = measuring ? frames.emplace_back() : read;
            kept.Offset = frameStart;
            kept.Index = e;
            walker.Read(frameStart, kept.Bytes.data(), static_cast<std::size_t>(need));
            if (!measuring)
                adjust(kept);
        }
        walker.Close();
        if (measuring) {
            std::int64_t total = 0;
            for (const GainFrame& f : frames) {
                const FrameGains gains =
                    ReadFrameGains(FrameHeader::Decode(f.Bytes.data()), f.Bytes.data());
                total += gains.Sum() / gains.Count;
            }
            if (job.MeasureGain == 1) {
                job.MeasureGain = 0;
                job.GainChange =
                    e < 0 ? 0
                          : QuantiseGainChange(TargetGain -
                                               static_cast<int>(static_cast<double>(total) /
                                                                static_cast<double>(e + 1)));
            }
            if (job.Fade == 1 && job.FadeOutFrames > 0)
                job.FadeOutStart =
                    static_cast<std::int32_t>(std::max<std::int64_t>(0, e - job.FadeOutFrames));
            job.GainChange = std::clamp(job.GainChange, -MaxGainChange, MaxGainChange);
            for (const GainFrame& f : frames)
                adjust(f);
        }
    }

    if (headerFrame) {
        if (fillMusicCrc)
            fillMusicCrc(MusicCrcAfter(source, tagBytes + static_cast<std::int64_t>(header.size()),
                                       audioEnd, framePatch));
        patch.Change(tagBytes, oldHeader, header);
    }
    for (const InPlacePatch::Range& range : framePatch.Ranges())
        patch.Change(range.Offset, framePatch.Before(range), framePatch.After(range));

    // After the frames: the tags between them and the ID3 v1 tag as the copy writes them,
    // over what the file holds there.
    std::vector<std::uint8_t> tail =
        ReadRange(source, job.TrailingTagsOffset, job.TrailingTagsLength);
    if (tagV1) {
        const auto tag = MakeTagV1(job);
        tail.insert(tail.end(), tag.begin(), tag.end());
        run.Step("Copying ID3v1 Tag...");
    }
    const std::vector<std::uint8_t> oldTail = ReadRange(source, audioEnd, info.st_size - audioEnd);
    patch.Change(audioEnd, oldTail, tail);
    source.Close();

    // The check of every replacement: the changed file reads back as MPEG audio with the same
    // frames where they were, the bytes written as meant (one walk of the frames).
    const auto check = [&] {
        const auto refuse = [&](const std::string& why) {
            throw FileError(path + ": not rewritten, " + why + "; the file is left as it was");
        };
        AnalysisFile file;
        MPEGData written;
        AnalysisProblem problem;
        if (AnalyseFile(file, path, written, problem) != ValidMpegFile)
            refuse("its new version is not valid MPEG audio (" + problem.Reason + ")");
        if (written.AudioStart != job.AudioOffset || written.AudioEnd != audioEnd)
            refuse("its new version's frames would not lie where they were");
        file.Open(path);
        const std::vector<InPlacePatch::Range>& ranges = patch.Ranges();
        auto next = ranges.begin();
        std::vector<std::uint8_t> bytes;
        const auto compareUpTo = [&](std::int64_t end) {
            for (; next != ranges.end() && next->Offset + static_cast<std::int64_t>(next->Length) <=
                                               std::min(end, file.Size());
                 ++next) {
                bytes.resize(next->Length);
                file.Read(next->Offset, bytes.data(), bytes.size());
                const auto meant = patch.After(*next);
                if (!std::equal(bytes.begin(), bytes.end(), meant.begin(), meant.end()))
                    refuse("its changed bytes did not read back as written");
            }
        };
        if (gain) {
            MPEGData frame;
            frame.FileName = path;
            std::int64_t position = job.AudioOffset;
            std::int64_t frames = 0;
            for (std::int64_t frameStart = 0;
                 WalkStep(file, frame, position, audioEnd, frameStart);) {
                if ((frames % FramesPerYield) == 0)
                    run.Progress(0.8 + 0.2 *
                                           static_cast<double>(std::max<std::int64_t>(
                                               0, frameStart - job.AudioOffset)) /
                                           static_cast<double>(job.AudioLength));
                ++frames;
                compareUpTo(frameStart);
            }
            if (frames != framesWalked)
                refuse("its new version would hold " + std::to_string(frames) + " of its " +
                       std::to_string(framesWalked) + " audio frames");
        }
        compareUpTo(file.Size());
        if (next != ranges.end())
            refuse("its changed bytes did not read back as written");
    };
    // The last yield point: from here the change is made whole, or not at all.
    run.Yield();
    ApplyInPlace(path, patch, check);
    run.Progress(1.0);
    return true;
}

void UseChangesInPlace(bool use)
{
    InPlaceEnabled.store(use, std::memory_order_relaxed);
}

bool ChangesInPlaceAllowed()
{
    return InPlaceEnabled.load(std::memory_order_relaxed);
}

void SetInPlaceHook(std::function<void(InPlaceMoment, std::size_t)> hook)
{
    const std::lock_guard<std::mutex> lock(HookLock);
    Hook = std::move(hook);
}

} // namespace mevrada
