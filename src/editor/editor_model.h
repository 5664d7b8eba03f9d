#pragma once
// The visual editor's model: the markers of the open file, the sections
// between them, the selection, the texts of the marker and section controls and their edit
// marks, and every operation on them, each in its fixed order of steps. The GUI is a view:
// it calls an operation for each event and then reads the texts, enabled states, marker
// pixels and highlight inversions back. Numbering is 1-based; 0 = none.
//
// A typed text that is not a number (or not a time) ends the operation that reads it at that
// step, keeping whatever it had already changed and leaving the edit pending. Each public
// operation also runs under the editor's guard: an index out of range ends it the same way.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "analysis/mpeg_data.h"
#include "editor/sections.h"
#include "editor/time_text.h"
#include "editor/viewport.h"

namespace mevrada {

inline constexpr std::int32_t MaxMarkers = 1000;

// MarkerList. Position[i] and Pixel[i] are stored at index i - 1. Pixel is the
// glyph's place on the display (ImgMP3 x; its left is MP3Panel left + Pixel - 4). It is set
// together with the position, from the position's pixel or from the pointer.
struct MarkerList
{
    std::vector<std::int32_t> Position;
    std::vector<std::int32_t> Pixel;
    std::int32_t Selected = 0;     // M
    std::uint8_t Dragging = 0;     // 1 while the selected marker is dragged
    std::uint8_t PositionMark = 0; // edit mark of RangePos

    std::int32_t Count() const { return static_cast<std::int32_t>(Position.size()); }
};

// SectionList: derived from the markers by RebuildSections.
struct SectionList
{
    std::int32_t Count = 0;                             // K
    std::int32_t Selected = 0;                          // S
    std::int32_t HighlightLeft = 0, HighlightRight = 0; // pixels of the selected section
    std::uint8_t LengthMark = 0, SizeMark = 0;
};

// One preset of the "Auto Section Length" / "Auto Section Size" menus.
struct SectionPreset
{
    std::string_view Caption; // "15 mins", "1.44Mb (Floppy Disk)", ...
    std::int32_t Value;       // hundredths (length presets) or Kbytes (size presets)
};
extern const std::array<SectionPreset, 6> LengthPresets;
extern const std::array<SectionPreset, 12> SizePresets;

// What undo and redo put back: the markers (positions and glyph pixels) and the selection.
struct MarkerSnapshot
{
    std::vector<std::int32_t> Position;
    std::vector<std::int32_t> Pixel;
    std::int32_t SelectedMarker = 0;
    std::int32_t SelectedSection = 0;
    DisplayMapping View; // the zoom the pixels belong to

    // The same markers (the selection alone is no change).
    bool SameMarkers(const MarkerSnapshot& other) const { return Position == other.Position; }
};

// Enabled states of the tool-0 controls that follow from the model (the Visual Editor's tool view).
struct EditorControls
{
    bool FileOpen = false;        // FileSaveMenu, RangeSelectMarker, Range_Add, AddMarker1,
                                  // ResetMarkers1, SectionSelectSection, S1, SplitWizard1
    bool RangePos = false;        // RangePos and the four play controls (a marker selected)
    bool DeleteMarker = false;    // Range_Del, DeleteMarker1 (marker selected and N > 2)
    bool SectionCommands = false; // SectionLengthEdit, SectionSizeEdit, FileMP3Menu,
                                  // ExportasMP31 and the four preset submenus
};

class EditorModel
{
public:
    // --- the file --------------------------------------------------------------------------
    // Opening a file in the editor (the marker steps of opening): ClearMarkers, T and A from the
    // record (FrameCount after the gain scan), DisplayWidth for T, two markers at 0 and T,
    // no selection, sorted and listed. thousandsSeparator groups the size texts ("12,345Kb").
    void Open(const MPEGData& data, std::string thousandsSeparator = ",");
    bool FileOpen() const { return m_sections.Count >= 1; }    // K >= 1
    std::int32_t FrameCount() const { return m_frameCount; }   // T
    long double AverageFrameSize() const { return m_average; } // A
    // How long one frame of the open stream lasts: every time shown or typed uses it.
    FrameDuration Duration() const { return m_duration; }
    // The pixel of T on the display: DisplayWidthFor(T) as the file opens, then the end of the
    // file at the display's current zoom and scroll position.
    std::int32_t DisplayWidth() const { return m_displayWidth; }

    // --- the display's zoom ----------------------------------------------------------------
    // Every pixel of the model (glyphs, the highlight, the pointer's x) is a column of the display
    // under this mapping. Opening a file sets DesignedMapping(T, 459). A new mapping (zoom,
    // scroll, a resized window) moves every glyph to its position's pixel and, with a section
    // selected, leaves one inversion: its highlight on the newly drawn picture.
    void SetDisplayMapping(const DisplayMapping& view);
    const DisplayMapping& Mapping() const { return m_view; }

    // --- markers ---------------------------------------------------------------------------
    const MarkerList& Markers() const { return m_markers; }
    std::int32_t MarkerCount() const { return m_markers.Count(); }
    std::int32_t Position(std::int32_t i) const; // 1-based
    std::int32_t Pixel(std::int32_t i) const;    // 1-based, glyph pixel
    std::int32_t SelectedMarker() const { return m_markers.Selected; }

    // N + 1 with the glyph at `pixel` when N < 1000 (Position not yet set); false otherwise.
    bool CreateMarkerGlyph(std::int32_t pixel);
    // With K >= 1 and N < 1000: new marker at `position`, selected, then SortMarkers.
    void AddMarker(std::int32_t pixel, std::int32_t position);
    // "&Add Marker" at display pixel x (the popup point). Nothing when x > DisplayWidth; a
    // negative x (the panel border) is taken as pixel 0, frame 0.
    void AddMarkerAtPixel(std::int32_t x);
    // Range_Add: a marker in the middle (pixel DisplayWidth div 2, frame T div 2).
    void AddMarkerInMiddle();
    void SelectMarker(std::int32_t m);
    void SortMarkers();
    void ClearMarkers();
    void ResetMarkers();
    // Range_Del / DeleteMarker1: only with N >= 3 and M >= 1.
    void DeleteSelectedMarker();
    // RangeSelectMarker's change event with the chosen item index.
    void ChooseMarkerItem(std::int32_t index);
    // The keyboard: the selected marker `frames` later (earlier when negative), within 0..T, then
    // sorted as a typed position is (it steps off a marker it lands on) and still selected.
    void NudgeSelectedMarker(std::int64_t frames);
    // The selected marker onto the first frame of the next display column (direction > 0) or
    // of the previous one.
    void NudgeSelectedMarkerByPixel(int direction);

    // RangePos: the text the user typed (its change event sets the position mark when the
    // text differs), and Enter or a click into the field (acts when M > 0 and the mark is 1).
    void TypeRangePos(std::string_view text);
    void ApplyRangePos();

    // Pointer on the glyphs. Mouse down on created glyph `tag`; returns true when PopupMenu2
    // should open (any button but the left). Mouse down on MarkerOn. Mouse move with x
    // relative to the glyph (the drag step, when dragging). Mouse up (left: sort again).
    bool GlyphMouseDown(std::int32_t tag, bool leftButton);
    void MarkerOnMouseDown(bool leftButton);
    void GlyphMouseMove(std::int32_t xInGlyph);
    void GlyphMouseUp(bool leftButton);

    // RangeSelectMarker's items: item 0 empty, "Marker i - HH:MM:SS" (as of the last sort).
    const std::vector<std::string>& MarkerItems() const { return m_markerItems; }
    // RangePos's text "HH:MM:SS:XX", "" while no marker is selected.
    const std::string& RangePosText() const { return m_rangePosText; }

    // --- sections --------------------------------------------------------------------------
    const SectionList& Sections() const { return m_sections; }
    std::int32_t SectionCount() const { return m_sections.Count; }
    std::int32_t SelectedSection() const { return m_sections.Selected; }
    // The range of section s (1..K) from the current markers; throws std::out_of_range.
    SectionRange Section(std::int32_t s) const;
    std::int64_t SectionKbytes(std::int32_t s) const;

    void RebuildSections();
    void SelectSection(std::int32_t s);
    // A mouse button down on ImgMP3 at x, or PopupMenu1 opening: selects the section under x.
    void SectionAtPixel(std::int32_t x);
    // SectionSelectSection's change event with the chosen item index.
    void ChooseSectionItem(std::int32_t index);

    // SectionLengthEdit and SectionSizeEdit: typed text (sets the mark when it differs), and
    // Enter or a click into the field.
    void TypeSectionLength(std::string_view text);
    void TypeSectionSize(std::string_view text);
    void ApplySectionLengthField(); // = ApplySectionEdit
    void ApplySectionSizeField();   // a pending length wins over a pending size
    void ApplySectionEdit();
    // A preset of the editor's menus (the split wizard has its own; the GUI routes to it
    // while the wizard is open). Acts only when a section is selected.
    void ApplyLengthPreset(std::size_t index);
    void ApplySizePreset(std::size_t index);
    // What a preset does, with any value: hundredths written into SectionLengthEdit, or
    // Kbytes into SectionSizeEdit, then ApplySectionEdit (when a section is selected).
    void ApplyLengthValue(std::int64_t hundredths);
    void ApplySizeValue(std::int64_t kbytes);

    // SectionSelectSection's items: item 0 empty, "Section s - HH:MM:SS - 12,345Kb".
    const std::vector<std::string>& SectionItems() const { return m_sectionItems; }
    const std::string& SectionTotalText() const { return m_sectionTotalText; } // "None" first
    const std::string& SectionLengthText() const { return m_lengthText; }      // "HH:MM:SS:XX"
    const std::string& SectionSizeText() const { return m_sizeText; }

    // Pixel ranges [left, right) to invert on the display, in order, since the last call:
    // the old highlight restored, then the new one drawn (SelectSection).
    std::vector<std::pair<std::int32_t, std::int32_t>> TakeInversions();

    // --- tool view -------------------------------------------------------------------------
    EditorControls Controls() const;
    // RefreshToolView's share for tool 0: clears the three edit marks, then selects the
    // selected marker and the selected section again (the highlight is restored and drawn).
    void RefreshSelection();

    // Split wizard OK (after its positions are worked out): ClearMarkers, one marker per position
    // (glyphs at their pixels; past 1000 the last marker takes the position), no selection, sorted.
    void ReplaceMarkers(const std::vector<std::int32_t>& positions);

    // Undo and redo (see EditHistory): the markers and the selection as they are, and put back.
    // Restoring removes the highlight, sorts and lists the markers, then selects what was
    // selected (a marker, else a section), so the display, glyphs and lists follow.
    MarkerSnapshot Snapshot() const;
    void Restore(const MarkerSnapshot& snapshot);

private:
    template <typename F> void Guarded(F&& body);
    void DoSelectMarker(std::int32_t m);
    void DoSortMarkers();
    void DoClearMarkers();
    void DoSelectSection(std::int32_t s);
    void DoRebuildSections();
    void DoApplySectionEdit();
    void SetMarker(std::int32_t i, std::int32_t position); // position and its pixel
    void RemoveMarkersAfter(std::int32_t k, std::int32_t upTo, bool all);
    std::int32_t PixelOf(std::int64_t position) const;
    std::int64_t FrameOf(std::int64_t x) const;
    std::int32_t EndColumn() const;
    std::string SectionItem(std::int32_t number, std::int32_t frames) const;
    static void Assign(std::string& field, std::string text, std::uint8_t& mark);

    MarkerList m_markers;
    SectionList m_sections;
    std::int32_t m_frameCount = 0;
    long double m_average = 0;
    FrameDuration m_duration;
    std::int32_t m_displayWidth = 0;
    DisplayMapping m_view;
    std::string m_separator = ",";
    std::vector<std::string> m_markerItems{""};
    std::vector<std::string> m_sectionItems{""};
    std::string m_sectionTotalText = "None";
    std::string m_rangePosText;
    std::string m_lengthText;
    std::string m_sizeText = "0";
    std::vector<std::pair<std::int32_t, std::int32_t>> m_inversions;
};

} // namespace mevrada
