// The MP3 steps of a job: the leading tag, the header frame, the copy of the frames (and of the
// lead of an exact cut), the gain change, the seek table and the trailing tags.
#include "jobs/runner.h"

#include <algorithm>
#include <span>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "analysis/frame_gains.h"
#include "analysis/frame_walk.h"
#include "analysis/lame_tag.h"
#include "analysis/mpeg_tables.h"
#include "analysis/xing_header.h"
#include "base/file_error.h"
#include "base/process_messages.h"
#include "jobs/analyser_calls.h"
#include "jobs/gain.h"
#include "jobs/mp3_writer.h"
#include "jobs/output_window.h"

namespace mevrada::runner {

void Runner::Append(const void* data, std::size_t count)
{
    m_output.WriteAt(m_outputSize, data, count);
    m_outputSize += static_cast<std::int64_t>(count);
}

void Runner::Copy(const JobStacker& job, std::int64_t from, std::int64_t count)
{
    const std::int64_t total = count;
    while (count > 0) {
        const auto want = static_cast<std::size_t>(std::min<std::int64_t>(count, CopyChunk));
        // One yield point per 4097-byte block, as if the blocks were copied one by one.
        for (std::size_t done = 0; done < want; done += CopyBlock)
            Yield();
        const std::size_t got = m_output.CopyFrom(m_input, from, m_outputSize, want, m_buffer);
        m_outputSize += static_cast<std::int64_t>(got);
        if (got < want)
            throw FileError(job.SourceFile +
                            ": the file ended before the data to copy (it changed since it was "
                            "read)");
        from += static_cast<std::int64_t>(got);
        count -= static_cast<std::int64_t>(got);
        ShowProgress(static_cast<double>(total - count) / static_cast<double>(total));
    }
}

void Runner::GainPass(JobStacker& job, std::int64_t start, std::int64_t lead, bool measuring)
{
    AnalysisFile walker;
    walker.Open(job.TempFile);
    MPEGData frame;
    frame.FileName = job.TempFile;
    // The output is read, changed and written back a window of several MB at a time: the frames
    // in the window are changed in memory, with no system call per frame.
    OutputWindow window(m_output, m_outputSize - start);
    if (!measuring)
        job.GainChange = std::clamp(job.GainChange, -MaxGainChange, MaxGainChange);
    const int change = job.Normalise == 1 ? job.GainChange : 0;
    std::int64_t position = start;
    // Frames an exact cut writes before its section count below 0: they take the section's
    // change (a fade-in's silence), and only the section's frames are measured.
    std::int64_t e = -1 - lead;
    std::int64_t total = 0;
    for (std::int64_t walked = 0;; ++walked) {
        if (walked % GainFramesPerYield == 0)
            Yield();
        std::int64_t frameStart = 0;
        if (!WalkStep(walker, frame, position, m_outputSize, frameStart))
            break;
        // Job building asks for gain work on Layer III streams only; a frame of another layer
        // inside such a stream keeps its bytes (it has no global_gain). Each Layer III frame is
        // read with the side information layout of its own version.
        std::uint8_t* bytes = window.At(frameStart, 4);
        if (bytes == nullptr)
            continue;
        const FrameHeader h = FrameHeader::Decode(bytes);
        if (!h.HasGlobalGain())
            continue;
        ++e;
        bytes = window.At(frameStart, static_cast<std::size_t>(GainBytesNeeded(h)));
        if (bytes == nullptr)
            continue; // side information cut off by the end of the file
        FrameGains gains = ReadFrameGains(h, bytes);
        if (measuring) {
            if (e >= 0)
                total += gains.Sum() / gains.Count;
            continue;
        }
        for (int i = 0; i < gains.Count; ++i)
            gains.Values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                AdjustedGain(job, gains.Values[static_cast<std::size_t>(i)], e, change));
        // The new gains lie in the side information, which the CRC covers: it is refreshed.
        WriteFrameGains(h, bytes, gains);
        window.MarkChanged();
    }
    window.Flush();
    if (measuring) {
        if (job.MeasureGain == 1) {
            job.MeasureGain = 0;
            // No frame, no average: the adjusting pass changes nothing.
            job.GainChange =
                e < 0
                    ? 0
                    : QuantiseGainChange(TargetGain - static_cast<int>(static_cast<double>(total) /
                                                                       static_cast<double>(e + 1)));
        }
        // The fade-out ends on the last frame of the span as written (e is its index), however
        // many frames the plan expected.
        if (job.Fade == 1 && job.FadeOutFrames > 0)
            job.FadeOutStart =
                static_cast<std::int32_t>(std::max<std::int64_t>(0, e - job.FadeOutFrames));
    }
}

void Runner::CopyTagV2(JobStacker& job)
{
    OpenOutput(job);
    // A tag rendered when the job was built (the source's with new texts, or a new one) takes
    // the place of the source's bytes.
    if (job.TagV2 != nullptr) {
        m_vbrFramePos = static_cast<std::int64_t>(job.TagV2->size());
        Append(job.TagV2->data(), job.TagV2->size());
        return;
    }
    OpenInput(job);
    m_vbrFramePos = job.TagV2Size;
    m_mp3Output = true;
    Copy(job, 0, job.TagV2Size);
}

void Runner::WriteVbrHeader(JobStacker& job)
{
    OpenOutput(job);
    const std::vector<std::uint8_t> frame = MakeVbrHeaderFrame(job);
    m_mp3Output = true;
    m_vbrFramePos = m_outputSize;
    m_xingPos = m_outputSize + VbrXingOffset(job);
    m_headerJob = job;
    Append(frame.data(), frame.size());
    m_frameStarts.clear();
    m_framesKnown = true;
}

std::vector<Runner::ByteRun> Runner::FrameRuns(const JobStacker& job,
                                               std::vector<std::int64_t>* frameStarts)
{
    AnalysisFile source;
    source.Open(job.SourceFile);
    const std::int64_t end = job.AudioOffset + job.AudioLength;
    if (end > source.Size())
        throw FileError(job.SourceFile +
                        ": the file ended before the data to copy (it changed since it was read)");
    // Whole frames back to back, as the scan found them: one run, and no byte of it to read.
    if (job.WholeFrames == 1 && frameStarts == nullptr) {
        if (job.AudioLength <= 0)
            return {};
        return {{job.AudioOffset, job.AudioLength}};
    }
    // Length of a whole frame starting at p and ending by `end`, or 0.
    const auto inRange = [&](std::int64_t pos, std::size_t count) -> const std::uint8_t* {
        return pos + static_cast<std::int64_t>(count) > end ? nullptr : source.View(pos, count);
    };
    const auto frameAt = [&](std::int64_t p) -> std::int64_t {
        if (p + 4 > end || source.ReadByte(p) != 0xFF)
            return 0;
        FrameWalker walker(inRange, p, end);
        WalkedFrame frame;
        return walker.Next(frame) && frame.End() <= end ? frame.Header.Length() : 0;
    };
    std::vector<ByteRun> runs;
    std::int64_t frames = 0;
    for (std::int64_t p = job.AudioOffset; p < end;) {
        if ((++frames & 1023) == 0)
            ProcessMessages();
        if (const std::int64_t length = frameAt(p); length > 0) {
            if (frameStarts != nullptr)
                frameStarts->push_back(p);
            if (!runs.empty() && runs.back().From + runs.back().Count == p)
                runs.back().Count += length;
            else
                runs.push_back({p, length});
            p += length;
            continue;
        }
        // Bytes that are no frame (damage, or data of another program): left out up to the
        // next frame that is followed by another one or ends the range.
        for (++p; p < end; ++p) {
            const std::int64_t length = frameAt(p);
            if (length > 0 && (p + length == end || frameAt(p + length) > 0))
                break;
        }
    }
    return runs;
}

void Runner::CopyLead(JobStacker& job)
{
    OpenInput(job);
    OpenOutput(job);
    // The silent frames, each a whole frame of its header's length.
    for (std::size_t at = 0; at + 4 <= job.LeadFiller.size();) {
        const std::int64_t length = FrameHeader::Decode(&job.LeadFiller[at]).Length();
        if (length <= 0 || at + static_cast<std::size_t>(length) > job.LeadFiller.size())
            break;
        if (m_framesKnown)
            m_frameStarts.push_back(m_outputSize);
        Append(&job.LeadFiller[at], static_cast<std::size_t>(length));
        at += static_cast<std::size_t>(length);
    }
    m_leadPos = m_outputSize;
    JobStacker lead = job;
    lead.AudioOffset = job.LeadOffset;
    lead.AudioLength = job.AudioOffset - job.LeadOffset;
    CopyFrames(lead, job.FirstFrame - job.LeadFrames, job.LeadFrames);
}

void Runner::CopyFrames(const JobStacker& job, std::int32_t firstFrame, std::int64_t frames)
{
    // Frames the scan found back to back are copied without a look at them, also under a header
    // frame: its seek table takes their starts from the scan's index.
    if (m_framesKnown && job.WholeFrames == 1 && job.SourceFrames && frames > 0) {
        m_frameStarts.AddRun(m_outputSize, job, firstFrame, frames);
        for (const ByteRun& run : FrameRuns(job))
            Copy(job, run.From, run.Count);
        return;
    }
    std::vector<std::int64_t> starts;
    const std::vector<ByteRun> runs = FrameRuns(job, m_framesKnown ? &starts : nullptr);
    auto next = starts.begin();
    for (const ByteRun& run : runs) {
        const std::int64_t at = m_outputSize;
        for (; next != starts.end() && *next < run.From + run.Count; ++next)
            m_frameStarts.push_back(at + (*next - run.From));
        Copy(job, run.From, run.Count);
    }
}

void Runner::CopyAudio(JobStacker& job)
{
    OpenInput(job);
    OpenOutput(job);
    // Only whole frames are copied, so that every output reads back as a stream of frames.
    m_mp3Output = true;
    const std::int64_t before = m_outputSize;
    CopyFrames(job, job.FirstFrame, job.SectionFrames);
    // A gain span of this job's audio covers what was copied of it.
    if (job.GainSpan == job.AudioLength)
        job.GainSpan = m_outputSize - before;
}

void Runner::ChangeGain(JobStacker& job)
{
    OpenOutput(job);
    if (job.GainSpan == -1)
        job.GainSpan = m_outputSize;
    std::int64_t start = std::max<std::int64_t>(0, m_outputSize - job.GainSpan);
    std::int64_t lead = 0;
    if (job.Exact == 1 && m_leadPos >= 0 && m_leadPos < start) {
        start = m_leadPos;
        lead = job.LeadFrames;
    }
    if (job.MeasureGain == 1 || (job.Fade == 1 && job.FadeOutFrames > 0))
        GainPass(job, start, lead, true);
    GainPass(job, start, lead, false);
}

void Runner::WriteSeekInfo(JobStacker& job)
{
    OpenOutput(job);
    const std::string& path = m_output.Path();
    const std::int64_t size = m_outputSize;

    // The header's byte count and seek table cover the frames only, from the VBR header frame
    // to the end of the last audio frame: a leading tag lies outside them. The copies gave every
    // frame's start after the header frame, so the output needs no walk.
    const std::int64_t base = m_vbrFramePos;
    const auto n = static_cast<std::int64_t>(m_frameStarts.size());
    const std::vector<std::int64_t> wanted = SeekTableFrames(n);
    std::vector<std::int64_t> offsets;
    for (const std::int64_t j : wanted)
        offsets.push_back(m_frameStarts.Start(j));
    const auto offsetOf = [&](std::int64_t j) {
        const auto found = std::lower_bound(wanted.begin(), wanted.end(), j);
        return offsets[static_cast<std::size_t>(found - wanted.begin())] - base;
    };
    for (int i = 0; i < 100; ++i)
        Yield();
    // The "Xing" marker lies where the job that wrote the header frame put it, and the frame
    // holds what that job asked for.
    const auto xingAt = static_cast<std::size_t>(m_xingPos - base);
    JobStacker header = m_headerJob ? *m_headerJob : job;
    std::vector<std::uint8_t> head(VbrHeaderCountBytes(header, xingAt));
    if (m_output.ReadAt(base, head.data(), head.size()) != head.size())
        throw FileError(path + ": the header frame could not be read back");
    // The LAME tag's music CRC covers the frames after the header frame as they now stand.
    if (header.WriteLame == 1)
        header.Lame.MusicCrc =
            MusicCrc(path, base + FrameHeader::Decode(head.data()).Length(), size);
    FillVbrHeaderCounts(header, head, xingAt, n, size - base, offsetOf);
    m_output.WriteAt(base, head.data(), head.size());
    m_headerJob.reset();
    m_vbrFramePos = 0;
    m_framesKnown = false;
    m_frameStarts.clear();
}

std::uint16_t Runner::MusicCrc(const std::string& path, std::int64_t from, std::int64_t to)
{
    // The music as it now stands in the output (the gain step may have changed it since the
    // copy, which the kernel made without handing the bytes through here).
    if (m_buffer.empty())
        m_buffer.resize(1 << 18);
    std::uint16_t crc = 0;
    for (std::int64_t at = from; at < to;) {
        Yield();
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(to - at, static_cast<std::int64_t>(m_buffer.size())));
        const std::size_t got = m_output.ReadAt(at, m_buffer.data(), want);
        if (got == 0)
            throw FileError(path + ": the frames written could not be read back");
        crc = LameCrc16(std::span(m_buffer.data(), got), crc);
        at += static_cast<std::int64_t>(got);
    }
    return crc;
}

void Runner::CopyTrailingTags(JobStacker& job)
{
    OpenInput(job);
    OpenOutput(job);
    Copy(job, job.TrailingTagsOffset, job.TrailingTagsLength);
}

void Runner::WriteTagV1(JobStacker& job)
{
    OpenOutput(job);
    const auto tag = MakeTagV1(job);
    Append(tag.data(), tag.size());
}

} // namespace mevrada::runner
