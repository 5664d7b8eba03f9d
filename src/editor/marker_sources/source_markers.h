#pragma once
// Markers from a cue sheet, a label file or the pauses of a file, and the sections of markers
// back as a cue sheet or a label file: the rules the window and the command-line tool share.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "analysis/level/pauses.h"
#include "editor/marker_sources/cue_sheet.h"
#include "editor/marker_sources/label_file.h"
#include "editor/marker_sources/marker_rules.h"

namespace mevrada {

// Where a time of the decoded audio (seconds as a gapless player counts them, from its first
// sample) falls in the open file: the frame that holds it and its samples before it.
struct TimePlace
{
    std::int64_t Frame = 0;
    std::int32_t Inside = 0;
};

// The open file as the sources see it.
struct SourceTimes
{
    std::int32_t FrameCount = 0; // T
    std::int32_t SamplesPerFrame = 1152;
    double EndSeconds = 0;                      // the time frame T begins at
    std::string FileName;                       // the audio file's name (no folder)
    std::function<TimePlace(double)> PlaceOf;   // a time's frame
    std::function<double(std::int64_t)> TimeOf; // a frame's time (its first sample)
};

// What a source gave: markers after the marker rules, with the texts of the sections they
// open; with exact cuts, the samples inside frames (marker frame -> samples before the cut);
// notes on what was left out or applied with a reservation; or an error (nothing to apply).
struct SourceMarkers
{
    std::vector<SourceMarker> Markers;
    std::map<std::int32_t, std::int32_t> Inside;
    std::vector<std::string> Notes;
    std::string Error;
};

// A cue sheet's tracks at their INDEX 01 (exact: to the sample, else at the nearest frame
// start). The audio before track 1's INDEX 01 goes to track 1, so that parts and tracks keep
// their numbers. Error: a track at or past the end. A FILE line naming another file is noted.
SourceMarkers MarkersFromCueSheet(const CueSheet& sheet, const SourceTimes& times, bool exact);

// A marker at each label's start, the label's text as the title. Error: a label past the end.
SourceMarkers MarkersFromLabels(const std::vector<Label>& labels, const SourceTimes& times,
                                bool exact);

// A marker at each pause's cut (none for a pause at the start or the end of the file).
SourceMarkers MarkersFromPauses(const PauseSearch& search, std::int32_t frameCount);

// The frames that bound the sections of the editor's markers (ascending): the markers, with 0
// before them when the first stands later and frameCount after them when the last stands
// earlier (the leading and trailing sections).
std::vector<std::int32_t> SectionBounds(std::vector<std::int32_t> markers, std::int32_t frameCount);

// The sections between markers (ascending frames, the first at 0 and the last at T as the
// marker rules leave them) as a cue sheet and as labels, titles and performers from `texts`
// (by the frame of the marker that opens a section; "Section n" for a label without one).
CueSheet SectionsAsCueSheet(const std::vector<std::int32_t>& markers,
                            const std::vector<SourceMarker>& texts, const SourceTimes& times);
std::vector<Label> SectionsAsLabels(const std::vector<std::int32_t>& markers,
                                    const std::vector<SourceMarker>& texts,
                                    const SourceTimes& times);

} // namespace mevrada
