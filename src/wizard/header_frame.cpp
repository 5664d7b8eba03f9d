#include "wizard/header_frame.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace mevrada {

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
    // Readers honour the delay and padding only behind an encoder string they know: ffmpeg and
    // GStreamer behind "LAME" (ffmpeg also "Lavf", "Lavc"), mutagen only behind "LAME" and a
    // version of 3.90 or later, whose tags have this layout (libmpg123 reads them behind any
    // string). "LAME3.90", the first version that wrote the layout, names the layout the fields
    // follow; the encoder's settings (VBR method, lowpass, ATH, preset) stay 0, unknown.
    static constexpr char Encoder[] = "LAME3.90\0";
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
        // An output that ends before the source's last frame is cut at a frame start: nothing
        // is dropped at its end, which a padding of the decoder's own delay says (readers that
        // take the length from the tag, mutagen's, then give the samples decoders play).
        if (!atEnd)
            padding = DecoderDelay;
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
    job.Lame.MusicCrc = 0; // the runner's, once the frames are written
    if (job.VbrHeader == 0) {
        CopyVbrHeaderFields(job, data);
        job.InfoHeader = 1;
    }
    job.VbrHeader = job.VbrSeekInfo = 1;
}

} // namespace mevrada
