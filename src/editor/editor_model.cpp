/*
 * Holds the state behind the visual editor and turns frame positions into display columns and back
 * through one mapping, m_view. Opening a file sets the frame count, frame duration and average
 * size, then the mapping, then two markers from which the section list is built. A change of
 * mapping recomputes the glyph pixels before it selects the section again, because the highlight
 * is read from those pixels. Snapshot and Restore copy markers and selection out and back, and
 * Restore rebuilds the lists by sorting.
 */
#include "editor/editor_model.h"

#include <algorithm>
#include <optional>

#include "editor/editor_guard.h"
#include "editor/positions.h"
#include "editor/time_text.h" // FormatThousands

namespace mevrada {

// Playing time in hundredths of a second: 15 mins is 15 * 60 * 100 = 90000.
const std::array<SectionPreset, 6> LengthPresets{{
    {"15 mins", 90000},
    {"30 mins (Tape)", 180000},
    {"45 mins (Tape)", 270000},
    {"60 mins", 360000},
    {"74 mins (CD/MD)", 444000},
    {"80 mins (CD)", 480000},
}};

// These count 1000 Kbytes to the Mb, so 32Mb is 32000.
const std::array<SectionPreset, 12> SizePresets{{
    {"1.44Mb (Floppy Disk)", 1440},
    {"32Mb", 32000},
    {"40Mb (Iomega Clik)", 40000},
    {"64Mb", 64000},
    {"96Mb", 96000},
    {"100Mb (Iomega Zip)", 100000},
    {"120Mb (LS120)", 120000},
    {"128Mb", 128000},
    {"250Mb (Iomega Zip)", 250000},
    {"640Mb (74min CD-R)", 640000},
    {"700Mb (80min CD-R)", 700000},
    {"1Gb (Iomega Jaz)", 1000000},
}};

// An equal text leaves the mark as it was, so an edit already pending stays pending.
void EditorModel::Assign(std::string& field, std::string text, std::uint8_t& mark)
{
    // A program assignment that changes the text counts as an edit, as typing does.
    if (field != text) {
        field = std::move(text);
        mark = 1;
    }
}

// An i of 0 becomes a huge index after the cast, so at() throws for it as it does for an i past
// the end. Guarded operations rely on that exception to stop.
std::int32_t EditorModel::Position(std::int32_t i) const
{
    return m_markers.Position.at(static_cast<std::size_t>(i - 1));
}

std::int32_t EditorModel::Pixel(std::int32_t i) const
{
    return m_markers.Pixel.at(static_cast<std::size_t>(i - 1));
}

// The clamp comes before the narrowing cast: far zoomed in, a column can exceed 32 bits. The bound
// of 2^30 also leaves room for callers to add small offsets to a pixel.
std::int32_t EditorModel::PixelOf(std::int64_t position) const
{
    // Under the designed mapping this is FrameToPixel(position, T, DisplayWidth) exactly.
    return static_cast<std::int32_t>(
        std::clamp<std::int64_t>(MappedPixel(m_view, position), -(1 << 30), 1 << 30));
}

std::int32_t EditorModel::EndColumn() const
{
    // A file of a single position has nothing to map: the strip's own width (the designed 2).
    if (m_frameCount <= 0)
        return static_cast<std::int32_t>(m_view.Span - m_view.Offset);
    return PixelOf(m_frameCount);
}

std::int64_t EditorModel::FrameOf(std::int64_t x) const
{
    // Under the designed mapping: PixelToFrame(x, T, DisplayWidth).
    return MappedFrame(m_view, x);
}

void EditorModel::SetDisplayMapping(const DisplayMapping& view)
{
    Guarded([&] {
        m_view = view;
        // The frame count is the model's own, whatever the caller's mapping holds. It has to be in
        // place before EndColumn and PixelOf use the mapping.
        m_view.FrameCount = m_frameCount;
        m_displayWidth = EndColumn();
        for (std::size_t i = 0; i < m_markers.Position.size(); ++i)
            m_markers.Pixel[i] = PixelOf(m_markers.Position[i]);
        // The picture is drawn anew: nothing of the old highlight is on it.
        m_inversions.clear();
        if (m_sections.Selected > 0) {
            const std::int32_t s = m_sections.Selected;
            const std::string length = m_lengthText, size = m_sizeText;
            const std::uint8_t lengthMark = m_sections.LengthMark, sizeMark = m_sections.SizeMark;
            // With Selected at 0, DoSelectSection does not queue a restoring inversion for the old
            // highlight, which would otherwise invert columns of the new picture.
            m_sections.Selected = 0;
            DoSelectSection(s);
            // A pending edit of the section's fields survives a zoom.
            m_lengthText = length;
            m_sizeText = size;
            m_sections.LengthMark = lengthMark;
            m_sections.SizeMark = sizeMark;
        }
    });
}

MarkerSnapshot EditorModel::Snapshot() const
{
    // The values follow the declaration order of MarkerSnapshot. The two selections have the same
    // type, so swapping those fields there would compile and mix them up.
    return {m_markers.Position, m_markers.Pixel, m_markers.Selected, m_sections.Selected, m_view};
}

void EditorModel::Restore(const MarkerSnapshot& snapshot)
{
    Guarded([&] {
        if (m_frameCount < 0 || snapshot.Position.size() != snapshot.Pixel.size())
            return;
        // Deselecting comes first, while HighlightLeft and HighlightRight still describe what is
        // drawn.
        if (m_sections.Selected > 0)
            DoSelectSection(0);
        DoSelectMarker(0);
        m_markers.Position = snapshot.Position;
        m_markers.Pixel = snapshot.Pixel;
        // Glyph pixels taken from the pointer at another zoom stand where their positions are.
        if (snapshot.View != m_view) {
            for (std::size_t i = 0; i < m_markers.Position.size(); ++i)
                m_markers.Pixel[i] = PixelOf(m_markers.Position[i]);
        }
        m_markers.Dragging = 0;
        m_markers.PositionMark = 0;
        m_sections.LengthMark = 0;
        m_sections.SizeMark = 0;
        // No marker is selected here, so the sort skips its separation step and equal positions
        // come back unchanged. It also rebuilds the sections, which the check on SelectedSection
        // below needs.
        DoSortMarkers();
        if (snapshot.SelectedMarker >= 1 && snapshot.SelectedMarker <= m_markers.Count())
            DoSelectMarker(snapshot.SelectedMarker);
        else if (snapshot.SelectedSection >= 1 && snapshot.SelectedSection <= m_sections.Count)
            DoSelectSection(snapshot.SelectedSection);
    });
}

// Leaves the list possibly out of order and the section list stale: callers follow it with
// DoSortMarkers. A missing marker throws at the first line, before either vector changes.
void EditorModel::SetMarker(std::int32_t i, std::int32_t position)
{
    m_markers.Position.at(static_cast<std::size_t>(i - 1)) = position;
    m_markers.Pixel.at(static_cast<std::size_t>(i - 1)) = PixelOf(position);
}

// --- the file ----------------------------------------------------------------------------

void EditorModel::Open(const MPEGData& data, std::string thousandsSeparator)
{
    Guarded([&] {
        if (m_sections.Selected > 0)
            DoSelectSection(0);
        m_inversions.clear(); // the display is drawn anew
        DoClearMarkers();
        m_separator = std::move(thousandsSeparator);
        // The frame count must precede the mapping, which is built from it. Duration, average size
        // and separator must precede DoSortMarkers, which writes them into the item texts.
        m_frameCount = data.FrameCount;
        m_average = mevrada::AverageFrameSize(data);
        m_duration = FrameDurationOf(data);
        m_view = DesignedMapping(m_frameCount, DesignedDisplayColumns);
        m_displayWidth = EndColumn();
        CreateMarkerGlyph(0);
        CreateMarkerGlyph(m_displayWidth);
        m_markers.Position = {0, m_frameCount};
        DoSelectMarker(0);
        DoSortMarkers();
    });
}

// --- tool view ---------------------------------------------------------------------------

EditorControls EditorModel::Controls() const
{
    EditorControls c;
    c.FileOpen = FileOpen();
    c.RangePos = c.FileOpen && m_markers.Selected > 0;
    // The same limit as in DeleteSelectedMarker, which does nothing below three markers.
    c.DeleteMarker = c.RangePos && m_markers.Count() > 2;
    c.SectionCommands = c.FileOpen && m_sections.Selected > 0;
    return c;
}

void EditorModel::RefreshSelection()
{
    Guarded([&] {
        m_markers.PositionMark = 0;
        m_sections.LengthMark = 0;
        m_sections.SizeMark = 0;
        if (!FileOpen())
            return;
        if (m_markers.Selected > 0)
            DoSelectMarker(m_markers.Selected);
        // Selecting the same section again queues its old range and then its current one. If they
        // are equal, the two inversions cancel out and the picture keeps its highlight.
        if (m_sections.Selected > 0)
            DoSelectSection(m_sections.Selected);
    });
}

} // namespace mevrada
