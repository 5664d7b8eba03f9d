#pragma once

// Test-only builder for MPEG audio bytes: frame headers, whole frames with global_gain values and
// CRCs, Xing header frames, leading and trailing tags, whole streams, plus scoped temporary
// folders and small file helpers. It keeps its own bitrate and sample-rate tables so that tests
// check the product against an independent source.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mevrada::test {

// Every field is the raw header code, written as given (masked to its width), so invalid
// headers can be built as easily as valid ones.
struct FrameSpec
{
    int VersionCode = 3;     // 3 = MPEG 1, 2 = MPEG 2, 0 = MPEG 2.5, 1 = reserved
    int LayerCode = 1;       // 1 = Layer III, 2 = Layer II, 3 = Layer I, 0 = reserved
    int ProtectionBit = 1;   // 0 = a 16-bit CRC follows the header
    int BitrateIndex = 9;    // 128 kbit/s for MPEG 1 Layer III
    int SampleRateIndex = 0; // 44100 Hz for MPEG 1
    int Padding = 0;
    int PrivateBit = 0;
    int ChannelMode = 0; // 3 = single channel (mono)
    int ModeExtension = 0;
    int CopyrightBit = 0;
    int OriginalBit = 0;
    int Emphasis = 0;
    // Layer III global_gain values in side-information order. MPEG 1: 2 for mono (granule 0, 1),
    // 4 otherwise (gr0 ch0, gr0 ch1, gr1 ch0, gr1 ch1); MPEG 2 and 2.5 (one granule): 1 for
    // mono, 2 otherwise. Empty = leave the body as it is.
    std::vector<uint8_t> Gains;
    uint8_t Fill = 0; // every body byte not set otherwise (0 keeps false sync words out)
    // Bytes placed right after the header (and after the CRC field when ProtectionBit is 0),
    // before the gains are written; the rest of the frame is Fill. Lets a test rebuild a real
    // frame byte for byte.
    std::vector<uint8_t> Body;
    // Frame length in bytes; 0 = FrameLength(*this). Needed to build frames from invalid codes.
    int Length = 0;
};

// The four header bytes for any field values, even reserved or invalid codes.
std::array<uint8_t, 4> HeaderBytes(const FrameSpec& spec);

// Decodes the fields of the 4 header bytes at `header` (no validity check; Gains, Body stay
// empty). nullopt when the first 11 bits are not all set.
std::optional<FrameSpec> SpecFromHeader(const uint8_t* header);

// Bitrate in kbit/s and sample rate in Hz of a spec; 0 for codes that have none.
int BitrateKbps(const FrameSpec& spec);
int SampleRateHz(const FrameSpec& spec);

// Frame length in bytes: Trunc(c * kbit/s * 1000 / rate) + padding, with c = 144 (Layer II,
// MPEG 1 Layer III) or 72 (MPEG 2 / 2.5 Layer III); Layer I counts 4-byte slots:
// (Trunc(12 * kbit/s * 1000 / rate) + padding) * 4. 0 when the version, layer,
// bitrate index or sample-rate index code has no length (the emphasis code does not matter).
int FrameLength(const FrameSpec& spec);

// The frame starts of the stream in `bytes` from `from` (a frame start) up to `end` (at most the
// end of the bytes), walked header to header with this synthesiser's own arithmetic; the walk
// stops at the first bytes that are not a frame header.
std::vector<size_t> FrameStarts(const std::vector<uint8_t>& bytes, size_t from,
                                size_t end = SIZE_MAX);

// Layer III side-information length in bytes: MPEG 1 17 mono / 32 otherwise, MPEG 2 and 2.5
// 9 mono / 17 otherwise. 0 for Layers I and II.
int SideInfoSize(const FrameSpec& spec);

// Offset of the side information from the frame start: 4, or 6 when a CRC follows the header.
int SideInfoOffset(const FrameSpec& spec);

// A whole frame of spec.Length or FrameLength(spec) bytes: header, CRC field when
// ProtectionBit is 0, Body, Fill, then the gains at their bit positions, then the correct CRC.
// Throws std::invalid_argument when the length is 0, the body or side information does not
// fit, or gains are given for a stream other than Layer III or in the wrong number.
std::vector<uint8_t> MakeFrame(const FrameSpec& spec);

// CRC-16 of ISO/IEC 11172-3 over n bytes: polynomial 0x8005, MSB first, no final inversion.
// Pass a previous result as `crc` to continue over more bytes.
uint16_t MpegCrc(const uint8_t* data, size_t n, uint16_t crc = 0xFFFF);

// The CRC a frame should carry, computed from its bytes: header bytes 2 and 3, then for
// Layer III the side information (length from the header). For Layers I and II only the two
// header bytes (their real CRC also covers the bit allocation, which this builder does not
// model). Throws std::invalid_argument when `size` is too small for that region.
uint16_t FrameCrc(const uint8_t* frame, size_t size);

// The CRC stored in a frame: bytes 4 and 5, high byte first.
uint16_t StoredCrc(const uint8_t* frame);

// Reads the global_gain values of a Layer III frame (header decoded from the frame), as many
// as FrameSpec::Gains holds. Throws std::invalid_argument for another layer, or
// when `size` does not cover the side information.
std::vector<uint8_t> ReadGains(const uint8_t* frame, size_t size);
std::vector<uint8_t> ReadGains(const std::vector<uint8_t>& frame);

struct XingSpec
{
    uint32_t Flags = 0x0F; // 1 frames, 2 bytes, 4 seek table, 8 quality
    uint32_t Frames = 0;
    uint32_t Bytes = 0;
    std::array<uint8_t, 100> Toc{};
    uint32_t Quality = 0;
    std::string Marker = "Xing"; // 4 bytes; lame writes "Info" for constant-bitrate files
};

// Offset of the Xing marker from the frame start: 36 for MPEG 1 two-channel, 21 for MPEG 1
// mono and MPEG 2 / 2.5 two-channel, 13 for MPEG 2 / 2.5 mono (right after the Layer III side
// information of a frame without CRC). The same offsets are used whatever the layer and
// protection bit.
int XingOffset(const FrameSpec& spec);

// A frame (MakeFrame of spec, gains and body as given) with the Xing header written at
// XingOffset: marker, big-endian 32-bit flags, then the frame count (flag 1), byte count
// (flag 2), 100-byte seek table (flag 4) and quality (flag 8), each present only with its flag,
// in that order, as encoders write them. So the frame count is at +8 and the seek table at +16
// only when flags 1 and 2 are both set. The CRC is computed after the header is written.
// Throws std::invalid_argument when the frame is too short to hold it.
std::vector<uint8_t> MakeXingFrame(const FrameSpec& spec, const XingSpec& xing);

// A leading tag of totalSize bytes (at least 10): the 3-byte marker, version 3.0, no flags,
// the size totalSize - 10 as four 7-bit bytes at 6..9 (most significant first), a zero body.
std::vector<uint8_t> MakeLeadingTag(uint32_t totalSize, std::string_view marker = "ID3");

// A leading tag whose size bytes 6..9 are `sizeBytes` exactly as given (top bits included),
// followed by `bodyBytes` zero bytes, whatever size those bytes claim.
std::vector<uint8_t> MakeLeadingTagRaw(std::array<uint8_t, 4> sizeBytes, size_t bodyBytes,
                                       std::string_view marker = "ID3");

// A 128-byte ID3 v1 tag: "TAG", title 30, artist 30, album 30, year 4, comment 30, genre 1;
// texts zero-padded to their fields. Throws std::invalid_argument for a text longer than its
// field.
std::vector<uint8_t> MakeTagV1(std::string_view title, std::string_view artist,
                               std::string_view album, std::string_view year,
                               std::string_view comment, uint8_t genre);

// Builds a byte stream piece by piece; every method returns *this for chaining.
class StreamBuilder
{
public:
    StreamBuilder& Append(const std::vector<uint8_t>& bytes);
    StreamBuilder& Append(std::string_view text);
    StreamBuilder& Fill(size_t count, uint8_t value = 0);
    // Appends MakeFrame(spec) and records its offset in FrameOffsets().
    StreamBuilder& Frame(const FrameSpec& spec);
    // Appends n copies of MakeFrame(spec).
    StreamBuilder& Frames(const FrameSpec& spec, int n);
    // Appends MakeXingFrame (not recorded as an audio frame).
    StreamBuilder& Xing(const FrameSpec& spec, const XingSpec& xing);

    size_t Size() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }
    // Start offsets of the frames appended by Frame and Frames, in order.
    const std::vector<size_t>& FrameOffsets() const { return m_frameOffsets; }
    void WriteTo(const std::filesystem::path& path) const;

private:
    std::vector<uint8_t> m_bytes;
    std::vector<size_t> m_frameOffsets;
};

// A new, unique folder under the system temporary folder, removed with its contents when the
// object goes out of scope.
struct TempDir
{
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    std::filesystem::path Path;
    std::filesystem::path File(std::string_view name) const;
};

// Whole-file helpers; both throw std::runtime_error naming the file on failure.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// n bytes that step by 7 from 3 (mod 256): bytes copied to the wrong place, twice or not at all
// show in a comparison.
std::vector<uint8_t> CountingBytes(std::size_t n);
// The names of the temporary files ("*.tmp") left in a folder.
std::vector<std::string> TempFilesIn(const std::filesystem::path& folder);

// The names in a folder (files and folders, without the path), sorted.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder);

// Path of a file in tests/data (the encoder fixtures).
std::filesystem::path FixturePath(std::string_view name);

} // namespace mevrada::test
