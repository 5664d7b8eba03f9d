#include "jobs/analyser_calls.h"

#include "analysis/analyser.h"

namespace mevrada {

bool WalkStep(AnalysisFile& file, MPEGData& frame, std::int64_t& position, std::int64_t fileSize,
              std::int64_t& frameStart)
{
    const FrameStep step = StepFrame(file, frame, position, fileSize, false);
    frameStart = step.Frame;
    position = step.Next;
    // A step that leaves the position at 0 or below reports no frame.
    return position > 0;
}

std::int64_t FrameBoundaryBefore(AnalysisFile& file, const std::string& path, std::int64_t startPos,
                                 std::uint8_t versionCode, std::uint8_t layerCode)
{
    MPEGData scratch;
    return FindFrameBoundary(file, path, scratch, startPos, versionCode, layerCode).Position;
}

} // namespace mevrada
