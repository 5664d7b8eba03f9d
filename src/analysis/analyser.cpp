#include "analysis/analyser.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <span>

#include "analysis/frame_header.h"
#include "analysis/frame_walk.h"
#include "analysis/id3.h"
#include "analysis/mpeg_tables.h"
#include "analysis/tags/trailing_tags.h"
#include "analysis/xing_header.h"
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

// A frame count computed in 64 bits, kept in the record's 32-bit field: a count that does not
// fit is held at the largest value instead of wrapping to a negative one.
std::int32_t ClampedFrameCount(std::int64_t frames)
{
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(frames, 0, std::numeric_limits<std::int32_t>::max()));
}

void StoreHeader(const FrameHeader& h, MPEGData& data)
{
    StoreHeaderFields(h, data);
    SetDecimal(data.BitrateText, h.Kbps());
}

// The header at pos, read only as far as a frame start is possible there.
FrameHeader HeaderAt(AnalysisFile& file, std::int64_t pos)
{
    std::uint8_t b[4];
    b[0] = file.ReadByte(pos);
    if (b[0] != 0xFF)
        return {};
    file.Read(pos, b, 4);
    return FrameHeader::Decode(b);
}

// The header frame an encoder writes first: a frame laid out like audio whose side
// information is zero and followed by a tag, "Xing" for a variable bitrate stream and "Info"
// for a constant one. It decodes as silence and is not audio. Returns false when the frame at
// `frame` carries no such tag. Only the frame count and the seek table of a "Xing" header are
// taken; nothing but the tag is read from an "Info" frame: its counts go stale when a file is
// cut, and the stream it opens stays constant-bitrate.
bool ReadHeaderFrame(AnalysisFile& file, std::int64_t x, MPEGData& data)
{
    std::array<std::uint8_t, xing::Size> bytes{};
    file.Read(x, bytes.data(), 4);
    const XingMarker marker = MarkerOf(std::span(bytes.data(), 4));
    if (marker != XingMarker::Xing)
        return marker == XingMarker::Info;
    file.Read(x + 4, &bytes[xing::Flags], 4);
    const std::uint32_t flags = bytes[xing::Flags + 3];
    const std::size_t need = XingBytesNeeded(flags & (xing::FramesFlag | xing::TocFlag));
    if (need > xing::Frames)
        file.Read(x + 8, &bytes[xing::Frames], need - xing::Frames);
    const std::optional<XingHeader> header = ParseXingHeader(std::span(bytes.data(), need));
    data.BitrateText = "VBR";
    if (header->Flags & xing::FramesFlag) {
        // A count above 2^31 - 1 reads as negative and is not used.
        const auto frames = static_cast<std::int32_t>(header->Frames);
        if (frames > 0)
            data.FrameCount = frames;
        data.XingFramesValid = frames > 0 ? 1 : 0;
    }
    if (header->Flags & xing::TocFlag) {
        data.XingToc = header->Toc;
        // A table whose second half holds a zero is unusable.
        data.XingTocValid =
            std::find(data.XingToc.begin() + 50, data.XingToc.end(), 0) == data.XingToc.end() ? 1
                                                                                              : 0;
    }
    return true;
}

// One call of the analyser, as its arguments describe it.
struct Request
{
    bool Forward = true;
    bool FileIsOpen = false; // frame stepping: KnownSize, no leading tag, no header frame test
    std::int64_t StartPos = 0;
    std::uint8_t MatchVersion = 0;
    std::uint8_t MatchLayer = 0;
    bool AssumeTagV1 = false;
    std::int64_t KnownSize = 0;

    bool FullAnalysis() const { return Forward && !FileIsOpen; }
};

// What the frame scan found.
struct ScanResult
{
    std::int64_t Result = -1;
    std::int64_t NextPos = -1;
    std::int64_t FramePos = -1;  // start of the frame found (a Xing or Info frame included)
    std::int64_t FrameBytes = 0; // its length, Trunc(L)
    int FrameKbps = 0;           // its bitrate
    int LastKbps = -1;           // bitrate of the last header that reached the confirmation
    std::string Error;           // why the file could not be read ("" when it could)
    int SystemError = 0;         // the errno behind Error; 0 when the system reported none
};

// The window of the byte-by-byte scan: positions from First towards Last, both examined,
// and the end of the stream that a frame may reach.
struct ScanWindow
{
    std::int64_t First;
    std::int64_t Last;
    std::int64_t End;
};

// The search window is bounded by a tenth of the file and by 512 KiB, so that a file with no
// frames near where the search starts is rejected quickly. A backward search looks back at
// least 8 KiB, so that the samples of a short stream reach the frame before their origin.
constexpr std::int64_t MinBackwardBytes = 8192;

ScanWindow ForwardWindow(const MPEGData& data)
{
    std::int64_t limit = data.AudioStart + std::min(data.FileSize / 10, MaxScanBytes);
    if (limit < MinForwardLimit || limit > data.AudioEnd)
        limit = data.AudioEnd - 4;
    // The limit itself is not examined, but the first position always is.
    return {data.AudioStart, std::max(limit - 1, data.AudioStart), data.AudioEnd};
}

ScanWindow BackwardWindow(const MPEGData& data, std::int64_t origin)
{
    const std::int64_t first = origin - 4;
    std::int64_t last = origin - std::max(data.FileSize / 10, MinBackwardBytes) + 1;
    if (first - (last - 1) > MaxScanBytes)
        last = first - MaxScanBytes + 1;
    // A window that reaches before the file ends at its first byte, which is examined. A
    // window whose first position lies before the file examines nothing.
    return {first, std::max<std::int64_t>(last, 0), origin};
}

// Tests the header at p (valid, and of the requested version and layer when searching
// backward) and, when it is one, what follows it. Returns true when the scan ends at p.
bool TestCandidate(AnalysisFile& file, MPEGData& data, const Request& r, std::int64_t p,
                   std::int64_t end, ScanResult& found)
{
    const FrameHeader h = HeaderAt(file, p);
    if (!h.IsValid())
        return false;
    if (!r.Forward && (h.VersionCode != r.MatchVersion || h.LayerCode != r.MatchLayer))
        return false;
    StoreHeader(h, data);
    const std::int64_t frameBytes = h.Length();
    found.FramePos = p;
    found.FrameBytes = frameBytes;
    found.FrameKbps = h.Kbps();

    if (r.FullAnalysis() && ReadHeaderFrame(file, p + h.XingOffset(), data)) {
        data.StreamStart = p;
        data.AudioStart = p + frameBytes;
        found.Result = ValidMpegFile;
        return true;
    }

    const std::int64_t next = p + frameBytes;
    found.LastKbps = found.FrameKbps;
    if ((!r.Forward || r.FileIsOpen) && next == end) {
        found.Result = next;
        return true;
    }
    // Accept the candidate only if another header of the same version and layer starts where
    // it ends (only its first two bytes are compared).
    if (next >= end - 3 || file.ReadByte(next) != 0xFF)
        return false;
    const std::uint8_t firstTwo[2] = {0xFF, file.ReadByte(next + 1)};
    if (!NextHeaderContinues(h, firstTwo)) {
        // A walk that stands exactly where the previous frame ended also takes a frame that is
        // followed by a whole valid header of another version or layer: the stream changes
        // there (frames of another layer inside a stream), and the frame is still audio.
        if (!r.FileIsOpen || p != r.StartPos)
            return false;
        std::uint8_t following[4];
        file.Read(next, following, sizeof following);
        if (!FrameHeader::Decode(following).IsValid())
            return false;
    }
    if (!r.Forward) {
        found.Result = next;
    } else if (r.FileIsOpen) {
        found.NextPos = next;
        found.Result = p;
    } else {
        data.StreamStart = p;
        data.AudioStart = p;
        found.Result = ValidMpegFile;
    }
    return true;
}

ScanResult ScanForFrame(AnalysisFile& file, MPEGData& data, const Request& r, const ScanWindow& w)
{
    ScanResult found;
    const std::int64_t step = r.Forward ? 1 : -1;
    for (std::int64_t p = w.First; r.Forward ? p <= w.Last : p >= w.Last; p += step) {
        if (TestCandidate(file, data, r, p, w.End, found))
            return found;
        ProcessMessages();
    }
    found.Result = -1;
    return found;
}

// The common start of every call: size, leading tag, trailing tag and the scan window, then
// the scan. `file` is open.
ScanResult RunOnOpenFile(AnalysisFile& file, const std::string& path, MPEGData& data,
                         const Request& r)
{
    if (&data.FileName != &path)
        data.FileName = path;
    if (r.FileIsOpen) {
        data.FileSize = r.KnownSize;
        data.AudioStart = r.StartPos;
    } else {
        data.FileSize = file.Size();
        data.AudioStart = 0;
    }
    data.AudioEnd = data.FileSize;
    std::int64_t origin = r.StartPos > 0 ? r.StartPos : data.FileSize;

    // A new analysis describes the file anew: frame starts from an earlier walk may be stale.
    if (r.FullAnalysis())
        data.Frames.reset();
    if (r.FullAnalysis() && r.StartPos <= 0) {
        data.HasTagV2 = 0;
        data.TagV2Size = 0;
        std::uint8_t head[10];
        file.Read(0, head, 3);
        if (IsLeadingTagMarker(head)) {
            file.Read(6, head + 6, 4);
            const std::int64_t size = LeadingTagSize(head[6], head[7], head[8], head[9]);
            // A size that reaches the end of the audio is not believed.
            if (data.AudioStart + size < data.AudioEnd) {
                data.TagV2Size = size;
                data.AudioStart += size;
                data.HasTagV2 = 1;
            }
        }
    }

    data.TagTitle.fill(0);
    data.TagArtist.fill(0);
    data.TagAlbum.fill(0);
    data.TagYear.fill(0);
    data.TagComment.fill(0);
    data.TagGenre = 0;
    data.HasTagV1 = 0;
    data.XingFramesValid = 0;
    data.XingTocValid = 0;

    const auto tagSize = static_cast<std::int64_t>(TagV1Size);
    if (r.AssumeTagV1) {
        data.AudioEnd -= tagSize;
        origin -= tagSize;
    } else if (data.FileSize - tagSize >= 0 && origin > tagSize) {
        std::uint8_t marker[3];
        file.Read(data.FileSize - tagSize, marker, 3);
        if (std::memcmp(marker, "TAG", 3) == 0) {
            data.HasTagV1 = 1;
            std::array<std::uint8_t, TagV1BodySize> body;
            file.Read(data.FileSize - tagSize + 3, body.data(), body.size());
            SetTagBody(data, body);
            data.AudioEnd -= tagSize;
            origin -= tagSize; // also when the origin lies in the middle of the file
        }
    }
    data.TrailingTagsSize = TrailingTagsBefore(file, data.AudioEnd, data.AudioStart);
    data.AudioEnd -= data.TrailingTagsSize;
    origin = std::min(origin, data.AudioEnd);

    const ScanWindow window = r.Forward ? ForwardWindow(data) : BackwardWindow(data, origin);
    return ScanForFrame(file, data, r, window);
}

// A backward search inside a full analysis, on the file it holds open.
ScanResult NestedBoundarySearch(AnalysisFile& file, const std::string& path, MPEGData& sample,
                                std::int64_t origin, const MPEGData& first)
{
    Request r;
    r.Forward = false;
    r.StartPos = origin;
    r.MatchVersion = first.VersionCode;
    r.MatchLayer = first.LayerCode;
    return RunOnOpenFile(file, path, sample, r);
}

// Bitrate samples, end of audio and frame count: the part of a full analysis after the first
// frame was found. Returns ValidMpegFile or NotValid.
std::int32_t CompleteAnalysis(AnalysisFile& file, const std::string& path, MPEGData& data,
                              const ScanResult& first)
{
    MPEGData sample;
    int rates[4];
    const ScanResult end = NestedBoundarySearch(file, path, sample, 0, data);
    if (end.Result == -1)
        return NotValid;
    data.AudioEnd = end.Result;
    rates[0] = end.LastKbps;
    // The audio must hold at least one frame after a header frame.
    if (data.AudioStart >= data.AudioEnd)
        return NotValid;

    // Geometry of the frame the last sample stands for.
    int lastVersion = sample.VersionCode;
    int lastLayer = sample.LayerCode;
    int lastRateIndex = sample.SampleRateIndex;

    const std::int64_t quarter = data.FileSize / 4;
    const std::int64_t origins[3] = {quarter, data.FileSize / 2, quarter * 3};
    // A search from the middle of the file starts that much earlier when an ID3 v1 tag ends it.
    const std::int64_t shift = data.HasTagV1 == 1 ? static_cast<std::int64_t>(TagV1Size) : 0;
    for (int i = 0; i < 3; ++i) {
        // A search whose origin lies before the end of the first frame + 4 would have to find
        // a frame before the first one (inside a leading tag, say, or before the start of a
        // short stream): the first frame stands in.
        if (origins[i] - shift < first.FramePos + first.FrameBytes + 4) {
            rates[i + 1] = first.FrameKbps;
            lastVersion = data.VersionCode;
            lastLayer = data.LayerCode;
            lastRateIndex = data.SampleRateIndex;
            continue;
        }
        const ScanResult found = NestedBoundarySearch(file, path, sample, origins[i], data);
        if (found.Result == -1)
            return NotValid;
        rates[i + 1] = found.LastKbps;
        lastVersion = sample.VersionCode;
        lastLayer = sample.LayerCode;
        lastRateIndex = sample.SampleRateIndex;
    }

    if (data.BitrateText != "VBR") {
        const int firstKbps = DecimalValue(data.BitrateText);
        for (const int rate : rates)
            if (rate != firstKbps)
                data.BitrateText = "VBR";
    }

    if (!data.XingFramesValid) {
        const std::int64_t audioBytes = data.AudioEnd - data.AudioStart;
        if (data.BitrateText != "VBR") {
            // L is the length of the frame the forward scan stopped at, padding included (the
            // "Info" frame when there is one).
            data.FrameCount = ClampedFrameCount(audioBytes / first.FrameBytes);
        } else {
            // Without a frame count the average of the four samples gives an average frame
            // length (without padding), in the geometry of the last sampled frame.
            int sum = 0;
            for (const int rate : rates)
                sum += rate;
            const double length = FrameLength(lastVersion, lastLayer, sum / 4, lastRateIndex, 0);
            const auto averageBytes = static_cast<std::int64_t>(length);
            if (averageBytes <= 0)
                return NotValid;
            data.FrameCount = ClampedFrameCount(audioBytes / averageBytes);
        }
    }
    return ValidMpegFile;
}

// A FileError's message names the file first; the callers name it themselves.
std::string WithoutPath(const std::string& message, const std::string& path)
{
    const std::string prefix = path + ": ";
    return message.compare(0, prefix.size(), prefix) == 0 ? message.substr(prefix.size()) : message;
}

// One whole call: opens the file unless the caller holds it open, runs it, completes a full
// analysis and closes the file again. Never throws.
ScanResult Run(AnalysisFile& file, const std::string& path, MPEGData& data, const Request& r)
{
    ScanResult found;
    if (!r.FileIsOpen) {
        found.Error = WhyNotAUsableFile(path, found.SystemError);
        if (!found.Error.empty())
            return found;
        try {
            file.Open(path);
        } catch (const FileError& error) {
            found.Error = WithoutPath(error.what(), path);
            found.SystemError = error.SystemError();
            return found;
        }
    }
    try {
        found = RunOnOpenFile(file, path, data, r);
        if (r.FullAnalysis() && found.Result == ValidMpegFile)
            found.Result = CompleteAnalysis(file, path, data, found);
    } catch (const std::bad_alloc&) {
        if (!r.FileIsOpen)
            file.Close();
        throw;
    } catch (const FileError& error) {
        // A read outside the file (a stream cut short) or a read the system refused: the file
        // is not usable as MPEG audio. Only the refused read is worth telling the user about.
        found.Result = -1;
        found.NextPos = -1;
        if (error.SystemError() != 0) {
            found.Error = WithoutPath(error.what(), path);
            found.SystemError = error.SystemError();
        }
    } catch (const std::exception&) {
        found.Result = -1;
        found.NextPos = -1;
    }
    if (!r.FileIsOpen)
        file.Close();
    return found;
}

} // namespace

std::int64_t AnalyseMpegFile(AnalysisFile& file, std::uint8_t Direction,
                             const std::string& FileName, MPEGData& Data, std::int64_t StartPos,
                             std::uint8_t MatchVersion, std::uint8_t MatchLayer,
                             std::string& BitrateOut, std::uint8_t AssumeTagV1,
                             std::uint8_t FileIsOpen, std::int64_t KnownSize, std::int64_t& NextPos)
{
    NextPos = -1;
    Request r;
    r.Forward = Direction == 1;
    r.FileIsOpen = FileIsOpen != 0;
    r.StartPos = StartPos;
    r.MatchVersion = MatchVersion;
    r.MatchLayer = MatchLayer;
    r.AssumeTagV1 = AssumeTagV1 != 0;
    r.KnownSize = KnownSize;
    const ScanResult found = Run(file, FileName, Data, r);
    // BitrateOut may be the record's own BitrateText, which a full analysis has completed.
    if (found.LastKbps >= 0 && &BitrateOut != &Data.BitrateText)
        SetDecimal(BitrateOut, found.LastKbps);
    NextPos = found.NextPos;
    return found.Result;
}

std::int32_t AnalyseFile(AnalysisFile& file, const std::string& path, MPEGData& data)
{
    return static_cast<std::int32_t>(Run(file, path, data, Request{}).Result);
}

std::int32_t AnalyseFile(AnalysisFile& file, const std::string& path, MPEGData& data,
                         AnalysisProblem& problem)
{
    const ScanResult found = Run(file, path, data, Request{});
    problem = {};
    if (found.Result != ValidMpegFile) {
        problem.SystemError = found.SystemError;
        problem.Reason = found.Error.empty() ? NotValidText : found.Error;
    }
    return static_cast<std::int32_t>(found.Result);
}

FrameStep StepFrame(AnalysisFile& file, MPEGData& data, std::int64_t startPos,
                    std::int64_t fileSize, bool assumeTagV1)
{
    Request r;
    r.FileIsOpen = true;
    r.StartPos = startPos;
    r.AssumeTagV1 = assumeTagV1;
    r.KnownSize = fileSize;
    // The walk's record already names the file it walks.
    const ScanResult found = Run(file, data.FileName, data, r);
    return {found.Result, found.NextPos, found.Result >= 0 ? found.FramePos : -1};
}

FrameBoundary FindFrameBoundary(AnalysisFile& file, const std::string& path, MPEGData& data,
                                std::int64_t startPos, std::uint8_t matchVersion,
                                std::uint8_t matchLayer)
{
    Request r;
    r.Forward = false;
    r.StartPos = startPos;
    r.MatchVersion = matchVersion;
    r.MatchLayer = matchLayer;
    const ScanResult found = Run(file, path, data, r);
    FrameBoundary boundary{found.Result, {}};
    if (found.LastKbps >= 0)
        SetDecimal(boundary.BitrateText, found.LastKbps);
    return boundary;
}

} // namespace mevrada
