/*
 * Finds, reads and writes the LAME tag that follows the Xing header inside an MPEG audio frame,
 * and computes the 16-bit CRC that closes it. Reading goes from LameTagOfFrame through
 * LameTagOffset to ParseLameTag. When writing, WriteLameTag fills in the fields and SealLameTag
 * must come last, because its CRC covers the frame up to the CRC field. Numbers of several bytes
 * are stored most significant byte first.
 */
#include "analysis/lame_tag.h"

#include <algorithm>
#include <array>

#include "analysis/frame_header.h"
#include "analysis/xing_header.h"

namespace mevrada {
namespace {

std::uint32_t Get32(const std::uint8_t* at)
{
    // Each byte is widened before its shift: as a plain int, a first byte of 0x80 or more shifted
    // by 24 would not fit the signed type.
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

void Put32(std::uint8_t* at, std::uint32_t v)
{
    at[0] = static_cast<std::uint8_t>(v >> 24);
    at[1] = static_cast<std::uint8_t>(v >> 16);
    at[2] = static_cast<std::uint8_t>(v >> 8);
    at[3] = static_cast<std::uint8_t>(v);
}

std::uint16_t Get16(const std::uint8_t* at)
{
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

void Put16(std::uint8_t* at, std::uint16_t v)
{
    at[0] = static_cast<std::uint8_t>(v >> 8);
    at[1] = static_cast<std::uint8_t>(v);
}

} // namespace

std::optional<LameTag> ParseLameTag(std::span<const std::uint8_t> bytes)
{
    // This must precede the name check, which reads four bytes, and the fixed offsets below, none
    // of which is checked again.
    if (bytes.size() < lame::Size)
        return std::nullopt;
    // Encoders name themselves in printable text ("LAME3.100", "Lavc58.54").
    if (!std::all_of(bytes.begin(), bytes.begin() + 4,
                     [](std::uint8_t c) { return c > 0x20 && c < 0x7F; }))
        return std::nullopt;
    LameTag tag;
    std::copy_n(&bytes[lame::Encoder], tag.Encoder.size(), tag.Encoder.begin());
    tag.Revision = bytes[lame::Revision];
    tag.Lowpass = bytes[lame::Lowpass];
    std::copy_n(&bytes[lame::ReplayGain], tag.ReplayGain.size(), tag.ReplayGain.begin());
    tag.EncodingFlags = bytes[lame::EncodingFlags];
    tag.Bitrate = bytes[lame::Bitrate];
    // Two 12-bit numbers share three bytes, the middle one split between them. Bytes 0x24, 0x04,
    // 0xD2 give delay 0x240 = 576 and padding 0x4D2 = 1234.
    const std::uint8_t* dp = &bytes[lame::DelayPadding];
    tag.Delay = dp[0] << 4 | dp[1] >> 4;
    tag.Padding = (dp[1] & 0x0F) << 8 | dp[2];
    tag.Misc = bytes[lame::Misc];
    tag.Mp3Gain = bytes[lame::Mp3Gain];
    tag.Preset = Get16(&bytes[lame::Preset]);
    tag.MusicLength = Get32(&bytes[lame::MusicLength]);
    tag.MusicCrc = Get16(&bytes[lame::MusicCrc]);
    tag.TagCrc = Get16(&bytes[lame::TagCrc]);
    return tag;
}

void WriteLameTag(const LameTag& tag, std::span<std::uint8_t, lame::Size> out)
{
    std::copy(tag.Encoder.begin(), tag.Encoder.end(), &out[lame::Encoder]);
    out[lame::Revision] = tag.Revision;
    out[lame::Lowpass] = tag.Lowpass;
    std::copy(tag.ReplayGain.begin(), tag.ReplayGain.end(), &out[lame::ReplayGain]);
    out[lame::EncodingFlags] = tag.EncodingFlags;
    out[lame::Bitrate] = tag.Bitrate;
    // Clamping keeps the neighbours apart: a padding of 4096 shifted right by 8 is 16, which would
    // set a bit of the delay. Negative values become 0.
    const int delay = std::clamp(tag.Delay, 0, lame::MaxDelay);
    const int padding = std::clamp(tag.Padding, 0, lame::MaxDelay);
    out[lame::DelayPadding] = static_cast<std::uint8_t>(delay >> 4);
    out[lame::DelayPadding + 1] = static_cast<std::uint8_t>((delay & 0x0F) << 4 | padding >> 8);
    out[lame::DelayPadding + 2] = static_cast<std::uint8_t>(padding);
    out[lame::Misc] = tag.Misc;
    out[lame::Mp3Gain] = tag.Mp3Gain;
    Put16(&out[lame::Preset], tag.Preset);
    Put32(&out[lame::MusicLength], tag.MusicLength);
    Put16(&out[lame::MusicCrc], tag.MusicCrc);
    Put16(&out[lame::TagCrc], tag.TagCrc);
}

// Returns 0 for "no tag", which no real tag can have since the frame header is there. A non-zero
// result promises room for a tag, not that one is present; ParseLameTag judges that.
std::size_t LameTagOffset(std::span<const std::uint8_t> frame)
{
    if (frame.size() < 4)
        return 0;
    const FrameHeader h = FrameHeader::Decode(frame.data());
    if (!h.IsValid())
        return 0;
    const auto marker = static_cast<std::size_t>(h.XingOffset());
    if (frame.size() < marker + xing::Frames)
        return 0;
    const auto header = ParseXingHeader(frame.subspan(marker));
    if (!header)
        return 0;
    const std::uint32_t flags = Get32(&frame[marker + xing::Flags]);
    // The Xing header's length depends on which optional fields its flags announce, so the tag has
    // no fixed place. Bits outside AllFlags are left out of the calculation.
    const std::size_t at = marker + XingBytesNeeded(flags & xing::AllFlags);
    return at + lame::Size <= frame.size() ? at : 0;
}

std::optional<LameTag> LameTagOfFrame(std::span<const std::uint8_t> frame)
{
    const std::size_t at = LameTagOffset(frame);
    return at == 0 ? std::nullopt : ParseLameTag(frame.subspan(at));
}

namespace {

// The CRC of every byte value and of that byte followed by 1..7 zero bytes, so that eight bytes
// are taken at a time (a music CRC runs over the whole output).
struct CrcTables
{
    std::array<std::array<std::uint16_t, 256>, 8> Of{};
    constexpr CrcTables()
    {
        for (unsigned b = 0; b < 256; ++b) {
            unsigned crc = b;
            for (int bit = 0; bit < 8; ++bit)
                crc = crc & 1 ? (crc >> 1) ^ 0xA001 : crc >> 1;
            Of[0][b] = static_cast<std::uint16_t>(crc);
        }
        // Needs the whole of Of[0] first, as the lookup can hit any entry. Each k adds one more
        // zero byte to the result for k - 1.
        for (unsigned b = 0; b < 256; ++b)
            for (std::size_t k = 1; k < 8; ++k)
                Of[k][b] =
                    static_cast<std::uint16_t>(Of[k - 1][b] >> 8 ^ Of[0][Of[k - 1][b] & 0xFF]);
    }
};
constexpr CrcTables Crc;

} // namespace

// Passing one call's result as crc to the next gives the same value as a single run over the
// joined bytes, so data may arrive in pieces of any size.
std::uint16_t LameCrc16(std::span<const std::uint8_t> bytes, std::uint16_t crc)
{
    const std::uint8_t* at = bytes.data();
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, at += 8) {
        // The register's two bytes enter with the first two bytes of the eight; each byte's
        // effect is then carried through the zero bytes that stand for the rest.
        const unsigned b0 = at[0] ^ (crc & 0xFF), b1 = at[1] ^ (crc >> 8);
        // The table number is the count of bytes still to follow in the group: 7 for the first, 0
        // for the last.
        crc = static_cast<std::uint16_t>(Crc.Of[7][b0] ^ Crc.Of[6][b1] ^ Crc.Of[5][at[2]] ^
                                         Crc.Of[4][at[3]] ^ Crc.Of[3][at[4]] ^ Crc.Of[2][at[5]] ^
                                         Crc.Of[1][at[6]] ^ Crc.Of[0][at[7]]);
    }
    // Takes the remaining 0 to 7 bytes singly, with the same result the tables above would give.
    for (; left > 0; --left, ++at)
        crc = static_cast<std::uint16_t>(crc >> 8 ^ Crc.Of[0][(crc ^ *at) & 0xFF]);
    return crc;
}

// Call it after every other change to the frame, since a later edit before the CRC field makes the
// stored value stale. tagOffset must be a real tag position with the field inside the frame;
// neither is checked here.
void SealLameTag(std::span<std::uint8_t> frame, std::size_t tagOffset)
{
    const std::size_t field = tagOffset + lame::TagCrc;
    Put16(&frame[field], LameCrc16(frame.first(field)));
}

} // namespace mevrada
