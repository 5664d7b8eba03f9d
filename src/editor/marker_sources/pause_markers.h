#pragma once
// Markers at pauses: one at each pause's cut.

#include <cstdint>
#include <vector>

#include "analysis/level/pauses.h"
#include "editor/marker_sources/marker_rules.h"

namespace mevrada {

// One proposal per pause at its cut, for a file of frameCount frames. A pause that begins at
// the start of the file or reaches its end cuts nothing off but silence: it gives none.
std::vector<SourceMarker> PauseMarkers(const std::vector<Pause>& pauses, std::int32_t frameCount);

} // namespace mevrada
