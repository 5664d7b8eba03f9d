/*
 * Turns pauses into marker proposals, in the order given, skipping those that touch either end of
 * the file.
 */
#include "editor/marker_sources/pause_markers.h"

namespace mevrada {

std::vector<SourceMarker> PauseMarkers(const std::vector<Pause>& pauses, std::int32_t frameCount)
{
    std::vector<SourceMarker> markers;
    for (const Pause& pause : pauses)
        if (pause.Start > 0 && pause.End < frameCount)
            markers.push_back({pause.Cut, {}, {}});
    return markers;
}

} // namespace mevrada
