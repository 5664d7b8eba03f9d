#include "jobs/preview.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <vector>

#include "base/process_messages.h"
#include "jobs/job_list.h"
#include "jobs/output_file.h"
#include "jobs/player.h"

namespace mevrada {
namespace {

constexpr std::size_t CopyBlock = 4097;
// A preview plays to a device in real time: smaller blocks keep pause and stop quick.
constexpr std::size_t PreviewBufferSize = 16384;

// Removes the file when it goes, however the preview ends.
class ScopedFile
{
public:
    explicit ScopedFile(std::string path) : m_path(std::move(path)) {}
    ~ScopedFile() { ::unlink(m_path.c_str()); }
    ScopedFile(const ScopedFile&) = delete;
    ScopedFile& operator=(const ScopedFile&) = delete;
    const std::string& Path() const { return m_path; }

private:
    std::string m_path;
};

std::string UserTempFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : folder.string();
}

void CopyRange(const std::string& source, const PreviewRange& range, const std::string& target)
{
    ByteFile input;
    input.OpenRead(source);
    ByteFile output;
    output.Create(target);
    std::vector<unsigned char> block(CopyBlock);
    std::int64_t done = 0;
    while (done < range.Length) {
        ProcessMessages();
        const auto want =
            static_cast<std::size_t>(std::min<std::int64_t>(range.Length - done, CopyBlock));
        const std::size_t got = input.ReadAt(range.Start + done, block.data(), want);
        if (got == 0)
            break; // the file got shorter since it was analysed: play what there is
        output.WriteAt(done, block.data(), got);
        done += static_cast<std::int64_t>(got);
    }
    output.Close();
    input.Close();
}

} // namespace

PreviewRange PreviewByteRange(AnalysisFile& file, const MPEGData& data, std::int32_t frame,
                              PreviewDirection direction)
{
    std::int64_t start = data.AudioStart;
    std::int64_t length = 0;
    if (direction == PreviewDirection::After) {
        // Nothing follows the marker at the end of the audio.
        if (data.FrameCount > 0 && frame >= data.FrameCount)
            return {};
        start = frame <= 0 ? data.AudioStart : FrameToOffset(file, data, frame);
        length = PreviewBytes;
    } else if (frame > PreviewLeadFrames) {
        start = FrameToOffset(file, data, frame - PreviewLeadFrames);
        length = PreviewBytes;
    } else if (frame > 0) {
        // Less than three seconds before the marker: everything from the start of the audio.
        const std::int64_t marker = FrameToOffset(file, data, frame);
        length = marker < 0 ? 0 : marker - data.AudioStart;
    }
    // A frame the boundary search could not find leaves nothing sensible to play.
    if (start < 0)
        return {};
    length = std::min(length, PreviewBytes);
    if (start >= data.AudioEnd || length <= 0)
        return {};
    return {start, std::min(length, data.AudioEnd - start)};
}

PreviewResult PlayPreview(AnalysisFile& file, const MPEGData& data, std::int32_t frame,
                          PreviewDirection direction)
{
    PreviewResult result;
    try {
        result.Range = PreviewByteRange(file, data, frame, direction);
        if (result.Range.Length == 0)
            return result;
        const ScopedFile piece(MakeTempFileName(UserTempFolder(), "mevrada-preview-"));
        CopyRange(data.FileName, result.Range, piece.Path());

        Player player;
        player.Load();
        player.SetBufferSize(PreviewBufferSize);
        player.Open(piece.Path(), PlayerOutput::AudioDevice);
        // Here the audio device is opened.
        try {
            player.InitStream();
        } catch (const std::exception&) {
            result.NoSoundDevice = true;
            throw;
        }
        // "After" always stops at three seconds; "before" plays a shorter piece whole.
        const std::int64_t end =
            direction == PreviewDirection::After || player.Size() > PreviewMilliseconds
                ? PreviewMilliseconds
                : -1;
        player.Play(0, end);
        while (player.Mode() == PlayerMode::Playing) {
            ProcessMessages();
            player.WaitWhilePlaying(10);
        }
        result.Error = player.PlayError();
        player.Close();
        player.Unload();
        result.Played = result.Error.empty();
    } catch (const std::exception& error) {
        result.Error = error.what();
    }
    return result;
}

} // namespace mevrada
