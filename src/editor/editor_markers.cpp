// The editor's operations on markers: adding, selecting, sorting, clearing, deleting, typing a
// position, moving one with the keys or the pointer, and replacing them all.
#include "editor/editor_model.h"

#include <algorithm>
#include <optional>

#include "editor/editor_guard.h"
#include "editor/positions.h"
#include "editor/time_text.h" // FormatThousands

namespace mevrada {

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
