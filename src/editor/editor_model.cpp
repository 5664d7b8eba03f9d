#include "editor/editor_model.h"

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "editor/positions.h"
#include "editor/time_text.h" // FormatThousands

namespace mevrada {

const std::array<SectionPreset, 6> LengthPresets{{
    {"15 mins", 90000},
    {"30 mins (Tape)", 180000},
    {"45 mins (Tape)", 270000},
    {"60 mins", 360000},
    {"74 mins (CD/MD)", 444000},
    {"80 mins (CD)", 480000},
}};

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

// The editor's guard: an index out of range (a marker or section that is not there) ends the
// user's action quietly, keeping whatever it had already changed. A typed text that is not a
// number is no failure: the operation that reads it sees an empty optional and stops there.
// Anything else (memory running out, a fault in the program) is not caught here.
template <typename F> void EditorModel::Guarded(F&& body)
{
    try {
        body();
    } catch (const std::out_of_range&) {
    }
}

void EditorModel::Assign(std::string& field, std::string text, std::uint8_t& mark)
{
    // A program assignment that changes the text counts as an edit, as typing does.
    if (field != text) {
        field = std::move(text);
        mark = 1;
    }
}

std::int32_t EditorModel::Position(std::int32_t i) const
{
    return m_markers.Position.at(static_cast<std::size_t>(i - 1));
}

std::int32_t EditorModel::Pixel(std::int32_t i) const
{
    return m_markers.Pixel.at(static_cast<std::size_t>(i - 1));
}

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

void EditorModel::NudgeSelectedMarker(std::int64_t frames)
{
    Guarded([&] {
        const std::int32_t m = m_markers.Selected;
        if (m < 1 || m_markers.Dragging != 0)
            return;
        const std::int64_t p =
            std::clamp<std::int64_t>(std::int64_t{Position(m)} + frames, 0, m_frameCount);
        if (p == Position(m))
            return;
        SetMarker(m, static_cast<std::int32_t>(p));
        DoSortMarkers();
        DoSelectMarker(m_markers.Selected);
    });
}

void EditorModel::NudgeSelectedMarkerByPixel(int direction)
{
    Guarded([&] {
        const std::int32_t m = m_markers.Selected;
        if (m < 1 || direction == 0 || m_markers.Dragging != 0)
            return;
        // As a drag by one column: the glyph goes to the neighbouring column and the marker to
        // the frame that column shows; where a frame spans several columns, to the next frame.
        const std::int32_t p = Position(m);
        const std::int32_t x = std::clamp(Pixel(m) + (direction > 0 ? 1 : -1),
                                          std::max(0, PixelOf(0)), m_displayWidth);
        std::int64_t to = FrameOf(x);
        if (direction > 0 && to <= p)
            to = p + 1;
        if (direction < 0 && to >= p)
            to = p - 1;
        to = std::clamp<std::int64_t>(to, 0, m_frameCount);
        if (to == p)
            return;
        m_markers.Position[m - 1] = static_cast<std::int32_t>(to);
        m_markers.Pixel[m - 1] = FrameOf(x) == to ? x : PixelOf(to);
        DoSortMarkers();
        DoSelectMarker(m_markers.Selected);
    });
}

MarkerSnapshot EditorModel::Snapshot() const
{
    return {m_markers.Position, m_markers.Pixel, m_markers.Selected, m_sections.Selected, m_view};
}

void EditorModel::Restore(const MarkerSnapshot& snapshot)
{
    Guarded([&] {
        if (m_frameCount < 0 || snapshot.Position.size() != snapshot.Pixel.size())
            return;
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
        DoSortMarkers();
        if (snapshot.SelectedMarker >= 1 && snapshot.SelectedMarker <= m_markers.Count())
            DoSelectMarker(snapshot.SelectedMarker);
        else if (snapshot.SelectedSection >= 1 && snapshot.SelectedSection <= m_sections.Count)
            DoSelectSection(snapshot.SelectedSection);
    });
}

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

// --- markers -----------------------------------------------------------------------------

bool EditorModel::CreateMarkerGlyph(std::int32_t pixel)
{
    if (m_markers.Count() >= MaxMarkers)
        return false;
    m_markers.Position.push_back(0);
    m_markers.Pixel.push_back(pixel);
    return true;
}

void EditorModel::AddMarker(std::int32_t pixel, std::int32_t position)
{
    Guarded([&] {
        if (m_sections.Count < 1 || m_markers.Count() >= MaxMarkers)
            return;
        CreateMarkerGlyph(pixel);
        m_markers.Position.back() = position;
        DoSelectMarker(m_markers.Count());
        DoSortMarkers();
    });
}

void EditorModel::AddMarkerAtPixel(std::int32_t x)
{
    if (x > m_displayWidth)
        return;
    x = std::max(x, 0); // the border left of the image: frame 0, never below
    AddMarker(x, static_cast<std::int32_t>(FrameOf(x)));
}

void EditorModel::AddMarkerInMiddle()
{
    // The middle of the file, and once a marker stands there the middle of the longest section
    // (the first of equal ones): every press divides the audio further, never puts a marker
    // beside another one.
    std::int64_t from = 0;
    std::int64_t to = m_frameCount;
    const std::vector<std::int32_t>& at = m_markers.Position;
    const std::int64_t middle = m_frameCount / 2;
    if (std::find(at.begin(), at.end(), static_cast<std::int32_t>(middle)) != at.end()) {
        std::int64_t longest = -1;
        for (std::size_t i = 0; i + 1 < at.size(); ++i)
            if (at[i + 1] - at[i] > longest) {
                longest = at[i + 1] - at[i];
                from = at[i];
                to = at[i + 1];
            }
        if (longest < 2) {
            AddMarker(m_displayWidth / 2, m_frameCount / 2);
            return;
        }
    }
    const std::int64_t frame = (from + to) / 2;
    AddMarker(PixelOf(frame), static_cast<std::int32_t>(frame)); // its column at any zoom
}

void EditorModel::SelectMarker(std::int32_t m)
{
    Guarded([&] { DoSelectMarker(m); });
}

void EditorModel::DoSelectMarker(std::int32_t m)
{
    if (m >= 1) {
        DoSelectSection(0);
        if (m > m_markers.Count())
            throw std::out_of_range("no such marker");
        m_markers.Selected = m;
        m_rangePosText = TimeFieldText(FramePositionHundredths(Position(m), m_duration));
        m_markers.PositionMark = 0;
    } else {
        m_markers.Selected = 0;
        m_rangePosText.clear();
        m_markers.PositionMark = 0;
    }
}

void EditorModel::SortMarkers()
{
    Guarded([&] { DoSortMarkers(); });
}

void EditorModel::DoSortMarkers()
{
    auto& p = m_markers.Position;
    auto& px = m_markers.Pixel;
    const std::int32_t n = m_markers.Count();
    std::int32_t& m = m_markers.Selected;
    // 1. Separation: the selected marker steps off each equal position it meets, in order;
    //    earlier markers are not looked at again.
    if (m > 0) {
        for (std::int32_t i = 1; i <= n; ++i) {
            if (i == m)
                continue;
            // A file of a single position (T = 0) has nowhere to step to: no marker goes
            // below frame 0.
            if (p[m - 1] == p[i - 1] && m_frameCount > 0) {
                p[m - 1] += p[m - 1] < m_frameCount ? 1 : -1;
                px[m - 1] = PixelOf(p[m - 1]);
            }
        }
    }
    // 2. Bubble sort, N - 1 passes; equal positions keep their order; the selection follows.
    for (std::int32_t pass = 0; pass < n - 1; ++pass) {
        for (std::int32_t i = 1; i <= n - 1 - pass; ++i) {
            if (p[i] < p[i - 1]) {
                std::swap(p[i], p[i - 1]);
                std::swap(px[i], px[i - 1]);
                if (i == m)
                    m = i + 1;
                else if (i + 1 == m)
                    m = i;
            }
        }
    }
    // 4. The marker combo box.
    m_markerItems.assign(1, "");
    for (std::int32_t i = 1; i <= n; ++i)
        m_markerItems.push_back("Marker " + std::to_string(i) + " - " +
                                ShortTimeText(FramePositionHundredths(p[i - 1], m_duration)));
    // 5. The sections.
    DoRebuildSections();
}

void EditorModel::ClearMarkers()
{
    Guarded([&] { DoClearMarkers(); });
}

void EditorModel::DoClearMarkers()
{
    DoSelectMarker(0);
    // The section selection is dropped without restoring its highlight: callers clear it
    // first or redraw the display.
    m_sections.Selected = 0;
    m_lengthText.clear();
    m_sizeText = "0";
    m_markers.Position.clear();
    m_markers.Pixel.clear();
    m_markers.Selected = 0;
    m_sections.Count = 0;
    m_markerItems.assign(1, "");
    m_markers.Dragging = 0;
    m_markers.PositionMark = 0;
    m_sections.LengthMark = 0;
    m_sections.SizeMark = 0;
}

void EditorModel::ResetMarkers()
{
    Guarded([&] {
        if (m_markers.Count() <= 0)
            return;
        if (m_sections.Selected > 0)
            DoSelectSection(0);
        DoClearMarkers();
        CreateMarkerGlyph(PixelOf(0));
        CreateMarkerGlyph(m_displayWidth);
        m_markers.Position = {0, m_frameCount};
        DoSelectMarker(0);
        DoSortMarkers();
    });
}

void EditorModel::DeleteSelectedMarker()
{
    Guarded([&] {
        const std::int32_t n = m_markers.Count();
        const std::int32_t m = m_markers.Selected;
        if (n < 3 || m < 1)
            return;
        // The last marker moves into slot M; the last glyph goes.
        m_markers.Position[m - 1] = m_markers.Position[n - 1];
        m_markers.Pixel[m - 1] = m_markers.Pixel[n - 1];
        m_markers.Position.pop_back();
        m_markers.Pixel.pop_back();
        m_markerItems.pop_back();
        DoSelectMarker(0);
        DoSortMarkers();
        m_markers.Dragging = 0;
    });
}

void EditorModel::ChooseMarkerItem(std::int32_t index)
{
    Guarded([&] {
        m_sections.LengthMark = 0;
        m_sections.SizeMark = 0;
        DoSelectMarker(std::max(index, 0));
    });
}

void EditorModel::TypeRangePos(std::string_view text)
{
    Assign(m_rangePosText, std::string(text), m_markers.PositionMark);
}

void EditorModel::ApplyRangePos()
{
    Guarded([&] {
        if (m_markers.Selected <= 0 || m_markers.PositionMark != 1)
            return;
        const std::optional<std::int32_t> typed = ParseTimeText(m_rangePosText);
        if (!typed)
            return; // not a time: nothing moves, the edit stays pending
        std::int64_t p = HundredthsToFrames(*typed, m_duration);
        if (p > m_frameCount)
            p = m_frameCount;
        SetMarker(m_markers.Selected, static_cast<std::int32_t>(p));
        DoSortMarkers();
        DoSelectMarker(m_markers.Selected);
        m_markers.PositionMark = 0;
    });
}

bool EditorModel::GlyphMouseDown(std::int32_t tag, bool leftButton)
{
    if (leftButton) {
        if (m_markers.Dragging == 0) {
            m_markers.Dragging = 1;
            SelectMarker(tag);
        }
        return false;
    }
    SelectMarker(tag);
    m_markers.Dragging = 0;
    return true;
}

void EditorModel::MarkerOnMouseDown(bool leftButton)
{
    m_markers.Dragging = leftButton ? 1 : 0;
}

void EditorModel::GlyphMouseMove(std::int32_t xInGlyph)
{
    Guarded([&] {
        const std::int32_t m = m_markers.Selected;
        if (m_markers.Dragging != 1 || m < 1)
            return;
        // The glyph's centre follows the pointer, within pixels 0..DisplayWidth.
        // Zoomed in, within the part of the file the display shows (up to the column right of
        // the picture, where a marker at T stands on the whole file).
        const std::int32_t low = std::max(0, PixelOf(0));
        const std::int32_t high = std::min(m_displayWidth, m_view.Visible + 1);
        const std::int32_t pixel = std::clamp(Pixel(m) + xInGlyph - 4, low, std::max(low, high));
        m_markers.Pixel[m - 1] = pixel;
        const std::int64_t position = FrameOf(pixel);
        m_markers.Position[m - 1] =
            static_cast<std::int32_t>(std::clamp<std::int64_t>(position, 0, m_frameCount));
        m_rangePosText =
            TimeFieldText(FramePositionHundredths(m_markers.Position[m - 1], m_duration));
        m_markers.PositionMark = 0;
    });
}

void EditorModel::GlyphMouseUp(bool leftButton)
{
    m_markers.Dragging = 0;
    if (leftButton)
        SortMarkers();
}

// --- sections ----------------------------------------------------------------------------

SectionRange EditorModel::Section(std::int32_t s) const
{
    const auto range = SectionOf(m_markers.Position, m_frameCount, s);
    if (!range)
        throw std::out_of_range("no such section");
    return *range;
}

std::int64_t EditorModel::SectionKbytes(std::int32_t s) const
{
    return FramesToKbytes(Section(s).Frames(), m_average);
}

std::string EditorModel::SectionItem(std::int32_t number, std::int32_t frames) const
{
    return "Section " + std::to_string(number) + " - " +
           ShortTimeText(FramesToHundredths(frames, m_duration)) + " - " +
           FormatThousands(FramesToKbytes(frames, m_average), m_separator) + "Kb";
}

void EditorModel::RebuildSections()
{
    Guarded([&] { DoRebuildSections(); });
}

void EditorModel::DoRebuildSections()
{
    const auto sections = AllSections(m_markers.Position, m_frameCount);
    m_sectionItems.assign(1, "");
    for (std::size_t i = 0; i < sections.size(); ++i)
        m_sectionItems.push_back(
            SectionItem(static_cast<std::int32_t>(i) + 1, sections[i].Frames()));
    m_sections.Count = static_cast<std::int32_t>(sections.size());
    m_sectionTotalText = std::to_string(m_sections.Count);
}

void EditorModel::SelectSection(std::int32_t s)
{
    Guarded([&] { DoSelectSection(s); });
}

void EditorModel::DoSelectSection(std::int32_t s)
{
    auto& sec = m_sections;
    if (sec.Selected > 0)
        m_inversions.emplace_back(sec.HighlightLeft, sec.HighlightRight); // restore
    sec.Selected = s;
    if (s <= 0) {
        sec.Selected = 0;
        m_lengthText.clear();
        m_sizeText = "0";
        sec.LengthMark = 0;
        sec.SizeMark = 0;
        return;
    }
    const SectionRange range = Section(s);
    const std::int32_t n = m_markers.Count();
    if (range.OpenMarker == 0) { // the leading section: from the display's left edge
        sec.HighlightLeft = 0;
        sec.HighlightRight = Pixel(1);
    } else if (range.OpenMarker == n) { // the trailing section: to its right edge
        sec.HighlightLeft = Pixel(n);
        sec.HighlightRight = m_displayWidth;
    } else {
        sec.HighlightLeft = Pixel(range.OpenMarker);
        sec.HighlightRight = Pixel(range.OpenMarker + 1);
    }
    m_inversions.emplace_back(sec.HighlightLeft, sec.HighlightRight);
    m_lengthText = TimeFieldText(FramesToHundredths(range.Frames(), m_duration));
    m_sizeText = std::to_string(FramesToKbytes(range.Frames(), m_average));
    sec.LengthMark = 0;
    sec.SizeMark = 0;
}

void EditorModel::SectionAtPixel(std::int32_t x)
{
    Guarded([&] {
        const std::int32_t k = m_sections.Count;
        const std::int32_t n = m_markers.Count();
        if (k < 1 || n < 1)
            return;
        const auto& p = m_markers.Position;
        const std::int32_t lead = p[0] > 0 ? 1 : 0;
        std::int32_t s = 0;
        if (p[0] >= 1 && x <= Pixel(1)) {
            s = 1;
        } else if (x < Pixel(n)) {
            std::int32_t i = 1;
            while (Pixel(i) < x)
                ++i;
            s = i - 1 + lead;
        } else {
            s = x > m_displayWidth ? 0 : k;
        }
        if (s != m_sections.Selected) {
            DoSelectMarker(0);
            DoSelectSection(s);
        }
    });
}

void EditorModel::ChooseSectionItem(std::int32_t index)
{
    Guarded([&] {
        m_markers.PositionMark = 0;
        DoSelectMarker(0);
        DoSelectSection(std::max(index, 0));
    });
}

void EditorModel::TypeSectionLength(std::string_view text)
{
    Assign(m_lengthText, std::string(text), m_sections.LengthMark);
}

void EditorModel::TypeSectionSize(std::string_view text)
{
    Assign(m_sizeText, std::string(text), m_sections.SizeMark);
}

void EditorModel::ApplySectionLengthField()
{
    ApplySectionEdit();
}

void EditorModel::ApplySectionSizeField()
{
    Guarded([&] {
        m_markers.PositionMark = 0;
        if (m_sections.Selected < 1 || (m_sections.LengthMark != 1 && m_sections.SizeMark != 1))
            return;
        if (m_sections.LengthMark == 1)
            m_sections.SizeMark = 0;
        DoApplySectionEdit();
    });
}

void EditorModel::ApplySectionEdit()
{
    Guarded([&] { DoApplySectionEdit(); });
}

void EditorModel::RemoveMarkersAfter(std::int32_t k, std::int32_t upTo, bool all)
{
    // Removes the markers after k + 1 (all of them, or those at or before `upTo`); the rest
    // keep their order.
    auto& p = m_markers.Position;
    auto& px = m_markers.Pixel;
    std::size_t write = static_cast<std::size_t>(k + 1);
    for (std::size_t read = write; read < p.size(); ++read) {
        if (all || p[read] <= upTo)
            continue;
        p[write] = p[read];
        px[write] = px[read];
        ++write;
    }
    p.resize(write);
    px.resize(write);
}

void EditorModel::DoApplySectionEdit()
{
    auto& sec = m_sections;
    m_markers.PositionMark = 0;
    // 2. A pending size first: converted into a length, which then counts as typed.
    if (sec.SizeMark == 1) {
        const std::optional<std::int64_t> typed = ParseFieldNumber(m_sizeText);
        if (!typed)
            return; // not a number: the edit stays pending
        std::int64_t size = *typed;
        if (size <= 2) {
            m_sizeText = "3"; // the smallest size
            size = 3;
        }
        std::int64_t frames = KbytesToFrames(size, m_average);
        // Beyond the file the outcome is the same for any length (the section runs to the
        // end); the cap keeps the time text inside its 8-bit hours.
        frames = std::min<std::int64_t>(frames, std::int64_t{m_frameCount} + MaxMarkers);
        Assign(m_lengthText, TimeFieldText(FramesToHundredths(frames, m_duration)), sec.LengthMark);
        sec.SizeMark = 0;
    }
    // 3. Lengths of 5 frames or less are refused: the fields show the section again.
    const std::optional<std::int32_t> typedLength = ParseTimeText(m_lengthText);
    if (!typedLength)
        return; // not a time: the edit stays pending
    const std::int64_t length = HundredthsToFrames(*typedLength, m_duration);
    if (length <= 5) {
        sec.LengthMark = 0;
        DoSortMarkers();
        DoSelectSection(sec.Selected);
        return;
    }
    // 4. Give section S the length.
    if (sec.Selected <= 0 || sec.LengthMark != 1)
        return;
    const SectionRange range = Section(sec.Selected);
    const std::int32_t n = m_markers.Count();
    const std::int32_t k = range.OpenMarker;
    const std::int64_t end = range.Start + length;
    const bool trailing = k == n;
    if (length < range.Frames()) {
        if (trailing) {
            // A new marker splits the trailing section; at 1000 markers nothing changes.
            if (CreateMarkerGlyph(PixelOf(end)))
                m_markers.Position.back() = static_cast<std::int32_t>(end);
        } else {
            SetMarker(k + 1, static_cast<std::int32_t>(end));
        }
    } else if (!trailing) {
        if (end < m_frameCount) {
            SetMarker(k + 1, static_cast<std::int32_t>(end));
            if (n > 2)
                RemoveMarkersAfter(k, static_cast<std::int32_t>(end), false);
        } else if (n == 2) {
            SetMarker(2, m_frameCount);
            m_markers.Pixel[1] = m_displayWidth;
            if (k == 0) {
                SetMarker(1, 0);
            }
        } else if (k > 0) {
            SetMarker(k + 1, m_frameCount);
            m_markers.Pixel[k] = m_displayWidth;
            RemoveMarkersAfter(k, 0, true);
        } else {
            m_markers.Position.resize(2);
            m_markers.Pixel.resize(2);
            m_markers.Position = {0, m_frameCount};
            m_markers.Pixel = {PixelOf(0), m_displayWidth};
        }
    }
    DoSortMarkers();
    DoSelectSection(sec.Selected);
    sec.LengthMark = 0;
}

void EditorModel::ApplyLengthPreset(std::size_t index)
{
    if (index < LengthPresets.size())
        ApplyLengthValue(LengthPresets[index].Value);
}

void EditorModel::ApplySizePreset(std::size_t index)
{
    if (index < SizePresets.size())
        ApplySizeValue(SizePresets[index].Value);
}

void EditorModel::ApplyLengthValue(std::int64_t hundredths)
{
    Guarded([&] {
        if (m_sections.Selected <= 0)
            return;
        Assign(m_lengthText, TimeFieldText(hundredths), m_sections.LengthMark);
        DoApplySectionEdit();
    });
}

void EditorModel::ApplySizeValue(std::int64_t kbytes)
{
    Guarded([&] {
        if (m_sections.Selected <= 0)
            return;
        Assign(m_sizeText, std::to_string(kbytes), m_sections.SizeMark);
        DoApplySectionEdit();
    });
}

std::vector<std::pair<std::int32_t, std::int32_t>> EditorModel::TakeInversions()
{
    return std::exchange(m_inversions, {});
}

// --- tool view ---------------------------------------------------------------------------

EditorControls EditorModel::Controls() const
{
    EditorControls c;
    c.FileOpen = FileOpen();
    c.RangePos = c.FileOpen && m_markers.Selected > 0;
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
        if (m_sections.Selected > 0)
            DoSelectSection(m_sections.Selected);
    });
}

void EditorModel::ReplaceMarkers(const std::vector<std::int32_t>& positions)
{
    Guarded([&] {
        if (m_sections.Selected > 0)
            DoSelectSection(0);
        DoClearMarkers();
        for (const std::int32_t c : positions) {
            if (!CreateMarkerGlyph(PixelOf(c)))
                m_markers.Pixel.back() = PixelOf(c); // the 1000th marker takes the position
            m_markers.Position.back() = c;
        }
        DoSelectMarker(0);
        DoSortMarkers();
    });
}

} // namespace mevrada
