#include "jobs/job_runner.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "analysis/frame_gains.h"
#include "analysis/lame_tag.h"
#include "analysis/mpeg_tables.h"
#include "analysis/xing_header.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "base/process_messages.h"
#include "jobs/analyser_calls.h"
#include "jobs/catalog.h"
#include "jobs/gain.h"
#include "jobs/mp3_writer.h"
#include "jobs/output_file.h"
#include "jobs/player.h"
#include "jobs/threaded_wav.h"

namespace mevrada {
namespace {

// Pause and cancel act between blocks of this many bytes, however much is copied at once.
constexpr std::size_t CopyBlock = 4097;
// Bytes handed to the kernel per copy (about 4 MB): large enough that system calls cost little,
// small enough that a pause or a cancel takes hold at once.
constexpr std::int64_t CopyChunk = CopyBlock * 1024;
// Window of the output that the gain step reads, changes and writes back.
constexpr std::size_t GainWindowBytes = 4 << 20;
// The gain step looks for a pause or a cancel once per this many frames walked (about 25 KB).
constexpr std::int64_t GainFramesPerYield = 64;
// Decoded bytes the player writes per block into a WAV file.
constexpr std::size_t WavBufferSize = 32768;
// How often the WAV step looks at the player between blocks of the user interface's work.
constexpr int WavPollMilliseconds = 10;

struct Cancelled
{
};

std::string WithoutPrefix(const std::string& text, const std::string& prefix)
{
    return text.starts_with(prefix) ? text.substr(prefix.size()) : text;
}

// A window of the output read into memory, changed there and written back as a whole, so that
// rewriting a few bytes per frame costs no system call per field.
class OutputWindow
{
public:
    // A window no larger than the span it works on (a short file needs no 4 MB buffer), and
    // never smaller than the bytes one frame's gains need.
    OutputWindow(ByteFile& file, std::int64_t span)
        : m_file(file), m_bytes(static_cast<std::size_t>(std::clamp<std::int64_t>(
                            span, MaxGainBytes, static_cast<std::int64_t>(GainWindowBytes))))
    {
    }

    // need bytes at pos, or nullptr when the file ends before them.
    std::uint8_t* At(std::int64_t pos, std::size_t need)
    {
        if (pos < m_start ||
            pos + static_cast<std::int64_t>(need) > m_start + static_cast<std::int64_t>(m_length)) {
            Flush();
            m_start = pos;
            m_length = m_file.ReadAt(pos, m_bytes.data(), m_bytes.size());
            if (need > m_length)
                return nullptr;
        }
        return m_bytes.data() + (pos - m_start);
    }
    void MarkChanged() { m_changed = true; }
    void Flush()
    {
        if (m_changed)
            m_file.WriteAt(m_start, m_bytes.data(), m_length);
        m_changed = false;
    }

private:
    ByteFile& m_file;
    std::vector<std::uint8_t> m_bytes;
    std::int64_t m_start = 0;
    std::size_t m_length = 0;
    bool m_changed = false;
};

class Runner;

// One step of a job: whether the job asks for it, the text shown while it runs ("" shows
// nothing) and the work. The runner takes the steps in the order of the table.
struct JobStep
{
    bool (*Wanted)(const JobStacker& job);
    std::string_view (*Text)(const JobStacker& job);
    void (Runner::*Run)(JobStacker& job);
};

// Where the frames written after a header frame start, for its counts and seek table: starts
// known one by one from the copies, and runs of frames a scan found back to back, whose starts
// are read from the frame headers where the seek table asks, from the nearest start the scan kept.
class OutputFrames
{
public:
    void clear()
    {
        m_parts.clear();
        m_count = 0;
        m_file.Abandon();
    }
    void push_back(std::int64_t start)
    {
        if (m_parts.empty() || m_parts.back().Index) {
            m_parts.emplace_back();
            m_parts.back().First = m_count;
        }
        m_parts.back().Starts.push_back(start);
        ++m_count;
    }
    // The frames firstFrame.. (`frames` of them) of a job's source, copied to `outputStart` from
    // the job's AudioOffset.
    void AddRun(std::int64_t outputStart, const JobStacker& job, std::int32_t firstFrame,
                std::int64_t frames)
    {
        Part part;
        part.First = m_count;
        part.Index = job.SourceFrames;
        part.Source = job.SourceFile;
        part.OutputStart = outputStart;
        part.SourceStart = job.AudioOffset;
        part.FirstFrame = firstFrame;
        m_parts.push_back(std::move(part));
        m_count += frames;
    }
    std::int64_t size() const { return m_count; }
    // The output offset of frame j, 0 <= j < size().
    std::int64_t Start(std::int64_t j) const
    {
        const auto after = std::upper_bound(
            m_parts.begin(), m_parts.end(), j,
            [](std::int64_t frame, const Part& part) { return frame < part.First; });
        const Part& part = *(after - 1);
        const std::int64_t k = j - part.First;
        if (!part.Index)
            return part.Starts[static_cast<std::size_t>(k)];
        return part.OutputStart + SourceStart(part, part.FirstFrame + k) - part.SourceStart;
    }

private:
    struct Part
    {
        std::int64_t First = 0;           // its first frame's number among all
        std::vector<std::int64_t> Starts; // starts known one by one
        // Or a run of frames back to back, as the scan of Source found them.
        std::shared_ptr<const FrameIndex> Index;
        std::string Source;
        std::int64_t OutputStart = 0;
        std::int64_t SourceStart = 0;
        std::int64_t FirstFrame = 0;
    };

    // Frames back to back: each begins where the header of the one before says it ends. The
    // headers are read from blocks of the source, a few frames' worth at a time.
    std::int64_t SourceStart(const Part& part, std::int64_t frame) const
    {
        const FrameIndex::Entry kept = part.Index->Before(static_cast<std::int32_t>(frame));
        const auto changed = [&] {
            return FileError(part.Source + ": the file changed since it was read");
        };
        if (kept.Start < 0)
            throw changed();
        if (!m_file.IsOpen() || m_file.Path() != part.Source) {
            m_file.Close();
            m_file.OpenRead(part.Source);
        }
        constexpr std::size_t BlockBytes = 16384;
        std::vector<std::uint8_t> block;
        std::int64_t blockStart = 0;
        std::int64_t start = kept.Start;
        for (std::int64_t at = kept.Frame; at < frame; ++at) {
            if (block.empty() || start + 4 > blockStart + static_cast<std::int64_t>(block.size())) {
                block.resize(BlockBytes);
                block.resize(m_file.ReadAt(start, block.data(), block.size()));
                blockStart = start;
                if (block.size() < 4)
                    throw changed();
            }
            const FrameHeader h =
                FrameHeader::Decode(&block[static_cast<std::size_t>(start - blockStart)]);
            if (!h.IsValid() || h.Length() <= 0)
                throw changed();
            start += h.Length();
        }
        return start;
    }

    std::vector<Part> m_parts;
    std::int64_t m_count = 0;
    mutable ByteFile m_file; // the source whose headers were read last
};

class Runner
{
public:
    Runner(JobList& jobs, JobReport& report, const RunSettings& settings)
        : m_jobs(jobs), m_report(report), m_settings(settings),
          m_started(std::chrono::steady_clock::now())
    {
    }

    RunResult Run();

    // The steps, one function each.
    void CopyTagV2(JobStacker& job);
    void WriteVbrHeader(JobStacker& job);
    void CopyLead(JobStacker& job);
    void CopyAudio(JobStacker& job);
    void ChangeGain(JobStacker& job);
    void WriteSeekInfo(JobStacker& job);
    void CopyTrailingTags(JobStacker& job);
    void WriteTagV1(JobStacker& job);
    void WriteWav(JobStacker& job);
    void WriteCatalogRow(JobStacker& job);
    void CloseFiles(JobStacker& job);
    void FinishOutput(JobStacker& job);

private:
    void RunJob(JobStacker& job);
    // Processes messages, waits while paused; throws Cancelled when the run is cancelled.
    // `holdWork` runs at every turn of a pause, before the first wait too: it holds the work
    // that goes on on other threads (the WAV decoding).
    void Yield(const std::function<void()>& holdWork = {});
    void OpenInput(const JobStacker& job);
    void OpenOutput(const JobStacker& job);
    void Append(const void* data, std::size_t count);
    void Copy(const JobStacker& job, std::int64_t from, std::int64_t count);
    void GainPass(JobStacker& job, std::int64_t start, std::int64_t lead, bool measuring);
    void ShowProgress(double jobShare);
    struct ByteRun
    {
        std::int64_t From;
        std::int64_t Count;
    };
    // The whole frames of a job's source range, as runs of adjacent frames.
    std::vector<ByteRun> FrameRuns(const JobStacker& job,
                                   std::vector<std::int64_t>* frameStarts = nullptr);
    // Copies the whole frames of a job's source range, the frames firstFrame.. (`frames` of them)
    // of a stream the scan found back to back; the output offsets of the frames join
    // m_frameStarts while a header frame waits for its counts.
    void CopyFrames(const JobStacker& job, std::int32_t firstFrame, std::int64_t frames);
    // Frames of the file at `path` whose start lies in from..end - 1.
    std::int64_t CountFrames(const std::string& path, std::int64_t from, std::int64_t end);
    // Throws FileError when the finished output of a job that replaces its source is not valid
    // or holds fewer audio frames than the part of the source it was made from.
    void CheckReplacement(const JobStacker& job);
    // Throws FileError when a finished MP3 output would not read back as MPEG audio.
    void CheckReadsBack(const JobStacker& job);
    void RemoveUnfinishedOutputs(std::size_t fromJob);
    // The WAV step on several threads; false when the file is one for the Player.
    bool WriteWavOnThreads(JobStacker& job);

    JobList& m_jobs;
    JobReport& m_report;
    RunSettings m_settings;
    std::chrono::steady_clock::time_point m_started;
    int m_shownSeconds = 0;
    int m_shownPercent = -1;
    std::size_t m_jobIndex = 0;
    ByteFile m_input;
    ByteFile m_output;
    std::int64_t m_outputSize = 0;  // bytes written to the open output
    std::int64_t m_vbrFramePos = 0; // where the VBR header frame of this output lies
    std::int64_t m_xingPos = 0;     // its "Xing" marker
    std::int64_t m_leadPos = -1;    // the first frame an exact cut copies before its section
    bool m_mp3Output = false;       // the open output has received MPEG frames or tags
    // Where the frames written after the header frame start, known from the copies themselves
    // (so the seek info needs no walk of the output); collected from WriteVbrHeader on.
    OutputFrames m_frameStarts;
    bool m_framesKnown = false;
    std::vector<std::uint8_t> m_buffer;
    std::vector<std::string> m_unreadable; // catalogue sources that could not be read
    std::vector<std::string> m_notMpeg;    // catalogue sources that are not MPEG audio
};

void Runner::Yield(const std::function<void()>& holdWork)
{
    ProcessMessages();
    const auto report = [&] {
        const auto seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                                  std::chrono::steady_clock::now() - m_started)
                                                  .count());
        if (seconds != m_shownSeconds) {
            m_shownSeconds = seconds;
            m_report.ElapsedSeconds(seconds);
        }
    };
    report();
    if (!holdWork) {
        if (!WaitWhilePaused(m_report, report))
            throw Cancelled{};
        return;
    }
    if (m_report.PauseRequested() && !m_report.CancelRequested())
        holdWork();
    const auto waiting = [&] {
        holdWork();
        report();
    };
    if (!WaitWhilePaused(m_report, waiting))
        throw Cancelled{};
}

void Runner::ShowProgress(double jobShare)
{
    const double done = (static_cast<double>(m_jobIndex) + std::clamp(jobShare, 0.0, 1.0)) /
                        static_cast<double>(m_jobs.size());
    const int percent = static_cast<int>(done * 100);
    if (percent != m_shownPercent) {
        m_shownPercent = percent;
        m_report.SetPosition(percent);
    }
}

void Runner::OpenInput(const JobStacker& job)
{
    if (!m_input.IsOpen())
        m_input.OpenRead(job.SourceFile);
}

void Runner::OpenOutput(const JobStacker& job)
{
    if (!m_output.IsOpen()) {
        m_output.Create(job.TempFile);
        m_outputSize = 0;
        m_mp3Output = false;
    }
}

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
    const bool fadeIn = job.Fade == 1 && job.FadeInFrames > 0;
    const bool fadeOut = job.Fade == 1 && job.FadeOutFrames > 0;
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
        for (int i = 0; i < gains.Count; ++i) {
            int g = gains.Values[static_cast<std::size_t>(i)] + change;
            if (fadeIn && e <= job.FadeInFrames) {
                // Lead frames of an exact cut count below 0: as silent as the fade's first frame.
                g = FadeCurve(
                    g, std::min(1.0, static_cast<double>(job.FadeInFrames - e) / job.FadeInFrames));
            } else if (fadeOut && e >= job.FadeOutStart) {
                // The counting pass put the start so that the last frame is silent.
                g = FadeCurve(g, std::min(1.0, static_cast<double>(e - job.FadeOutStart) /
                                                   job.FadeOutFrames));
            }
            gains.Values[static_cast<std::size_t>(i)] =
                static_cast<std::uint8_t>(std::clamp(g, 0, 255));
        }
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
    const auto frameAt = [&](std::int64_t p) -> std::int64_t {
        if (p + 4 > end || source.ReadByte(p) != 0xFF)
            return 0;
        std::uint8_t bytes[4];
        source.Read(p, bytes, sizeof bytes);
        const FrameHeader h = FrameHeader::Decode(bytes);
        const std::int64_t length = h.IsValid() ? h.Length() : 0;
        return length > 0 && p + length <= end ? length : 0;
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
    XingHeader xing;
    xing.Info = job.InfoHeader == 1;
    xing.Flags = xing::AllFlags;
    xing.Frames = static_cast<std::uint32_t>(
        std::clamp<std::int64_t>(n, 0, std::numeric_limits<std::uint32_t>::max()));
    xing.Bytes = XingByteCount(size - base);
    xing.Toc = SeekTable(n, size - base, offsetOf);
    xing.Quality = VbrHeaderQuality;
    std::array<std::uint8_t, xing::Size> fields{};
    WriteXingHeader(xing, fields);
    m_output.WriteAt(m_xingPos, fields.data(), fields.size());
    if (job.WriteLame == 1) {
        // The tag CRC covers the header frame up to it, the counts just written included.
        std::vector<std::uint8_t> head(static_cast<std::size_t>(LameTagOffsetIn(job)) + lame::Size);
        if (m_output.ReadAt(base, head.data(), head.size()) != head.size())
            throw FileError(path + ": the header frame could not be read back");
        LameTag tag = job.Lame;
        tag.MusicLength = xing.Bytes;
        const std::size_t at = head.size() - lame::Size;
        WriteLameTag(tag, std::span<std::uint8_t, lame::Size>(&head[at], lame::Size));
        SealLameTag(head, at);
        m_output.WriteAt(base, head.data(), head.size());
    }
    m_vbrFramePos = 0;
    m_framesKnown = false;
    m_frameStarts.clear();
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

bool Runner::WriteWavOnThreads(JobStacker& job)
{
    ThreadedWav wav(m_settings.Wav);
    if (!wav.Prepare(job.SourceFile))
        return false;
    const auto named = [&](const FileError& e) {
        // The WAV file could not be completed: the user knows it by its final name.
        return FileError(job.DestFile + ": " + WithoutPrefix(e.what(), job.TempFile + ": "));
    };
    try {
        wav.Start(job.TempFile);
    } catch (const FileError& e) {
        throw named(e);
    }
    // A pause of the run holds the decoding threads, not only this loop.
    const auto hold = [&] { wav.SetPaused(true); };
    for (;;) {
        wav.SetPaused(m_report.PauseRequested() && !m_report.CancelRequested());
        const ThreadedWav::State state = wav.WriteReady(WavPollMilliseconds);
        if (state == ThreadedWav::State::Done)
            break;
        // A stretch that did not decode as expected: the Player decodes the whole file again
        // and meets whatever fault the stream has in its own way.
        if (state == ThreadedWav::State::DecodeFailed)
            return false;
        if (state == ThreadedWav::State::OutputFailed)
            throw FileError(job.DestFile + ": " + wav.Error());
        Yield(hold);
        ShowProgress(wav.Share());
    }
    try {
        wav.Finish();
    } catch (const FileError& e) {
        throw named(e);
    }
    job.FramesDecoded = wav.Frames();
    return true;
}

void Runner::WriteWav(JobStacker& job)
{
    if (WriteWavOnThreads(job))
        return;
    // The player lives only for this step: leaving it by a cancel or an error stops the decoding
    // thread and closes the WAV file before the runner removes the unfinished output.
    Player player;
    player.Start(job.SourceFile, PlayerOutput::WavFile, job.TempFile, WavBufferSize);
    const double size = static_cast<double>(std::max<std::int64_t>(player.Size(), 1));
    player.Play();
    while (player.Mode() == PlayerMode::Playing || player.Mode() == PlayerMode::Paused) {
        if (player.Mode() == PlayerMode::Paused)
            player.Resume();
        // A pause of the run holds the decoder, not only this loop.
        const auto hold = [&] {
            if (player.Mode() == PlayerMode::Playing)
                player.Pause();
        };
        if (m_report.PauseRequested() && !m_report.CancelRequested())
            hold();
        Yield(hold);
        ShowProgress(static_cast<double>(player.Position()) / size);
        player.WaitWhilePlaying(WavPollMilliseconds);
    }
    std::string error;
    try {
        error = player.Finish();
    } catch (const FileError& e) {
        // The WAV file could not be completed: the user knows it by its final name.
        throw FileError(job.DestFile + ": " + WithoutPrefix(e.what(), job.TempFile + ": "));
    }
    if (!error.empty())
        throw FileError((player.OutputFailed() ? job.DestFile : job.SourceFile) + ": " + error);
    job.FramesDecoded = player.FramesDecoded();
}

void Runner::WriteCatalogRow(JobStacker& job)
{
    // A full analysis of its own; a file the analyser rejects (or cannot read) gets no row. The
    // header line is in the temporary file already: append after it.
    std::string row;
    std::string unreadable;
    const bool valid = CatalogRowOf(job.SourceFile, job.CatalogTags == 1, row, unreadable);
    if (!unreadable.empty())
        m_unreadable.push_back(std::move(unreadable));
    else if (!valid && !job.SourceFile.empty())
        m_notMpeg.push_back(job.SourceFile);
    if (!valid)
        return;
    if (!m_output.IsOpen()) {
        m_output.OpenWrite(job.TempFile);
        m_outputSize = m_output.Size();
    }
    Append(row.data(), row.size());
}

void Runner::CloseFiles(JobStacker& job)
{
    if (job.CloseSource == 1)
        m_input.Close();
    if (job.CloseOutput == 1)
        m_output.Close();
}

std::int64_t Runner::CountFrames(const std::string& path, std::int64_t from, std::int64_t end)
{
    AnalysisFile walker;
    walker.Open(path);
    MPEGData frame;
    frame.FileName = path;
    std::int64_t frames = 0;
    std::int64_t frameStart = 0;
    for (std::int64_t position = from;
         WalkStep(walker, frame, position, walker.Size(), frameStart) && frameStart < end;) {
        Yield();
        ++frames;
    }
    return frames;
}

void Runner::CheckReplacement(const JobStacker& job)
{
    const auto refuse = [&](const std::string& why) {
        throw FileError(job.DestFile + ": not rewritten, " + why + "; the file is left as it was");
    };
    AnalysisFile file;
    MPEGData written;
    AnalysisProblem problem;
    if (AnalyseFile(file, job.TempFile, written, problem) != ValidMpegFile)
        refuse("its new version is not valid MPEG audio (" + problem.Reason + ")");
    const std::int64_t before =
        CountFrames(job.SourceFile, job.AudioOffset, job.AudioOffset + job.AudioLength);
    const std::int64_t after = CountFrames(job.TempFile, written.AudioStart, written.AudioEnd);
    if (after < before)
        refuse("its new version would hold " + std::to_string(after) + " of its " +
               std::to_string(before) + " audio frames");
}

void Runner::CheckReadsBack(const JobStacker& job)
{
    AnalysisFile file;
    MPEGData written;
    AnalysisProblem problem;
    if (AnalyseFile(file, job.TempFile, written, problem) != ValidMpegFile)
        throw FileError(job.DestFile + ": not written: it would not read back as MPEG audio (" +
                        problem.Reason + ")");
}

void Runner::FinishOutput(JobStacker& job)
{
    const bool mp3 = m_mp3Output;
    if (m_output.IsOpen() && m_output.Path() == job.TempFile) {
        m_output.Close();
        m_mp3Output = false;
    }
    // A file replaced in place has no other copy: its new version must read back as audio
    // holding every frame it was made from. Any other MP3 output must at least read back as
    // audio: a file our own analyser rejects is no result, whatever its bytes.
    if (job.ReplacesSource == 1)
        CheckReplacement(job);
    else if (mp3)
        CheckReadsBack(job);
    ReplaceFile(job.TempFile, job.DestFile);
    m_jobs.Renamed(job.TempFile);
}

namespace {

std::string_view NoText(const JobStacker&)
{
    return {};
}

// Every step of a job, in the order they run.
constexpr JobStep Steps[] = {
    {[](const JobStacker& job) { return job.CopyTagV2 == 1; },
     [](const JobStacker& job) {
         return std::string_view(job.TagV2 != nullptr ? "Writing ID3v2 Tag..."
                                                      : "Copying ID3v2 Tag...");
     },
     &Runner::CopyTagV2},
    {[](const JobStacker& job) { return job.VbrHeader == 1; },
     [](const JobStacker&) { return std::string_view("Creating VBR Header..."); },
     &Runner::WriteVbrHeader},
    {[](const JobStacker& job) { return job.Exact == 1 && job.CopyAudio == 1; }, NoText,
     &Runner::CopyLead},
    {[](const JobStacker& job) { return job.CopyAudio == 1; },
     [](const JobStacker&) { return std::string_view("Copying MP3 Data..."); }, &Runner::CopyAudio},
    {[](const JobStacker& job) {
         return job.Fade == 1 || (job.Normalise == 1 && job.GainChange != 0);
     },
     [](const JobStacker& job) {
         return std::string_view(job.Normalise == 1 ? "Normalising MP3..." : "Fading MP3...");
     },
     &Runner::ChangeGain},
    {[](const JobStacker& job) { return job.VbrSeekInfo == 1; },
     [](const JobStacker&) { return std::string_view("Creating VBR Seek Info..."); },
     &Runner::WriteSeekInfo},
    {[](const JobStacker& job) { return job.TrailingTagsLength > 0; }, NoText,
     &Runner::CopyTrailingTags},
    {[](const JobStacker& job) { return job.WriteTagV1 == 1 && TagV1HasContent(job); },
     [](const JobStacker&) { return std::string_view("Copying ID3v1 Tag..."); },
     &Runner::WriteTagV1},
    {[](const JobStacker& job) { return job.WavJob == 1; },
     [](const JobStacker&) { return std::string_view("Creating WAV File..."); }, &Runner::WriteWav},
    {[](const JobStacker& job) { return job.CatalogRow == 1; }, NoText, &Runner::WriteCatalogRow},
    {[](const JobStacker& job) { return job.CloseSource == 1 || job.CloseOutput == 1; }, NoText,
     &Runner::CloseFiles},
    {[](const JobStacker& job) { return job.FinishOutput == 1; }, NoText, &Runner::FinishOutput},
};

} // namespace

void Runner::RunJob(JobStacker& job)
{
    m_leadPos = -1;
    for (const JobStep& step : Steps) {
        if (!step.Wanted(job))
            continue;
        if (const std::string_view text = step.Text(job); !text.empty())
            m_report.StepStarted(text);
        (this->*step.Run)(job);
        // Once the output has its final name the job is done: a cancel that comes during or
        // after the rename stops the run before the next job, and this one counts as finished.
        if (step.Run == &Runner::FinishOutput)
            break;
        if (m_report.CancelRequested())
            throw Cancelled{};
    }
}

void Runner::RemoveUnfinishedOutputs(std::size_t fromJob)
{
    m_input.Abandon();
    m_output.Abandon();
    // The outputs of later jobs are still empty temporary files, made when the list was built;
    // those of finished jobs have their final names already.
    if (!m_jobs.empty())
        m_jobs.RemoveTempFile(m_jobs.front().TempFile);
    for (std::size_t i = fromJob; i < m_jobs.size(); ++i)
        m_jobs.RemoveTempFile(m_jobs[i].TempFile);
}

RunResult Runner::Run()
{
    RunResult result;
    const int count = static_cast<int>(m_jobs.size());
    try {
        CheckOutputsAreNotSources(m_jobs);
        for (m_jobIndex = 0; m_jobIndex < m_jobs.size(); ++m_jobIndex) {
            JobStacker& job = m_jobs[m_jobIndex];
            ShowProgress(0);
            m_report.JobStarted(static_cast<int>(m_jobIndex), count, FileNamePart(job.SourceFile));
            Yield();
            RunJob(job);
            ++result.JobsFinished;
        }
        m_input.Close();
        m_output.Close();
        m_report.SetPosition(100);
        result.Unreadable = m_unreadable;
        result.NotMpeg = m_notMpeg;
    } catch (const Cancelled&) {
        result.Outcome = RunOutcome::Cancelled;
        RemoveUnfinishedOutputs(m_jobIndex);
    } catch (const std::exception& error) {
        result.Outcome = RunOutcome::Failed;
        result.Message = error.what();
        result.File = m_jobIndex < m_jobs.size() ? m_jobs[m_jobIndex].DestFile : std::string();
        // The output the failed job was making is known to the user by its final name.
        if (m_jobIndex < m_jobs.size())
            result.Message = WithFinalName(result.Message, m_jobs[m_jobIndex].TempFile,
                                           m_jobs[m_jobIndex].DestFile);
        RemoveUnfinishedOutputs(std::min(m_jobIndex, m_jobs.size()));
    }
    return result;
}

} // namespace

void CheckOutputsAreNotSources(const JobList& jobs)
{
    // Files are compared by device and inode, each name looked at once: a run of thousands of
    // outputs and sources costs a few thousand stat calls, not one per pair.
    struct Inode
    {
        dev_t Device;
        ino_t Number;
        bool operator<(const Inode& other) const
        {
            return std::tie(Device, Number) < std::tie(other.Device, other.Number);
        }
        bool operator==(const Inode& other) const = default;
    };
    std::map<std::string, std::optional<Inode>> seen;
    const auto inodeOf = [&](const std::string& path) -> std::optional<Inode> {
        const auto [at, added] = seen.try_emplace(path);
        if (added) {
            struct stat info
            {
            };
            if (::stat(path.c_str(), &info) == 0)
                at->second = Inode{info.st_dev, info.st_ino};
        }
        return at->second;
    };
    // The files the run reads, with the number of jobs that read each. A catalogue row reads its
    // source before the last job gives the CSV its name.
    std::map<Inode, int> read;
    for (const JobStacker& input : jobs)
        if (input.CatalogRow != 1 && !input.SourceFile.empty())
            if (const auto inode = inodeOf(input.SourceFile))
                ++read[*inode];
    for (const JobStacker& output : jobs) {
        if (output.FinishOutput != 1)
            continue;
        const auto inode = inodeOf(output.DestFile);
        if (!inode)
            continue;
        const auto found = read.find(*inode);
        if (found == read.end())
            continue;
        // A batch job replaces the source it alone reads, after closing it.
        const bool own = output.ReplacesSource == 1 && output.CatalogRow != 1 &&
                         !output.SourceFile.empty() && inodeOf(output.SourceFile) == inode;
        if (found->second > (own ? 1 : 0))
            throw FileError(output.DestFile + ": the output would replace a file the run reads");
    }
}

RunResult RunJobs(JobList& jobs, JobReport& report)
{
    return RunJobs(jobs, report, RunSettings{});
}

RunResult RunJobs(JobList& jobs, JobReport& report, const RunSettings& settings)
{
    Runner runner(jobs, report, settings);
    return runner.Run();
}

} // namespace mevrada
