#include "analysis/gain_scan.h"

#include <algorithm>
#include <memory>
#include <new>

#include "analysis/analyser.h"
#include "analysis/frame_gains.h"
#include "analysis/frame_walk.h"
#include "analysis/mpeg_tables.h"
#include "base/process_messages.h"

namespace mevrada {
namespace {
// The shortest frame there is: MPEG 2 Layer III at 8 kbit/s and 24000 Hz,
// 72 * 8000 / 24000 = 24 bytes.
constexpr std::int64_t SmallestFrameBytes = 24;

} // namespace

GainScanResult RunGainScan(AnalysisFile& file, MPEGData& data, GainProfileData& profile,
                           Progress& progress)
{
    profile.GainProfile.assign(1, 0);
    profile.GainProfileLast = -1;
    data.Frames.reset();
    const auto setBar = [&](int percent) { progress.SetPosition(percent); };

    const bool readGains = HasGlobalGain(data.VersionCode, data.LayerCode);
    // The bar moves about every 5 % of the frames; below 100 frames the step is 0 and it never
    // moves.
    const std::int32_t progressStep = (data.FrameCount / 100) * 5;
    std::int32_t sinceBar = 0;
    std::int64_t total = 0;
    bool cancelled = false;
    auto index = std::make_shared<FrameIndex>();

    try {
        file.Open(data.FileName);
        // CRC presence and channel mode are taken from each frame's own header.
        // The frame count may come from a header in the file: never reserve more entries than
        // the file has room for frames.
        const std::int64_t roomForFrames = data.FileSize / SmallestFrameBytes + 1;
        profile.GainProfile.reserve(static_cast<std::size_t>(
            std::clamp<std::int64_t>(data.FrameCount, 0, roomForFrames) + 2));
        FrameSteps steps(file, data, data.AudioStart, data.FileSize, data.HasTagV1 != 0);
        // Where the next frame begins when the frames lie back to back.
        std::int64_t expected = data.AudioStart;
        FrameStep step;
        while (true) {
            ProcessMessages();
            if (!steps.Next(step))
                break;
            // Every frame found gets an entry, the last one too: a step reports the frame that
            // ends exactly at the end of the audio by that end, with the position left at -1.
            if (step.Start >= 0 && (step.Next > 0 || step.Frame > 0)) {
                const std::int64_t start = step.Start;
                index->Add(start);
                const FrameHeader h = FrameHeader::Decode(file.View(start, 4));
                const std::int64_t frameEnd = start + (h.IsValid() ? h.Length() : 0);
                // The step ends a frame at the next one's start, or at the end of the audio.
                if (start != expected || frameEnd == start ||
                    frameEnd != (step.Next > 0 ? step.Next : step.Frame))
                    index->MarkGap();
                expected = frameEnd;
                std::uint8_t entry = 64;
                if (readGains) {
                    // Header and side information; a frame cut off before its gains fails the
                    // read, as every read past the end does.
                    const FrameGains gains = ReadFrameGains(
                        h, file.View(start, static_cast<std::size_t>(GainBytesNeeded(h))));
                    // The sum divided by twice the count of values (1, 2 or 4) is the entry, by
                    // the count the frame's mean gain.
                    const int sum = gains.Sum();
                    entry = static_cast<std::uint8_t>(sum / (2 * gains.Count));
                    total += sum / gains.Count;
                }
                // The profile starts with one entry, which the first frame takes.
                if (++profile.GainProfileLast == 0)
                    profile.GainProfile.front() = entry;
                else
                    profile.GainProfile.push_back(entry);
            }
            if (progress.CancelRequested()) {
                cancelled = true;
                break;
            }
            if (++sinceBar == progressStep) {
                sinceBar = 0;
                // A frame count from a Xing header may be below the frames walked.
                const double percent =
                    static_cast<double>(profile.GainProfileLast) / data.FrameCount * 100;
                setBar(static_cast<int>(std::clamp(percent, 0.0, 100.0)));
            }
        }
        // The last frame ends where the analysis put the end of the audio.
        if (expected != data.AudioEnd)
            index->MarkGap();
        file.Close();
    } catch (const std::bad_alloc&) {
        file.Close();
        throw;
    } catch (const std::exception& error) {
        file.Close();
        data.AverageGain = 0;
        setBar(0);
        return {GainScanResult::ReadFailed, error.what()};
    }

    setBar(0);
    if (cancelled) {
        data.AverageGain = 0;
        return GainScanResult::Cancelled;
    }
    if (profile.GainProfileLast < 0) {
        // Not one frame could be walked: there is no mean to take, and no frame count.
        data.AverageGain = 0;
        return GainScanResult::TooShort;
    }
    // Positions run from frame 0 to FrameCount, the end of the audio: every frame walked is
    // one position before it.
    data.FrameCount = index->Frames();
    data.AverageGain =
        static_cast<std::uint8_t>(static_cast<double>(total) / (profile.GainProfileLast + 1));
    data.Frames = std::move(index);
    return GainScanResult::Completed;
}

GainScanResult RunGainScan(AnalysisFile& file, MPEGData& data, GainProfileData& profile)
{
    NoProgress none;
    return RunGainScan(file, data, profile, none);
}

} // namespace mevrada
