#include "wizard/join_jobs.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <memory>
#include <optional>

#include "analysis/frame_history.h"
#include "analysis/frame_offset.h"
#include "analysis/mpeg_tables.h"
#include "base/file_error.h"
#include "editor/time_text.h"
#include "jobs/gain.h"
#include "jobs/output_file.h"
#include "wizard/header_frame.h"
#include "wizard/job_building.h" // TakeLoudness
#include "wizard/section_jobs.h"
#include "wizard/section_tags.h"

namespace mevrada {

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
        // A first file without a header frame decodes from its first sample, and behind the
        // header frame a join of several bitrates needs, decoders would drop the decoder's own
        // delay (529 samples) of it. A silent frame before its frames, which the LAME tag's
        // delay skips with those 529, keeps them: a decoder's state after a silent frame is that
        // of a fresh start, so the files' frames decode as they do alone.
        if (i == 0 && job.VbrHeader == 1 && job.WriteLame == 0 && first.LayerCode == 1 &&
            first.StreamStart >= first.AudioStart) {
            if (std::vector<std::uint8_t> filler = MakeSilentFrame(HeaderOf(first), {});
                !filler.empty()) {
                job.Exact = 1;
                job.LeadOffset = job.AudioOffset;
                job.LeadFrames = 0;
                job.LeadFiller = std::move(filler);
                job.WriteLame = 1;
                job.Lame = BlankLameTag();
                job.Lame.Delay = HeaderOf(first).SamplesPerFrame() - DecoderDelay;
                // The last file's padding, or none: a padding of the decoder's delay drops
                // nothing.
                job.Lame.Padding = lastTag ? lastTag->Padding : DecoderDelay;
                joined.Frames += 1;
            }
        }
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
            const CountedFrames counted = CountAudioFrames(counter, data);
            joined.Frames += counted.Count;
            // Frames found back to back from the start of the audio to its end: the copy
            // takes the bytes whole, and a header frame's seek table takes the frame starts
            // from the index, so the file is walked only once.
            if (counted.Index && counted.Count <= std::numeric_limits<std::int32_t>::max()) {
                job.WholeFrames = 1;
                job.SourceFrames = counted.Index;
                job.FirstFrame = 0;
                job.SectionFrames = static_cast<std::int32_t>(counted.Count);
            }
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

} // namespace mevrada
