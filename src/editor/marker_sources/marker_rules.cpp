/*
 * Brings the raw proposals of a marker source into the list the editor can take. The steps build
 * on each other: positions outside the file go first, sorting then puts proposals for one frame
 * side by side, and one pass drops the repeats. The end marker and the limit come last. With 1000
 * frames, proposals at 700, 300, 300 and 1200 give 0, 300, 700, 1000 and two notes.
 */
#include "editor/marker_sources/marker_rules.h"

#include <algorithm>

#include "editor/editor_model.h" // MaxMarkers

namespace mevrada {
namespace {

std::string Count(std::size_t n, const char* one, const char* many)
{
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

} // namespace

std::vector<SourceMarker> ApplyMarkerRules(std::vector<SourceMarker> proposals,
                                           std::int32_t frameCount, std::vector<std::string>& notes)
{
    const auto outside = std::erase_if(proposals, [&](const SourceMarker& marker) {
        return marker.Position < 0 || marker.Position > frameCount;
    });
    if (outside > 0)
        notes.push_back(Count(outside, "marker lies", "markers lie") +
                        " outside the file's frames 0.." + std::to_string(frameCount) +
                        ": left out");
    // Stable: of proposals on one frame the first given keeps its place and texts.
    std::stable_sort(
        proposals.begin(), proposals.end(),
        [](const SourceMarker& a, const SourceMarker& b) { return a.Position < b.Position; });
    std::vector<SourceMarker> markers;
    // Two more than the proposals, for a start and an end marker that may have to be added.
    markers.reserve(proposals.size() + 2);
    if (proposals.empty() || proposals.front().Position != 0)
        markers.push_back({0, {}, {}});
    std::size_t sameFrame = 0;
    for (SourceMarker& proposal : proposals) {
        // markers is still empty here when the first proposal stands at 0 and becomes the opening
        // marker itself.
        if (!markers.empty() && markers.back().Position == proposal.Position) {
            ++sameFrame;
            continue;
        }
        markers.push_back(std::move(proposal));
    }
    if (sameFrame > 0)
        notes.push_back(Count(sameFrame, "marker falls", "markers fall") +
                        " on the frame of another: left out");
    // markers has at least one entry by now. In a file of 0 frames that one serves as start and
    // end.
    if (markers.back().Position != frameCount)
        markers.push_back({frameCount, {}, {}});
    const auto limit = static_cast<std::size_t>(MaxMarkers);
    if (markers.size() > limit) {
        const std::size_t dropped = markers.size() - limit;
        // The end marker is set aside and put back so that the limit takes markers from before it:
        // 3 over the limit drops the 3 that precede the end.
        SourceMarker last = std::move(markers.back());
        markers.resize(limit - 1);
        markers.push_back(std::move(last));
        notes.push_back("at most " + std::to_string(MaxMarkers) + " markers: the last " +
                        Count(dropped, "was", "were") + " left out");
    }
    return markers;
}

std::vector<std::int32_t> MarkerPositions(const std::vector<SourceMarker>& markers)
{
    std::vector<std::int32_t> positions;
    positions.reserve(markers.size());
    for (const SourceMarker& marker : markers)
        positions.push_back(marker.Position);
    return positions;
}

} // namespace mevrada
