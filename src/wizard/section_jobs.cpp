#include "wizard/section_jobs.h"

#include "base/file_error.h"

#include <algorithm>

#include "analysis/frame_history.h"
#include "analysis/frame_offset.h"
#include "analysis/mpeg_tables.h"
#include "editor/sections.h"
#include "jobs/gain.h"
#include "wizard/header_frame.h"
#include "wizard/section_tags.h"

namespace mevrada {

std::int32_t FadeFramesFromSeconds(int seconds, FrameDuration duration)
{
    if (seconds <= 0)
        return 0;
    return static_cast<std::int32_t>(HundredthsToFrames(std::int64_t{seconds} * 100, duration));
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
        // samples and any skip (a decoder's state after it is that of a fresh start). With one
        // granule a frame (MPEG 2 and 2.5) two of them keep every frame at an output position
        // of the parity it has in the source, where libmpg123's synthesis rounds as it does
        // there.
        if (std::vector<std::uint8_t> filler = MakeSilentFrame(HeaderOf(data), {});
            !filler.empty()) {
            const int silent = data.VersionCode == 3 ? 1 : 2;
            job.Exact = 1;
            job.LeadOffset = job.AudioOffset;
            job.LeadFrames = 0;
            job.LeadFiller.clear();
            for (int i = 0; i < silent; ++i)
                job.LeadFiller.insert(job.LeadFiller.end(), filler.begin(), filler.end());
            lead = silent;
        }
    }
    TakeLameTag(job, data, SourceLameTag(file, data), from, lead, exact, startSkip, endTrim);
    // Without a LAME tag (not exact, or not Layer III) the output keeps the source's own form
    // from its first frame: no header frame, which would cost its first 529 samples.
    if (bareSource && from == 0 && job.WriteLame == 0)
        job.VbrHeader = job.VbrSeekInfo = 0;
    return true;
}

} // namespace mevrada
