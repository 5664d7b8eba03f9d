#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

#include "analysis/frame_header.h"
#include "analysis/frame_index.h"
#include "analysis/id3.h"

namespace mevrada {

// The description of one MPEG audio file, as the analyser fills it. Positions and sizes are
// bytes; header fields hold the raw codes of the first frame (see mpeg_tables.h).
struct MPEGData
{
    std::string FileName;         // full path
    std::int64_t FileSize = 0;    // bytes (in frame stepping: the size the caller passed)
    std::int64_t AudioStart = 0;  // first audio frame: after a leading tag and a Xing frame
    std::int64_t StreamStart = 0; // first frame: the Xing or Info frame when there is one
    std::int64_t AudioEnd = 0;    // just past the last audio frame, before an ID3 v1 tag
    std::int32_t FrameCount = 0;  // Xing count or computed; the gain scan replaces it
    std::uint8_t AverageGain = 0; // mean global_gain, written by the gain scan (0 = unknown)
    std::uint8_t HasTagV1 = 0;    // the last 128 bytes are an ID3 v1 tag
    std::uint8_t HasTagV2 = 0;    // a leading tag was found and skipped
    std::int64_t TagV2Size = 0;   // its total size, header included
    // APEv2 and Lyrics3 v2 tags at the end: their bytes, which end where the ID3 v1 tag starts
    // (or at the end of the file). They are not audio.
    std::int64_t TrailingTagsSize = 0;
    std::uint8_t XingFramesValid = 0; // FrameCount came from the Xing header
    std::uint8_t XingTocValid = 0;    // XingToc is a usable seek table
    std::array<std::uint8_t, 100> XingToc{};
    std::uint8_t VersionCode = 0;
    std::uint8_t LayerCode = 0;
    std::uint8_t ProtectionBit = 0; // 0 = CRC present
    std::string BitrateText;        // kbit/s of the first frame as decimal text, or "VBR"
    std::uint8_t SampleRateIndex = 0;
    std::uint8_t PrivateBit = 0;
    std::uint8_t ChannelMode = 0;
    std::uint8_t ModeExtension = 0;
    std::uint8_t CopyrightBit = 0;
    std::uint8_t OriginalBit = 0;
    std::uint8_t Emphasis = 0;
    // The ID3 v1 body, raw, in tag order; zeros when the file has no tag.
    std::array<std::uint8_t, TagTextWidth> TagTitle{};
    std::array<std::uint8_t, TagTextWidth> TagArtist{};
    std::array<std::uint8_t, TagTextWidth> TagAlbum{};
    std::array<std::uint8_t, TagYearWidth> TagYear{};
    std::array<std::uint8_t, TagTextWidth> TagComment{};
    std::uint8_t TagGenre = 0;
    // Where the frames begin, from the last gain scan that walked the file to its end; null
    // before such a scan. Shared and never changed once made, so copies of the record are
    // cheap. FrameCount equals its Frames() while it is set.
    std::shared_ptr<const FrameIndex> Frames;
};

// The header fields the record keeps, as a header (Sync and Byte1 set; the bitrate index and
// the padding bit are not kept and stay 0), and back (the record's bitrate text is not set).
FrameHeader HeaderOf(const MPEGData& data);
void StoreHeaderFields(const FrameHeader& h, MPEGData& data);

// Copies the 125 bytes after "TAG" into the six tag fields, and back.
void SetTagBody(MPEGData& data, std::span<const std::uint8_t, TagV1BodySize> body);
std::array<std::uint8_t, TagV1BodySize> TagBody(const MPEGData& data);

} // namespace mevrada
