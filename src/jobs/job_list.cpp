#include "jobs/job_list.h"

#include "base/file_error.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

#include "analysis/frame_history.h"
#include "analysis/frame_offset.h"
#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "base/file_names.h"
#include "base/windows1252.h"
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
    TempFileSweep Sweep;
};

std::string JobList::MakeTempFile(const std::string& folder, const std::string& prefix)
{
    if (!m_owned)
        m_owned = std::make_shared<OwnedFiles>();
    m_owned->Paths.reserve(m_owned->Paths.size() + 1);
    m_owned->Sweep.Sweep(folder);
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

std::vector<std::string> JobList::RemovedLeftovers() const
{
    return m_owned ? m_owned->Sweep.Removed() : std::vector<std::string>{};
}

void JobList::clear()
{
    std::vector<JobStacker>::clear();
    m_owned.reset();
    Notes.clear();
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
    // A constant bitrate's own index, for an Info frame of the stream's bitrate.
    job.VbrFrame.BitrateIndex = 0;
    for (std::uint8_t index = 1; index <= 14; ++index) {
        FrameHeader h = job.VbrFrame;
        h.BitrateIndex = index;
        if (std::to_string(h.Kbps()) == data.BitrateText)
            job.VbrFrame.BitrateIndex = index;
    }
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

TagV2Edit SectionTagV2Edit(const SectionTagOptions& options)
{
    const auto text = [](bool set, const std::string& utf8, const std::string& windows1252) {
        return set ? std::optional<std::string>(utf8.empty() ? Windows1252ToUtf8(windows1252)
                                                             : utf8)
                   : std::nullopt;
    };
    TagV2Edit edit;
    edit.Title = text(options.SetTitle, options.TitleV2, options.Title);
    edit.Artist = text(options.SetArtist, options.ArtistV2, options.Artist);
    edit.Album = text(options.SetAlbum, options.AlbumV2, options.Album);
    edit.Year = text(options.SetYear, options.YearV2, options.Year);
    edit.Comment = text(options.SetComment, options.CommentV2, options.Comment);
    if (options.SetGenre)
        edit.Genre = std::string(GenreName(GenreFromItem(options.GenreItem)));
    edit.Version = options.TagV2Version;
    return edit;
}

std::vector<std::uint8_t> ReadLeadingTag(const std::string& path, const MPEGData& data)
{
    if (data.HasTagV2 != 1 || data.TagV2Size <= 0)
        return {};
    ByteFile file;
    file.OpenRead(path);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(data.TagV2Size));
    bytes.resize(file.ReadAt(0, bytes.data(), bytes.size()));
    return bytes;
}

void TakeTagV2Edit(JobStacker& job, const MPEGData& data, std::span<const std::uint8_t> sourceTag,
                   const TagV2Edit& edit, bool keep, std::vector<std::string>& notes)
{
    TakeTagV2(job, data, keep);
    job.TagV2.reset();
    if (!keep)
        return;
    const bool hasTag = data.HasTagV2 == 1;
    if (hasTag ? !edit.Changes() : !edit.HasTexts())
        return;
    TagV2Rendered tag = EditTagV2(hasTag ? sourceTag : std::span<const std::uint8_t>(), edit);
    if (!tag.Problem.empty()) {
        const std::string note = FileNamePart(data.FileName) +
                                 ": its ID3 v2 tag is copied unchanged, without the new texts (" +
                                 tag.Problem + ")";
        if (std::find(notes.begin(), notes.end(), note) == notes.end())
            notes.push_back(note);
        return;
    }
    job.CopyTagV2 = 1;
    job.TagV2Size = static_cast<std::int64_t>(tag.Bytes.size());
    job.TagV2 = std::make_shared<const std::vector<std::uint8_t>>(std::move(tag.Bytes));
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
    if (!HasGlobalGain(data.VersionCode, data.LayerCode)) {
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

namespace {

// The frames before section start `from` that exact mode writes ahead of it; returns how many
// frames that lead holds (the silent one included), 0 for none (a section from the first frame,
// a stream of another layer, or one that could not be walked there).
std::int32_t TakeLead(JobStacker& job, AnalysisFile& file, const MPEGData& data, std::int32_t from)
{
    // Decoders honour the LAME tag's delay in Layer III streams only: a lead before Layer I or
    // II frames would be played.
    FrameLead found;
    if (from <= 0 || data.LayerCode != 1 ||
        !FindFrameLead(file, data, from, job.AudioOffset, found) || found.Frames < 1 ||
        found.First.LayerCode != 1)
        return 0;
    // A silent frame right before the copied ones carries the reservoir bytes the first of them
    // reads.
    std::vector<std::uint8_t> filler;
    if (!found.Reservoir.empty()) {
        filler = MakeSilentFrame(found.First, found.Reservoir);
        if (filler.empty())
            return 0;
    }
    job.Exact = 1;
    job.LeadOffset = found.Offset;
    job.LeadFrames = found.Frames;
    job.LeadFiller = std::move(filler);
    const int silent = job.LeadFiller.empty() ? 0 : 1;
    return found.Frames + silent;
}

} // namespace

bool AddSectionJob(JobList& jobs, AnalysisFile& file, const MPEGData& data,
                   const std::vector<std::int32_t>& markers, const std::string& tempFile,
                   const std::string& destFile, int s, const SectionTagOptions& tags,
                   const SectionVolumeOptions& volume, bool exact, const MarkerSamples* inside)
{
    JobStacker& job = AddJob(jobs, tempFile, destFile, data.FileName);
    job.FinishOutput = 1;
    TakeTagV2(job, data, tags.SaveTagV2);
    TakeVbrFields(job, data);
    job.CopyAudio = job.CloseSource = job.CloseOutput = 1;

    const std::int32_t total = data.FrameCount;
    std::int32_t n = 0, from = 0, to = 0;
    std::int32_t startSkip = 0, endTrim = 0;
    std::int64_t start = -1;
    std::int64_t end = -1;
    if (const auto section = SectionOf(markers, total, s)) {
        // The start and the end of the audio are known; only positions inside it are estimated.
        from = section->Start;
        to = std::min(section->End, total);
        // The samples inside its frame of marker k (1-based; 0 stands for the start of the
        // file and N + 1 for its end, where no cut lies inside a frame).
        const auto samplesOf = [&](std::int32_t k) -> std::int32_t {
            if (!exact || inside == nullptr || k < 1 || k > std::ssize(*inside) ||
                k > std::ssize(markers))
                return 0;
            return (*inside)[static_cast<std::size_t>(k - 1)];
        };
        // A section that ends inside a frame holds that frame too.
        if (const std::int32_t endInside = samplesOf(section->OpenMarker + 1); endInside > 0) {
            endTrim = HeaderOf(data).SamplesPerFrame() - endInside;
            ++to;
        }
        startSkip = samplesOf(section->OpenMarker);
        n = to - from;
        start = from <= 0 ? data.AudioStart : FrameToOffset(file, data, from);
        end = to >= total ? data.AudioEnd : FrameToOffset(file, data, to);
        // A cut at a sample must find the very frame that holds it, where the estimate may
        // land on a neighbour.
        if (startSkip > 0 && from > 0)
            if (const std::int64_t exactStart = WalkToFrame(file, data, from); exactStart >= 0)
                start = exactStart;
        if (endTrim > 0)
            if (const std::int64_t exactEnd = WalkToFrame(file, data, to); exactEnd >= 0)
                end = exactEnd;
    }
    job.AudioOffset = start;
    job.AudioLength = end - start;
    if (job.AudioLength > data.AudioEnd - job.AudioOffset)
        job.AudioLength = data.AudioEnd - job.AudioOffset;
    // Both ends are frame starts (or the ends of the audio) of a stream whose frames the scan
    // found back to back.
    if (data.Frames && data.Frames->Frames() == data.FrameCount && data.Frames->BackToBack()) {
        job.WholeFrames = 1;
        job.SourceFrames = data.Frames;
        job.FirstFrame = std::max(0, from);
        job.SectionFrames = n;
    }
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
    std::int32_t lead = exact ? TakeLead(job, file, data, from) : 0;
    // A source without a header frame (no Xing, Info or LAME tag) decodes from its first
    // sample. libmpg123 takes any header frame as the sign of an encoder: behind one without a
    // LAME tag it drops the decoder's delay (529 samples), behind a LAME tag the delay it says
    // plus 529. So an output from the first frame that needs a header frame (for a cut inside
    // a frame, or as the VBR header of a VBR stream) says with its LAME tag where the audio
    // starts, and ffmpeg reads it the same way.
    const bool bareSource = data.StreamStart >= data.AudioStart;
    if (exact && lead == 0 && from == 0 && (startSkip > 0 || endTrim > 0 || job.VbrHeader == 1) &&
        data.LayerCode == 1 && bareSource) {
        // A silent frame before the first one gives the delay room for the decoder's 529
        // samples and any skip (a decoder's state after it is that of a fresh start).
        if (std::vector<std::uint8_t> filler = MakeSilentFrame(HeaderOf(data), {});
            !filler.empty()) {
            job.Exact = 1;
            job.LeadOffset = job.AudioOffset;
            job.LeadFrames = 0;
            job.LeadFiller = std::move(filler);
            lead = 1;
        }
    }
    TakeLameTag(job, data, SourceLameTag(file, data), from, lead, exact, startSkip, endTrim);
    // Without a LAME tag (not exact, or not Layer III) the output keeps the source's own form
    // from its first frame: no header frame, which would cost its first 529 samples.
    if (bareSource && from == 0 && job.WriteLame == 0)
        job.VbrHeader = job.VbrSeekInfo = 0;
    return true;
}

FrameSample FrameOfSecond(AnalysisFile& file, const MPEGData& data, double seconds)
{
    const FrameHeader h = HeaderOf(data);
    const std::int64_t spf = h.SamplesPerFrame();
    // The decoding starts after the source's encoder delay and the decoder's own (a header
    // frame without a LAME tag counts as delay 0).
    const std::optional<LameTag> tag = SourceLameTag(file, data);
    const bool headerFrame = tag || data.StreamStart < data.AudioStart;
    const std::int64_t first = (tag ? tag->Delay : 0) + (headerFrame ? DecoderDelay : 0);
    const std::int64_t sample = std::llround(seconds * h.SampleRateHz()) + first;
    FrameSample at{sample / spf, static_cast<std::int32_t>(sample % spf)};
    if (h.LayerCode != 1 && at.Inside > 0) {
        // The nearest frame start; halfway goes to the later one.
        at.Frame = (sample + spf / 2) / spf;
        at.Inside = 0;
        at.Moved = true;
    }
    return at;
}

std::int64_t DecodedSamples(AnalysisFile& file, const MPEGData& data)
{
    const std::int64_t spf = HeaderOf(data).SamplesPerFrame();
    const std::optional<LameTag> tag = SourceLameTag(file, data);
    const bool headerFrame = tag || data.StreamStart < data.AudioStart;
    const std::int64_t first = (tag ? tag->Delay : 0) + (headerFrame ? DecoderDelay : 0);
    const std::int64_t end = static_cast<std::int64_t>(data.FrameCount) * spf -
                             (tag ? std::max<std::int64_t>(tag->Padding - DecoderDelay, 0) : 0);
    return std::max<std::int64_t>(end - first, 0);
}

std::optional<LameTag> SourceLameTag(AnalysisFile& file, const MPEGData& data)
{
    // The header frame lies between the leading tag and the audio; its tag needs a few hundred
    // bytes at most.
    const std::int64_t length = std::min<std::int64_t>(data.AudioStart - data.StreamStart, 2048);
    if (length < 4)
        return std::nullopt;
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(length));
    try {
        file.Open(data.FileName);
        file.Read(data.StreamStart, frame.data(), frame.size());
        file.Close();
    } catch (const std::exception&) {
        file.Close();
        return std::nullopt;
    }
    return LameTagOfFrame(frame);
}

LameTag BlankLameTag()
{
    LameTag tag;
    // Some decoders read the delay and padding only behind an encoder string that starts with
    // "LAME"; no version follows, as no encoder of that name made the frames known.
    static constexpr char Encoder[] = "LAME     ";
    std::copy_n(Encoder, tag.Encoder.size(), tag.Encoder.begin());
    return tag;
}

void TakeLameTag(JobStacker& job, const MPEGData& data, const std::optional<LameTag>& source,
                 std::int32_t from, std::int32_t lead, bool exact, std::int32_t startSkip,
                 std::int32_t endTrim)
{
    job.WriteLame = 0;
    const std::int64_t spf = HeaderOf(data).SamplesPerFrame();
    const bool atStart = from == 0 || job.AudioOffset <= data.AudioStart;
    const bool atEnd = job.AudioOffset + job.AudioLength >= data.AudioEnd;
    std::int64_t delay = 0;
    // The source's padding trims the end of an output that ends with the source's last frame;
    // a padding of 529 or less trims nothing, like none.
    std::int64_t padding = atEnd && source ? source->Padding : 0;
    if (!exact) {
        if (!source || (!atStart && !atEnd))
            return;
        delay = atStart ? source->Delay : 0;
    } else {
        // A gapless decoder gives the source from sample delay + 529 on (counted from its first
        // frame's); the output's first delay + 529 samples are the lead's and those of the
        // section before that sample.
        // A header frame without a LAME tag counts as delay 0 and padding 0.
        const bool headerFrame = source || data.StreamStart < data.AudioStart;
        const std::int64_t first = (source ? source->Delay : 0) + (headerFrame ? DecoderDelay : 0);
        const std::int64_t start =
            std::max<std::int64_t>(from * spf + startSkip, first) - from * spf + lead * spf;
        // A stretch from the first frame of a source without a tag plays from its first sample
        // without one.
        if (start < DecoderDelay)
            return;
        delay = start - DecoderDelay;
        if (endTrim > 0)
            padding = endTrim + DecoderDelay;
        else if (!(atEnd && source))
            // A cut at a frame start drops nothing at the end, which a padding of the decoder's
            // own delay says: the tag's length is then the samples decoders give.
            padding = DecoderDelay;
    }
    job.WriteLame = 1;
    job.Lame = source ? *source : BlankLameTag();
    job.Lame.Delay = static_cast<int>(std::min<std::int64_t>(delay, lame::MaxDelay));
    job.Lame.Padding = static_cast<int>(std::min<std::int64_t>(padding, lame::MaxDelay));
    // The whole stream's loudness and checksum do not describe a part of it or changed frames.
    if (!atStart || !atEnd || job.Normalise == 1 || job.Fade == 1) {
        job.Lame.ReplayGain = {};
        job.Lame.Mp3Gain = 0;
    }
    job.Lame.MusicCrc = 0;
    if (job.VbrHeader == 0) {
        CopyVbrHeaderFields(job, data);
        job.InfoHeader = 1;
    }
    job.VbrHeader = job.VbrSeekInfo = 1;
}

} // namespace mevrada
