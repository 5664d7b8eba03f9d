#pragma once
// The runner behind RunJobs (jobs/job_runner.h), shared by the files that hold its steps:
// job_runner.cpp (the run, the step table, opening, closing and finishing outputs),
// runner_mp3_steps.cpp (tags, header frame, frame copy, gain, seek table) and
// runner_wav_catalog_steps.cpp (WAV files and catalogue rows). Nothing else includes it.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/job_list.h"
#include "jobs/job_runner.h"
#include "jobs/output_file.h"
#include "jobs/output_frames.h"

namespace mevrada::runner {

// Pause and cancel act between blocks of this many bytes, however much is copied at once.
constexpr std::size_t CopyBlock = 4097;
// Bytes handed to the kernel per copy (about 4 MB): large enough that system calls cost little,
// small enough that a pause or a cancel takes hold at once.
constexpr std::int64_t CopyChunk = CopyBlock * 1024;
// The gain step looks for a pause or a cancel once per this many frames walked (about 25 KB).
constexpr std::int64_t GainFramesPerYield = 64;
// How long the WAV step on the window's thread waits for a decoded stretch before it lets the
// window's events in; elsewhere it waits until the stretch is done.
constexpr int WavWaitMilliseconds = 10;

struct Cancelled
{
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
    // The LAME tag's music CRC: CRC-16 of the output's bytes from `from` to `to`.
    std::uint16_t MusicCrc(const std::string& path, std::int64_t from, std::int64_t to);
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
    // The WAV step on several threads; false when the file is one for PlainWav.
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
    // The job that wrote the header frame: what it asked of the frame ("Info" marker, a LAME
    // tag) holds for the job that fills in its counts (a join's last one).
    std::optional<JobStacker> m_headerJob;
    std::int64_t m_leadPos = -1; // the first frame an exact cut copies before its section
    bool m_mp3Output = false;    // the open output has received MPEG frames or tags
    // Where the frames written after the header frame start, known from the copies themselves
    // (so the seek info needs no walk of the output); collected from WriteVbrHeader on.
    OutputFrames m_frameStarts;
    bool m_framesKnown = false;
    std::vector<std::uint8_t> m_buffer;
    std::vector<std::string> m_unreadable; // catalogue sources that could not be read
    std::vector<std::string> m_notMpeg;    // catalogue sources that are not MPEG audio
};

} // namespace mevrada::runner
