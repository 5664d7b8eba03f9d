#include "jobs/job_list.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "jobs/analyser_calls.h"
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

std::int32_t FadeFramesFromSeconds(int seconds)
{
    if (seconds <= 0)
        return 0;
    // The division uses the widened 32-bit constant: 5 s are 192 frames, not 192.3 rounded.
    return static_cast<std::int32_t>(static_cast<long double>(seconds) * 100 /
                                     static_cast<long double>(FrameHundredths));
}

void TakeTrailingTags(JobStacker& job, const MPEGData& data)
{
    const bool wholeAudio =
        job.AudioOffset == data.AudioStart && job.AudioOffset + job.AudioLength == data.AudioEnd;
    const std::int64_t tagsEnd = data.FileSize - (data.HasTagV1 == 1 ? 128 : 0);
    job.TrailingTagsLength = wholeAudio ? data.TrailingTagsSize : 0;
    job.TrailingTagsOffset = wholeAudio ? tagsEnd - data.TrailingTagsSize : 0;
}

int SectionCount(const std::vector<std::int32_t>& markers, std::int32_t frameCount)
{
    if (markers.empty())
        return 0;
    return static_cast<int>(markers.size()) - 1 + (markers.front() > 0 ? 1 : 0) +
           (markers.back() < frameCount ? 1 : 0);
}

namespace {

// The backward search confirms a boundary by the frame that ends there, and it never looks at
// the first byte of its window: a position inside the first audio frame, whose start follows a
// tag or a Xing frame, has no boundary it can find. That boundary is the start of the audio.
bool InsideFirstFrame(AnalysisFile& file, const MPEGData& data, std::int64_t estimate)
{
    try {
        file.Open(data.FileName);
        MPEGData frame;
        frame.FileName = data.FileName;
        std::int64_t position = data.AudioStart;
        std::int64_t start = 0;
        const bool found = WalkStep(file, frame, position, file.Size(), start);
        file.Close();
        return found && start == data.AudioStart && estimate - 4 < position;
    } catch (const std::exception&) {
        file.Close();
        return false;
    }
}

} // namespace

std::int64_t FrameToOffset(AnalysisFile& file, const MPEGData& data, std::int32_t frame)
{
    const std::int64_t audioBytes = data.AudioEnd - data.AudioStart;
    if (data.FrameCount <= 0 || frame <= 0)
        return data.AudioStart;
    const double part = static_cast<double>(frame) / data.FrameCount;
    std::int64_t estimate;
    if (data.BitrateText == "VBR" && data.XingTocValid == 1) {
        const int i = std::clamp(static_cast<int>(part * 100), 0, 99);
        estimate = static_cast<std::int64_t>(data.XingToc[static_cast<std::size_t>(i)] / 256.0 *
                                             static_cast<double>(audioBytes)) +
                   data.AudioStart;
    } else {
        estimate =
            static_cast<std::int64_t>(part * static_cast<double>(audioBytes)) + data.AudioStart;
    }
    // The estimate is only near a frame start (the seek table has a resolution of 1/256 of the
    // file); the backward search moves it to the start of the frame that holds it, so that
    // neighbouring sections meet at one frame boundary.
    if (estimate <= data.AudioStart)
        return data.AudioStart;
    const std::int64_t boundary =
        FrameBoundaryBefore(file, data.FileName, estimate, data.VersionCode, data.LayerCode);
    if (boundary == -1)
        return InsideFirstFrame(file, data, estimate) ? data.AudioStart : -1;
    // Before the audio lie only a Xing frame or a tag: the first section starts at the audio.
    return std::max(boundary, data.AudioStart);
}

void TakeFades(JobStacker& job, std::int32_t n, const FadeOption& fadeIn, const FadeOption& fadeOut)
{
    const bool in = fadeIn.Enabled && fadeIn.Seconds > 0;
    const bool out = fadeOut.Enabled && fadeOut.Seconds > 0;
    if (!in && !out) {
        job.Fade = 0;
        job.FadeInFrames = job.FadeOutStart = job.FadeOutFrames = 0;
        return;
    }
    job.FadeInFrames = in ? std::min(FadeFramesFromSeconds(fadeIn.Seconds), n) : 0;
    job.FadeOutFrames = out ? std::min(FadeFramesFromSeconds(fadeOut.Seconds), n) : 0;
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
    TakeFades(job, n, volume.FadeIn, volume.FadeOut);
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
    const int count = SectionCount(markers, total);
    const int markerCount = static_cast<int>(markers.size());
    std::int32_t n = 0;
    std::int64_t start = -1;
    std::int64_t end = -1;
    const auto offsetOf = [&](std::int32_t position) {
        return FrameToOffset(file, data, position);
    };
    if (s >= 1 && s <= count) {
        const int lead = markers.front() > 0 ? 1 : 0;
        if (s == 1 && lead == 1) {
            start = data.AudioStart;
            if (markers.front() < total) {
                end = offsetOf(markers.front());
                n = markers.front();
            } else {
                end = data.AudioEnd;
                n = total;
            }
        } else if (s == count && markers.back() < total) {
            start = markers.back() <= 0 ? data.AudioStart : offsetOf(markers.back());
            end = data.AudioEnd;
            n = total - markers.back();
        } else {
            // Markers k and k + 1 (1-based) enclose the section.
            const int k = s - lead;
            if (k >= 1 && k < markerCount) {
                const std::int32_t from = markers[static_cast<std::size_t>(k - 1)];
                const std::int32_t to = markers[static_cast<std::size_t>(k)];
                n = to - from;
                start = from <= 0 ? data.AudioStart : offsetOf(from);
                end = to >= total ? data.AudioEnd : offsetOf(to);
            }
        }
    }
    job.AudioOffset = start;
    job.AudioLength = end - start;
    if (job.AudioLength > data.AudioEnd - job.AudioOffset)
        job.AudioLength = data.AudioEnd - job.AudioOffset;
    if (n < 1 || start < 0 || end < 0 || job.AudioLength < 1) {
        jobs.pop_back();
        return false;
    }
    TakeSectionGain(job, data, n, volume);
    TakeSectionTagV1(job, data, tags);
    return true;
}

} // namespace mevrada
