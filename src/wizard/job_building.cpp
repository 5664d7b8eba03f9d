#include "wizard/job_building.h"

#include "analysis/tags/chapters.h"
#include "base/utf8.h"
#include "base/windows1252.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>

#include "analysis/frame_offset.h"
#include "analysis/mpeg_tables.h"
#include "base/file_error.h"
#include "base/file_names.h"
#include "editor/positions.h"
#include "editor/sections.h"
#include "editor/time_text.h"
#include "jobs/catalog.h"
#include "jobs/gain.h"
#include "jobs/output_file.h"
#include "wizard/header_frame.h"
#include "wizard/output_names.h"
#include "wizard/section_jobs.h"
#include "wizard/section_tags.h"
#include "wizard/source_times.h"

namespace mevrada {
namespace {

// The output of the job just appended to `jobs`: its name and the audio frames it holds: those
// of its byte range and, before them, those of an exact cut's lead (its silent frames and the
// source frames the section's first frames depend on).
PlannedOutput PlanOf(const JobStacker& job, AnalysisFile& file, const MPEGData& data)
{
    std::int64_t silent = 0;
    for (std::size_t at = 0; at + 4 <= job.LeadFiller.size(); ++silent) {
        const std::int64_t length = FrameHeader::Decode(&job.LeadFiller[at]).Length();
        if (length <= 0 || at + static_cast<std::size_t>(length) > job.LeadFiller.size())
            break;
        at += static_cast<std::size_t>(length);
    }
    return {job.DestFile,
            CountFrames(file, data, job.AudioOffset, job.AudioOffset + job.AudioLength) +
                job.LeadFrames + silent};
}

} // namespace

namespace {

// ID3 v1 holds Windows-1252: a character it has no byte for becomes '?'.
std::string TagBytes(std::string_view text)
{
    std::string bytes;
    while (!text.empty()) {
        const Utf8Character c = DecodeUtf8(text);
        const std::size_t length = c.Length == 0 ? 1 : c.Length;
        const auto byte = c.Length == 0 ? std::nullopt : Windows1252Byte(c.CodePoint);
        bytes += byte ? static_cast<char>(*byte) : '?';
        text.remove_prefix(length);
    }
    return bytes.substr(0, 30);
}

// The title and performer of a section: from the split's list of part titles (by the chosen
// section's place k among those chosen), else those a source gave section j: those of the
// marker at the frame the section starts at.
SourceMarker SectionTexts(const SectionSource& source, int j, std::size_t k,
                          const SectionTagOptions& tags)
{
    SourceMarker texts;
    if (source.Texts != nullptr && j >= 1 && !source.Markers.empty()) {
        // The section rule: a leading section (before a first marker above 0) starts at 0,
        // section j otherwise at marker j less the leading one.
        const int lead = source.Markers.front() > 0 ? 1 : 0;
        const int m = j - lead;
        const std::int32_t start = m > 0 && static_cast<std::size_t>(m) <= source.Markers.size()
                                       ? source.Markers[static_cast<std::size_t>(m - 1)]
                                       : 0;
        const auto found =
            std::find_if(source.Texts->begin(), source.Texts->end(),
                         [&](const SourceMarker& marker) { return marker.Position == start; });
        if (found != source.Texts->end())
            texts = *found;
    }
    if (k < tags.PartTitles.size())
        texts.Title = tags.PartTitles[k];
    return texts;
}

// The ID3 v1 fields of a section with a title or performer of its own.
void TakeSectionTexts(JobStacker& job, const SourceMarker& texts, const SectionTagOptions& tags,
                      bool partTitle)
{
    if (!tags.CreateTagV1 || (texts.Title.empty() && texts.Performer.empty()))
        return;
    if (job.WriteTagV1 == 0) {
        // The source has no tag: the other fields stay empty.
        job.WriteTagV1 = 1;
        job.Title = job.Artist = job.Album = job.Year = job.Comment = {};
        job.Genre = GenreFromItem(tags.SetGenre ? tags.GenreItem : 0);
    }
    if (!texts.Title.empty() && (partTitle || !tags.SetTitle))
        job.Title = TagBytes(texts.Title);
    if (!texts.Performer.empty() && !tags.SetArtist)
        job.Artist = TagBytes(texts.Performer);
}

} // namespace

// Call this once the list is built: it compares the names in the finished job. In other cases
// ReplacesSource keeps the value it had.
void AllowExportOverSource(JobList& jobs)
{
    // The one job reads the whole section before its finish step renames the temporary file
    // onto the source, so the source is read completely before it is replaced.
    if (jobs.size() == 1 && SameFile(jobs[0].DestFile, jobs[0].SourceFile))
        jobs[0].ReplacesSource = 1;
}

namespace {

// The source's leading tag as its parts copy it: without its chapters, whose times are the
// whole file's. `changed` tells whether it had any.
std::vector<std::uint8_t> TagForParts(const MPEGData& data, bool& changed)
{
    const std::vector<std::uint8_t> tag = ReadLeadingTag(data.FileName, data);
    std::vector<std::uint8_t> parts = tag.empty() ? tag : WithoutChapters(tag);
    changed = parts != tag;
    return parts;
}

// A job that would copy the source's leading tag byte for byte writes `tag` (TagForParts)
// instead when that tag lost its chapters.
void DropSourceChapters(JobStacker& job, const std::vector<std::uint8_t>& tag, bool changed)
{
    if (changed && job.CopyTagV2 == 1 && job.TagV2 == nullptr)
        job.TagV2 = std::make_shared<const std::vector<std::uint8_t>>(tag);
}

} // namespace

void TakeLoudness(JobList& jobs, const MPEGData& data, const LoudnessNormalisation& loudness,
                  bool album)
{
    if (!loudness.On)
        return;
    if (!HasGlobalGain(data.VersionCode, data.LayerCode)) {
        jobs.Notes.push_back("no loudness normalisation: " + FileNamePart(data.FileName) +
                             " has no Layer III frames, whose global_gain it would change");
        return;
    }
    jobs.Loudness = loudness;
    jobs.Loudness.Album = album && loudness.Album;
}

namespace {

// The chapters of the export [first, end) as the job's leading tag, after the frames it would
// write otherwise; times from the section's first sample.
void TakeChapters(JobStacker& job, AnalysisFile& file, const MPEGData& data,
                  const ChapterOptions& options, std::int32_t first, std::int32_t end)
{
    const std::vector<SourceMarker> starts = ExportChapterStarts(options, first, end);
    const SourceTimes times = SourceTimesOf(file, data);
    const double zero = times.TimeOf(first);
    const auto ms = [&](std::int64_t frame) {
        return static_cast<std::uint32_t>(std::llround((times.TimeOf(frame) - zero) * 1000));
    };
    std::vector<Chapter> chapters;
    for (std::size_t i = 0; i < starts.size(); ++i)
        chapters.push_back({ms(starts[i].Position),
                            ms(i + 1 < starts.size() ? starts[i + 1].Position : end),
                            starts[i].Title});
    std::vector<std::uint8_t> base;
    if (job.TagV2)
        base = *job.TagV2;
    else if (job.CopyTagV2 == 1 && job.TagV2Size > 0)
        base = ReadLeadingTag(data.FileName, data);
    job.TagV2 = std::make_shared<const std::vector<std::uint8_t>>(RenderChapterTag(chapters, base));
    job.CopyTagV2 = 1;
}

} // namespace

std::vector<SourceMarker> ExportChapterStarts(const ChapterOptions& options, std::int32_t first,
                                              std::int32_t end)
{
    std::vector<SourceMarker> starts{{first, {}, {}}};
    for (const SourceMarker& marker : options.Starts) {
        if (marker.Position == first && !marker.Title.empty())
            starts.front().Title = marker.Title;
        if (marker.Position > first && marker.Position < end)
            starts.push_back(marker);
    }
    for (std::size_t i = 0; i < starts.size(); ++i) {
        if (i < options.Titles.size() && !options.Titles[i].empty())
            starts[i].Title = options.Titles[i];
        if (starts[i].Title.empty())
            starts[i].Title = "Chapter " + std::to_string(i + 1);
    }
    return starts;
}

std::vector<PlannedOutput> BuildExportJobs(JobList& jobs, AnalysisFile& file,
                                           const SectionSource& source, int section,
                                           const std::string& exportFileName,
                                           const SaveOptions& options)
{
    jobs.clear();
    const std::string temp = jobs.MakeTempFile(FolderOf(exportFileName), "mp3");
    // An empty section leaves an empty list, which owns no temporary file.
    if (!AddSectionJob(jobs, file, source.Data, source.Markers, temp, exportFileName, section,
                       options.SplitTag, options.SplitNorm, options.Exact, source.Inside)) {
        jobs.clear();
        return {};
    }
    // A whole-file export keeps the tags that follow the audio (an APEv2 or Lyrics3 tag).
    TakeTrailingTags(jobs.back(), source.Data);
    bool chapters = false;
    const std::vector<std::uint8_t> sourceTag = TagForParts(source.Data, chapters);
    TakeTagV2Edit(jobs.back(), source.Data, sourceTag, SectionTagV2Edit(options.SplitTag),
                  options.SplitTag.SaveTagV2, jobs.Notes);
    DropSourceChapters(jobs.back(), sourceTag, chapters);
    if (options.Chapters.Write)
        TakeChapters(jobs.back(), file, source.Data, options.Chapters,
                     source.Markers[static_cast<std::size_t>(section - 1)],
                     source.Markers[static_cast<std::size_t>(section)]);
    TakeLoudness(jobs, source.Data, options.Loudness, false);
    return {PlanOf(jobs.back(), file, source.Data)};
}

std::optional<std::vector<PlannedOutput>> BuildSplitJobs(JobList& jobs, AnalysisFile& file,
                                                         const SectionSource& source,
                                                         const std::string& outputDir,
                                                         const SaveOptions& options, AskUser& ask)
{
    jobs.clear();
    const std::string temp = jobs.MakeTempFile(outputDir, "mp3");
    std::vector<PlannedOutput> planned;
    std::vector<std::string> existing;
    const int count = SectionCount(source.Markers, source.Data.FrameCount);
    int chosen = 0;
    for (int j = 1; j <= count; ++j)
        chosen += SectionChosen(options.SplitFile.Sections, j) ? 1 : 0;
    const SectionTagOptions& tags = options.SplitTag;
    // A part holds a stretch of the source: the source's chapters would be wrong in it.
    bool chapters = false;
    const std::vector<std::uint8_t> sourceTag = TagForParts(source.Data, chapters);
    const TagV2Edit typed = SectionTagV2Edit(tags);
    // A name template's texts: the part's own, else those typed, else the source's tags'.
    NameFields names = SourceNameFields(source.Data, typed);
    names.Count = chosen;
    const std::string sourceTitle = names.Title, sourceArtist = names.Artist;
    std::vector<std::pair<SourceMarker, bool>> partTexts; // per job: its texts, a listed title
    std::size_t k = 0; // the place of section j among those chosen
    for (int j = 1; j <= count; ++j) {
        if (!SectionChosen(options.SplitFile.Sections, j))
            continue;
        const SourceMarker texts = SectionTexts(source, j, k, tags);
        const bool partTitle = k < tags.PartTitles.size();
        ++k;
        // Files are numbered in the order they are made, whatever the section numbers.
        const int number = static_cast<int>(jobs.size()) + 1;
        std::string name;
        if (options.SplitFile.NameTemplate.empty()) {
            name = SplitFileName(outputDir, options.SplitFile, number, chosen);
        } else {
            names.Number = number;
            names.Title =
                !texts.Title.empty() && (partTitle || !tags.SetTitle) ? texts.Title : sourceTitle;
            names.Artist =
                !texts.Performer.empty() && !tags.SetArtist ? texts.Performer : sourceArtist;
            const auto range = SectionOf(source.Markers, source.Data.FrameCount, j);
            names.StartHundredths =
                range ? FramesToHundredths(range->Start, FrameDurationOf(source.Data)) : 0;
            name = outputDir + (outputDir.empty() || outputDir.back() != '/' ? "/" : "") +
                   NameFromTemplate(options.SplitFile.NameTemplate, names, ".mp3");
        }
        if (AddSectionJob(jobs, file, source.Data, source.Markers, temp, name, j, tags,
                          options.SplitNorm, options.Exact, source.Inside)) {
            TakeSectionTexts(jobs.back(), texts, tags, partTitle);
            partTexts.emplace_back(texts, partTitle);
            planned.push_back(PlanOf(jobs.back(), file, source.Data));
            if (FileExistsAndNotEmpty(name))
                existing.push_back(name);
        }
    }
    if (jobs.empty()) {
        jobs.clear();
        return planned;
    }
    // The ID3 v2 tag of each part: the texts typed, the part's own title and performer, and its
    // track number n/N among the parts.
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        TagV2Edit edit = typed;
        const auto& [texts, listed] = partTexts[i];
        if (!texts.Title.empty() && (listed || !tags.SetTitle))
            edit.Title = texts.Title;
        if (!texts.Performer.empty() && !tags.SetArtist)
            edit.Artist = texts.Performer;
        edit.Track = std::to_string(i + 1) + "/" + std::to_string(jobs.size());
        TakeTagV2Edit(jobs[i], source.Data, sourceTag, edit, tags.SaveTagV2, jobs.Notes);
        DropSourceChapters(jobs[i], sourceTag, chapters);
    }
    // The source stays open from the first section to the last.
    for (JobStacker& job : jobs)
        job.CloseSource = 0;
    jobs.back().CloseSource = 1;
    if (!existing.empty() && !ask.Confirm(OverwriteQuestionFor(existing))) {
        jobs.clear();
        return std::nullopt;
    }
    TakeLoudness(jobs, source.Data, options.Loudness, true);
    return planned;
}

std::string TrimLossText(const MPEGData& data, std::int64_t first, std::int64_t end)
{
    const std::int64_t total = data.FrameCount;
    first = std::clamp<std::int64_t>(first, 0, total);
    end = std::clamp<std::int64_t>(end, first, total);
    const FrameDuration duration = FrameDurationOf(data);
    const std::int64_t gone = total - (end - first);
    // The bytes of the frames left out, and of the file as it is.
    const auto goneBytes =
        static_cast<std::int64_t>(static_cast<long double>(gone) * AverageFrameSize(data));
    return ShortTimeText(FramesToHundredths(gone, duration)) + " of its " +
           ShortTimeText(FramesToHundredths(total, duration)) + " of audio (" +
           KbText(std::min(goneBytes, data.FileSize)) + " of its " + KbText(data.FileSize) + ")";
}

} // namespace mevrada
