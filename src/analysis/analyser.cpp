#include "analysis/analyser.h"

#include <array>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "base/file_names.h"
#include "base/process_messages.h"

namespace mevrada {
namespace {

// The search window is bounded by a tenth of the file and by 512 KiB, so that a file with no
// frames near where the search starts is rejected quickly.
constexpr std::int64_t MaxScanBytes = 524288;
constexpr std::int64_t MinForwardLimit = 4096;

// Decimal texts of every bitrate (at most 448 kbit/s), made at compile time: the stepping walk
// stores a bitrate text for every frame.
struct ShortText
{
    char Digits[3];
    std::uint8_t Length;
};
constexpr int MaxKbps = 448;
constexpr std::array<ShortText, MaxKbps + 1> DecimalTexts = [] {
    std::array<ShortText, MaxKbps + 1> texts{};
    for (int value = 0; value <= MaxKbps; ++value) {
        auto& t = texts[value];
        char reversed[3]{};
        int v = value;
        do {
            reversed[t.Length++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        for (int k = 0; k < t.Length; ++k)
            t.Digits[k] = reversed[t.Length - 1 - k];
    }
    return texts;
}();

void SetDecimal(std::string& text, int value)
{
    const ShortText& t = DecimalTexts[static_cast<std::size_t>(value)];
    // Most calls write the text the record already holds (every frame of a constant stream).
    bool same = text.size() == t.Length;
    for (std::size_t i = 0; same && i < t.Length; ++i)
        same = text[i] == t.Digits[i];
    if (!same)
        text.assign(t.Digits, t.Length);
}

int DecimalValue(const std::string& text)
{
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size())
        throw FileError("not a bitrate: " + text);
    return value;
}

std::uint32_t ReadBigEndian32(AnalysisFile& file, std::int64_t pos)
{
    std::uint8_t b[4];
    file.Read(pos, b, 4);
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

// Offset of the Xing header from the frame start: behind the 4-byte header and the side
// information (32, 17 or 9 bytes). A CRC is not allowed for.
int XingOffset(int versionCode, int channelMode)
{
    const bool mono = channelMode == 3;
    if (versionCode == 3)
        return mono ? 21 : 36;
    return mono ? 13 : 21;
}

// What the frame scan found, beyond what it stores in the record.
struct ScanResult
{
    std::int64_t Result = -1;
    std::int64_t FramePos = -1;  // start of the frame found (a Xing frame included)
    std::int64_t FrameBytes = 0; // its length, Trunc(L)
    int FrameKbps = 0;           // its bitrate
};

struct ScanArgs
{
    bool Forward;
    bool FileIsOpen;
    std::uint8_t MatchVersion;
    std::uint8_t MatchLayer;
};

// The byte-by-byte scan for a frame header between p and the limit (the limit itself is not
// examined). The record receives each candidate's fields as they are decoded.
ScanResult ScanForFrame(AnalysisFile& file, MPEGData& data, const ScanArgs& args, std::int64_t p,
                        std::int64_t limit, std::int64_t end, std::string& bitrateOut,
                        std::int64_t& nextPos)
{
    ScanResult found;
    for (;;) {
        // Header bits: byte 0 = sync, byte 1 = 111BBCCD, byte 2 = EEEEFFGH, byte 3 = IIJJKLMM.
        const std::uint8_t b0 = file.ReadByte(p);
        const std::uint8_t b1 = b0 == 0xFF ? file.ReadByte(p + 1) : 0;
        if (b1 >= 0xE0) {
            data.VersionCode = (b1 >> 3) & 3;
            const bool versionOk =
                data.VersionCode != 1 && (args.Forward || data.VersionCode == args.MatchVersion);
            if (versionOk)
                data.LayerCode = (b1 >> 1) & 3;
            if (versionOk && data.LayerCode != 0 &&
                (args.Forward || data.LayerCode == args.MatchLayer)) {
                data.ProtectionBit = b1 & 1;
                const std::uint8_t b2 = file.ReadByte(p + 2);
                const int bitrateIndex = b2 >> 4;
                if (bitrateIndex != 0 && bitrateIndex != 15) {
                    const int kbps = BitrateKbps(data.VersionCode, data.LayerCode, bitrateIndex);
                    SetDecimal(data.BitrateText, kbps);
                    data.SampleRateIndex = (b2 >> 2) & 3;
                    if (data.SampleRateIndex != 3) {
                        const int padding = (b2 >> 1) & 1;
                        data.PrivateBit = b2 & 1;
                        const std::uint8_t b3 = file.ReadByte(p + 3);
                        data.Emphasis = b3 & 3;
                        if (data.Emphasis != 2) {
                            data.ChannelMode = b3 >> 6;
                            data.ModeExtension = (b3 >> 4) & 3;
                            data.CopyrightBit = (b3 >> 3) & 1;
                            data.OriginalBit = (b3 >> 2) & 1;
                            const double length = FrameLength(data.VersionCode, data.LayerCode,
                                                              kbps, data.SampleRateIndex, padding);
                            const auto frameBytes = static_cast<std::int64_t>(length);
                            found.FramePos = p;
                            found.FrameBytes = frameBytes;
                            found.FrameKbps = kbps;

                            // A Xing header in the first frame: the frame carries no audio and
                            // the stream has a variable bitrate.
                            if (args.Forward && !args.FileIsOpen) {
                                const std::int64_t x =
                                    p + XingOffset(data.VersionCode, data.ChannelMode);
                                std::uint8_t id[4];
                                file.Read(x, id, 4);
                                if (std::memcmp(id, "Xing", 4) == 0) {
                                    data.BitrateText = "VBR";
                                    const std::uint8_t flags = file.ReadByte(x + 7);
                                    if (flags & 4)
                                        data.XingTocValid = 1;
                                    if (flags & 1) {
                                        const auto frames =
                                            static_cast<std::int32_t>(ReadBigEndian32(file, x + 8));
                                        if (frames > 0)
                                            data.FrameCount = frames;
                                        data.XingFramesValid = frames > 0 ? 1 : 0;
                                    }
                                    if (data.XingTocValid) {
                                        file.Read(x + 16, data.XingToc.data(), 100);
                                        // A table whose second half holds a zero is unusable.
                                        for (int i = 50; i < 100; ++i)
                                            if (data.XingToc[i] == 0)
                                                data.XingTocValid = 0;
                                    }
                                    data.AudioStart = p + frameBytes;
                                    found.Result = ValidMpegFile;
                                    return found;
                                }
                            }

                            const std::int64_t next = p + frameBytes;
                            if (&bitrateOut != &data.BitrateText)
                                SetDecimal(bitrateOut, kbps);
                            if ((!args.Forward || args.FileIsOpen) && next == end) {
                                found.Result = next;
                                return found;
                            }
                            // Accept the candidate only if another header of the same version
                            // and layer starts where it ends.
                            if (next < end - 3 && file.ReadByte(next) == 0xFF) {
                                const std::uint8_t n1 = file.ReadByte(next + 1);
                                const int version = (n1 >> 3) & 3;
                                const int layer = (n1 >> 1) & 3;
                                if (n1 >= 0xE0 && version != 1 && version == data.VersionCode &&
                                    layer != 0 && layer == data.LayerCode) {
                                    if (!args.Forward) {
                                        found.Result = next;
                                    } else if (args.FileIsOpen) {
                                        nextPos = next;
                                        found.Result = p;
                                    } else {
                                        data.AudioStart = p;
                                        found.Result = ValidMpegFile;
                                    }
                                    return found;
                                }
                            }
                        }
                    }
                }
            }
        }
        p += args.Forward ? 1 : -1;
        ProcessMessages();
        if (args.Forward ? p >= limit : p <= limit)
            return found;
    }
}

// Bitrate samples, end of audio and frame count: the part of a full analysis after the first
// frame was found. Returns ValidMpegFile or NotValid.
std::int32_t CompleteAnalysis(AnalysisFile& file, const std::string& path, MPEGData& data,
                              const ScanResult& first)
{
    MPEGData sample;
    std::string rates[4];
    std::int64_t ignored = -1;
    const std::int64_t audioEnd = AnalyseMpegFile(file, 0, path, sample, 0, data.VersionCode,
                                                  data.LayerCode, rates[0], 0, 0, 0, ignored);
    if (audioEnd == -1)
        return NotValid;
    data.AudioEnd = audioEnd;

    const std::int64_t quarter = data.FileSize / 4;
    const std::int64_t origins[3] = {quarter, data.FileSize / 2, quarter * 3};
    for (int i = 0; i < 3; ++i) {
        // A search whose origin lies inside a large leading tag (cover art) or inside the first
        // frame would have to find a frame before the first one; the first frame stands in.
        if (data.HasTagV2 && origins[i] < first.FramePos + first.FrameBytes + 4) {
            SetDecimal(rates[i + 1], first.FrameKbps);
            continue;
        }
        if (AnalyseMpegFile(file, 0, path, sample, origins[i], data.VersionCode, data.LayerCode,
                            rates[i + 1], 0, 0, 0, ignored) == -1)
            return NotValid;
    }

    if (data.BitrateText != "VBR") {
        for (const auto& rate : rates)
            if (rate != data.BitrateText)
                data.BitrateText = "VBR";
    }

    if (!data.XingFramesValid) {
        const std::int64_t audioBytes = data.AudioEnd - data.AudioStart;
        if (data.BitrateText != "VBR") {
            data.FrameCount = static_cast<std::int32_t>(audioBytes / first.FrameBytes);
        } else {
            // Without a frame count the average of the four samples gives an average frame
            // length (without padding), in the geometry of the last sampled frame.
            int sum = 0;
            for (const auto& rate : rates)
                sum += DecimalValue(rate);
            const double length = FrameLength(sample.VersionCode, sample.LayerCode, sum / 4,
                                              sample.SampleRateIndex, 0);
            const auto averageBytes = static_cast<std::int64_t>(length);
            if (averageBytes <= 0)
                return NotValid;
            data.FrameCount = static_cast<std::int32_t>(audioBytes / averageBytes);
        }
    }
    return ValidMpegFile;
}

} // namespace

std::int64_t AnalyseMpegFile(AnalysisFile& file, std::uint8_t Direction,
                             const std::string& FileName, MPEGData& Data, std::int64_t StartPos,
                             std::uint8_t MatchVersion, std::uint8_t MatchLayer,
                             std::string& BitrateOut, std::uint8_t AssumeTagV1,
                             std::uint8_t FileIsOpen, std::int64_t KnownSize, std::int64_t& NextPos)
{
    NextPos = -1;
    const bool forward = Direction == 1;
    const bool fullAnalysis = forward && !FileIsOpen;
    if (!FileIsOpen && !FileExistsAndNotEmpty(FileName))
        return -1;

    std::int64_t result = -1;
    try {
        if (&Data.FileName != &FileName)
            Data.FileName = FileName;
        if (FileIsOpen) {
            Data.FileSize = KnownSize;
            Data.AudioStart = StartPos;
        } else {
            file.Open(FileName);
            Data.FileSize = file.Size();
            Data.AudioStart = 0;
        }
        Data.AudioEnd = Data.FileSize;
        std::int64_t origin = StartPos > 0 ? StartPos : Data.FileSize;

        if (fullAnalysis && StartPos <= 0) {
            Data.HasTagV2 = 0;
            Data.TagV2Size = 0;
            std::uint8_t head[10];
            file.Read(0, head, 3);
            if (IsLeadingTagMarker(head)) {
                file.Read(6, head + 6, 4);
                const std::int64_t size = LeadingTagSize(head[6], head[7], head[8], head[9]);
                // A size that reaches the end of the audio is not believed.
                if (Data.AudioStart + size < Data.AudioEnd) {
                    Data.TagV2Size = size;
                    Data.AudioStart += size;
                    Data.HasTagV2 = 1;
                }
            }
        }

        Data.TagTitle.fill(0);
        Data.TagArtist.fill(0);
        Data.TagAlbum.fill(0);
        Data.TagYear.fill(0);
        Data.TagComment.fill(0);
        Data.TagGenre = 0;
        Data.HasTagV1 = 0;
        Data.XingFramesValid = 0;
        Data.XingTocValid = 0;

        const auto tagSize = static_cast<std::int64_t>(TagV1Size);
        if (AssumeTagV1) {
            Data.AudioEnd -= tagSize;
            origin -= tagSize;
        } else if (Data.FileSize - tagSize >= 0 && origin > tagSize) {
            std::uint8_t marker[3];
            file.Read(Data.FileSize - tagSize, marker, 3);
            if (std::memcmp(marker, "TAG", 3) == 0) {
                Data.HasTagV1 = 1;
                std::array<std::uint8_t, TagV1BodySize> body;
                file.Read(Data.FileSize - tagSize + 3, body.data(), body.size());
                SetTagBody(Data, body);
                Data.AudioEnd -= tagSize;
                origin -= tagSize; // also when the origin lies in the middle of the file
            }
        }

        std::int64_t p;
        std::int64_t limit;
        std::int64_t end;
        if (forward) {
            p = Data.AudioStart;
            limit = Data.AudioStart + std::min(Data.FileSize / 10, MaxScanBytes);
            if (limit < MinForwardLimit || limit > Data.AudioEnd)
                limit = Data.AudioEnd - 4;
            end = Data.AudioEnd;
        } else {
            limit = std::max<std::int64_t>(origin - Data.FileSize / 10, 0);
            p = origin - 4;
            if (p - limit > MaxScanBytes)
                limit = p - MaxScanBytes;
            end = origin;
        }

        const ScanArgs args{forward, FileIsOpen != 0, MatchVersion, MatchLayer};
        const ScanResult found = ScanForFrame(file, Data, args, p, limit, end, BitrateOut, NextPos);
        result = found.Result;
        if (fullAnalysis && result == ValidMpegFile)
            result = CompleteAnalysis(file, FileName, Data, found);
    } catch (const std::exception&) {
        // A read outside the file or a failed read: the file is not usable as MPEG audio.
        result = -1;
        NextPos = -1;
    }
    if (!FileIsOpen)
        file.Close();
    return result;
}

std::int32_t AnalyseFile(AnalysisFile& file, const std::string& path, MPEGData& data)
{
    std::string bitrate;
    std::int64_t next = -1;
    return static_cast<std::int32_t>(
        AnalyseMpegFile(file, 1, path, data, 0, 0, 0, bitrate, 0, 0, 0, next));
}

std::int64_t StepFrame(AnalysisFile& file, MPEGData& data, std::int64_t startPos,
                       std::int64_t fileSize, bool assumeTagV1, std::int64_t& nextPos)
{
    std::string bitrate;
    // The walk's record already names the file it walks.
    return AnalyseMpegFile(file, 1, data.FileName, data, startPos, 0, 0, bitrate,
                           assumeTagV1 ? 1 : 0, 1, fileSize, nextPos);
}

std::int64_t FindFrameBoundary(AnalysisFile& file, const std::string& path, MPEGData& data,
                               std::int64_t startPos, std::uint8_t matchVersion,
                               std::uint8_t matchLayer, std::string& bitrateOut)
{
    std::int64_t next = -1;
    return AnalyseMpegFile(file, 0, path, data, startPos, matchVersion, matchLayer, bitrateOut, 0,
                           0, 0, next);
}

} // namespace mevrada
