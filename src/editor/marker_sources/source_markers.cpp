/*
 * Converts cue sheets, labels and pauses into markers on MPEG frames, and sections back into cue
 * sheets and labels. For sheets and labels, Place turns each time into a frame and, in exact mode,
 * records the samples left over inside it; pauses come as frames already. Finish then applies the
 * common marker rules and must run last, because only then is it known which sample offsets still
 * have a marker. A time past the end of the audio stops the import with Error set and Markers
 * empty.
 */
#include "editor/marker_sources/source_markers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "editor/marker_sources/pause_markers.h"

namespace mevrada {
namespace {

std::string SecondsText(double seconds)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.3f s", seconds);
    return text;
}

// A proposal at a time; false when the time lies at or past the end of the audio.
bool Place(double seconds, SourceMarker marker, const SourceTimes& times, bool exact,
           std::vector<SourceMarker>& proposals, std::map<std::int32_t, std::int32_t>& inside)
{
    // A time equal to EndSeconds is refused too, but 0 or less is accepted whatever the length.
    if (seconds > 0 && seconds >= times.EndSeconds)
        return false;
    // Second 0 lies after the encoder's delay, inside the first frames: a mark there means
    // the start of the file.
    const TimePlace at = seconds <= 0 ? TimePlace{} : times.PlaceOf(seconds);
    auto frame = static_cast<std::int32_t>(std::min<std::int64_t>(at.Frame, times.FrameCount));
    // Exact mode keeps the frame the time falls in and notes the samples into it. Otherwise the
    // marker goes to the nearer frame border: with 1152 samples a frame, 575 inside stays and 576
    // moves to the next frame, though never beyond FrameCount.
    if (exact && at.Inside > 0)
        inside[frame] = at.Inside;
    else if (!exact && 2 * at.Inside >= times.SamplesPerFrame && frame < times.FrameCount)
        ++frame;
    marker.Position = frame;
    proposals.push_back(std::move(marker));
    return true;
}

// Expects result.Inside to be filled by Place already. Notes are added to those present, not
// replaced.
void Finish(SourceMarkers& result, std::vector<SourceMarker> proposals, std::int32_t frameCount)
{
    result.Markers = ApplyMarkerRules(std::move(proposals), frameCount, result.Notes);
    // Samples inside frames only for the markers that stayed.
    for (auto it = result.Inside.begin(); it != result.Inside.end();) {
        const bool kept =
            std::any_of(result.Markers.begin(), result.Markers.end(),
                        [&](const SourceMarker& m) { return m.Position == it->first; });
        // erase returns the following entry, so the loop stays valid while it removes.
        it = kept ? std::next(it) : result.Inside.erase(it);
    }
}

std::string FileNameOf(const std::string& path)
{
    // Accepts both separators, as a sheet may hold a path from Windows or from a Unix system.
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

SourceMarkers MarkersFromCueSheet(const CueSheet& sheet, const SourceTimes& times, bool exact)
{
    SourceMarkers result;
    std::vector<SourceMarker> proposals;
    std::vector<std::string> others;
    for (const CueTrack& track : sheet.Tracks) {
        const std::string named = FileNameOf(track.File);
        // Each foreign name is collected once, so a sheet that repeats its FILE for 12 tracks
        // gives one note and not 12.
        if (!named.empty() && named != times.FileName &&
            std::find(others.begin(), others.end(), named) == others.end())
            others.push_back(named);
        if (!Place(static_cast<double>(track.Start) / CueFramesPerSecond,
                   {0, track.Title, track.Performer}, times, exact, proposals, result.Inside)) {
            result.Error =
                "track " + std::to_string(track.Number) + " starts at " + CueTimeText(track.Start) +
                ", past the end of " + times.FileName + " (" +
                CueTimeText(static_cast<std::int64_t>(times.EndSeconds * CueFramesPerSecond)) + ")";
            return result;
        }
    }
    for (const std::string& other : others)
        result.Notes.push_back("the sheet's FILE line names '" + other +
                               "'; its times are applied to " + times.FileName);
    // The first track opens the file even if its INDEX 01 comes later. With INDEX 01 at 00:02:00
    // its marker moves to 0 and takes the texts along; left alone, ApplyMarkerRules would put an
    // untitled section before it. The sample offset belonged to the old frame and goes too.
    if (!proposals.empty() && proposals.front().Position > 0) {
        result.Inside.erase(proposals.front().Position);
        proposals.front().Position = 0;
    }
    Finish(result, std::move(proposals), times.FrameCount);
    return result;
}

// Only a label's start makes a marker; its section runs to the next marker whatever End says.
// Unlike a cue sheet's first track, a first label after 0 stays there and leaves an untitled
// section before it.
SourceMarkers MarkersFromLabels(const std::vector<Label>& labels, const SourceTimes& times,
                                bool exact)
{
    SourceMarkers result;
    std::vector<SourceMarker> proposals;
    for (const Label& label : labels)
        if (!Place(label.Start, {0, label.Text, {}}, times, exact, proposals, result.Inside)) {
            result.Error = "a label starts at " + SecondsText(label.Start) + ", past the end of " +
                           times.FileName + " (" + SecondsText(times.EndSeconds) + ")";
            return result;
        }
    Finish(result, std::move(proposals), times.FrameCount);
    return result;
}

SourceMarkers MarkersFromPauses(const PauseSearch& search, std::int32_t frameCount)
{
    SourceMarkers result;
    std::vector<SourceMarker> proposals = PauseMarkers(search.Pauses, frameCount);
    // Tells a file without pauses from one whose pauses PauseMarkers all skipped. Either way
    // Finish still sets the start and end markers.
    if (search.Pauses.empty())
        result.Notes.push_back("no pause found");
    else if (proposals.empty())
        result.Notes.push_back("the pauses found lie at the start or the end of the file");
    Finish(result, std::move(proposals), frameCount);
    return result;
}

namespace {

// Gives the first match, or null when no text belongs to the frame. The pointer is into texts, so
// it holds only as long as that vector is unchanged.
const SourceMarker* TextsAt(const std::vector<SourceMarker>& texts, std::int32_t frame)
{
    for (const SourceMarker& marker : texts)
        if (marker.Position == frame)
            return &marker;
    return nullptr;
}

} // namespace

// Expects ascending markers. {100, 500} in a file of 900 frames becomes {0, 100, 500, 900}. The
// start goes in first, so back() has an element even for an empty list.
std::vector<std::int32_t> SectionBounds(std::vector<std::int32_t> markers, std::int32_t frameCount)
{
    if (markers.empty() || markers.front() > 0)
        markers.insert(markers.begin(), 0);
    if (markers.back() < frameCount)
        markers.push_back(frameCount);
    return markers;
}

CueSheet SectionsAsCueSheet(const std::vector<std::int32_t>& markers,
                            const std::vector<SourceMarker>& texts, const SourceTimes& times)
{
    CueSheet sheet;
    // Each pair of neighbours is one section, so n markers give n - 1 tracks and the last marker
    // only ends one. Written as i + 1 < size() because size() - 1 would wrap around on an empty
    // list.
    for (std::size_t i = 0; i + 1 < markers.size(); ++i) {
        CueTrack track;
        track.Number = static_cast<int>(i + 1);
        // Rounded to the nearest cue frame: 2.612 s * 75 = 195.9 becomes 196, which CueTimeText
        // writes as 00:02:46.
        track.Start = std::llround(times.TimeOf(markers[i]) * CueFramesPerSecond);
        if (const SourceMarker* found = TextsAt(texts, markers[i])) {
            track.Title = found->Title;
            track.Performer = found->Performer;
        }
        sheet.Tracks.push_back(std::move(track));
    }
    return sheet;
}

std::vector<Label> SectionsAsLabels(const std::vector<std::int32_t>& markers,
                                    const std::vector<SourceMarker>& texts,
                                    const SourceTimes& times)
{
    std::vector<Label> labels;
    for (std::size_t i = 0; i + 1 < markers.size(); ++i) {
        const SourceMarker* found = TextsAt(texts, markers[i]);
        // A section ends at the time where the next begins, which leaves no gaps. One without a
        // title is named by its number, such as "Section 3", whereas the cue sheet leaves the
        // title empty.
        labels.push_back(
            {times.TimeOf(markers[i]), times.TimeOf(markers[i + 1]),
             found && !found->Title.empty() ? found->Title : "Section " + std::to_string(i + 1)});
    }
    return labels;
}

} // namespace mevrada
