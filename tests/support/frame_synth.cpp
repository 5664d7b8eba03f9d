/*
 * Builds MPEG audio bytes for tests and reads them back. A FrameSpec of raw header codes goes
 * through the bitrate, sample-rate and side-information arithmetic into MakeFrame, which lays down
 * header, body and gains, then the CRC over the result. MakeXingFrame patches a header block into
 * such a frame, and StreamBuilder joins frames, tags and loose bytes into a stream while noting
 * where audio frames start. SpecFromHeader, ReadGains and FrameStarts go the other way, from bytes
 * to codes, using the same layout helpers, so a change to a helper moves both directions together.
 * The remaining functions handle temporary folders and whole files.
 */
#include "frame_synth.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <system_error>

namespace mevrada::test {
namespace {

// Frame header, 32 bits:  AAAAAAAA AAABBCCD EEEEFFGH IIJJKLMM
//   A sync, B version, C layer, D protection, E bitrate index, F sample-rate index,
//   G padding, H private, I channel mode, J mode extension, K copyright, L original, M emphasis

// Bitrates in kbit/s by bitrate index 1..14 (ISO/IEC 11172-3 and 13818-3). Kept here, apart
// from the product's tables, so that tests do not check the product against itself.
constexpr std::array<int, 14> Mpeg1Layer1 = {32,  64,  96,  128, 160, 192, 224,
                                             256, 288, 320, 352, 384, 416, 448};
// The tables start at bitrate index 1, so lookups use index - 1: the default index 9 reads element
// 8 of Mpeg1Layer3, which is 128.
constexpr std::array<int, 14> Mpeg1Layer2 = {32,  48,  56,  64,  80,  96,  112,
                                             128, 160, 192, 224, 256, 320, 384};
constexpr std::array<int, 14> Mpeg1Layer3 = {32,  40,  48,  56,  64,  80,  96,
                                             112, 128, 160, 192, 224, 256, 320};
constexpr std::array<int, 14> Mpeg2Layer1 = {32,  48,  56,  64,  80,  96,  112,
                                             128, 144, 160, 176, 192, 224, 256};
constexpr std::array<int, 14> Mpeg2Layer23 = {8,  16, 24, 32,  40,  48,  56,
                                              64, 80, 96, 112, 128, 144, 160};

// The code is masked as in HeaderBytes, so the arithmetic agrees with the bits that end up in the
// frame even when a spec holds a value wider than its field.
bool IsMpeg1(const FrameSpec& spec)
{
    return (spec.VersionCode & 3) == 3;
}

// Only mode 3 has one channel; the other three modes all carry two and share one side-information
// layout.
bool IsMono(const FrameSpec& spec)
{
    return (spec.ChannelMode & 3) == 3;
}

// Layer III of MPEG 1, 2 or 2.5: the frames with global_gain fields.
bool IsLayer3(const FrameSpec& spec)
{
    // The reserved version 1 is shut out here because GainBits would otherwise treat it as MPEG 2,
    // the branch for everything that is not MPEG 1.
    return (spec.LayerCode & 3) == 1 && (spec.VersionCode & 3) != 1;
}

// Bit positions of the global_gain fields within MPEG 1 Layer III side information. Each
// granule/channel block is 59 bits: part2_3_length 12, big_values 9, global_gain 8,
// scalefac_compress 4, window_switching_flag 1, 22 bits of block or region fields, preflag,
// scalefac_scale, count1table_select. Before the first block come main_data_begin (9),
// private bits (5 mono / 3 otherwise) and scfsi (4 per channel): 9+5+4 = 18 (mono) and
// 9+3+8 = 20, hence the first gain at 18+21 = 39 or 20+21 = 41.
//
// MPEG 2 and 2.5 (ISO/IEC 13818-3) have one granule: main_data_begin (8), private bits (1 mono
// / 2 otherwise), no scfsi, then a 63-bit block per channel (scalefac_compress has 9 bits, there
// is no preflag): the gains at 8+1+21 = 30 (mono), or 8+2+21 = 31 and 31+63 = 94.
std::vector<int> GainBits(const FrameSpec& spec)
{
    if (!IsMpeg1(spec))
        return IsMono(spec) ? std::vector<int>{30} : std::vector<int>{31, 94};
    // Each position is the one before plus a 59-bit block: 39 + 59 = 98 for mono, and 41, 100,
    // 159, 218 for two channels in two granules. The order is granule first, then channel,
    // matching FrameSpec::Gains.
    return IsMono(spec) ? std::vector<int>{39, 98} : std::vector<int>{41, 100, 159, 218};
}

// Does no bounds check: the caller must make sure that at + 3 lies inside the vector, as
// MakeXingFrame does with its size test.
void PutBigEndian32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = static_cast<uint8_t>(value >> 24);
    bytes[at + 1] = static_cast<uint8_t>(value >> 16);
    bytes[at + 2] = static_cast<uint8_t>(value >> 8);
    bytes[at + 3] = static_cast<uint8_t>(value);
}

void PutMarker(std::vector<uint8_t>& bytes, size_t at, std::string_view marker)
{
    // The copy below reads exactly three characters, so a shorter marker would be read past its
    // end and a longer one silently cut.
    if (marker.size() != 3)
        throw std::invalid_argument("leading tag marker must be 3 bytes");
    for (size_t i = 0; i < 3; ++i)
        bytes[at + i] = static_cast<uint8_t>(marker[i]);
}

} // namespace

std::array<uint8_t, 4> HeaderBytes(const FrameSpec& spec)
{
    std::array<uint8_t, 4> h{};
    h[0] = 0xFF;
    // 0xE0 holds the last three of the eleven sync bits. The default spec gives 0xE0 | 0x18 | 0x02
    // | 0x01 = 0xFB here and 9 << 4 = 0x90 in the next byte, so its header is FF FB 90 00.
    h[1] = static_cast<uint8_t>(0xE0 | (spec.VersionCode & 3) << 3 | (spec.LayerCode & 3) << 1 |
                                (spec.ProtectionBit & 1));
    h[2] = static_cast<uint8_t>((spec.BitrateIndex & 15) << 4 | (spec.SampleRateIndex & 3) << 2 |
                                (spec.Padding & 1) << 1 | (spec.PrivateBit & 1));
    h[3] = static_cast<uint8_t>((spec.ChannelMode & 3) << 6 | (spec.ModeExtension & 3) << 4 |
                                (spec.CopyrightBit & 1) << 3 | (spec.OriginalBit & 1) << 2 |
                                (spec.Emphasis & 3));
    return h;
}

// Reads four bytes without knowing the buffer's size, so callers check first that four are there.
std::optional<FrameSpec> SpecFromHeader(const uint8_t* h)
{
    if (h[0] != 0xFF || (h[1] & 0xE0) != 0xE0)
        return std::nullopt;
    // Fields that are not in the header keep their defaults. Length stays 0 in particular, so a
    // decoded spec gets its length from its codes.
    FrameSpec spec;
    spec.VersionCode = (h[1] >> 3) & 3;
    spec.LayerCode = (h[1] >> 1) & 3;
    spec.ProtectionBit = h[1] & 1;
    spec.BitrateIndex = h[2] >> 4;
    spec.SampleRateIndex = (h[2] >> 2) & 3;
    spec.Padding = (h[2] >> 1) & 1;
    spec.PrivateBit = h[2] & 1;
    spec.ChannelMode = h[3] >> 6;
    spec.ModeExtension = (h[3] >> 4) & 3;
    spec.CopyrightBit = (h[3] >> 3) & 1;
    spec.OriginalBit = (h[3] >> 2) & 1;
    spec.Emphasis = h[3] & 3;
    return spec;
}

int BitrateKbps(const FrameSpec& spec)
{
    const int version = spec.VersionCode & 3;
    const int layer = spec.LayerCode & 3;
    const int index = spec.BitrateIndex & 15;
    // Indexes 0 (free format) and 15 (invalid) have no table entry: index - 1 would be -1 or 14,
    // both outside the 14 elements.
    if (version == 1 || layer == 0 || index == 0 || index == 15)
        return 0;
    if (version == 3) {
        if (layer == 3)
            return Mpeg1Layer1[index - 1];
        return layer == 2 ? Mpeg1Layer2[index - 1] : Mpeg1Layer3[index - 1];
    }
    // MPEG 2 and 2.5 share their bitrate tables.
    return layer == 3 ? Mpeg2Layer1[index - 1] : Mpeg2Layer23[index - 1];
}

int SampleRateHz(const FrameSpec& spec)
{
    constexpr std::array<int, 3> Mpeg1Rates = {44100, 48000, 32000};
    const int version = spec.VersionCode & 3;
    const int index = spec.SampleRateIndex & 3;
    // Index 3 is reserved and would read past the three rates. The 0 returned here also makes
    // FrameLength stop before it divides by the rate.
    if (version == 1 || index == 3)
        return 0;
    // MPEG 2 halves the MPEG 1 rates, MPEG 2.5 quarters them.
    const int divisor = version == 3 ? 1 : version == 2 ? 2 : 4;
    // The division is exact for each rate, for example 44100 / 4 = 11025 and 32000 / 4 = 8000.
    return Mpeg1Rates[index] / divisor;
}

int FrameLength(const FrameSpec& spec)
{
    const int kbps = BitrateKbps(spec);
    const int rate = SampleRateHz(spec);
    if (kbps == 0 || rate == 0)
        return 0;
    // Samples per frame / 8: Layer I 384/8, Layer II 1152/8, Layer III 1152/8 in MPEG 1 but
    // 576/8 in MPEG 2 and 2.5 (one granule per frame).
    const int layer = spec.LayerCode & 3;
    // Layer I frames are made of 4-byte slots; its padding bit adds a whole slot.
    if (layer == 3)
        return (12 * kbps * 1000 / rate + (spec.Padding & 1)) * 4;
    const int coefficient = layer == 3 ? 48 : (layer == 1 && !IsMpeg1(spec)) ? 72 : 144;
    // Multiplying before dividing leaves a single truncation at the end. The default spec gives
    // 144 * 128 * 1000 / 44100 = 417.96, so 417 bytes, or 418 with padding.
    return coefficient * kbps * 1000 / rate + (spec.Padding & 1);
}

std::vector<size_t> FrameStarts(const std::vector<uint8_t>& bytes, size_t from, size_t end)
{
    // The clamp lets the default end of SIZE_MAX mean the whole vector and keeps the header reads
    // inside it.
    end = std::min(end, bytes.size());
    std::vector<size_t> starts;
    // Only the four header bytes have to fit before end. A last frame whose body is cut off is
    // therefore still listed, and the step past end then stops the loop.
    while (from + 4 <= end) {
        const auto spec = SpecFromHeader(bytes.data() + from);
        // A length of 0 has to end the walk, since from would otherwise never advance.
        if (!spec || FrameLength(*spec) == 0)
            break;
        starts.push_back(from);
        from += static_cast<size_t>(FrameLength(*spec));
    }
    return starts;
}

int SideInfoSize(const FrameSpec& spec)
{
    if ((spec.LayerCode & 3) != 1)
        return 0;
    if (IsMpeg1(spec))
        return IsMono(spec) ? 17 : 32;
    // The reserved version also lands here, so a Layer III spec with that code is sized like MPEG
    // 2.
    return IsMono(spec) ? 9 : 17;
}

int SideInfoOffset(const FrameSpec& spec)
{
    return (spec.ProtectionBit & 1) == 0 ? 6 : 4;
}

// Works bit by bit without a table. With n = 0 it returns crc unchanged, which FrameCrc relies on
// for layers without side information.
uint16_t MpegCrc(const uint8_t* data, size_t n, uint16_t crc)
{
    for (size_t i = 0; i < n; ++i) {
        for (int bit = 7; bit >= 0; --bit) {
            // The register's top bit and the incoming data bit decide together: the polynomial is
            // applied only when they differ. From 0xFFFF, a first bit of 1 gives 0xFFFE, while a 0
            // gives 0xFFFE ^ 0x8005 = 0x7FFB.
            const bool top = (crc & 0x8000) != 0;
            const bool in = ((data[i] >> bit) & 1) != 0;
            // The shift is done in int, so the cast is what drops the bit pushed out of the 16-bit
            // register.
            crc = static_cast<uint16_t>(crc << 1);
            if (top != in)
                crc ^= 0x8005;
        }
    }
    return crc;
}

uint16_t FrameCrc(const uint8_t* frame, size_t size)
{
    // Comes before the header is decoded, so SpecFromHeader has its four bytes and the region
    // after the CRC field starts inside the frame.
    if (size < 6)
        throw std::invalid_argument("FrameCrc: frame shorter than header and CRC");
    const auto spec = SpecFromHeader(frame);
    if (!spec)
        throw std::invalid_argument("FrameCrc: no sync word");
    // Without a CRC field the side information starts at byte 4, and the fixed offset 6 below
    // would cover the wrong bytes.
    if (spec->ProtectionBit != 0)
        throw std::invalid_argument("FrameCrc: header says the frame has no CRC");
    const size_t sideInfo = static_cast<size_t>(SideInfoSize(*spec));
    if (size < 6 + sideInfo)
        throw std::invalid_argument("FrameCrc: frame shorter than its side information");
    // Protected: the last two header bytes, then (Layer III) the side information after the
    // CRC field. Layers I and II would continue over the bit allocation; not modelled here.
    uint16_t crc = MpegCrc(frame + 2, 2);
    // The stored CRC in bytes 4 and 5 is skipped, so the result does not depend on what is there.
    // For MPEG 1 two-channel Layer III the region is bytes 2 to 3 and 6 to 37.
    return MpegCrc(frame + 6, sideInfo, crc);
}

// Checks neither size nor protection bit: the frame needs at least six bytes, and without a CRC
// field these two bytes are ordinary frame content.
uint16_t StoredCrc(const uint8_t* frame)
{
    return static_cast<uint16_t>(frame[4] << 8 | frame[5]);
}

std::vector<uint8_t> MakeFrame(const FrameSpec& spec)
{
    // An explicit Length wins over the codes; zero or a negative value falls back to the computed
    // length.
    const int length = spec.Length > 0 ? spec.Length : FrameLength(spec);
    if (length <= 0)
        throw std::invalid_argument("MakeFrame: codes give no frame length; set Length");
    const size_t headerEnd = static_cast<size_t>(SideInfoOffset(spec));
    const size_t sideInfoEnd = headerEnd + static_cast<size_t>(SideInfoSize(spec));
    // This test also guards the gain writes further down, which touch two bytes each within the
    // side information. The last MPEG 1 two-channel gain, at bit 218, uses side-information bytes
    // 27 and 28 of 32.
    if (static_cast<size_t>(length) < sideInfoEnd ||
        headerEnd + spec.Body.size() > static_cast<size_t>(length))
        throw std::invalid_argument("MakeFrame: frame too short for its side information or body");

    std::vector<uint8_t> frame(static_cast<size_t>(length), spec.Fill);
    const auto header = HeaderBytes(spec);
    std::copy(header.begin(), header.end(), frame.begin());
    if (headerEnd == 6)
        frame[4] = frame[5] = 0;
    // The body starts at the side information, so a body taken from a real frame brings its own
    // gain fields, which the loop below replaces only when Gains is not empty.
    std::copy(spec.Body.begin(), spec.Body.end(), frame.begin() + headerEnd);

    if (!spec.Gains.empty()) {
        if (!IsLayer3(spec))
            throw std::invalid_argument("MakeFrame: gains exist only in Layer III");
        const auto bits = GainBits(spec);
        if (spec.Gains.size() != bits.size())
            throw std::invalid_argument(
                "MakeFrame: need one gain per granule and channel (MPEG 1: 2 mono, 4 otherwise; "
                "MPEG 2 and 2.5: 1 mono, 2 otherwise)");
        for (size_t i = 0; i < bits.size(); ++i) {
            // The 8 gain bits start k bits into a byte and run into the next one.
            const size_t at = headerEnd + static_cast<size_t>(bits[i] / 8);
            // The gain is shifted to its place in a 16-bit window over two bytes. Bit 41 is bit 1
            // of byte 5, so the shift is 7 and the mask 0x7F80; a gain of 210 (0xD2) becomes
            // 0x6900.
            const int shift = 8 - bits[i] % 8;
            uint16_t word = static_cast<uint16_t>(frame[at] << 8 | frame[at + 1]);
            const uint16_t mask = static_cast<uint16_t>(0xFF << shift);
            // Clearing only the masked bits keeps the neighbouring fields that share these two
            // bytes.
            word = static_cast<uint16_t>((word & ~mask) | (spec.Gains[i] << shift));
            frame[at] = static_cast<uint8_t>(word >> 8);
            frame[at + 1] = static_cast<uint8_t>(word);
        }
    }

    // The CRC must come last because it covers the side information, including the gains just
    // written.
    if (headerEnd == 6) {
        const uint16_t crc = FrameCrc(frame.data(), frame.size());
        frame[4] = static_cast<uint8_t>(crc >> 8);
        frame[5] = static_cast<uint8_t>(crc);
    }
    return frame;
}

std::vector<uint8_t> ReadGains(const uint8_t* frame, size_t size)
{
    if (size < 4)
        throw std::invalid_argument("ReadGains: frame shorter than a header");
    const auto spec = SpecFromHeader(frame);
    if (!spec || !IsLayer3(*spec))
        throw std::invalid_argument("ReadGains: not a Layer III frame");
    const size_t sideInfo = static_cast<size_t>(SideInfoOffset(*spec));
    // Makes the two-byte reads below safe in range, since each gain field ends inside the side
    // information.
    if (size < sideInfo + static_cast<size_t>(SideInfoSize(*spec)))
        throw std::invalid_argument("ReadGains: frame shorter than its side information");
    std::vector<uint8_t> gains;
    for (const int bit : GainBits(*spec)) {
        const size_t at = sideInfo + static_cast<size_t>(bit / 8);
        const unsigned word = static_cast<unsigned>(frame[at] << 8 | frame[at + 1]);
        // Undoes the shift of MakeFrame. The cast to 8 bits discards the bits of the preceding
        // field that remain above the gain.
        gains.push_back(static_cast<uint8_t>(word >> (8 - bit % 8)));
    }
    return gains;
}

std::vector<uint8_t> ReadGains(const std::vector<uint8_t>& frame)
{
    return ReadGains(frame.data(), frame.size());
}

int XingOffset(const FrameSpec& spec)
{
    if (IsMpeg1(spec))
        return IsMono(spec) ? 21 : 36;
    return IsMono(spec) ? 13 : 21;
}

std::vector<uint8_t> MakeXingFrame(const FrameSpec& spec, const XingSpec& xing)
{
    if (xing.Marker.size() != 4)
        throw std::invalid_argument("MakeXingFrame: marker must be 4 bytes");
    std::vector<uint8_t> frame = MakeFrame(spec);

    // Marker and flags take 8 bytes, and each set flag adds its field. All four flags give 8 + 4 +
    // 4 + 100 + 4 = 120, so an MPEG 1 two-channel frame must have at least 36 + 120 = 156 bytes.
    size_t needed = 8;
    if (xing.Flags & 1)
        needed += 4;
    if (xing.Flags & 2)
        needed += 4;
    if (xing.Flags & 4)
        needed += 100;
    if (xing.Flags & 8)
        needed += 4;
    const size_t start = static_cast<size_t>(XingOffset(spec));
    if (start + needed > frame.size())
        throw std::invalid_argument("MakeXingFrame: frame too short for the Xing header");

    for (size_t i = 0; i < 4; ++i)
        frame[start + i] = static_cast<uint8_t>(xing.Marker[i]);
    // The flags are written whole, including bits above the low four, though only those four add a
    // field.
    PutBigEndian32(frame, start + 4, xing.Flags);
    // Moves on only past fields that are present, so with flag 4 alone the seek table starts right
    // here, at +8 from the marker.
    size_t at = start + 8;
    if (xing.Flags & 1) {
        PutBigEndian32(frame, at, xing.Frames);
        at += 4;
    }
    if (xing.Flags & 2) {
        PutBigEndian32(frame, at, xing.Bytes);
        at += 4;
    }
    if (xing.Flags & 4) {
        std::copy(xing.Toc.begin(), xing.Toc.end(), frame.begin() + static_cast<long>(at));
        at += 100;
    }
    if (xing.Flags & 8)
        PutBigEndian32(frame, at, xing.Quality);

    // With a CRC the marker may overlap the protected side-information bytes.
    if ((spec.ProtectionBit & 1) == 0) {
        // In an MPEG 1 two-channel frame with a CRC the side information runs to byte 37 while the
        // marker starts at 36, so the CRC from MakeFrame no longer fits and is computed again.
        const uint16_t crc = FrameCrc(frame.data(), frame.size());
        frame[4] = static_cast<uint8_t>(crc >> 8);
        frame[5] = static_cast<uint8_t>(crc);
    }
    return frame;
}

std::vector<uint8_t> MakeLeadingTag(uint32_t totalSize, std::string_view marker)
{
    // Rejecting small sizes first keeps the unsigned subtraction below from wrapping round to a
    // huge value.
    if (totalSize < 10)
        throw std::invalid_argument("MakeLeadingTag: a tag is at least its 10-byte header");
    const uint32_t value = totalSize - 10;
    if (value >= (1u << 28))
        throw std::invalid_argument("MakeLeadingTag: size does not fit in 28 bits");
    // Each byte carries 7 bits with its top bit clear, hence the 28-bit limit above. A totalSize
    // of 1034 gives the value 1024 and the bytes 0, 0, 8, 0.
    const std::array<uint8_t, 4> sizeBytes = {
        static_cast<uint8_t>(value >> 21 & 0x7F), static_cast<uint8_t>(value >> 14 & 0x7F),
        static_cast<uint8_t>(value >> 7 & 0x7F), static_cast<uint8_t>(value & 0x7F)};
    // The same value sets the size bytes and the body length, so the tag is as long as it claims.
    return MakeLeadingTagRaw(sizeBytes, value, marker);
}

std::vector<uint8_t> MakeLeadingTagRaw(std::array<uint8_t, 4> sizeBytes, size_t bodyBytes,
                                       std::string_view marker)
{
    std::vector<uint8_t> tag(10 + bodyBytes, 0);
    PutMarker(tag, 0, marker);
    tag[3] = 3; // ID3 v2.3.0
    tag[4] = 0;
    tag[5] = 0; // no flags
    std::copy(sizeBytes.begin(), sizeBytes.end(), tag.begin() + 6);
    return tag;
}

std::vector<uint8_t> MakeTagV1(std::string_view title, std::string_view artist,
                               std::string_view album, std::string_view year,
                               std::string_view comment, uint8_t genre)
{
    std::vector<uint8_t> tag(128, 0);
    tag[0] = 'T';
    tag[1] = 'A';
    tag[2] = 'G';
    const auto put = [&tag](size_t at, size_t width, std::string_view text) {
        // A text that fills its field exactly is accepted and then has no zero byte after it.
        if (text.size() > width)
            throw std::invalid_argument("MakeTagV1: text longer than its field");
        std::copy(text.begin(), text.end(), tag.begin() + static_cast<long>(at));
    };
    // The fields adjoin without gaps: 3 + 30 = 33, then 63, 93, 97, and 97 + 30 = 127, the last
    // byte, which holds the genre.
    put(3, 30, title);
    put(33, 30, artist);
    put(63, 30, album);
    put(93, 4, year);
    put(97, 30, comment);
    tag[127] = genre;
    return tag;
}

StreamBuilder& StreamBuilder::Append(const std::vector<uint8_t>& bytes)
{
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
}

// Copies by the view's length, so no terminating zero is added and zero bytes inside the view are
// kept.
StreamBuilder& StreamBuilder::Append(std::string_view text)
{
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
}

StreamBuilder& StreamBuilder::Fill(size_t count, uint8_t value)
{
    m_bytes.insert(m_bytes.end(), count, value);
    return *this;
}

StreamBuilder& StreamBuilder::Frame(const FrameSpec& spec)
{
    // The size before appending is the offset at which the new frame starts.
    m_frameOffsets.push_back(m_bytes.size());
    return Append(MakeFrame(spec));
}

StreamBuilder& StreamBuilder::Frames(const FrameSpec& spec, int n)
{
    // The frame is built once, before anything is recorded, so a spec that MakeFrame rejects
    // leaves the stream and offsets untouched. With n of 0 or less the spec is still checked but
    // nothing is added.
    const std::vector<uint8_t> frame = MakeFrame(spec);
    for (int i = 0; i < n; ++i) {
        m_frameOffsets.push_back(m_bytes.size());
        Append(frame);
    }
    return *this;
}

StreamBuilder& StreamBuilder::Xing(const FrameSpec& spec, const XingSpec& xing)
{
    return Append(MakeXingFrame(spec, xing));
}

void StreamBuilder::WriteTo(const std::filesystem::path& path) const
{
    WriteFile(path, m_bytes);
}

TempDir::TempDir()
{
    std::random_device device;
    std::mt19937_64 random(device());
    const auto base = std::filesystem::temp_directory_path();
    // Another try is made only when the name is already taken; other failures of create_directory
    // throw at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const auto candidate = base / ("mevrada-test-" + std::to_string(random()));
        // create_directory returns false when the folder already exists.
        if (std::filesystem::create_directory(candidate)) {
            // Path is set only after this object has created the folder itself, so the destructor
            // never removes a folder that was there before.
            Path = candidate;
            return;
        }
    }
    throw std::runtime_error("TempDir: could not create a unique folder in " + base.string());
}

TempDir::~TempDir()
{
    // The error_code overload does not report a failed removal by throwing; an exception leaving a
    // destructor would end the test program.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
}

std::filesystem::path TempDir::File(std::string_view name) const
{
    // Only forms the path and creates nothing. An absolute name would replace the folder, as
    // operator/ does.
    return Path / std::filesystem::path(name);
}

void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state too, so this one test also covers a path
    // that cannot be opened.
    if (!out)
        throw std::runtime_error("WriteFile: cannot write " + path.string());
}

std::vector<uint8_t> CountingBytes(std::size_t n)
{
    std::vector<uint8_t> bytes(n);
    // Because 7 is odd, 256 successive bytes all differ before the pattern repeats: 3, 10, 17 and
    // so on, with index 36 giving 255 and index 37 wrapping to 6. A shift by a multiple of 256
    // would not show.
    for (std::size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    return bytes;
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("ReadFile: cannot open " + path.string());
    // The extra parentheses stop this from being parsed as a function declaration. The
    // stream-buffer iterators read raw characters, so whitespace bytes are kept.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("ReadFile: cannot read " + path.string());
    return bytes;
}

std::vector<std::string> FolderEntries(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no specified order, so tests can compare the list only once it is
    // sorted.
    std::sort(names.begin(), names.end());
    return names;
}

// Looks only at the folder itself, not at subfolders, and returns the names in iteration order, so
// tests should not depend on their sequence.
std::vector<std::string> TempFilesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".tmp")
            found.push_back(entry.path().filename().string());
    return found;
}

std::filesystem::path FixturePath(std::string_view name)
{
    // The folder comes from a macro that must be defined as a string when this is compiled;
    // whether the file exists is not checked here.
    return std::filesystem::path(MEVRADA_TEST_DATA_DIR) / std::filesystem::path(name);
}

} // namespace mevrada::test
