#include "wizard/batch.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "analysis/mpeg_tables.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "editor/positions.h"
#include "jobs/file_workers.h"
#include "jobs/output_file.h"
#include "wizard/section_jobs.h"
#include "wizard/section_tags.h"
#include "wizard/source_times.h"

namespace mevrada {
namespace {

std::string ResolvedPath(const std::string& path, std::string& error)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (real == nullptr) {
        error = std::strerror(errno);
        return {};
    }
    std::string resolved = real;
    std::free(real);
    return resolved;
}

bool AnyTagField(const SectionTagOptions& tags)
{
    return tags.SetTitle || tags.SetArtist || tags.SetAlbum || tags.SetYear || tags.SetComment ||
           tags.SetGenre;
}

// What the job changes in the file, and in words ("" when it would write the file back as it
// is).
// cutInsideFrames: the section's limits are samples inside frames (exact mode), which an
// unchanged byte range does not show.
std::string Changes(const JobStacker& job, const MPEGData& data, const BatchOptions& options,
                    BatchChanges& changes, bool cutInsideFrames)
{
    const SectionTagOptions& tags = options.Tags;
    std::string what;
    const auto add = [&](const std::string& text) { what += (what.empty() ? "" : ", ") + text; };
    if (job.AudioOffset != data.AudioStart || job.AudioOffset + job.AudioLength != data.AudioEnd ||
        cutInsideFrames) {
        changes.Section = true;
        add("section");
    }
    if (job.Normalise == 1 && (job.MeasureGain == 1 || job.GainChange != 0)) {
        changes.GainMeasured = job.MeasureGain == 1;
        changes.GainSteps = job.MeasureGain == 1 ? 0 : job.GainChange;
        add(job.MeasureGain == 1 ? std::string("gain measured")
                                 : "gain " + std::string(job.GainChange > 0 ? "+" : "") +
                                       std::to_string(job.GainChange));
    }
    if (job.Fade == 1) {
        changes.FadeInSeconds = job.FadeInFrames > 0 ? options.Volume.FadeIn.Seconds : 0;
        changes.FadeOutSeconds = job.FadeOutFrames > 0 ? options.Volume.FadeOut.Seconds : 0;
        add("fades");
    }
    if (data.HasTagV2 == 1 && job.CopyTagV2 == 0) {
        changes.TagV2Removed = true;
        add("ID3 v2 tag removed");
    }
    if (data.HasTagV1 == 1 && job.WriteTagV1 == 0) {
        changes.TagV1Removed = true;
        add("ID3 v1 tag removed");
    } else if (data.HasTagV1 == 1 && AnyTagField(tags)) {
        changes.TagFields = true;
        add("ID3 v1 tag");
    }
    // The ticked fields in the ID3 v2 tag: the file's own, or a new one.
    if (job.TagV2 != nullptr) {
        changes.TagFields = changes.TagFields || AnyTagField(tags);
        add(data.HasTagV2 == 1 ? "ID3 v2 tag" : "new ID3 v2 tag");
    }
    return what;
}

// Flushes a folder's entries, so the rename that replaced a file survives a power cut.
void SyncFolder(const std::string& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The runner's report for one file, shown as job `index` of the whole batch.
class FileReport final : public JobReport
{
public:
    FileReport(JobReport& outer, int index, int count, std::chrono::steady_clock::time_point start)
        : m_outer(outer), m_index(index), m_count(count), m_start(start)
    {
    }
    void JobStarted(int, int, const std::string& sourceName) override
    {
        m_outer.JobStarted(m_index, m_count, sourceName);
    }
    void StepStarted(std::string_view text) override { m_outer.StepStarted(text); }
    void ElapsedSeconds(int) override
    {
        m_outer.ElapsedSeconds(static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                                    std::chrono::steady_clock::now() - m_start)
                                                    .count()));
    }
    void SetPosition(int percent) override
    {
        m_outer.SetPosition((m_index * 100 + percent) / std::max(m_count, 1));
    }
    bool PauseRequested() override { return m_outer.PauseRequested(); }
    bool CancelRequested() override { return m_outer.CancelRequested(); }

private:
    JobReport& m_outer;
    int m_index;
    int m_count;
    std::chrono::steady_clock::time_point m_start;
};

using Inode = std::pair<dev_t, ino_t>;

// Batch Mode on several workers. The calling thread decides, in the order of the files, what
// the sequential run decides before a file (already rewritten in this run, another name of a
// rewritten file) and keeps the inode maps; the workers plan and rewrite the files.
class BatchTasks final : public FileTasks
{
public:
    BatchTasks(const std::vector<std::string>& files, const BatchOptions& options,
               std::size_t slots)
        : m_files(files), m_options(options), m_work(slots)
    {
    }

    Start Prepare(std::size_t i, std::size_t slot, bool earlierPending) override
    {
        const std::string& path = m_files[i];
        FileWork& work = m_work[slot];
        work = {};
        struct stat info
        {
        };
        work.Known = ::stat(path.c_str(), &info) == 0;
        work.Old = {info.st_dev, info.st_ino};
        std::string error;
        work.Real = ResolvedPath(path, error);
        // A file another worker may still be rewriting under another name (or the same one)
        // waits for that outcome: only then is it known whether it was rewritten already.
        if (earlierPending) {
            for (const auto& [index, pending] : m_pending) {
                if ((work.Known && pending.Known && pending.Old == work.Old) ||
                    (!work.Real.empty() && pending.Real == work.Real))
                    return Start::AfterEarlier;
            }
        }
        if (work.Known && m_rewritten.contains(work.Old)) {
            work.File = {path, BatchOutcome::Skipped, "already rewritten in this run"};
            return Start::Done;
        }
        if (work.Known && m_replaced.contains(work.Old)) {
            work.File = {path, BatchOutcome::Skipped,
                         "another name of " + m_replaced[work.Old] +
                             ", which was rewritten as a new file; " + path +
                             " keeps the old content"};
            return Start::Done;
        }
        m_pending[i] = {work.Known, work.Old, work.Real};
        return Start::OnWorker;
    }

    void Work(std::size_t i, std::size_t slot, JobReport& report) override
    {
        FileWork& work = m_work[slot];
        if (report.CancelRequested()) {
            work.Cancelled = true;
            return;
        }
        const std::string& path = m_files[i];
        try {
            JobStacker job;
            work.File = PlanBatchFile(path, m_options, true, job);
            if (work.File.Outcome != BatchOutcome::Rewritten)
                return;
            JobList jobs{job};
            const RunResult run = RunJobs(jobs, report);
            if (run.Outcome == RunOutcome::Cancelled) {
                work.Cancelled = true;
                return;
            }
            if (run.Outcome == RunOutcome::Failed) {
                work.File.Outcome = BatchOutcome::Failed;
                work.File.Reason = run.Message;
                return;
            }
            SyncFolder(FolderOf(job.DestFile));
            work.Rewritten = true;
            struct stat after
            {
            };
            work.NewKnown = ::stat(job.DestFile.c_str(), &after) == 0;
            work.New = {after.st_dev, after.st_ino};
        } catch (const std::exception& error) {
            work.File = {path, BatchOutcome::Failed, error.what()};
        }
    }

    bool Deliver(std::size_t i, std::size_t slot, bool) override
    {
        // After a cancel the files that were rewritten all the same are listed as such.
        FileWork& work = m_work[slot];
        m_pending.erase(i);
        if (work.Cancelled) {
            m_result.Cancelled = true;
            return true;
        }
        if (work.Rewritten) {
            if (work.Known)
                m_replaced[work.Old] = m_files[i];
            if (work.NewKnown)
                m_rewritten[work.New] = m_files[i];
        }
        m_result.Files.push_back(std::move(work.File));
        return true;
    }

    std::string Name(std::size_t i) const override { return FileNamePart(m_files[i]); }

    BatchResult& Result() { return m_result; }

private:
    struct Pending
    {
        bool Known = false;
        Inode Old{};
        std::string Real;
    };
    struct FileWork
    {
        bool Known = false;
        Inode Old{};
        std::string Real;
        BatchFile File;
        bool Cancelled = false;
        bool Rewritten = false;
        bool NewKnown = false;
        Inode New{};
    };

    const std::vector<std::string>& m_files;
    const BatchOptions& m_options;
    std::vector<FileWork> m_work;
    std::map<std::size_t, Pending> m_pending; // files on workers: what they name
    std::map<Inode, std::string> m_rewritten; // new inode -> the name rewritten
    std::map<Inode, std::string> m_replaced;  // old inode -> the name rewritten
    BatchResult m_result;
};

} // namespace

std::optional<BatchSectionLimits> BatchLimitsFromTimeTexts(const std::string& start,
                                                           const std::string& length)
{
    const auto from = ParseTimeText(start);
    const auto span = ParseTimeText(length);
    if (!from || !span || *from < 0 || *span < 0)
        return std::nullopt;
    BatchSectionLimits limits;
    limits.Custom = true;
    limits.StartHundredths = *from;
    limits.LengthHundredths = *span;
    return limits;
}

std::pair<std::int64_t, std::int64_t> BatchSectionFrames(const BatchSectionLimits& limits,
                                                         const MPEGData& data)
{
    const std::int64_t total = data.FrameCount;
    if (!limits.Custom)
        return {0, total};
    const FrameDuration duration = FrameDurationOf(data);
    const std::int64_t from = HundredthsToFrames(limits.StartHundredths, duration);
    const std::int64_t length = HundredthsToFrames(limits.LengthHundredths, duration);
    return {from, std::min(from + length, total)};
}

std::optional<BatchSectionLimits> BatchLimitsFromPage(bool saveAll, bool customStart,
                                                      const std::string& start, bool customLength,
                                                      const std::string& length)
{
    if (saveAll || (!customStart && !customLength))
        return BatchSectionLimits{};
    auto limits = BatchLimitsFromTimeTexts(customStart ? start : "00:00:00:00",
                                           customLength ? length : "00:00:00:00");
    if (limits && !customLength)
        limits->LengthHundredths = RestOfEachFile;
    return limits;
}

BatchFile PlanBatchFile(const std::string& path, const BatchOptions& options, bool makeTemp,
                        JobStacker& job)
{
    BatchFile result;
    result.File = path;
    const auto fail = [&](BatchOutcome outcome, std::string reason) {
        result.Outcome = outcome;
        result.Reason = std::move(reason);
        return result;
    };
    std::string error;
    // A link is followed to its file: replacing the link itself would turn it into a copy.
    const std::string real = ResolvedPath(path, error);
    if (real.empty())
        return fail(BatchOutcome::Failed, error);
    struct stat info
    {
    };
    if (::stat(real.c_str(), &info) != 0)
        return fail(BatchOutcome::Failed, std::strerror(errno));
    if (!S_ISREG(info.st_mode))
        return fail(BatchOutcome::Skipped, "not a file");
    // A file the user made read-only is left alone, also for a user (root) whom the system
    // would let replace it.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(real.c_str(), W_OK) != 0)
        return fail(BatchOutcome::Skipped, "no write permission");

    AnalysisFile file;
    MPEGData data;
    AnalysisProblem problem;
    // A file that cannot be read is a failure with the system's reason; one that was read and
    // is not MPEG audio is simply not for Batch Mode.
    if (AnalyseFile(file, real, data, problem) != ValidMpegFile)
        return problem.SystemError != 0 ? fail(BatchOutcome::Failed, problem.Reason)
                                        : fail(BatchOutcome::Skipped, NotValidText);
    // As the editor does on opening: the frame count and the average gain of the whole file.
    GainProfileData profile;
    if (RunGainScan(file, data, profile) != GainScanResult::Completed)
        return fail(BatchOutcome::Skipped, "the frames could not be read to the end");

    const std::int32_t total = data.FrameCount;
    std::vector<std::int32_t> markers{0, total};
    int section = 1;
    MarkerSamples inside;
    bool cutInsideFrames = false;
    const bool inSeconds =
        options.Exact && (options.Limits.StartSeconds >= 0 || options.Limits.LengthSeconds >= 0);
    if (options.Limits.Custom && inSeconds) {
        const double start = std::max(0.0, options.Limits.StartSeconds);
        const FrameSample from = FrameOfSecond(file, data, start);
        FrameSample to{total, 0};
        if (options.Limits.LengthSeconds >= 0)
            to = FrameOfSecond(file, data, start + options.Limits.LengthSeconds);
        if (to.Frame >= total)
            to = {total, 0};
        if (from.Frame >= total || to.Frame < from.Frame ||
            (to.Frame == from.Frame && to.Inside <= from.Inside))
            return fail(BatchOutcome::Skipped, "the section limits leave no audio");
        if (to.Frame == from.Frame)
            return fail(BatchOutcome::Skipped, "the section limits lie in one frame");
        inside = {from.Inside, to.Inside};
        cutInsideFrames = from.Inside > 0 || to.Inside > 0;
        markers = {static_cast<std::int32_t>(from.Frame), static_cast<std::int32_t>(to.Frame)};
        section = from.Frame > 0 ? 2 : 1;
    } else if (options.Limits.Custom) {
        const auto [from, to] = BatchSectionFrames(options.Limits, data);
        if (from >= total || to <= from)
            return fail(BatchOutcome::Skipped, "the section limits leave no audio");
        markers = {static_cast<std::int32_t>(from), static_cast<std::int32_t>(to)};
        // A start above 0 makes a leading section (0..start): the kept one is the second.
        section = from > 0 ? 2 : 1;
    }
    JobList jobs;
    try {
        if (!AddSectionJob(jobs, file, data, markers, "", real, section, options.Tags,
                           options.Volume, options.Exact, &inside))
            return fail(BatchOutcome::Skipped, "the section limits leave no audio");
    } catch (const FileError& error) {
        return fail(BatchOutcome::Failed, error.what());
    }
    JobStacker planned = jobs.front();
    TakeTrailingTags(planned, data);
    // The ID3 v2 tag by the rules of every output: the ticked fields replace their frames in
    // the file's tag, or make a new tag for a file without one.
    std::vector<std::string> tagNotes;
    try {
        TakeTagV2Edit(planned, data, ReadLeadingTag(real, data), SectionTagV2Edit(options.Tags),
                      options.Tags.SaveTagV2, tagNotes);
    } catch (const FileError& error) {
        return fail(BatchOutcome::Failed, error.what());
    }
    // Fields that reach no tag of the file: it has no ID3 v1 tag and keeps no ID3 v2 tag.
    result.Changes.TagFieldsDropped = options.Tags.CreateTagV1 && AnyTagField(options.Tags) &&
                                      data.HasTagV1 != 1 && planned.TagV2 == nullptr;
    std::string changes = Changes(planned, data, options, result.Changes, cutInsideFrames);
    if (!tagNotes.empty() && !changes.empty())
        changes += ", ID3 v2 tag kept as it is (TagLib cannot edit it)";
    if (changes.empty())
        return fail(BatchOutcome::Skipped, "nothing to change");
    planned.ReplacesSource = 1;
    if (makeTemp) {
        try {
            planned.TempFile = MakeTempFileName(FolderOf(real), "mp3");
        } catch (const std::exception& e) {
            return fail(BatchOutcome::Failed, e.what());
        }
    }
    job = planned;
    result.Outcome = BatchOutcome::Rewritten;
    result.Reason = changes;
    return result;
}

std::string FileCount(int count)
{
    return std::to_string(count) + (count == 1 ? " file" : " files");
}

std::string TickedTagFields(const SectionTagOptions& tags)
{
    std::string fields;
    const std::pair<bool, const char*> boxes[] = {
        {tags.SetTitle, "Title"}, {tags.SetArtist, "Artist"}, {tags.SetAlbum, "Album"},
        {tags.SetYear, "Year"},   {tags.SetGenre, "Genre"},   {tags.SetComment, "Comment"}};
    for (const auto& [ticked, name] : boxes)
        if (ticked)
            fields += (fields.empty() ? "" : ", ") + std::string(name);
    return fields;
}

namespace {

std::string Steps(int steps)
{
    return (steps > 0 ? "+" : "") + std::to_string(steps) +
           (steps == 1 || steps == -1 ? " step" : " steps");
}

std::string Fades(int in, int out)
{
    if (in > 0 && in == out)
        return std::to_string(in) + " s fades";
    std::string text;
    if (in > 0)
        text = std::to_string(in) + " s fade-in";
    if (out > 0)
        text += (text.empty() ? "" : " and ") + std::to_string(out) + " s fade-out";
    return text;
}

// Phrases in the order first met, each with the files it applies to.
class PhraseCounts
{
public:
    void Add(const std::string& phrase)
    {
        for (auto& [text, count] : m_counts)
            if (text == phrase) {
                ++count;
                return;
            }
        m_counts.emplace_back(phrase, 1);
    }
    void AppendTo(std::string& out, const char* before, const char* after) const
    {
        for (const auto& [text, count] : m_counts)
            out +=
                (out.empty() ? "" : "; ") + std::string(before) + text + after + FileCount(count);
    }

private:
    std::vector<std::pair<std::string, int>> m_counts;
};

std::string WithoutFinalStop(std::string text)
{
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    return text;
}

} // namespace

BatchPreview DescribeBatchPlan(const BatchOptions& options, const std::vector<BatchFile>& plan)
{
    BatchPreview preview;
    int section = 0, tagFields = 0, tagV1Removed = 0, tagV2Removed = 0, dropped = 0;
    int lowest = INT_MAX, highest = INT_MIN;
    PhraseCounts volume, skipped, failed;
    const bool automatic = options.Volume.Mode == Normalisation::Automatic;
    for (const BatchFile& file : plan) {
        dropped += file.Changes.TagFieldsDropped ? 1 : 0;
        if (file.Outcome == BatchOutcome::Skipped) {
            ++preview.Skipped;
            skipped.Add(WithoutFinalStop(file.Reason));
            continue;
        }
        if (file.Outcome == BatchOutcome::Failed) {
            ++preview.Failed;
            failed.Add(WithoutFinalStop(file.Reason));
            continue;
        }
        ++preview.Rewritten;
        const BatchChanges& changes = file.Changes;
        section += changes.Section ? 1 : 0;
        tagFields += changes.TagFields ? 1 : 0;
        tagV1Removed += changes.TagV1Removed ? 1 : 0;
        tagV2Removed += changes.TagV2Removed ? 1 : 0;
        // Automatic normalisation gives each file its own change: one phrase with the range.
        std::string gain;
        if (changes.GainMeasured || (automatic && changes.GainSteps != 0)) {
            gain = "normalisation";
            if (!changes.GainMeasured) {
                lowest = std::min(lowest, changes.GainSteps);
                highest = std::max(highest, changes.GainSteps);
            }
        } else if (changes.GainSteps != 0) {
            gain = Steps(changes.GainSteps);
        }
        const std::string fades = Fades(changes.FadeInSeconds, changes.FadeOutSeconds);
        const std::string phrase = gain + (gain.empty() || fades.empty() ? "" : " and ") + fades;
        if (!phrase.empty())
            volume.Add(phrase);
    }
    std::string& text = preview.Changes;
    const auto add = [&](int count, const std::string& what) {
        if (count > 0)
            text += (text.empty() ? "" : "; ") + what + " in " + FileCount(count);
    };
    add(section, "keep the section limits");
    add(tagFields, "set " + TickedTagFields(options.Tags));
    add(tagV1Removed, "remove the ID3 v1 tag");
    add(tagV2Removed, "remove the ID3 v2 tag");
    std::string volumes;
    volume.AppendTo(volumes, "", " in ");
    if (lowest <= highest) {
        const std::string range =
            lowest == highest ? Steps(lowest) : Steps(lowest) + " to " + Steps(highest);
        const std::size_t at = volumes.find("normalisation");
        if (at != std::string::npos)
            volumes.insert(at + 13, " (" + range + ")");
    }
    if (!volumes.empty())
        text += (text.empty() ? "" : "; ") + volumes;
    if (dropped > 0)
        preview.Notes.push_back(TickedTagFields(options.Tags) + " not written in " +
                                FileCount(dropped) +
                                " without an ID3 v1 tag (Batch Mode only changes a tag a file "
                                "has)");
    std::string left;
    skipped.AppendTo(left, "skipped (", "): ");
    if (!left.empty())
        preview.Notes.push_back(left);
    std::string broken;
    failed.AppendTo(broken, "cannot be read (", "): ");
    if (!broken.empty())
        preview.Notes.push_back(broken);
    return preview;
}

int BatchResult::Count(BatchOutcome outcome) const
{
    int n = 0;
    for (const BatchFile& file : Files)
        n += file.Outcome == outcome ? 1 : 0;
    return n;
}

BatchResult RunBatch(const std::vector<std::string>& files, const BatchOptions& options,
                     JobReport& report, int workers)
{
    // What a run killed earlier left in these folders goes first.
    TempFileSweep sweep;
    for (const std::string& file : files)
        sweep.Sweep(FolderOf(file));
    if (workers > 1 && files.size() > 1) {
        BatchTasks tasks(files, options, SlotCount(workers));
        const bool cancelled = RunFileTasks(files.size(), tasks, report, workers);
        BatchResult result = std::move(tasks.Result());
        result.Cancelled = result.Cancelled || cancelled;
        result.RemovedLeftovers = sweep.Removed();
        report.SetPosition(100);
        return result;
    }
    BatchResult result;
    result.RemovedLeftovers = sweep.Removed();
    const auto start = std::chrono::steady_clock::now();
    const int count = static_cast<int>(files.size());
    // A rewrite gives a file a new inode under its name. The new inodes tell a name given
    // twice (or a link to a rewritten file) from a hard link: another name of the old inode,
    // which the rename did not touch and which still holds the old audio.
    std::map<Inode, std::string> rewritten; // new inode -> the name rewritten
    std::map<Inode, std::string> replaced;  // old inode -> the name rewritten
    for (int i = 0; i < count; ++i) {
        const std::string& path = files[static_cast<std::size_t>(i)];
        FileReport fileReport(report, i, count, start);
        fileReport.JobStarted(0, 1, FileNamePart(path));
        fileReport.SetPosition(0);
        if (report.CancelRequested()) {
            result.Cancelled = true;
            break;
        }
        struct stat info
        {
        };
        const bool known = ::stat(path.c_str(), &info) == 0;
        const Inode inode{info.st_dev, info.st_ino};
        if (known && rewritten.contains(inode)) {
            result.Files.push_back({path, BatchOutcome::Skipped, "already rewritten in this run"});
            continue;
        }
        if (known && replaced.contains(inode)) {
            result.Files.push_back({path, BatchOutcome::Skipped,
                                    "another name of " + replaced[inode] +
                                        ", which was rewritten as a new file; " + path +
                                        " keeps the old content"});
            continue;
        }
        JobStacker job;
        BatchFile planned = PlanBatchFile(path, options, true, job);
        if (planned.Outcome != BatchOutcome::Rewritten) {
            result.Files.push_back(std::move(planned));
            continue;
        }
        JobList jobs{job};
        const RunResult run = RunJobs(jobs, fileReport);
        if (run.Outcome == RunOutcome::Cancelled) {
            result.Cancelled = true;
            break;
        }
        if (run.Outcome == RunOutcome::Failed) {
            planned.Outcome = BatchOutcome::Failed;
            planned.Reason = run.Message;
        } else {
            SyncFolder(FolderOf(job.DestFile));
            if (known)
                replaced[inode] = path;
            struct stat after
            {
            };
            if (::stat(job.DestFile.c_str(), &after) == 0)
                rewritten[{after.st_dev, after.st_ino}] = path;
        }
        result.Files.push_back(std::move(planned));
    }
    report.SetPosition(100);
    return result;
}

} // namespace mevrada
