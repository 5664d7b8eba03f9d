/*
 * Turns a short stretch of frames into samples and samples into display columns. DecodeFrames
 * reads the stretch and its lead frames into memory, runs libmpg123 over them and keeps only the
 * tail of the output; ColumnPeaks reduces that to a low and a high per column. FrameSamplesLoader
 * runs DecodeFrames on its own thread, fed through the single slot m_next, which m_lock guards
 * together with m_quit.
 */
#include "jobs/frame_samples.h"

#include "analysis/mpeg_decoder.h"

#include "analysis/analysis_file.h"
#include "analysis/frame_header.h"
#include "analysis/frame_history.h"
#include "analysis/frame_offset.h"

#include <mpg123.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>

namespace mevrada {

namespace {

constexpr std::int64_t StartAlignment = 16;

// Frames before `first` whose bytes the decoder needs: the frames the output depends on, and
// enough frames of the smallest size of this stream to hold the whole bit reservoir.
std::int64_t LeadFrames(const MPEGData& data)
{
    // The lowest bitrate without padding leaves the least main data per frame, so the count errs
    // towards too many frames. The division rounds up: a reservoir of 511 bytes at 100 bytes per
    // frame adds 6 frames.
    FrameHeader smallest = HeaderOf(data);
    smallest.BitrateIndex = 1;
    smallest.Padding = 0;
    std::int64_t lead = HistoryFrames(smallest) + 1;
    if (smallest.LayerCode == 1) {
        const int reservoir = MaxReservoirBytes(smallest);
        const int perFrame = std::max(1, MainDataBytes(smallest));
        lead += (reservoir + perFrame - 1) / perFrame;
    }
    return lead;
}

} // namespace

FrameSamples DecodeFrames(const MPEGData& data, std::int64_t first, std::int64_t end)
{
    FrameSamples out;
    const std::int64_t t = data.FrameCount;
    first = std::clamp<std::int64_t>(first, 0, t);
    end = std::clamp<std::int64_t>(end, first, t);
    out.FirstFrame = first;
    out.EndFrame = end;
    // An empty stretch is no error: Error stays "" and Channels 0, so Holds is false for it.
    if (first >= end)
        return out;
    // Rounds down to a multiple of StartAlignment, after the clamp to 0: first 100 with a lead of
    // 10 gives 90, then 80. This can add up to 15 frames to the lead.
    const std::int64_t from =
        std::max<std::int64_t>(0, first - LeadFrames(data)) / StartAlignment * StartAlignment;
    std::vector<std::uint8_t> bytes;
    try {
        AnalysisFile file;
        std::int64_t begin = FrameToOffset(file, data, static_cast<std::int32_t>(from));
        if (from == 0)
            begin = data.StreamStart; // the header frame: libmpg123 knows it is no audio
        std::int64_t stop = data.AudioEnd;
        if (end < t) {
            // The next frame's header lets the decoder confirm the last frame; it is not decoded.
            stop = FrameToOffset(file, data, static_cast<std::int32_t>(end));
            // A negative offset has to stay negative for the check below; adding 4 to -1 would
            // make it look like a position.
            if (stop >= 0)
                stop = std::min(stop + 4, data.AudioEnd);
        }
        if (begin < 0 || stop < 0 || stop <= begin) {
            out.Error = "the frames were not found";
            return out;
        }
        bytes.resize(static_cast<std::size_t>(stop - begin));
        file.Open(data.FileName);
        file.Read(begin, bytes.data(), bytes.size());
        file.Close();
    } catch (const std::exception& e) {
        out.Error = e.what();
        return out;
    }

    mpg123_handle* decoder = NewDecoder(false, MPG123_ENC_SIGNED_16);
    if (decoder == nullptr) {
        out.Error = "cannot set up a decoder";
        return out;
    }
    // The stream points into `bytes`, which must therefore stay alive and unresized until the
    // decoder is deleted.
    MemoryStream stream{bytes.data(), bytes.size(), 0};
    StreamFormat format;
    std::vector<std::int16_t> pcm;
    if (!OpenMemory(decoder, stream, format)) {
        out.Error = "not MPEG audio";
        mpg123_delete(decoder);
        return out;
    }
    const long rate = format.Rate;
    const int channels = format.Channels;
    std::vector<std::int16_t> block(16384);
    int result = MPG123_OK;
    // Other codes, such as MPG123_NEW_FORMAT, go round again. The samples are appended before the
    // code is tested, so those delivered with the last code are kept. `got` counts bytes, not
    // samples.
    while (result != MPG123_DONE && result != MPG123_ERR) {
        std::size_t got = 0;
        result = mpg123_read(decoder, block.data(), block.size() * sizeof(std::int16_t), &got);
        pcm.insert(pcm.end(), block.begin(),
                   block.begin() + static_cast<std::ptrdiff_t>(got / sizeof(std::int16_t)));
    }
    // The message is taken from the handle, so this comes before the handle is deleted.
    if (result == MPG123_ERR)
        out.Error = std::string("decoding failed: ") + mpg123_strerror(decoder);
    mpg123_close(decoder);
    mpg123_delete(decoder);
    if (!out.Error.empty())
        return out;

    out.Channels = channels;
    out.Rate = rate;
    out.SamplesPerFrame = HeaderOf(data).SamplesPerFrame();
    // The wanted frames are the last ones decoded (the decoding ended with frame end - 1).
    const std::size_t wanted = static_cast<std::size_t>(end - first) *
                               static_cast<std::size_t>(out.SamplesPerFrame) *
                               static_cast<std::size_t>(channels);
    // Two stereo frames of 1152 samples want 4608 values. With fewer in pcm the start of the copy
    // below would lie before the vector. Channels goes back to 0 so that ColumnPeaks also sees
    // nothing to draw.
    if (pcm.size() < wanted) {
        out.Error = "fewer samples than frames";
        out.Channels = 0;
        return out;
    }
    out.Samples.assign(pcm.end() - static_cast<std::ptrdiff_t>(wanted), pcm.end());
    return out;
}

std::vector<ColumnPeak> ColumnPeaks(const FrameSamples& samples, const DisplayMapping& view)
{
    std::vector<ColumnPeak> peaks(static_cast<std::size_t>(std::max(view.Visible, 0)));
    if (samples.Channels <= 0 || view.Span <= 0 || view.FrameCount <= 0)
        return peaks;
    // Samples per column at this zoom: 1000 frames of 1152 samples over a Span of 11520 give 100,
    // so with Offset 50 column 0 covers samples 5000 to 5099.
    const long double perPixel = static_cast<long double>(view.FrameCount) *
                                 samples.SamplesPerFrame / static_cast<long double>(view.Span);
    const std::int64_t firstSample = samples.FirstFrame * samples.SamplesPerFrame;
    const std::int64_t endSample = samples.EndFrame * samples.SamplesPerFrame;
    for (std::int32_t x = 0; x < view.Visible; ++x) {
        // The samples under the column: from its left edge to the next column's.
        const auto from = static_cast<std::int64_t>(perPixel * (x + view.Offset));
        auto to = static_cast<std::int64_t>(perPixel * (x + 1 + view.Offset));
        // Zoomed in beyond one sample per column, both edges can truncate to the same sample; each
        // column still gets one, and neighbours may share it.
        to = std::max(to, from + 1);
        // A column only partly inside the decoded frames is left uncovered, since its peak would
        // come from some of its samples only.
        if (from < firstSample || to > endSample)
            continue;
        ColumnPeak& peak = peaks[static_cast<std::size_t>(x)];
        // Starts with the limits swapped, so that the first sample sets both; the column holds at
        // least one.
        peak.Low = std::numeric_limits<std::int16_t>::max();
        peak.High = std::numeric_limits<std::int16_t>::min();
        const std::size_t begin = static_cast<std::size_t>(from - firstSample) *
                                  static_cast<std::size_t>(samples.Channels);
        const std::size_t stop =
            static_cast<std::size_t>(to - firstSample) * static_cast<std::size_t>(samples.Channels);
        for (std::size_t i = begin; i < stop; ++i) {
            peak.Low = std::min(peak.Low, samples.Samples[i]);
            peak.High = std::max(peak.High, samples.Samples[i]);
        }
        peak.Covered = true;
    }
    return peaks;
}

FrameSamplesLoader::FrameSamplesLoader(Done done) : m_done(std::move(done))
{
    // Started in the body, when the members that Run uses have been constructed.
    m_thread = std::thread([this] { Run(); });
}

// A waiting request is dropped, but a decoding under way finishes and still calls m_done before
// the join returns. What m_done uses must live until then, and m_done must not destroy the loader,
// as a thread cannot join itself.
FrameSamplesLoader::~FrameSamplesLoader()
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_quit = true;
        m_next.reset();
    }
    m_wake.notify_all();
    m_thread.join();
}

void FrameSamplesLoader::Request(const MPEGData& data, std::int64_t first, std::int64_t end)
{
    {
        std::lock_guard<std::mutex> hold(m_lock);
        // The job holds its own copy of `data`, as the worker reads it after this call has
        // returned.
        m_next = Job{data, first, end};
    }
    m_wake.notify_all();
}

void FrameSamplesLoader::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> hold(m_lock);
            // The condition is tested before sleeping, so a request made while the worker was
            // decoding is not missed.
            m_wake.wait(hold, [this] { return m_quit || m_next.has_value(); });
            if (m_quit)
                return;
            job = std::move(*m_next);
            // A moved-from optional still has a value; without the reset the loop would take the
            // emptied job again.
            m_next.reset();
        }
        // Runs without the lock, so Request need not wait for a decoding and m_done may itself
        // call Request.
        FrameSamples samples = DecodeFrames(job.Data, job.First, job.End);
        m_done(std::move(samples));
    }
}

} // namespace mevrada
