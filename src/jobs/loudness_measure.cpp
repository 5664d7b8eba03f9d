#include "jobs/loudness_measure.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

#include <mpg123.h>
#include <sys/stat.h>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "analysis/mpeg_decoder.h"
#include "analysis/mpeg_tables.h"
#include "base/file_names.h"
#include "jobs/file_workers.h"
#include "jobs/stretch_decoding.h"
#include "jobs/threaded_wav.h"

namespace mevrada {
namespace {

// A stretch holds at least this many frames (about 52 s at 44.1 kHz): its decoder's frames
// decoded ahead and its meter's memory (400 ms of samples) cost little beside it.
constexpr std::int64_t MinStretchFrames = 2000;
// Stretches per decoding thread: enough that the threads finish at about the same time.
constexpr std::int64_t StretchesPerThread = 4;
// What a stretch measures before its own samples (LoudnessMeter::Lead): three 100 ms steps of
// the 400 ms blocks.
constexpr double LeadSeconds = 0.3;
// Float samples decoded at once by a whole-file decoder.
constexpr std::size_t FloatBlock = 16384;

// Frames of float samples in `bytes` bytes.
std::size_t SampleFrames(std::size_t bytes, int channels)
{
    return bytes / (sizeof(float) * static_cast<std::size_t>(channels));
}

// The whole file through one decoder, gapless trimming on, as the Player decodes it.
void MeasureWhole(FileLoudness& file, JobReport& report, std::int64_t frames)
{
    mpg123_handle* decoder = NewDecoder(true, MPG123_ENC_FLOAT_32);
    if (decoder == nullptr) {
        file.Error = "cannot set up a decoder";
        return;
    }
    // One format for the whole file: a stream that changes its rate or channels midway is
    // measured in the first one's.
    StreamFormat format;
    if (mpg123_open(decoder, file.File.c_str()) != MPG123_OK || !FixFormat(decoder, format)) {
        file.Error = std::string("does not decode: ") + mpg123_strerror(decoder);
        mpg123_delete(decoder);
        return;
    }
    const long rate = format.Rate;
    const int channels = format.Channels;
    LoudnessMeter meter(channels, rate);
    std::vector<float> block(FloatBlock);
    std::int64_t decoded = 0;
    const std::int64_t expected = std::max<std::int64_t>(1, frames);
    int result = MPG123_OK;
    while (result == MPG123_OK || result == MPG123_NEW_FORMAT) {
        if (report.CancelRequested())
            break;
        std::size_t got = 0;
        result = mpg123_read(decoder, block.data(), block.size() * sizeof(float), &got);
        meter.Add(block.data(), SampleFrames(got, channels));
        decoded += static_cast<std::int64_t>(got);
        const off_t frame = mpg123_tellframe(decoder);
        report.SetPosition(
            static_cast<int>(std::clamp<std::int64_t>(frame * 100 / expected, 0, 100)));
    }
    if (result == MPG123_ERR)
        file.Error = std::string("does not decode: ") + mpg123_strerror(decoder);
    else if (result == MPG123_DONE && decoded == 0)
        file.Error = "no audio decoded";
    mpg123_close(decoder);
    mpg123_delete(decoder);
    file.Meters.push_back(std::move(meter));
}

// The stretches of a prepared plan on `threads` threads, each stretch into a meter of its own.
void MeasureStretches(FileLoudness& file, const StretchPlan& plan, int threads, JobReport& report)
{
    const auto channels = static_cast<std::size_t>(plan.Channels());
    const auto leadFrames =
        static_cast<std::size_t>(LeadSeconds * static_cast<double>(plan.Rate()));
    std::vector<LoudnessMeter> meters;
    meters.reserve(plan.Count());
    for (std::size_t i = 0; i < plan.Count(); ++i)
        meters.emplace_back(plan.Channels(), plan.Rate());
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> done{0};
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::string failure;
    const auto work = [&](bool polls) {
        std::vector<std::uint8_t> bytes;
        for (;;) {
            // This thread is the one the report belongs to: it asks for a cancel between its
            // stretches and tells the others.
            if (polls) {
                report.SetPosition(static_cast<int>(done * 100 / plan.Count()));
                if (report.CancelRequested())
                    stop = true;
            }
            if (stop)
                return;
            const std::size_t i = next++;
            if (i >= plan.Count())
                return;
            LoudnessMeter& meter = meters[i];
            std::string error;
            bool decoded = false;
            // The lead: samples before the stretch's own, which the stretch before measures.
            std::vector<float> lead;
            const auto leadValues = static_cast<std::size_t>(plan.LeadSamples(i)) *
                                    static_cast<std::size_t>(plan.Channels());
            try {
                decoded = plan.Decode(
                    i, MPG123_ENC_FLOAT_32, bytes,
                    [&](const std::uint8_t* pcm, std::size_t count) {
                        const auto* values = reinterpret_cast<const float*>(pcm);
                        std::size_t n = count / sizeof(float);
                        if (lead.size() < leadValues) {
                            const std::size_t take = std::min(n, leadValues - lead.size());
                            lead.insert(lead.end(), values, values + take);
                            values += take;
                            n -= take;
                            if (lead.size() == leadValues) {
                                // The last 300 ms of the lead, the first 5 ms faded in.
                                const std::size_t have = lead.size() / channels;
                                const std::size_t use = std::min(have, leadFrames);
                                meter.Lead(lead.data() + (have - use) * channels, use,
                                           static_cast<std::size_t>(plan.Rate() / 200));
                            }
                        }
                        meter.Add(values, SampleFrames(n * sizeof(float), plan.Channels()));
                    },
                    error, [&] { return !stop; });
            } catch (const std::exception& e) {
                error = e.what();
            }
            if (!decoded && stop && error.empty())
                return;
            if (!decoded) {
                std::lock_guard<std::mutex> hold(lock);
                if (failure.empty())
                    failure = "stretch " + std::to_string(i) + ": " + error;
                stop = true;
                return;
            }
            ++done;
        }
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < threads && static_cast<std::size_t>(t) < plan.Count(); ++t)
        helpers.emplace_back(work, false);
    work(true);
    for (std::thread& helper : helpers)
        helper.join();
    if (!failure.empty())
        file.Error = "does not decode: " + failure;
    file.Meters = std::move(meters);
}

void MeasureFile(FileLoudness& file, int threads, std::int64_t stretchFrames, JobReport& report)
{
    file.Error.clear();
    file.Meters.clear();
    file.Value = {};
    AnalysisFile analysed;
    MPEGData data;
    AnalysisProblem problem;
    if (AnalyseFile(analysed, file.File, data, problem) != ValidMpegFile) {
        file.Error = problem.Reason.empty() ? NotValidText : problem.Reason;
        return;
    }
    try {
        StretchPlan plan;
        if (stretchFrames <= 0)
            stretchFrames = std::max<std::int64_t>(
                MinStretchFrames, data.FrameCount / (threads * StretchesPerThread) + 1);
        // The frames that hold the lead, and one more for a decoder that starts mid-frame.
        const std::int64_t leadFrames =
            static_cast<std::int64_t>(LeadSeconds *
                                      SampleRateHz(data.VersionCode, data.SampleRateIndex) /
                                      SamplesPerFrame(data.VersionCode, data.LayerCode)) +
            2;
        if (threads > 1 && plan.Prepare(file.File, stretchFrames, leadFrames) && plan.Count() > 1)
            MeasureStretches(file, plan, threads, report);
        else
            MeasureWhole(file, report, data.FrameCount);
    } catch (const std::exception& error) {
        file.Error = error.what();
    }
    if (!file.Error.empty() || report.CancelRequested()) {
        file.Meters.clear();
        return;
    }
    std::vector<const LoudnessMeter*> meters;
    for (const LoudnessMeter& meter : file.Meters)
        meters.push_back(&meter);
    file.Value = MeasureTogether(meters);
}

class LoudnessTasks final : public FileTasks
{
public:
    LoudnessTasks(std::vector<FileLoudness>& files, int threadsPerFile, std::int64_t stretchFrames)
        : m_files(files), m_threads(threadsPerFile), m_stretchFrames(stretchFrames)
    {
    }
    Start Prepare(std::size_t, std::size_t, bool) override { return Start::OnWorker; }
    void Work(std::size_t i, std::size_t, JobReport& report) override
    {
        try {
            MeasureFile(m_files[i], m_threads, m_stretchFrames, report);
        } catch (const std::exception& error) {
            m_files[i].Error = error.what();
            m_files[i].Meters.clear();
        }
        if (report.CancelRequested())
            m_cancelled = true;
    }
    bool Cancelled() const { return m_cancelled; }
    bool Deliver(std::size_t, std::size_t, bool) override { return true; }
    std::string Name(std::size_t i) const override { return FileNamePart(m_files[i].File); }

private:
    std::vector<FileLoudness>& m_files;
    int m_threads;
    std::int64_t m_stretchFrames;
    std::atomic<bool> m_cancelled{false};
};

// What was measured, by file, with the size and modification time the file had.
struct KnownValue
{
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    Loudness Value;
};
struct KnownValues
{
    std::mutex Lock;
    std::map<std::string, KnownValue> ByPath;
};
KnownValues& Known()
{
    static KnownValues known;
    return known;
}

// The file's size and modification time, or nullopt when it cannot be seen.
std::optional<std::pair<std::int64_t, std::int64_t>> FileStamp(const std::string& path)
{
    struct stat info
    {
    };
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return std::pair<std::int64_t, std::int64_t>(
        info.st_size,
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec);
}

} // namespace

void RememberLoudness(const std::string& path, const Loudness& value)
{
    const auto stamp = FileStamp(path);
    if (!stamp)
        return;
    KnownValues& known = Known();
    const std::lock_guard<std::mutex> hold(known.Lock);
    known.ByPath[path] = {stamp->first, stamp->second, value};
}

std::optional<Loudness> KnownLoudness(const std::string& path)
{
    const auto stamp = FileStamp(path);
    if (!stamp)
        return std::nullopt;
    KnownValues& known = Known();
    const std::lock_guard<std::mutex> hold(known.Lock);
    const auto found = known.ByPath.find(path);
    if (found == known.ByPath.end() || found->second.Size != stamp->first ||
        found->second.ModifiedNs != stamp->second)
        return std::nullopt;
    return found->second.Value;
}

bool MeasureLoudness(std::vector<FileLoudness>& files, const LoudnessThreading& threading,
                     JobReport& report)
{
    if (files.empty())
        return true;
    const int threads = threading.Threads > 0 ? threading.Threads : DefaultWavThreads();
    int workers = threading.Workers > 0 ? threading.Workers : DefaultWorkerCount();
    workers =
        static_cast<int>(std::min<std::size_t>(files.size(), static_cast<std::size_t>(workers)));
    // Files measured at once share the cores.
    const int threadsPerFile = std::max(1, threads / std::max(1, workers));
    LoudnessTasks tasks(files, threadsPerFile, threading.StretchFrames);
    const bool stopped = RunFileTasks(files.size(), tasks, report, std::max(1, workers));
    if (stopped || tasks.Cancelled())
        return false;
    for (const FileLoudness& file : files)
        if (file.Error.empty())
            RememberLoudness(file.File, file.Value);
    return true;
}

Loudness AlbumLoudness(const std::vector<FileLoudness>& files)
{
    std::vector<const LoudnessMeter*> meters;
    for (const FileLoudness& file : files)
        if (file.Error.empty())
            for (const LoudnessMeter& meter : file.Meters)
                meters.push_back(&meter);
    return MeasureTogether(meters);
}

} // namespace mevrada
