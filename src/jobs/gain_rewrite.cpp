#include "jobs/gain_rewrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "analysis/analyser.h"
#include "analysis/frame_gains.h"
#include "analysis/frame_header.h"
#include "base/file_error.h"
#include "base/files.h"
#include "jobs/analyser_calls.h"
#include "jobs/in_place_change.h"
#include "jobs/output_file.h"

namespace mevrada {
namespace {

// Calls change(frame bytes, header) for every Layer III audio frame the analyser's walk
// reports from the first audio frame on, the last one included.
template <typename Change> void ForEachGainFrame(GainSource& source, Change change)
{
    AnalysisFile walker;
    walker.Open(source.Path);
    MPEGData frame;
    frame.FileName = source.Path;
    std::int64_t position = source.Data.AudioStart;
    std::int64_t start = 0;
    const auto size = static_cast<std::int64_t>(source.Bytes.size());
    while (WalkStep(walker, frame, position, size, start)) {
        if (start < 0 || start + 4 > size)
            continue;
        std::uint8_t* bytes = source.Bytes.data() + start;
        const FrameHeader h = FrameHeader::Decode(bytes);
        // A frame of another layer has no global_gain; one cut off by the end keeps its bytes.
        if (!h.IsValid() || !h.HasGlobalGain() || start + GainBytesNeeded(h) > size)
            continue;
        change(bytes, h);
    }
    walker.Close();
}

GainRange RangeOf(GainSource& source)
{
    GainRange range;
    ForEachGainFrame(source, [&](std::uint8_t* bytes, const FrameHeader& h) {
        const FrameGains gains = ReadFrameGains(h, bytes);
        for (int i = 0; i < gains.Count; ++i) {
            range.Min = std::min<int>(range.Min, gains.Values[static_cast<std::size_t>(i)]);
            range.Max = std::max<int>(range.Max, gains.Values[static_cast<std::size_t>(i)]);
        }
        ++range.Frames;
    });
    return range;
}

std::vector<std::uint8_t> ReadWhole(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw FileError(path + ": cannot open: " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    std::uint8_t block[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int reason = errno;
            ::close(fd);
            throw FileError(path + ": read failed: " + std::strerror(reason));
        }
        if (got == 0)
            break;
        bytes.insert(bytes.end(), block, block + got);
    }
    ::close(fd);
    return bytes;
}

} // namespace

GainSource ReadGainSource(const std::string& path)
{
    GainSource source;
    // A link is followed: its target is the file that changes, and the link stays a link.
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(path, error);
    source.Path = error ? path : real.string();
    AnalysisFile file;
    AnalysisProblem problem;
    if (AnalyseFile(file, source.Path, source.Data, problem) != ValidMpegFile)
        throw FileError(path + ": " + problem.Reason);
    if (::access(source.Path.c_str(), W_OK) != 0)
        throw FileError(path + ": cannot be changed: " + std::strerror(errno));
    source.Bytes = ReadWhole(source.Path);
    if (static_cast<std::int64_t>(source.Bytes.size()) != source.Data.FileSize)
        throw FileError(path + ": the file changed while it was read");
    source.Range = RangeOf(source);
    return source;
}

GainRange RewriteGainInPlace(GainSource& source, const ChannelSteps& steps,
                             const std::function<GainTagEdit(const GainRange&)>& tags)
{
    const std::int32_t frames = source.Data.FrameCount;
    const std::int64_t audio = source.Data.AudioEnd - source.Data.AudioStart;
    // The bytes as they are on the disk, for a change made in place.
    const std::vector<std::uint8_t> original = source.Bytes;
    ForEachGainFrame(source, [&](std::uint8_t* bytes, const FrameHeader& h) {
        FrameGains gains = ReadFrameGains(h, bytes);
        const int channels = h.IsMono() ? 1 : 2;
        for (int i = 0; i < gains.Count; ++i) {
            // Values run granule by granule, channel by channel within each.
            const int change = i % channels == 0 ? steps.Left : steps.Right;
            const int g = gains.Values[static_cast<std::size_t>(i)] + change;
            gains.Values[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                steps.Wrap ? (g % 256 + 256) % 256 : std::clamp(g, 0, 255));
        }
        // The CRC covers the side information: it is refreshed.
        WriteFrameGains(h, bytes, gains);
    });
    const GainRange range = RangeOf(source);
    const std::vector<std::uint8_t> written = WithGainTags(source.Bytes, tags(range));

    // Read back: the same audio frames, found where the tags now leave them.
    const auto check = [&](const std::string& file) {
        AnalysisFile reader;
        MPEGData after;
        AnalysisProblem problem;
        if (AnalyseFile(reader, file, after, problem) != ValidMpegFile ||
            after.FrameCount != frames || after.AudioEnd - after.AudioStart != audio)
            throw FileError(source.Path +
                            ": the rewritten file does not read back as the same frames; the "
                            "file is left as it was");
    };
    // Tags of the old size (a change after an earlier one): only the bytes that change are
    // written, under a journal. A file with other names keeps its old content under them, as the
    // rename leaves it.
    struct stat info
    {
    };
    if (written.size() == original.size() && ChangesInPlaceAllowed() &&
        ::stat(source.Path.c_str(), &info) == 0 && info.st_nlink == 1 &&
        info.st_size == static_cast<off_t>(original.size())) {
        ApplyInPlace(source.Path, InPlacePatch::Between(original, written),
                     [&] { check(source.Path); });
        source.Bytes = written;
        source.Range = range;
        return range;
    }
    const std::string temp = MakeTempFileName(FolderOf(source.Path), "mp3");
    try {
        {
            ByteFile out;
            out.Create(temp);
            out.WriteAt(0, written.data(), written.size());
            out.Close();
        }
        check(temp);
        ReplaceFile(temp, source.Path);
    } catch (...) {
        ::unlink(temp.c_str());
        throw;
    }
    source.Bytes = written;
    source.Range = range;
    return range;
}

} // namespace mevrada
