// Batch Mode's plan of one file: the section it keeps, the job that rewrites it and what that
// job changes, in words.
#include "wizard/batch.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <utility>

#include "analysis/analyser.h"
#include "analysis/gain_scan.h"
#include "analysis/mpeg_tables.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "base/files.h"
#include "editor/positions.h"
#include "jobs/output_file.h"
#include "wizard/section_jobs.h"
#include "wizard/section_tags.h"
#include "wizard/source_times.h"

namespace mevrada {
namespace {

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

} // namespace mevrada
