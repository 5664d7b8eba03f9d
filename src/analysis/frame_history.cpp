#include "analysis/frame_history.h"

#include <algorithm>
#include <deque>

#include "analysis/frame_gains.h"
#include "analysis/frame_offset.h"
#include "analysis/frame_walk.h"

namespace mevrada {
namespace {

// Frames from `from` up to `to`, keeping the last `keep`; false when a frame does not start
// where the previous one ended or the walk passes `to`.
bool Walk(AnalysisFile& file, std::int64_t from, std::int64_t to, std::size_t keep,
          std::deque<WalkedFrame>& frames)
{
    frames.clear();
    FrameWalker walker(AnalysisFileBytes{&file}, from, to);
    WalkedFrame frame;
    while (walker.Next(frame)) {
        frames.push_back(frame);
        if (frames.size() > keep)
            frames.pop_front();
    }
    return !walker.Broken() && walker.Position() == to;
}

} // namespace

int HistoryFrames(const FrameHeader& h)
{
    switch (h.LayerCode) {
    case 1: // Layer III
        return h.VersionCode == 3 ? 1 : 2;
    case 2: // Layer II
        return 1;
    default: // Layer I
        return 2;
    }
}

bool FindFrameLead(AnalysisFile& file, const MPEGData& data, std::int32_t s, std::int64_t sOffset,
                   FrameLead& lead)
{
    lead = FrameLead{};
    if (s <= 0)
        return true;
    // Enough frames back for the history and for the deepest reservoir at the lowest bitrates
    // (an MPEG 1 frame of 32 kbit/s carries 68 bytes of main data).
    constexpr std::int32_t Back = 12;
    const std::int32_t first = std::max(0, s - Back);
    std::deque<WalkedFrame> frames;
    const auto walked = [&](std::int64_t from) {
        try {
            file.Open(data.FileName);
            const bool ok = from >= 0 && Walk(file, from, sOffset, Back, frames);
            file.Close();
            return ok;
        } catch (const std::exception&) {
            file.Close();
            return false;
        }
    };
    const std::int64_t estimate = first == 0 ? data.AudioStart : FrameToOffset(file, data, first);
    if (!walked(estimate) && (estimate == data.AudioStart || !walked(data.AudioStart)))
        return false;
    if (frames.empty())
        return false;
    // Frame s itself: its header describes the stream the lead must match.
    try {
        file.Open(data.FileName);
        std::uint8_t bytes[4] = {};
        file.Read(sOffset, bytes, sizeof bytes);
        file.Close();
        lead.First = FrameHeader::Decode(bytes);
    } catch (const std::exception&) {
        file.Close();
        return false;
    }
    // The walk ends where frame s should start; a damaged stream may hold other bytes there.
    // A lead is only built for a frame of the stream the walk went through.
    const FrameHeader& before = frames.back().Header;
    if (!lead.First.IsValid() || !SameStream(before, lead.First, StreamMatch::Rate)) {
        lead = FrameLead{};
        return false;
    }
    auto history =
        std::min<std::size_t>(static_cast<std::size_t>(HistoryFrames(lead.First)), frames.size());
    // libmpg123's synthesis filter bank writes each granule into one of two halves of its
    // buffer in turn, and the two halves round the last bit differently. With one granule a
    // frame (MPEG 2 and 2.5 Layer III), frame s must therefore be decoded at an output position
    // of the parity of s (the frames of the lead, and the silent frame before them when the
    // first reads reservoir bytes, come first) to give the very samples of the whole stream.
    // One more frame of lead puts it right; MPEG 1 has two granules a frame.
    if (lead.First.LayerCode == 1 && lead.First.VersionCode != 3) {
        const auto position = [&](std::size_t h) {
            const bool silent = frames[frames.size() - h].MainDataBegin > 0 && h < frames.size();
            return static_cast<std::int64_t>(h) + (silent ? 1 : 0);
        };
        for (std::size_t h = history; h <= frames.size(); ++h)
            if ((s - position(h)) % 2 == 0) {
                history = h;
                break;
            }
    }
    const WalkedFrame& start = frames[frames.size() - history];
    lead.Offset = start.Offset;
    lead.Frames = static_cast<std::int32_t>(history);
    if (start.Header.LayerCode != 1 || start.MainDataBegin == 0)
        return true;
    // The main data areas of the frames before the run, end to end: its first frame reads the
    // last main_data_begin bytes of them.
    std::vector<std::uint8_t> areas;
    try {
        file.Open(data.FileName);
        for (std::size_t i = 0; i + history < frames.size(); ++i) {
            const WalkedFrame& f = frames[i];
            if (f.Header.LayerCode != 1)
                continue;
            const int skip = f.Header.SideInfoOffset() + f.Header.Layer3SideInfoBytes();
            const int size = MainDataBytes(f.Header);
            if (size <= 0)
                continue;
            const std::size_t at = areas.size();
            areas.resize(at + static_cast<std::size_t>(size));
            file.Read(f.Offset + skip, &areas[at], static_cast<std::size_t>(size));
        }
        file.Close();
    } catch (const std::exception&) {
        file.Close();
        return false;
    }
    const auto want = std::min<std::size_t>(
        static_cast<std::size_t>(std::min(start.MainDataBegin, MaxReservoirBytes(start.Header))),
        areas.size());
    lead.Reservoir.assign(areas.end() - static_cast<std::ptrdiff_t>(want), areas.end());
    return true;
}

std::int64_t WalkToFrame(AnalysisFile& file, const MPEGData& data, std::int32_t f)
{
    std::int64_t p = data.AudioStart;
    try {
        file.Open(data.FileName);
        // Only headers that begin inside the audio count.
        const auto audio = [&](std::int64_t pos, std::size_t count) -> const std::uint8_t* {
            return pos + static_cast<std::int64_t>(count) > data.AudioEnd ? nullptr
                                                                          : file.View(pos, count);
        };
        FrameWalker walker(audio, data.AudioStart, data.AudioEnd);
        WalkedFrame frame;
        std::int32_t i = 0;
        while (i < f && walker.Next(frame))
            ++i;
        p = i == f ? walker.Position() : -1;
        file.Close();
    } catch (const std::exception&) {
        file.Close();
        return -1;
    }
    return p;
}

std::vector<std::uint8_t> MakeSilentFrame(const FrameHeader& like,
                                          std::span<const std::uint8_t> tail)
{
    FrameHeader h = like;
    h.Sync = 0xFF;
    h.Byte1 = 0xE0;
    // A Layer III frame keeps the stream's protection (with its CRC), so that a parser sees one
    // stream; Layers I and II get none (their CRC would cover the bit allocation too).
    if (h.LayerCode != 1)
        h.ProtectionBit = 1;
    h.Padding = 0;
    h.PrivateBit = 0;
    h.ModeExtension = 0;
    const int side = h.SideInfoOffset() + h.SideInfoBytes();
    // Layers I and II: the bit allocation of the first subband and its neighbours must be zero,
    // which an all-zero frame body gives.
    h.BitrateIndex = 14;
    for (int index = 1; index <= 14; ++index) {
        FrameHeader candidate = h;
        candidate.BitrateIndex = static_cast<std::uint8_t>(index);
        if (candidate.Length() - side >= static_cast<std::int64_t>(tail.size()) &&
            candidate.Length() >= side + 4) {
            h.BitrateIndex = static_cast<std::uint8_t>(index);
            break;
        }
    }
    // Only a frame of a real stream is imitated: no reserved version, layer, sample rate or
    // emphasis code (the bitrate is this frame's own).
    if (!h.IsValid() || h.Length() < side + 4)
        return {};
    std::vector<std::uint8_t> frame(static_cast<std::size_t>(h.Length()), 0);
    const auto header = h.Encode();
    std::copy(header.begin(), header.end(), frame.begin());
    const std::size_t room = frame.size() - static_cast<std::size_t>(side);
    const std::size_t n = std::min(room, tail.size());
    std::copy(tail.end() - static_cast<std::ptrdiff_t>(n), tail.end(),
              frame.end() - static_cast<std::ptrdiff_t>(n));
    RefreshFrameCrc(h, frame.data());
    return frame;
}

} // namespace mevrada
