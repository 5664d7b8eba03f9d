// The editor's operations on sections: the list the markers make, selecting one, and editing
// its length or size by typing or with a preset.
#include "editor/editor_model.h"

#include <algorithm>
#include <optional>

#include "editor/editor_guard.h"
#include "editor/positions.h"
#include "editor/time_text.h" // FormatThousands

namespace mevrada {

// --- sections ----------------------------------------------------------------------------

SectionRange EditorModel::Section(std::int32_t s) const
{
    // There is no guard here: inside an operation the exception reaches that operation's Guarded
    // and ends it, while a direct caller receives it.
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

// Item 0 is empty, so an item's index is its section number. The selection is not touched: callers
// that move markers select the section again to refresh its texts and highlight.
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
    // The stored pixels are used, not the markers' current ones, because a marker may have moved
    // since the highlight was drawn. Inverting the same columns a second time removes it.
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
    // The texts are set directly and not through Assign: values taken from the model are no edit,
    // so both marks end at 0.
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
        // A first marker beyond frame 0 leaves a leading section before it, which takes number 1
        // and shifts the others up by one.
        const std::int32_t lead = p[0] > 0 ? 1 : 0;
        std::int32_t s = 0;
        if (p[0] >= 1 && x <= Pixel(1)) {
            s = 1;
        } else if (x < Pixel(n)) {
            std::int32_t i = 1;
            // The loop ends at marker n at the latest, since x is left of its pixel. With glyphs
            // at 100, 200 and 300 and a leading section, x = 150 stops at i = 2 and gives section
            // 2 - 1 + 1 = 2. An x exactly on glyph 2 gives the same section, the one to its left.
            while (Pixel(i) < x)
                ++i;
            s = i - 1 + lead;
        } else {
            s = x > m_displayWidth ? 0 : k;
        }
        // A click into the section already selected changes nothing, so a length or size being
        // typed there is kept.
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
        // The index serves as the section number; a negative one, as for no chosen item, selects
        // none.
        DoSelectSection(std::max(index, 0));
    });
}

// Typing just stores the text and sets the mark. Parsing waits until the edit is applied, so a
// half-typed time does no harm to the markers.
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
        // DoApplySectionEdit converts a marked size first and would overwrite the typed length
        // with the result. Dropping the size mark makes the length win.
        if (m_sections.LengthMark == 1)
            m_sections.SizeMark = 0;
        DoApplySectionEdit();
    });
}

void EditorModel::ApplySectionEdit()
{
    Guarded([&] { DoApplySectionEdit(); });
}

// Requires k < marker count; otherwise the resize would add markers. As a 0-based index, k + 1 is
// the first marker after marker k + 1. With k = 1, upTo = 500 and positions 0, 500, 200, 300, 700,
// the 200 and 300 are dropped and 700 moves up, leaving 0, 500, 700.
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

// Applies the pending edit of the selected section: a size becomes a length, the length becomes an
// end frame, and the markers are moved, added or removed to match. The early returns for
// unreadable text leave the marks set, so the user can correct the field and apply it again.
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
        // Assign sets the length mark if the text changes. A size that comes out as the length
        // already shown leaves an unmarked length unmarked, and the markers then stay where they
        // are.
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
        // Selecting the section again rewrites both fields from the markers, which discards the
        // refused text.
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
    // The start stays fixed and the length decides the end: a section starting at frame 1000 with
    // length 400 ends at 1400. The sum is kept in 64 bits until it is known to lie inside the
    // file.
    const std::int64_t end = range.Start + length;
    const bool trailing = k == n;
    if (length < range.Frames()) {
        if (trailing) {
            // A new marker splits the trailing section; at 1000 markers nothing changes.
            if (CreateMarkerGlyph(PixelOf(end)))
                m_markers.Position.back() = static_cast<std::int32_t>(end);
        } else {
            // Marker k + 1 closes the section. Moving it back hands the freed frames to the
            // section that follows.
            SetMarker(k + 1, static_cast<std::int32_t>(end));
        }
    } else if (!trailing) {
        // Growing swallows the markers that the new end reaches. With markers at 0, 1000, 2000 and
        // 5000, section 1 set to 3000 frames moves marker 2 to 3000 and removes the one at 2000,
        // leaving 0, 3000, 5000. With two markers none is removed: marker 1 may pass marker 2, and
        // the sort puts them in order. A trailing section already runs to the end of the file, so
        // it cannot grow.
        if (end < m_frameCount) {
            SetMarker(k + 1, static_cast<std::int32_t>(end));
            if (n > 2)
                RemoveMarkersAfter(k, static_cast<std::int32_t>(end), false);
        } else if (n == 2) {
            SetMarker(2, m_frameCount);
            m_markers.Pixel[1] = m_displayWidth;
            // A leading section grown to the end covers the whole file, so marker 1 goes to frame
            // 0.
            if (k == 0) {
                SetMarker(1, 0);
            }
        } else if (k > 0) {
            // The section now runs to the end of the file, so its closing marker goes there and
            // all later ones are removed; upTo is ignored when all is true.
            SetMarker(k + 1, m_frameCount);
            m_markers.Pixel[k] = m_displayWidth;
            RemoveMarkersAfter(k, 0, true);
        } else {
            // The leading section takes the whole file, which leaves the two markers a newly
            // opened file has. A list with a single marker grows to two here.
            m_markers.Position.resize(2);
            m_markers.Pixel.resize(2);
            m_markers.Position = {0, m_frameCount};
            m_markers.Pixel = {PixelOf(0), m_displayWidth};
        }
    }
    // The sort must come first because it rebuilds the section list and item texts. The edit
    // changed markers from the section's end onwards, so the sections before it keep their numbers
    // and Selected can be used again.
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

// The value takes the same path as typed text, so rounding and the limit on short lengths apply to
// it too. A value whose text equals the one shown sets no mark.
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
    // Emptying the list as it is handed over matters: drawing an inversion a second time would
    // undo it.
    return std::exchange(m_inversions, {});
}

} // namespace mevrada
