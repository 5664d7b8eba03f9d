#include "analysis/mpeg_data.h"

#include <algorithm>

namespace mevrada {

FrameHeader HeaderOf(const MPEGData& data)
{
    FrameHeader h;
    h.Sync = 0xFF;
    h.VersionCode = data.VersionCode;
    h.LayerCode = data.LayerCode;
    h.ProtectionBit = data.ProtectionBit;
    h.Byte1 = h.Encode()[1];
    h.SampleRateIndex = data.SampleRateIndex;
    h.PrivateBit = data.PrivateBit;
    h.ChannelMode = data.ChannelMode;
    h.ModeExtension = data.ModeExtension;
    h.CopyrightBit = data.CopyrightBit;
    h.OriginalBit = data.OriginalBit;
    h.Emphasis = data.Emphasis;
    return h;
}

void SetTagBody(MPEGData& data, std::span<const std::uint8_t, TagV1BodySize> body)
{
    auto in = body.begin();
    for (auto* field : {data.TagTitle.data(), data.TagArtist.data(), data.TagAlbum.data()}) {
        std::copy_n(in, TagTextWidth, field);
        in += TagTextWidth;
    }
    std::copy_n(in, TagYearWidth, data.TagYear.data());
    in += TagYearWidth;
    std::copy_n(in, TagTextWidth, data.TagComment.data());
    in += TagTextWidth;
    data.TagGenre = *in;
}

std::array<std::uint8_t, TagV1BodySize> TagBody(const MPEGData& data)
{
    std::array<std::uint8_t, TagV1BodySize> body{};
    auto out = body.begin();
    out = std::copy(data.TagTitle.begin(), data.TagTitle.end(), out);
    out = std::copy(data.TagArtist.begin(), data.TagArtist.end(), out);
    out = std::copy(data.TagAlbum.begin(), data.TagAlbum.end(), out);
    out = std::copy(data.TagYear.begin(), data.TagYear.end(), out);
    out = std::copy(data.TagComment.begin(), data.TagComment.end(), out);
    *out = data.TagGenre;
    return body;
}

} // namespace mevrada
