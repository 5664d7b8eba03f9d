/*
 * Adapts the analyser's step and search results to plain values for the job engine; between steps
 * of a walk, the position held by the caller is what carries it forward.
 */
#include "jobs/analyser_calls.h"

#include "analysis/analyser.h"

namespace mevrada {

bool WalkStep(AnalysisFile& file, MPEGData& frame, std::int64_t& position, std::int64_t fileSize,
              std::int64_t& frameStart)
{
    // The step after the last frame: the walk has ended.
    if (position < 0)
        return false;
    const FrameStep step = StepFrame(file, frame, position, fileSize, false);
    // Both outputs are overwritten even when no frame was found, so test the return value before
    // using frameStart.
    frameStart = step.Start;
    position = step.Next;
    return step.Start >= 0;
}

std::int64_t FrameBoundaryBefore(AnalysisFile& file, const std::string& path, std::int64_t startPos,
                                 std::uint8_t versionCode, std::uint8_t layerCode)
{
    MPEGData scratch;
    return FindFrameBoundary(file, path, scratch, startPos, versionCode, layerCode).Position;
}

} // namespace mevrada
