#pragma once
// The rules every source of markers obeys (pauses, cue sheets, label files, chapters): the
// markers the editor and the split commands take from it.

#include <cstdint>
#include <string>
#include <vector>

namespace mevrada {

// A marker a source proposes, with the texts of the section it opens (a cue sheet's track, a
// label); empty texts where the source has none.
struct SourceMarker
{
    std::int32_t Position = 0; // frame
    std::string Title;
    std::string Performer;
};

// Markers made from a source's proposals for a file of frameCount frames (positions
// 0..frameCount):
// - the first marker stands at frame 0 and the last at frameCount, as on opening a file; a
//   proposal at 0 gives its texts to the first marker (the section from the start of the file
//   to the first proposal otherwise has none);
// - proposals below 0 or above frameCount are left out, as are those on the frame of an
//   earlier one (the earlier one keeps its texts);
// - the rest stand in ascending order, at most MaxMarkers in all: proposals beyond that are
//   left out.
// Each rule that left something out adds a note saying what and how many.
std::vector<SourceMarker> ApplyMarkerRules(std::vector<SourceMarker> proposals,
                                           std::int32_t frameCount,
                                           std::vector<std::string>& notes);

// The frame positions of markers.
std::vector<std::int32_t> MarkerPositions(const std::vector<SourceMarker>& markers);

} // namespace mevrada
