#include "jobs/job_list.h"

#include "base/file_error.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include "analysis/frame_offset.h"
#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "editor/sections.h"
#include "jobs/gain.h"
#include "jobs/output_file.h"

namespace mevrada {

// The temporary files of a list and of its copies.
class JobList::OwnedFiles
{
public:
    OwnedFiles() = default;
    OwnedFiles(const OwnedFiles&) = delete;
    OwnedFiles& operator=(const OwnedFiles&) = delete;
    ~OwnedFiles()
    {
        for (const std::string& path : Paths)
            ::unlink(path.c_str());
    }
    std::vector<std::string> Paths;
};

std::string JobList::MakeTempFile(const std::string& folder, const std::string& prefix)
{
    if (!m_owned)
        m_owned = std::make_shared<OwnedFiles>();
    m_owned->Paths.reserve(m_owned->Paths.size() + 1);
    std::string path = MakeTempFileName(folder, prefix);
    m_owned->Paths.push_back(path);
    return path;
}

void JobList::Renamed(const std::string& tempFile)
{
    if (m_owned)
        std::erase(m_owned->Paths, tempFile);
}

void JobList::RemoveTempFile(const std::string& tempFile)
{
    if (tempFile.empty())
        return;
    Renamed(tempFile);
    ::unlink(tempFile.c_str());
}

void JobList::clear()
{
    std::vector<JobStacker>::clear();
    m_owned.reset();
}

JobStacker& AddJob(JobList& jobs, const std::string& tempFile, const std::string& destFile,
                   const std::string& sourceFile)
{
    JobStacker& job = jobs.emplace_back();
    job.SourceFile = sourceFile;
    job.TempFile = tempFile;
    job.DestFile = destFile;
    return job;
}

void CopyVbrHeaderFields(JobStacker& job, const MPEGData& data)
{
    job.VbrFrame = HeaderOf(data);
}

void TakeVbrFields(JobStacker& job, const MPEGData& data)
{
    const bool vbr = data.BitrateText == "VBR";
    job.VbrHeader = vbr ? 1 : 0;
    job.VbrSeekInfo = vbr ? 1 : 0;
    if (vbr)
        CopyVbrHeaderFields(job, data);
}

void TakeTagV2(JobStacker& job, const MPEGData& data, bool saveTagV2)
{
    if (data.HasTagV2 == 1 && saveTagV2) {
        job.TagV2Size = data.TagV2Size;
        job.CopyTagV2 = 1;
    } else {
        job.CopyTagV2 = 0;
    }
}

std::uint8_t GenreFromItem(int item)
{
    if (item < 1 || item > GenreCount)
        return NoGenre;
    return static_cast<std::uint8_t>(item - 1);
}

void TakeSectionTagV1(JobStacker& job, const MPEGData& data, const SectionTagOptions& options)
{
    if (data.HasTagV1 != 1 || !options.CreateTagV1) {
        job.WriteTagV1 = 0;
        return;
    }
    job.WriteTagV1 = 1;
    const auto pick = [](bool set, const std::string& text, std::span<const std::uint8_t> field) {
        return set ? text : TagFieldText(field);
    };
    job.Title = pick(options.SetTitle, options.Title, data.TagTitle);
    job.Artist = pick(options.SetArtist, options.Artist, data.TagArtist);
    job.Album = pick(options.SetAlbum, options.Album, data.TagAlbum);
    job.Year = pick(options.SetYear, options.Year, data.TagYear);
    job.Comment = pick(options.SetComment, options.Comment, data.TagComment);
    job.Genre = options.SetGenre ? GenreFromItem(options.GenreItem) : data.TagGenre;
}

std::int32_t FadeFramesFromSeconds(int seconds, FrameDuration duration)
{
    if (seconds <= 0)
        return 0;
    return static_cast<std::int32_t>(HundredthsToFrames(std::int64_t{seconds} * 100, duration));
}

void TakeTrailingTags(JobStacker& job, const MPEGData& data)
{
    const bool wholeAudio =
        job.AudioOffset == data.AudioStart && job.AudioOffset + job.AudioLength == data.AudioEnd;
    const std::int64_t tagsEnd = data.FileSize - (data.HasTagV1 == 1 ? 128 : 0);
    job.TrailingTagsLength = wholeAudio ? data.TrailingTagsSize : 0;
    job.TrailingTagsOffset = wholeAudio ? tagsEnd - data.TrailingTagsSize : 0;
}

void TakeFades(JobStacker& job, std::int32_t n, FrameDuration duration, const FadeOption& fadeIn,
               const FadeOption& fadeOut)
{
    const bool in = fadeIn.Enabled && fadeIn.Seconds > 0;
    const bool out = fadeOut.Enabled && fadeOut.Seconds > 0;
    if (!in && !out) {
        job.Fade = 0;
        job.FadeInFrames = job.FadeOutStart = job.FadeOutFrames = 0;
        return;
    }
    job.FadeInFrames = in ? std::min(FadeFramesFromSeconds(fadeIn.Seconds, duration), n) : 0;
    job.FadeOutFrames = out ? std::min(FadeFramesFromSeconds(fadeOut.Seconds, duration), n) : 0;
    job.FadeOutStart = out ? n - job.FadeOutFrames : 0;
    // Fades that would overlap are both dropped.
    job.Fade = job.FadeInFrames + job.FadeOutFrames <= n ? 1 : 0;
}

void TakeSectionGain(JobStacker& job, const MPEGData& data, std::int32_t n,
                     const SectionVolumeOptions& volume)
{
    if (!IsMpeg1Layer3(data.VersionCode, data.LayerCode)) {
        job.Normalise = job.Fade = 0;
        job.FadeInFrames = job.FadeOutStart = job.FadeOutFrames = 0;
        return;
    }
    const int average = data.AverageGain;
    const bool none = volume.Mode == Normalisation::None ||
                      (volume.Mode == Normalisation::Fixed && volume.SliderPosition == 8) ||
                      (volume.Mode == Normalisation::Automatic && average == TargetGain);
    if (none) {
        job.Normalise = 0;
    } else {
        job.Normalise = 1;
        job.GainSpan = job.AudioLength;
        const bool automatic = volume.Mode == Normalisation::Automatic;
        job.MeasureGain = automatic && average == 0 ? 1 : 0;
        job.GainChange = automatic ? QuantiseGainChange(TargetGain - average)
                                   : std::clamp(volume.SliderPosition, 0, 16) - 8;
    }
    TakeFades(job, n, FrameDurationOf(data), volume.FadeIn, volume.FadeOut);
    if (job.FadeInFrames != 0 || job.FadeOutFrames != 0)
        job.GainSpan = job.AudioLength;
}

bool AddSectionJob(JobList& jobs, AnalysisFile& file, const MPEGData& data,
                   const std::vector<std::int32_t>& markers, const std::string& tempFile,
                   const std::string& destFile, int s, const SectionTagOptions& tags,
                   const SectionVolumeOptions& volume)
{
    JobStacker& job = AddJob(jobs, tempFile, destFile, data.FileName);
    job.FinishOutput = 1;
    TakeTagV2(job, data, tags.SaveTagV2);
    TakeVbrFields(job, data);
    job.CopyAudio = job.CloseSource = job.CloseOutput = 1;

    const std::int32_t total = data.FrameCount;
    std::int32_t n = 0, from = 0, to = 0;
    std::int64_t start = -1;
    std::int64_t end = -1;
    if (const auto section = SectionOf(markers, total, s)) {
        // The start and the end of the audio are known; only positions inside it are estimated.
        from = section->Start;
        to = std::min(section->End, total);
        n = to - from;
        start = from <= 0 ? data.AudioStart : FrameToOffset(file, data, from);
        end = to >= total ? data.AudioEnd : FrameToOffset(file, data, to);
    }
    job.AudioOffset = start;
    job.AudioLength = end - start;
    if (job.AudioLength > data.AudioEnd - job.AudioOffset)
        job.AudioLength = data.AudioEnd - job.AudioOffset;
    if (n < 1) {
        jobs.pop_back();
        return false;
    }
    if (start < 0 || end < 0 || job.AudioLength < 1) {
        // The section holds frames, but no byte range for them was found: the frame search
        // failed (a damaged stretch of the file) or both cuts snapped to one frame start.
        // Leaving the section out would lose audio the user asked for without a word.
        jobs.pop_back();
        throw FileError(data.FileName + ": section " + std::to_string(s) + " (frames " +
                        std::to_string(from) + " to " + std::to_string(to) + ") cannot be cut: " +
                        (start < 0 || end < 0 ? "no frame start was found at its " +
                                                    std::string(start < 0 ? "start" : "end")
                                              : std::string("its start and end fall on the same "
                                                            "frame start")));
    }
    TakeSectionGain(job, data, n, volume);
    TakeSectionTagV1(job, data, tags);
    return true;
}

} // namespace mevrada
