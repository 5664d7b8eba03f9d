#pragma once
// Sections from markers: the one rule the editor, job building and the command-line tool share.
// Markers are frame positions in ascending order in a file of T frames. There is a section
// between each two markers, a leading one (frames 0 up to the first marker) when the first
// marker is above 0, and a trailing one (the last marker up to T) when the last is below T.
// Sections are numbered from 1 in frame order.

#include <cstdint>
#include <optional>
#include <vector>

namespace mevrada {

// Frame range of a section: frames Start <= f < End. OpenMarker is the 1-based marker the
// section begins at (0 for the leading section); the closing marker is OpenMarker + 1 (N + 1
// stands for T at the trailing section).
struct SectionRange
{
    std::int32_t OpenMarker = 0;
    std::int32_t Start = 0, End = 0;
    std::int32_t Frames() const { return End - Start; }
};

// Which sections a split writes.
enum class SectionChoice
{
    All,
    Odd,  // sections 1, 3, 5, ...
    Even, // sections 2, 4, 6, ...
};

// How many sections the markers make: 0 without markers.
int SectionCount(const std::vector<std::int32_t>& markers, std::int32_t frameCount);

// Section s (1-based) of the markers; nullopt when there is no such section.
std::optional<SectionRange> SectionOf(const std::vector<std::int32_t>& markers,
                                      std::int32_t frameCount, int s);

// Every section, in order.
std::vector<SectionRange> AllSections(const std::vector<std::int32_t>& markers,
                                      std::int32_t frameCount);

// Markers after typed positions are added to `markers` (ascending) as the editor adds them, in
// the order given: a position that meets a marker steps one frame on (one back from the end of
// the file), past each marker it meets in turn. Every position given thus makes a section;
// returns the markers in ascending order.
std::vector<std::int32_t> PlaceTypedMarkers(std::vector<std::int32_t> markers,
                                            const std::vector<std::int32_t>& typed,
                                            std::int32_t frameCount);

// True when section s (1-based) is one `choice` writes.
bool SectionChosen(SectionChoice choice, int s);

} // namespace mevrada
