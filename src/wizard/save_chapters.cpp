/*
 * Lays the joined files end to end on a running count of samples and turns each file's start and
 * end into a chapter in milliseconds. The chapters are then rendered to tag bytes, which the job
 * holds until its output is written.
 */
#include "wizard/save_chapters.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/frame_header.h"
#include "analysis/id3.h"
#include "base/file_names.h"
#include "base/windows1252.h"

namespace mevrada {

std::vector<Chapter> FileChapters(const std::vector<MPEGData>& files)
{
    std::vector<Chapter> chapters;
    std::int64_t samples = 0;
    for (const MPEGData& file : files) {
        const FrameHeader h = HeaderOf(file);
        const auto ms = [&](std::int64_t at) {
            // Converts a position in the whole join, not one file's length, so rounding does not
            // add up from file to file. At 44100 Hz, 1152000 samples give 26122 ms. The lower
            // limit of 1 prevents a division by zero.
            return static_cast<std::uint32_t>(at * 1000 / std::max(1, h.SampleRateHz()));
        };
        const std::int64_t start = samples;
        samples += std::int64_t{file.FrameCount} * h.SamplesPerFrame();
        std::string title = file.HasTagV1 ? TagDisplayText(file.TagTitle) : std::string();
        if (title.empty()) {
            title = FileNamePart(file.FileName);
            if (const std::size_t dot = title.rfind('.'); dot != std::string::npos && dot > 0)
                title.erase(dot);
        } else {
            // Only the tag's title is converted to UTF-8; a file name is used as it is.
            title = Windows1252ToUtf8(title);
        }
        chapters.push_back({ms(start), ms(samples), title});
    }
    return chapters;
}

void WriteChapterTag(JobStacker& job, const std::vector<Chapter>& chapters,
                     const std::string& keepFramesOf)
{
    job.TagV2 =
        std::make_shared<const std::vector<std::uint8_t>>(RenderChapterTag(chapters, keepFramesOf));
    job.CopyTagV2 = 1;
}

} // namespace mevrada
