/*
 * Moves header codes and the ID3 v1 body between MPEGData and their own layouts. Both header
 * directions go through ForEachKeptField, so they cannot disagree on which fields are kept.
 * SetTagBody and TagBody each spell out the field order, and the two must match for a tag to
 * survive a round trip.
 */
#include "analysis/mpeg_data.h"

#include <algorithm>

namespace mevrada {

namespace {

// Calls f(header field, record field) for every header field the record keeps.
template <typename Header, typename Record, typename F>
void ForEachKeptField(Header& h, Record& data, F&& f)
{
    // The callback's parameter types decide which side is written; the header field is always the
    // first argument.
    f(h.VersionCode, data.VersionCode);
    f(h.LayerCode, data.LayerCode);
    f(h.ProtectionBit, data.ProtectionBit);
    f(h.SampleRateIndex, data.SampleRateIndex);
    f(h.PrivateBit, data.PrivateBit);
    f(h.ChannelMode, data.ChannelMode);
    f(h.ModeExtension, data.ModeExtension);
    f(h.CopyrightBit, data.CopyrightBit);
    f(h.OriginalBit, data.OriginalBit);
    f(h.Emphasis, data.Emphasis);
}

} // namespace

FrameHeader HeaderOf(const MPEGData& data)
{
    FrameHeader h;
    ForEachKeptField(h, data, [](std::uint8_t& to, std::uint8_t from) { to = from; });
    // Encode has to follow the copy, because the second header byte packs the version, layer and
    // protection codes.
    const auto bytes = h.Encode();
    h.Sync = bytes[0];
    h.Byte1 = bytes[1];
    return h;
}

void StoreHeaderFields(const FrameHeader& h, MPEGData& data)
{
    ForEachKeptField(h, data, [](std::uint8_t from, std::uint8_t& to) { to = from; });
}

void SetTagBody(MPEGData& data, std::span<const std::uint8_t, TagV1BodySize> body)
{
    // Fields start at 0, 30, 60, 90 and 94, which leaves byte 124 for the genre. HasTagV1 is not
    // touched.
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
    // A record with default tag fields yields 125 zeros, so its genre is 0 and not NoGenre.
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
