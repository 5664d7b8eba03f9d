#include "analysis/gain_scan.h"

#include <algorithm>
#include <new>

#include "analysis/analyser.h"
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
    const auto setBar = [&](int percent) { progress.SetPosition(percent); };

    const bool readGains = IsMpeg1Layer3(data.VersionCode, data.LayerCode);
    // The bar moves about every 5 % of the frames; below 100 frames the step is 0 and it never
    // moves.
    const std::int32_t progressStep = (data.FrameCount / 100) * 5;
    std::int32_t sinceBar = 0;
    std::int64_t total = 0;
    bool cancelled = false;

    try {
        file.Open(data.FileName);
        // The analyser overwrites the header fields of this copy with those of every frame it
        // finds, so CRC presence and channel mode are taken per frame.
        // The frame count may come from a header in the file: never reserve more entries than
        // the file has room for frames.
        const std::int64_t roomForFrames = data.FileSize / SmallestFrameBytes + 1;
        profile.GainProfile.reserve(static_cast<std::size_t>(
            std::clamp<std::int64_t>(data.FrameCount, 0, roomForFrames) + 2));
        MPEGData frame = data;
        std::int64_t position = data.AudioStart;
        do {
            ProcessMessages();
            const FrameStep step =
                StepFrame(file, frame, position, data.FileSize, data.HasTagV1 != 0);
            const std::int64_t start = step.Frame;
            position = step.Next;
            // A walk that ends reports no frame: the last frame (the one that ends exactly at
            // the end of the audio) leaves the position at -1 and gets no entry.
            if (position > 0) {
                int gainSum = 0;
                int values = 1;
                if (readGains) {
                    values = GainValueCount(frame.ChannelMode);
                    for (int i = 0; i < values; ++i) {
                        const GainLocation at =
                            GainValueLocation(frame.ProtectionBit, frame.ChannelMode, i);
                        gainSum += GainFromWord(file.ReadWord(start + at.ByteOffset), at.BitInByte);
                        ProcessMessages();
                    }
                }
                ++profile.GainProfileLast;
                profile.GainProfile.resize(static_cast<std::size_t>(profile.GainProfileLast) + 1);
                profile.GainProfile.back() =
                    static_cast<std::uint8_t>(readGains ? gainSum / (values * 2) : 64);
                total += gainSum / values;
            }
            ProcessMessages();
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
        } while (position != -1);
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
    data.FrameCount = profile.GainProfileLast;
    data.AverageGain =
        static_cast<std::uint8_t>(static_cast<double>(total) / (profile.GainProfileLast + 1));
    return GainScanResult::Completed;
}

GainScanResult RunGainScan(AnalysisFile& file, MPEGData& data, GainProfileData& profile)
{
    NoProgress none;
    return RunGainScan(file, data, profile, none);
}

} // namespace mevrada
