#include "jobs/job_runner.h"

#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <vector>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "analysis/mpeg_tables.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "base/process_messages.h"
#include "jobs/analyser_calls.h"
#include "jobs/catalog.h"
#include "jobs/gain.h"
#include "jobs/mp3_writer.h"
#include "jobs/output_file.h"
#include "jobs/player.h"

namespace mevrada {
namespace {

// Pause and cancel act between blocks of this many bytes, however much is read at once.
constexpr std::size_t CopyBlock = 4097;
// Bytes moved per read and write: large enough that system calls cost little.
constexpr std::size_t CopyBlocksPerRead = 64;
// Window of the output that the gain step reads, changes and writes back.
constexpr std::size_t GainWindowBytes = 1 << 20;
// Decoded bytes the player writes per block into a WAV file.
constexpr std::size_t WavBufferSize = 32768;
// How often the WAV step looks at the player between blocks of the user interface's work.
constexpr int WavPollMilliseconds = 10;

struct Cancelled
{
};

void PutBigEndian32(std::uint8_t* at, std::int64_t value)
{
    const auto v = static_cast<std::uint32_t>(value);
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

// A window of the output read into memory, changed there and written back as a whole, so that
// rewriting a few bytes per frame costs no system call per field.
class OutputWindow
{
public:
    explicit OutputWindow(ByteFile& file) : m_file(file), m_bytes(GainWindowBytes) {}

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

class Runner
{
public:
    Runner(JobList& jobs, JobReport& report)
        : m_jobs(jobs), m_report(report), m_started(std::chrono::steady_clock::now())
    {
    }

    RunResult Run();

private:
    void RunJob(JobStacker& job);
    // Processes messages, waits while paused; throws Cancelled when the run is cancelled.
    void Yield();
    void Step(std::string_view text) { m_report.StepStarted(text); }
    void OpenInput(const JobStacker& job);
    void OpenOutput(const JobStacker& job);
    void Append(const void* data, std::size_t count);
    void Copy(const JobStacker& job, std::int64_t from, std::int64_t count);
    void GainStep(JobStacker& job);
    void GainPass(JobStacker& job, std::int64_t start, bool measuring);
    void SeekInfoStep();
    void WavStep(const JobStacker& job);
    void ShowProgress(double jobShare);
    void CheckOutputsAreNotSources() const;
    void RemoveUnfinishedOutputs(std::size_t fromJob);

    JobList& m_jobs;
    JobReport& m_report;
    std::chrono::steady_clock::time_point m_started;
    int m_shownSeconds = 0;
    int m_shownPercent = -1;
    std::size_t m_jobIndex = 0;
    ByteFile m_input;
    ByteFile m_output;
    std::int64_t m_outputSize = 0;     // bytes written to the open output
    std::int64_t m_vbrFramePos = 0;    // where the VBR header frame of this output lies
    std::int64_t m_framesFieldPos = 0; // its frame-count field
    std::vector<std::uint8_t> m_buffer;
};

void Runner::Yield()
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
    if (!WaitWhilePaused(m_report, report))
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
    }
}

void Runner::Append(const void* data, std::size_t count)
{
    m_output.WriteAt(m_outputSize, data, count);
    m_outputSize += static_cast<std::int64_t>(count);
}

void Runner::Copy(const JobStacker& job, std::int64_t from, std::int64_t count)
{
    m_buffer.resize(CopyBlock * CopyBlocksPerRead);
    const std::int64_t total = count;
    while (count > 0) {
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(count, static_cast<std::int64_t>(m_buffer.size())));
        const std::size_t got = m_input.ReadAt(from, m_buffer.data(), want);
        if (got == 0)
            throw FileError(job.SourceFile +
                            ": the file ended before the data to copy (it changed since it was "
                            "read)");
        // One yield point per 4097-byte block, as if the blocks were copied one by one.
        for (std::size_t done = 0; done < got; done += CopyBlock)
            Yield();
        Append(m_buffer.data(), got);
        from += static_cast<std::int64_t>(got);
        count -= static_cast<std::int64_t>(got);
        ShowProgress(static_cast<double>(total - count) / static_cast<double>(total));
    }
}

void Runner::GainPass(JobStacker& job, std::int64_t start, bool measuring)
{
    AnalysisFile walker;
    walker.Open(job.TempFile);
    MPEGData frame;
    frame.FileName = job.TempFile;
    OutputWindow window(m_output);
    std::int64_t position = start;
    std::int64_t e = -1;
    std::int64_t total = 0;
    for (;;) {
        Yield();
        std::int64_t frameStart = 0;
        if (!WalkStep(walker, frame, position, m_outputSize, frameStart))
            break;
        ++e;
        // Every reported frame is taken as MPEG 1 Layer III: job building asks for gain work on
        // such streams only.
        const int sideInfoOffset = frame.ProtectionBit == 0 ? 6 : 4;
        const int sideInfoBytes = frame.ChannelMode == 3 ? 17 : 32;
        std::uint8_t* bytes =
            window.At(frameStart, static_cast<std::size_t>(sideInfoOffset + sideInfoBytes));
        if (bytes == nullptr)
            continue; // side information cut off by the end of the file
        const int fields = GainValueCount(frame.ChannelMode);
        int sum = 0;
        for (int i = 0; i < fields; ++i) {
            const GainLocation at = GainValueLocation(frame.ProtectionBit, frame.ChannelMode, i);
            std::uint8_t* word = bytes + at.ByteOffset;
            const auto w = static_cast<std::uint16_t>(word[0] << 8 | word[1]);
            int g = GainFromWord(w, at.BitInByte);
            if (measuring) {
                sum += g;
                continue;
            }
            job.GainChange = std::clamp(job.GainChange, -MaxGainChange, MaxGainChange);
            if (job.Normalise == 1)
                g += job.GainChange;
            if (job.Fade == 1) {
                if (job.FadeInFrames > 0 && e <= job.FadeInFrames) {
                    g = FadeCurve(g, static_cast<double>(job.FadeInFrames - e) / job.FadeInFrames);
                } else if (job.FadeOutFrames > 0 && e >= job.FadeOutStart) {
                    // Frames beyond the planned end (a measured span longer than planned)
                    // stretch the fade to the last frame.
                    if (job.FadeOutStart + job.FadeOutFrames < e)
                        job.FadeOutFrames = static_cast<std::int32_t>(e - job.FadeOutStart);
                    g = FadeCurve(g, static_cast<double>(e - job.FadeOutStart) / job.FadeOutFrames);
                }
            }
            const std::uint16_t changed =
                WordWithGain(w, at.BitInByte, static_cast<std::uint8_t>(std::clamp(g, 0, 255)));
            word[0] = static_cast<std::uint8_t>(changed >> 8);
            word[1] = static_cast<std::uint8_t>(changed);
            window.MarkChanged();
            ProcessMessages();
        }
        if (measuring) {
            total += sum / fields;
        } else if (frame.ProtectionBit == 0) {
            // The CRC covers header bytes 2 and 3 and the side information, which now holds the
            // new gains (ISO/IEC 11172-3, 2.4.3.1).
            std::uint16_t crc = MpegCrcBytes(bytes + 2, 2, 0xFFFF);
            crc =
                MpegCrcBytes(bytes + sideInfoOffset, static_cast<std::size_t>(sideInfoBytes), crc);
            bytes[4] = static_cast<std::uint8_t>(crc >> 8);
            bytes[5] = static_cast<std::uint8_t>(crc);
        }
    }
    window.Flush();
    if (measuring) {
        job.MeasureGain = 0;
        if (e < 0) {
            // No frame, no average: the adjusting pass changes nothing.
            job.GainChange = 0;
            return;
        }
        const auto average =
            static_cast<int>(static_cast<double>(total) / static_cast<double>(e + 1));
        job.GainChange = QuantiseGainChange(TargetGain - average);
        if (job.Fade == 1 && job.FadeOutFrames > 0)
            job.FadeOutStart = static_cast<std::int32_t>(e - job.FadeOutFrames);
    }
}

void Runner::GainStep(JobStacker& job)
{
    if (job.GainSpan == -1)
        job.GainSpan = m_outputSize;
    const std::int64_t start = std::max<std::int64_t>(0, m_outputSize - job.GainSpan);
    if (job.MeasureGain == 1)
        GainPass(job, start, true);
    GainPass(job, start, false);
}

void Runner::SeekInfoStep()
{
    const std::string& path = m_output.Path();
    AnalysisFile walker;
    MPEGData frame;
    frame.FileName = path;
    const std::int64_t size = m_outputSize;

    // First walk: the frame count. The VBR header frame is counted; the last frame of the file
    // is not, by the walk's end rule, so the count equals the number of audio frames.
    walker.Open(path);
    std::int64_t n = 0;
    std::int64_t position = m_vbrFramePos;
    std::int64_t frameStart = 0;
    while (true) {
        Yield();
        if (!WalkStep(walker, frame, position, size, frameStart))
            break;
        ++n;
    }
    // Second walk: only the frame starts the seek table reads, so memory stays flat.
    const std::vector<std::int64_t> wanted = SeekTableFrames(n);
    std::vector<std::int64_t> offsets(wanted.size());
    position = m_vbrFramePos;
    std::size_t next = 0;
    for (std::int64_t j = 0; next < wanted.size(); ++j) {
        Yield();
        if (!WalkStep(walker, frame, position, size, frameStart))
            throw FileError(path + ": the frames changed while the seek table was made");
        if (wanted[next] == j)
            offsets[next++] = frameStart;
    }
    const auto offsetOf = [&](std::int64_t j) {
        const auto found = std::lower_bound(wanted.begin(), wanted.end(), j);
        return offsets[static_cast<std::size_t>(found - wanted.begin())];
    };
    for (int i = 0; i < 100; ++i)
        Yield();
    std::uint8_t fields[108];
    PutBigEndian32(fields, n);
    PutBigEndian32(fields + 4, size);
    const auto table = SeekTable(n, size, offsetOf);
    std::copy(table.begin(), table.end(), fields + 8);
    m_output.WriteAt(m_framesFieldPos, fields, sizeof fields);
    m_vbrFramePos = 0;
}

void Runner::WavStep(const JobStacker& job)
{
    // The player lives only for this step: leaving it by a cancel or an error stops the decoding
    // thread and closes the WAV file before the runner removes the unfinished output.
    Player player;
    player.Load();
    player.SetBufferSize(WavBufferSize);
    player.Open(job.SourceFile, PlayerOutput::WavFile, job.TempFile);
    player.InitStream();
    const double size = static_cast<double>(std::max<std::int64_t>(player.Size(), 1));
    player.Play();
    while (player.Mode() == PlayerMode::Playing || player.Mode() == PlayerMode::Paused) {
        if (player.Mode() == PlayerMode::Paused)
            player.Resume();
        // A pause of the run holds the decoder, not only this loop.
        if (m_report.PauseRequested() && !m_report.CancelRequested())
            player.Pause();
        Yield();
        ShowProgress(static_cast<double>(player.Position()) / size);
        player.WaitWhilePlaying(WavPollMilliseconds);
    }
    if (const std::string error = player.PlayError(); !error.empty())
        throw FileError(job.SourceFile + ": " + error);
    player.Close();
    player.Unload();
}

void Runner::RunJob(JobStacker& job)
{
    const auto afterStep = [&] {
        if (m_report.CancelRequested())
            throw Cancelled{};
    };
    if (job.CopyTagV2 == 1) {
        Step("Copying ID3v2 Tag...");
        OpenInput(job);
        OpenOutput(job);
        m_vbrFramePos = job.TagV2Size;
        Copy(job, 0, job.TagV2Size);
        afterStep();
    }
    if (job.VbrHeader == 1) {
        Step("Creating VBR Header...");
        OpenOutput(job);
        const std::vector<std::uint8_t> frame = MakeVbrHeaderFrame(job);
        m_vbrFramePos = m_outputSize;
        m_framesFieldPos = m_outputSize + VbrFramesFieldOffset(job);
        Append(frame.data(), frame.size());
        afterStep();
    }
    if (job.CopyAudio == 1) {
        Step("Copying MP3 Data...");
        OpenInput(job);
        OpenOutput(job);
        Copy(job, job.AudioOffset, job.AudioLength);
        afterStep();
    }
    if (job.Fade == 1 || (job.Normalise == 1 && job.GainChange != 0)) {
        Step(job.Normalise == 1 ? "Normalising MP3..." : "Fading MP3...");
        OpenOutput(job);
        GainStep(job);
        afterStep();
    }
    if (job.VbrSeekInfo == 1) {
        Step("Creating VBR Seek Info...");
        OpenOutput(job);
        SeekInfoStep();
        afterStep();
    }
    if (job.WriteTagV1 == 1 && TagV1HasContent(job)) {
        Step("Copying ID3v1 Tag...");
        OpenOutput(job);
        const auto tag = MakeTagV1(job);
        Append(tag.data(), tag.size());
        afterStep();
    }
    if (job.WavJob == 1) {
        Step("Creating WAV File...");
        WavStep(job);
        afterStep();
    }
    if (job.CatalogRow == 1) {
        // A full analysis of its own; a file the analyser rejects (or cannot read)
        // gets no row. The header line is in the temporary file already: append after it.
        AnalysisFile file;
        MPEGData data;
        if (AnalyseFile(file, job.SourceFile, data) == ValidMpegFile) {
            if (!m_output.IsOpen()) {
                m_output.OpenWrite(job.TempFile);
                m_outputSize = m_output.Size();
            }
            const std::string row = CatalogRowLine(data, job.CatalogTags == 1);
            Append(row.data(), row.size());
        }
        afterStep();
    }
    if (job.CloseSource == 1)
        m_input.Close();
    if (job.CloseOutput == 1)
        m_output.Close();
    if (job.CloseSource == 1 || job.CloseOutput == 1)
        afterStep();
    if (job.FinishOutput == 1) {
        if (m_output.IsOpen() && m_output.Path() == job.TempFile)
            m_output.Close();
        ReplaceFile(job.TempFile, job.DestFile);
        afterStep();
    }
}

void Runner::CheckOutputsAreNotSources() const
{
    for (const JobStacker& output : m_jobs) {
        if (output.FinishOutput != 1)
            continue;
        for (const JobStacker& input : m_jobs) {
            // A catalogue row reads its source before the last job gives the CSV its name; a
            // batch job replaces the source it alone reads, after closing it.
            if (input.CatalogRow == 1 || (&input == &output && output.ReplacesSource == 1))
                continue;
            if (!input.SourceFile.empty() && SameFile(output.DestFile, input.SourceFile))
                throw FileError(output.DestFile +
                                ": the output would replace a file the run reads");
        }
    }
}

void Runner::RemoveUnfinishedOutputs(std::size_t fromJob)
{
    m_input.Abandon();
    m_output.Abandon();
    // The outputs of later jobs are still empty temporary files, made when the list was built;
    // those of finished jobs have their final names already.
    std::vector<std::string> removed;
    if (!m_jobs.empty())
        removed.push_back(m_jobs.front().TempFile);
    for (std::size_t i = fromJob; i < m_jobs.size(); ++i)
        removed.push_back(m_jobs[i].TempFile);
    for (const std::string& path : removed)
        if (!path.empty())
            ::unlink(path.c_str());
}

RunResult Runner::Run()
{
    RunResult result;
    const int count = static_cast<int>(m_jobs.size());
    try {
        CheckOutputsAreNotSources();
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
    } catch (const Cancelled&) {
        result.Outcome = RunOutcome::Cancelled;
        RemoveUnfinishedOutputs(m_jobIndex);
    } catch (const std::exception& error) {
        result.Outcome = RunOutcome::Failed;
        result.Message = error.what();
        result.File = m_jobIndex < m_jobs.size() ? m_jobs[m_jobIndex].DestFile : std::string();
        RemoveUnfinishedOutputs(std::min(m_jobIndex, m_jobs.size()));
    }
    return result;
}

} // namespace

RunResult RunJobs(JobList& jobs, JobReport& report)
{
    Runner runner(jobs, report);
    return runner.Run();
}

} // namespace mevrada
