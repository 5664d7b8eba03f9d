#include "editor/sections.h"

#include <set>

namespace mevrada {
namespace {

// Needs at least one marker. SectionCount returns early for an empty list, and its 0 makes
// SectionOf refuse every s before reaching this.
bool HasLeading(const std::vector<std::int32_t>& markers)
{
    return markers.front() > 0;
}

bool HasTrailing(const std::vector<std::int32_t>& markers, std::int32_t frameCount)
{
    return markers.back() < frameCount;
}

} // namespace

int SectionCount(const std::vector<std::int32_t>& markers, std::int32_t frameCount)
{
    if (markers.empty())
        return 0;
    return static_cast<int>(markers.size()) - 1 + (HasLeading(markers) ? 1 : 0) +
           (HasTrailing(markers, frameCount) ? 1 : 0);
}

std::optional<SectionRange> SectionOf(const std::vector<std::int32_t>& markers,
                                      std::int32_t frameCount, int s)
{
    if (s < 1 || s > SectionCount(markers, frameCount))
        return std::nullopt;
    const int n = static_cast<int>(markers.size());
    // Marker k (1-based) opens section s, or the start of the file opens the leading one.
    const int k = s - (HasLeading(markers) ? 1 : 0);
    SectionRange range;
    // With markers 100 and 500 in 900 frames, k runs 0, 1, 2 for sections 1 to 3, giving 0..100,
    // 100..500 and 500..900.
    range.OpenMarker = k;
    range.Start = k > 0 ? markers[static_cast<std::size_t>(k - 1)] : 0;
    range.End = k < n ? markers[static_cast<std::size_t>(k)] : frameCount;
    return range;
}

std::vector<SectionRange> AllSections(const std::vector<std::int32_t>& markers,
                                      std::int32_t frameCount)
{
    std::vector<SectionRange> sections;
    const int count = SectionCount(markers, frameCount);
    for (int s = 1; s <= count; ++s)
        sections.push_back(*SectionOf(markers, frameCount, s));
    return sections;
}

std::vector<std::int32_t> PlaceTypedMarkers(std::vector<std::int32_t> markers,
                                            const std::vector<std::int32_t>& typed,
                                            std::int32_t frameCount)
{
    std::multiset<std::int32_t> placed(markers.begin(), markers.end());
    for (std::int32_t p : typed) {
        // The markers are met in ascending order, so the step is to the first free frame
        // after p, unless that is the end of the file: from there one frame back, no more.
        if (frameCount > 0) {
            while (placed.contains(p)) {
                if (p >= frameCount) {
                    p = frameCount - 1;
                    break;
                }
                ++p;
            }
        }
        placed.insert(p);
    }
    return {placed.begin(), placed.end()};
}

bool SectionChosen(SectionChoice choice, int s)
{
    switch (choice) {
    case SectionChoice::All:
        return true;
    case SectionChoice::Odd:
        return s % 2 == 1;
    case SectionChoice::Even:
        return s % 2 == 0;
    }
    return false;
}

} // namespace mevrada
