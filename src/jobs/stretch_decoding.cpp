#include "jobs/stretch_decoding.h"

#include "analysis/mpeg_decoder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <mpg123.h>

#include "analysis/analyser.h"
#include "analysis/analysis_file.h"
#include "analysis/frame_header.h"
#include "analysis/frame_walk.h"

namespace mevrada {
namespace {

// The format of the stream is found with signed 16-bit samples, as the Player decodes.
constexpr int FormatEncoding = MPG123_ENC_SIGNED_16;
// Decoded bytes asked of libmpg123 at once (about 0.2 s of CD audio, a millisecond of work):
// between two such blocks the caller may hold or stop the decoding.
constexpr std::size_t KeepBlock = 32768;
// Stretch decoders start at frames that are a multiple of this: the decoders' internal buffers
// then take the same turns as in one decoder from the start of the stream (the synthesis
// filter's ring of 16 blocks, the alternating frame buffers), which keeps rounding identical.
constexpr std::int64_t StartAlignment = 16;
// Recent frames the header walk remembers to find where a stretch's decoder starts.
constexpr std::int64_t WalkMemory = 4096;

// Reads count bytes at pos; false when the file ends before them or a read fails.
bool ReadAt(int fd, std::int64_t pos, std::uint8_t* out, std::size_t count)
{
    while (count > 0) {
        const ssize_t got = ::pread(fd, out, count, static_cast<off_t>(pos));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        out += got;
        pos += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

StretchPlan::~StretchPlan()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

bool StretchPlan::Prepare(const std::string& input, std::int64_t stretchFrames,
                          std::int64_t leadFrames)
{
    m_leadFrames = std::max<std::int64_t>(0, leadFrames);
    leadFrames = m_leadFrames;
    m_stretches.clear();
    const auto refuse = [this](const std::string& why) {
        m_whyNot = why;
        m_stretches.clear();
        return false;
    };
    AnalysisFile analysed;
    MPEGData data;
    try {
        if (AnalyseFile(analysed, input, data) != ValidMpegFile)
            return refuse("not a stream the analyser takes");
    } catch (const std::exception&) {
        return refuse("the analysis failed");
    }
    analysed.Close();
    // libmpg123 reads on past the last frame: tags it does not know there may hold bytes that
    // look like frames.
    if (data.TrailingTagsSize != 0 ||
        data.AudioEnd + (data.HasTagV1 != 0 ? 128 : 0) != data.FileSize)
        return refuse("bytes after the last frame");

    // The stretches read through this descriptor: the file stays readable for them even if it
    // is renamed or deleted while they run.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return refuse("cannot open the file");

    // The whole stream as the Player decodes it: its format and its gapless trimming.
    {
        mpg123_handle* whole = NewDecoder(true, FormatEncoding);
        if (whole == nullptr)
            return refuse("cannot set up a decoder");
        std::vector<std::uint8_t> head(static_cast<std::size_t>(
            std::min<std::int64_t>(data.FileSize - data.StreamStart, 64 * 1024)));
        bool opened = ReadAt(m_fd, data.StreamStart, head.data(), head.size());
        // Only the first frames are read: the length comes from the Xing or Info frame, the
        // trimming from its LAME tag.
        MemoryStream stream{head.data(), head.size(), 0};
        long delay = -1;
        long padding = -1;
        off_t length = -1;
        StreamFormat format;
        opened = opened && OpenMemory(whole, stream, format);
        m_rate = format.Rate;
        m_channels = format.Channels;
        m_encoding = format.Encoding;
        if (opened) {
            double unused = 0;
            mpg123_getstate(whole, MPG123_ENC_DELAY, &delay, &unused);
            mpg123_getstate(whole, MPG123_ENC_PADDING, &padding, &unused);
            length = mpg123_length(whole);
            mpg123_close(whole);
        }
        mpg123_delete(whole);
        if (!opened)
            return refuse("libmpg123 does not open the stream");

        // Walk every frame header from the first frame to the end of the audio.
        FileBlocks blocks(m_fd);
        std::int64_t pos = data.StreamStart;
        const std::uint8_t* bytes = blocks(pos, 4);
        if (bytes == nullptr)
            return refuse("no first frame");
        const FrameHeader first = FrameHeader::Decode(bytes);
        if (!first.IsValid())
            return refuse("no first frame");
        if (data.AudioStart != data.StreamStart) {
            if (data.AudioStart - data.StreamStart != first.Length())
                return refuse("bytes between the header frame and the audio");
            pos = data.AudioStart;
        }
        m_streamStart = data.StreamStart;
        m_samplesPerFrame = first.SamplesPerFrame();
        const bool layer3 = first.LayerCode == 1;
        const int reservoir = MaxReservoirBytes(first);
        const std::int64_t pcmPerFrame =
            static_cast<std::int64_t>(m_samplesPerFrame) * m_channels * 2;

        if (stretchFrames <= 0)
            stretchFrames = std::max<std::int64_t>(1, StretchPcmBytes / pcmPerFrame);

        std::vector<std::int64_t> offsets(WalkMemory);
        std::vector<std::int64_t> mainData(WalkMemory);
        std::int64_t frame = 0;
        FrameWalker walker(
            [&blocks](std::int64_t at, std::size_t count) { return blocks(at, count); }, pos,
            data.AudioEnd);
        for (WalkedFrame walked; walker.Next(walked); ++frame) {
            pos = walked.Offset;
            const FrameHeader& header = walked.Header;
            // One decoder's output format all through: the same rate and channel count.
            if (!SameStream(header, first, StreamMatch::Format))
                return refuse("frames of another format or bytes between frames");
            if (walked.End() > data.AudioEnd)
                return refuse("the last frame is cut short");
            offsets[frame % WalkMemory] = pos;
            mainData[frame % WalkMemory] = layer3 ? MainDataBytes(header) : 0;
            if (frame % stretchFrames == 0) {
                // Where the decoder of the stretch starting here starts. Layer III: the bytes
                // of the frames before frame - 2 must fill libmpg123's whole bit reservoir, so
                // that the two frames before this one (whose overlap and filter memory it
                // needs) decode as in the whole stream. Layers I and II: two frames for the
                // synthesis filter's memory. Lead frames decode as in the whole stream too, so
                // all of it starts that many frames earlier.
                const std::int64_t own = frame - leadFrames;
                std::int64_t from = own - 2;
                if (layer3) {
                    std::int64_t bytesBefore = 0;
                    from = own - 3;
                    while (from >= 0 && own - from < WalkMemory - StartAlignment - leadFrames) {
                        bytesBefore += mainData[from % WalkMemory];
                        if (bytesBefore >= reservoir)
                            break;
                        --from;
                    }
                    if (from >= 0 && bytesBefore < reservoir)
                        return refuse("the bit reservoir reaches too far back");
                }
                from = std::max<std::int64_t>(from, 0) / StartAlignment * StartAlignment;
                // A decoder that starts confirms its first frame by the header after it: each
                // stretch's bytes end with the next frame's header, which alone is not decoded.
                if (!m_stretches.empty())
                    m_stretches.back().DecodeEnd = pos + 4;
                m_stretches.push_back(
                    {from == 0 ? m_streamStart : offsets[from % WalkMemory], 0, from, frame, 0});
            }
        }
        if (walker.Broken())
            return refuse(blocks(walker.Position(), 4) == nullptr
                              ? "the file ends inside a frame"
                              : "frames of another format or bytes between frames");
        if (frame == 0)
            return refuse("no audio frame");
        for (std::size_t i = 0; i < m_stretches.size(); ++i)
            m_stretches[i].EndFrame = i + 1 < m_stretches.size() ? m_stretches[i + 1].Frame : frame;
        m_stretches.back().DecodeEnd = data.AudioEnd;

        // The trimming libmpg123 applies to the whole stream: the LAME tag's encoder delay and
        // padding, both with the decoder's delay added, over the header frame's frame count.
        // The length it reports shows that it counts the frames the walk found.
        const std::int64_t total = frame * m_samplesPerFrame;
        if (delay >= 0 || padding >= 0) {
            if (!layer3 || delay < 0 || padding < 0)
                return refuse("an encoder delay without padding");
            m_trimBegin = delay + DecoderDelay;
            m_trimEnd = total - padding + DecoderDelay;
            // A delay past the second frame makes libmpg123 skip whole frames undecoded.
            if (m_trimBegin >= 2 * m_samplesPerFrame || m_trimEnd > total ||
                m_trimEnd <= m_trimBegin || length != m_trimEnd - m_trimBegin)
                return refuse("an encoder delay, padding or frame count libmpg123 reads otherwise");
        } else {
            if ((data.AudioStart != data.StreamStart || data.XingFramesValid != 0) &&
                length != total)
                return refuse("a frame count that is not the number of frames");
            m_trimBegin = 0;
            m_trimEnd = total;
        }
    }
    return true;
}

std::int64_t StretchPlan::LeadSamples(std::size_t i) const
{
    const Stretch& stretch = m_stretches[i];
    const std::int64_t own = std::max(stretch.Frame * m_samplesPerFrame, m_trimBegin);
    const std::int64_t lead = std::min(stretch.Frame, m_leadFrames);
    const std::int64_t leadStart =
        std::max((stretch.Frame - lead) * m_samplesPerFrame, m_trimBegin);
    return std::max<std::int64_t>(0, own - leadStart);
}

bool StretchPlan::Decode(std::size_t i, int encoding, std::vector<std::uint8_t>& file,
                         const std::function<void(const std::uint8_t*, std::size_t)>& keep,
                         std::string& error, const std::function<bool()>& proceed) const
{
    const Stretch& stretch = m_stretches[i];
    file.resize(static_cast<std::size_t>(stretch.DecodeEnd - stretch.DecodeFrom));
    if (!ReadAt(m_fd, stretch.DecodeFrom, file.data(), file.size())) {
        error = std::string("cannot read: ") + std::strerror(errno);
        return false;
    }
    // A decoder of its own for every stretch: nothing of another stretch's state may remain.
    mpg123_handle* decoder = NewDecoder(false, encoding);
    if (decoder == nullptr) {
        error = "cannot set up a decoder";
        return false;
    }
    MemoryStream stream{file.data(), file.size(), 0};
    StreamFormat format;
    if (!OpenMemory(decoder, stream, format) || format.Rate != m_rate ||
        format.Channels != m_channels || format.Encoding != encoding) {
        error = "not the stream's format";
        mpg123_delete(decoder);
        return false;
    }
    const std::int64_t frameBytes =
        static_cast<std::int64_t>(format.Channels) * mpg123_encsize(encoding);
    const std::int64_t firstSample = stretch.FirstFrame * m_samplesPerFrame;
    const std::int64_t expected = (stretch.EndFrame * m_samplesPerFrame - firstSample) * frameBytes;
    // The stretch's own frames, within the stream's trimming, as bytes of the decoding.
    const std::int64_t keepFrom =
        (std::max(stretch.Frame * m_samplesPerFrame, m_trimBegin) - LeadSamples(i) - firstSample) *
        frameBytes;
    const std::int64_t keepEnd =
        (std::min(stretch.EndFrame * m_samplesPerFrame, m_trimEnd) - firstSample) * frameBytes;
    std::vector<std::uint8_t> block(KeepBlock / static_cast<std::size_t>(frameBytes) *
                                    static_cast<std::size_t>(frameBytes));
    std::int64_t decoded = 0;
    int result = MPG123_OK;
    // One block more than the frames hold shows a decoder that gives too much.
    while (result != MPG123_DONE && result != MPG123_ERR && decoded <= expected) {
        if (proceed && !proceed()) {
            mpg123_close(decoder);
            mpg123_delete(decoder);
            error.clear();
            return false;
        }
        std::size_t got = 0;
        result = mpg123_read(decoder, block.data(), block.size(), &got);
        const std::int64_t from = std::max(keepFrom, decoded);
        const std::int64_t to = std::min(keepEnd, decoded + static_cast<std::int64_t>(got));
        if (to > from)
            keep(block.data() + (from - decoded), static_cast<std::size_t>(to - from));
        decoded += static_cast<std::int64_t>(got);
    }
    if (result == MPG123_ERR)
        error = std::string("decoding failed: ") + mpg123_strerror(decoder);
    mpg123_close(decoder);
    mpg123_delete(decoder);
    if (result == MPG123_ERR)
        return false;
    if (decoded != expected) {
        error = "decoded " + std::to_string(decoded) + " bytes, not " + std::to_string(expected);
        return false;
    }
    return true;
}

} // namespace mevrada
