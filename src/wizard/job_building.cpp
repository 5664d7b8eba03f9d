#include "wizard/job_building.h"

#include "analysis/tags/chapters.h"
#include "base/utf8.h"
#include "base/windows1252.h"

#include <algorithm>
#include <climits>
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
#include "wizard/section_jobs.h"
#include "wizard/section_tags.h"

namespace mevrada {

std::string SplitFileName(const std::string& folder, const SplitFileOptions& options, int number,
                          int count)
{
    std::string name = folder;
    if (name.empty() || name.back() != '/')
        name += '/';
    const std::size_t nameStart = name.size();
    // Zeros pad every number to the width of the last one, at least two digits, so that the
    // names sort in their order: "Part 01" .. "Part 10", "Part 001" .. "Part 100".
    std::string digits = std::to_string(number);
    if (options.Zeros) {
        const std::size_t width =
            std::max<std::size_t>(2, std::to_string(std::max(count, number)).size());
        if (digits.size() < width)
            digits.insert(0, width - digits.size(), '0');
    }
    name += options.PreText + digits + options.PostText;
    const auto lastSlash = name.rfind('/');
    const std::size_t from = lastSlash == std::string::npos ? nameStart : lastSlash + 1;
    if (name.find('.', from) == std::string::npos)
        name += ".mp3";
    return name;
}

namespace {

constexpr std::string_view NameFieldNames[] = {"n",     "N",      "title", "artist",
                                               "album", "source", "start"};

// Calls `field` for each field of the template and `text` for the text between; false when a
// brace is left open or a field is unknown (its name in `bad`).
template <typename Text, typename Field>
bool WalkTemplate(std::string_view nameTemplate, Text text, Field field, std::string& bad)
{
    while (!nameTemplate.empty()) {
        const std::size_t open = nameTemplate.find('{');
        text(nameTemplate.substr(0, open));
        if (open == std::string_view::npos)
            return true;
        const std::size_t close = nameTemplate.find('}', open);
        if (close == std::string_view::npos) {
            bad = std::string(nameTemplate.substr(open));
            return false;
        }
        const std::string_view name = nameTemplate.substr(open + 1, close - open - 1);
        if (std::find(std::begin(NameFieldNames), std::end(NameFieldNames), name) ==
            std::end(NameFieldNames)) {
            bad = "{" + std::string(name) + "}";
            return false;
        }
        field(name);
        nameTemplate.remove_prefix(close + 1);
    }
    return true;
}

} // namespace

std::string NameTemplateError(const std::string& nameTemplate)
{
    std::string bad;
    if (WalkTemplate(
            nameTemplate, [](std::string_view) {}, [](std::string_view) {}, bad))
        return nameTemplate.empty() ? "the name template is empty" : std::string();
    if (bad.front() != '{' || bad.back() != '}')
        return "the name template has a '{' without its '}': \"" + bad + "\"";
    return "the name template names an unknown field " + bad +
           " (fields: {n} {N} {title} {artist} {album} {source} {start})";
}

NameFields SourceNameFields(const MPEGData& data, const TagV2Edit& typed)
{
    NameFields names;
    names.Source = FileNamePart(data.FileName);
    if (const std::size_t dot = names.Source.rfind('.'); dot != std::string::npos && dot > 0)
        names.Source.erase(dot);
    const std::optional<TagV2Texts> tag = ReadTagV2(ReadLeadingTag(data.FileName, data));
    const auto text = [&](const std::optional<std::string>& set, std::string TagV2Texts::*v2,
                          std::span<const std::uint8_t> v1) {
        if (set)
            return *set;
        if (tag && !((*tag).*v2).empty())
            return (*tag).*v2;
        return data.HasTagV1 == 1 ? Windows1252ToUtf8(TagDisplayText(v1)) : std::string();
    };
    names.Title = text(typed.Title, &TagV2Texts::Title, data.TagTitle);
    names.Artist = text(typed.Artist, &TagV2Texts::Artist, data.TagArtist);
    names.Album = text(typed.Album, &TagV2Texts::Album, data.TagAlbum);
    return names;
}

std::string NameFromTemplate(const std::string& nameTemplate, const NameFields& fields,
                             const std::string& extension)
{
    std::string digits = std::to_string(fields.Number);
    const std::size_t width = std::to_string(std::max(fields.Count, fields.Number)).size();
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    std::string name;
    std::string bad;
    WalkTemplate(
        nameTemplate, [&](std::string_view text) { name += text; },
        [&](std::string_view field) {
            std::string value;
            if (field == "n") {
                value = digits;
            } else if (field == "N") {
                value = std::to_string(fields.Count);
            } else if (field == "title") {
                value = fields.Title;
            } else if (field == "artist") {
                value = fields.Artist;
            } else if (field == "album") {
                value = fields.Album;
            } else if (field == "source") {
                value = fields.Source;
            } else {
                const std::int64_t seconds = fields.StartHundredths / 100;
                char text[32];
                std::snprintf(text, sizeof text, "%02lld-%02lld-%02lld",
                              static_cast<long long>(seconds / 3600),
                              static_cast<long long>(seconds / 60 % 60),
                              static_cast<long long>(seconds % 60));
                value = text;
            }
            name += value.empty() ? "Part " + digits : value;
        },
        bad);
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    // A name of dots only ("." or "..") names a folder, not a file.
    if (name.find_first_not_of('.') == std::string::npos)
        name = "Part " + digits;
    // Titles hold dots ("Vol. 2"): the extension is added unless the name ends with it.
    const auto lower = [](std::string text) {
        for (char& c : text)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return text;
    };
    if (name.size() < extension.size() ||
        lower(name.substr(name.size() - extension.size())) != lower(extension))
        name += extension;
    return name;
}

namespace {

// The output of the job just appended to `jobs`: its name and the frames its bytes hold.
PlannedOutput PlanOf(const JobStacker& job, AnalysisFile& file, const MPEGData& data)
{
    return {job.DestFile,
            CountFrames(file, data, job.AudioOffset, job.AudioOffset + job.AudioLength)};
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

// The loudness normalisation of the outputs, for a Layer III stream (its frames carry the
// global_gain it moves); `album` where the outputs may form one.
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

} // namespace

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

std::string OverwriteQuestionFor(const std::vector<std::string>& files)
{
    // The question itself, then which files and how many: the first few by name.
    constexpr std::size_t Named = 8;
    bool oneFolder = !files.empty();
    for (const std::string& file : files)
        oneFolder = oneFolder && FolderOf(file) == FolderOf(files.front());
    std::string text = std::string(OverwriteQuestion) + "\n\n" + std::to_string(files.size()) +
                       (files.size() == 1 ? " file is replaced" : " files are replaced") +
                       (oneFolder ? " in " + FolderOf(files.front()) : std::string()) + ":";
    for (std::size_t i = 0; i < files.size() && i < Named; ++i)
        text += "\n" + (oneFolder ? std::string(FileNamePart(files[i])) : files[i]);
    if (files.size() > Named)
        text += "\nand " + std::to_string(files.size() - Named) + " more";
    return text;
}

std::vector<std::string> ExistingOutputs(const JobList& jobs)
{
    std::vector<std::string> existing;
    for (const JobStacker& job : jobs)
        if (job.FinishOutput == 1 && FileExistsAndNotEmpty(job.DestFile))
            existing.push_back(job.DestFile);
    return existing;
}

bool SameVersionAndLayer(const std::vector<MPEGData>& files)
{
    for (const MPEGData& data : files)
        if (data.VersionCode != files.front().VersionCode ||
            data.LayerCode != files.front().LayerCode)
            return false;
    return true;
}

std::string JoinFormatMismatch(const std::vector<MPEGData>& files)
{
    const auto format = [](const MPEGData& data) {
        return std::to_string(SampleRateHz(data.VersionCode, data.SampleRateIndex)) + " Hz " +
               (data.ChannelMode == 3 ? "mono" : "stereo");
    };
    for (const MPEGData& data : files)
        if (format(data) != format(files.front()))
            return data.FileName + ": " + format(data) + ", but the first file is " +
                   format(files.front()) +
                   "; a joined file must keep one sample rate and channel count";
    return {};
}

std::vector<PlannedOutput> BuildJoinJobs(JobList& jobs, const std::vector<MPEGData>& files,
                                         const std::string& joinedFileName,
                                         const SaveOptions& options)
{
    jobs.clear();
    if (files.empty())
        return {};
    const MPEGData& first = files.front();
    bool vbr = first.BitrateText == "VBR";
    for (const MPEGData& data : files)
        vbr = vbr || data.BitrateText != first.BitrateText;
    const bool gainWork = HasGlobalGain(first.VersionCode, first.LayerCode);
    const JoinVolumeOptions& volume = options.JoinNorm;
    const bool fadeWanted = (volume.FadeIn.Enabled && volume.FadeIn.Seconds > 0) ||
                            (volume.FadeOut.Enabled && volume.FadeOut.Seconds > 0);

    const std::string temp = jobs.MakeTempFile(FolderOf(joinedFileName), "mp3");
    std::int64_t totalFrames = 0;
    PlannedOutput joined{joinedFileName, 0};
    AnalysisFile counter;
    // The joined stream starts as the first file does and ends as the last one: a gapless
    // decoder skips the first file's encoder delay and drops the last file's padding, as the
    // LAME tags of their header frames say.
    const std::optional<LameTag> firstTag = SourceLameTag(counter, first);
    const std::optional<LameTag> lastTag =
        files.size() > 1 ? SourceLameTag(counter, files.back()) : firstTag;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const MPEGData& data = files[i];
        JobStacker& job = AddJob(jobs, temp, joinedFileName, data.FileName);
        if (i == 0 && vbr) {
            TakeVbrFields(job, first);
            // Constant-bitrate files of different bitrates make a variable-bitrate stream:
            // without a header players would take its length from the first frame's bitrate.
            if (job.VbrHeader == 0) {
                CopyVbrHeaderFields(job, first);
                job.VbrHeader = 1;
            }
            job.VbrSeekInfo = 0;
        }
        // (A join stays frame for frame: after a first file without a header frame no silent
        // frame is added, so behind a VBR header libmpg123 drops its first 529 samples.)
        if (i == 0 && first.LayerCode == 1 && firstTag) {
            // A header frame for the tag: "Info" for a constant bitrate, as encoders write it.
            if (job.VbrHeader == 0) {
                CopyVbrHeaderFields(job, first);
                job.VbrHeader = 1;
                job.InfoHeader = 1;
            }
            job.VbrSeekInfo = 0;
            job.WriteLame = 1;
            job.Lame = *firstTag;
            job.Lame.Padding = lastTag ? lastTag->Padding : 0;
            // The first file's loudness and checksum do not describe the joined stream.
            job.Lame.ReplayGain = {};
            job.Lame.Mp3Gain = 0;
            job.Lame.MusicCrc = 0;
        }
        job.CopyAudio = 1;
        job.CloseSource = 1;
        job.CloseOutput = 0;
        job.AudioOffset = data.AudioStart;
        job.AudioLength = data.AudioEnd - data.AudioStart;
        if (gainWork && volume.AutoNormalise) {
            job.Normalise = 1;
            job.MeasureGain = 1;
            job.GainSpan = job.AudioLength;
            job.GainChange = TargetGain; // replaced by the measuring pass
        } else if (gainWork && volume.FixedChange != 0) {
            job.Normalise = 1;
            job.GainSpan = job.AudioLength;
            job.GainChange = std::clamp(volume.FixedChange, -MaxGainChange, MaxGainChange);
        }
        if (gainWork && fadeWanted && volume.FadeTarget == JoinFade::Each) {
            TakeFades(job, data.FrameCount, FrameDurationOf(data), volume.FadeIn, volume.FadeOut);
            job.GainSpan = job.AudioLength;
        }
        totalFrames += data.FrameCount;
        try {
            joined.Frames += CountFrames(counter, data, data.AudioStart, data.AudioEnd);
        } catch (const FileError&) {
            // A file gone since it was analysed: the run will fail on it and say so; until
            // then the analysed count stands for it.
            joined.Frames += data.FrameCount;
        }
    }

    const bool headerWritten = jobs.front().VbrHeader == 1;
    JobStacker& last = AddJob(jobs, temp, joinedFileName, first.FileName);
    last.VbrSeekInfo = headerWritten ? 1 : 0;
    if (gainWork && fadeWanted && volume.FadeTarget == JoinFade::Final) {
        // The files of a join share one sample rate: the first one's frames time the fades.
        TakeFades(last, static_cast<std::int32_t>(std::min<std::int64_t>(totalFrames, INT32_MAX)),
                  FrameDurationOf(first), volume.FadeIn, volume.FadeOut);
        last.GainSpan = -1;
        last.MeasureGain = 1;
    }
    last.CloseOutput = 1;
    last.FinishOutput = 1;
    const JoinTagOptions& tag = options.JoinTag;
    // The joined file gets a new ID3 v2 tag with the texts typed (the listed files' own tags
    // are not copied), written by the first job into the empty output.
    TagV2Edit edit;
    const auto text = [](const std::string& utf8, const std::string& windows1252) {
        return utf8.empty() ? Windows1252ToUtf8(windows1252) : utf8;
    };
    edit.Title = text(tag.TitleV2, tag.Title);
    edit.Artist = text(tag.ArtistV2, tag.Artist);
    edit.Album = text(tag.AlbumV2, tag.Album);
    edit.Year = text(tag.YearV2, tag.Year);
    edit.Comment = text(tag.CommentV2, tag.Comment);
    edit.Genre = std::string(GenreName(GenreFromItem(tag.GenreItem)));
    edit.Version = tag.TagV2Version;
    if (tag.TagV2 && edit.HasTexts()) {
        MPEGData none;
        TakeTagV2Edit(jobs.front(), none, {}, edit, true, jobs.Notes);
    }
    last.WriteTagV1 = tag.Add ? 1 : 0;
    if (tag.Add) {
        last.Title = tag.Title;
        last.Artist = tag.Artist;
        last.Album = tag.Album;
        last.Year = tag.Year;
        last.Comment = tag.Comment;
        last.Genre = GenreFromItem(tag.GenreItem);
    }
    TakeLoudness(jobs, first, options.Loudness, true);
    return {joined};
}

std::string WavFileName(const std::string& sourcePath)
{
    const std::size_t slash = sourcePath.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = sourcePath.rfind('.');
    // A dot that starts the name (".hidden") marks no extension.
    if (dot == std::string::npos || dot <= nameStart)
        return sourcePath + ".wav";
    return sourcePath.substr(0, dot) + ".wav";
}

void BuildWavJobs(JobList& jobs, const std::vector<std::string>& sources,
                  const std::string& wavOutputDir, WavPlacement placement)
{
    jobs.clear();
    try {
        for (const std::string& source : sources) {
            std::string folder;
            std::string dest;
            if (placement == WavPlacement::OneDirectory) {
                folder = wavOutputDir.empty() ? std::string(".") : wavOutputDir;
                dest =
                    folder + (folder.back() == '/' ? "" : "/") + FileNamePart(WavFileName(source));
            } else {
                folder = FolderOf(source);
                dest = WavFileName(source);
            }
            const std::string temp = jobs.MakeTempFile(folder, "wav");
            JobStacker& job = AddJob(jobs, temp, dest, source);
            job.WavJob = 1;
            job.FinishOutput = 1;
        }
    } catch (...) {
        jobs.clear();
        throw;
    }
}

void BuildCatalogJobs(JobList& jobs, const std::string& catalogFileName, bool tagColumns)
{
    const std::string temp = jobs.MakeTempFile(FolderOf(catalogFileName), "csv");
    ByteFile file;
    file.Create(temp);
    const std::string header = CatalogHeaderLine(tagColumns);
    file.WriteAt(0, header.data(), header.size());
    file.Close();
    if (jobs.empty())
        AddJob(jobs, temp, "", "");
    for (JobStacker& job : jobs) {
        job.TempFile = temp;
        job.CatalogRow = job.SourceFile.empty() ? 0 : 1;
        job.CatalogTags = tagColumns ? 1 : 0;
    }
    jobs.back().DestFile = catalogFileName;
    jobs.back().FinishOutput = 1;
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
