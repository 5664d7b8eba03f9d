/*
 * Drives an EditorModel through whole editing sessions without a window and checks the markers,
 * sections, texts and enabled controls it reports after each step. Most tests open a synthetic
 * record, add or select a marker or section, type or drag a value, apply it, and then compare the
 * full position list. Markers, sections and list items count from 1, and 0 stands for no
 * selection, so the order of the choosing and applying calls matters. Selecting a marker drops the
 * section selection and the reverse, while a typed text takes effect only when its apply call
 * follows. Expected positions are frames worked out from the stream's timing or byte size.
 */
#include <gtest/gtest.h>

#include "analysis/analyser.h"
#include "editor/editor_model.h"
#include "frame_synth.h"

namespace mevrada {
namespace {

using Positions = std::vector<std::int32_t>;
using Texts = std::vector<std::string>;
using Ranges = std::vector<std::pair<std::int32_t, std::int32_t>>;

// Gives a record whose bytes are spread evenly over its frames, so a section's size is its frame
// count times bytesPerFrame. The stream fields stay at their defaults, and such a record is timed
// at just under 2.6 hundredths of a second a frame with fractions dropped. Frame 500 therefore
// reads 00:00:12:99, not 00:00:13:00.
MPEGData Record(std::int32_t frames, std::int64_t bytesPerFrame)
{
    MPEGData d;
    d.FrameCount = frames;
    // The product is computed in 64 bits because bytesPerFrame is 64-bit.
    d.AudioEnd = frames * bytesPerFrame;
    return d;
}

// The model with `data` open in it: markers at 0 and T.
EditorModel Opened(const MPEGData& data)
{
    EditorModel model;
    model.Open(data);
    return model;
}

// Adds the markers in the order given, each one sorted in among those already there. T must lie
// beyond the positions for them to land exactly where asked, as a taken frame would shift the new
// marker.
void PlaceMarkers(EditorModel& model, const Positions& positions)
{
    // Markers added at the positions (glyph pixels do not matter here), none selected after.
    for (const std::int32_t p : positions)
        model.AddMarker(0, p);
    // Adding leaves the new marker selected, so the selection is cleared to let each test start
    // from a neutral state.
    model.SelectMarker(0);
}

// A model without a file still answers every query used here: its lists hold just the blank first
// item and the add and reset commands do nothing.
TEST(EditorModel, NoFileUntilOpened)
{
    EditorModel model;
    EXPECT_FALSE(model.FileOpen());
    EXPECT_EQ(model.SectionTotalText(), "None");
    EXPECT_EQ(model.MarkerItems(), Texts{""});
    EXPECT_FALSE(model.Controls().FileOpen);
    model.AddMarkerInMiddle(); // needs K >= 1
    EXPECT_EQ(model.MarkerCount(), 0);
    model.ResetMarkers(); // needs N > 0
    EXPECT_EQ(model.MarkerCount(), 0);
}

// The display is a tenth of the frame count plus 2 pixels wide, 1000 / 10 + 2 = 102, and the
// marker at T sits on its last pixel. Sizes count 1000 bytes to the Kb, so 1000 frames of 417
// bytes give 417Kb.
TEST(EditorModel, FreshFileHasTwoMarkersAndOneSection)
{
    EditorModel model = Opened(Record(1000, 417));
    EXPECT_EQ(model.Markers().Position, (Positions{0, 1000}));
    EXPECT_EQ(model.Markers().Pixel, (Positions{0, 102}));
    EXPECT_EQ(model.DisplayWidth(), 102);
    EXPECT_EQ(model.SelectedMarker(), 0);
    EXPECT_EQ(model.SectionCount(), 1);
    EXPECT_EQ(model.SectionTotalText(), "1");
    // Item 0 of both lists is blank and stands for no selection, so item n is section or marker n
    // and can be passed straight to the choose calls.
    EXPECT_EQ(model.SectionItems(), (Texts{"", "Section 1 - 00:00:25 - 417Kb"}));
    EXPECT_EQ(model.MarkerItems(), (Texts{"", "Marker 1 - 00:00:00", "Marker 2 - 00:00:25"}));
    EXPECT_EQ(model.RangePosText(), "");
    EXPECT_EQ(model.SectionLengthText(), "");
    EXPECT_EQ(model.SectionSizeText(), "0");
    // With nothing selected, the position field, marker deletion and section commands are off
    // although a file is open.
    const auto c = model.Controls();
    EXPECT_TRUE(c.FileOpen);
    EXPECT_FALSE(c.RangePos);
    EXPECT_FALSE(c.DeleteMarker);
    EXPECT_FALSE(c.SectionCommands);
}

TEST(EditorModel, AddingSeparatesTheNewMarker)
{
    EditorModel model = Opened(Record(1000, 417));
    model.AddMarkerInMiddle();
    EXPECT_EQ(model.Markers().Position, (Positions{0, 500, 1000}));
    // Pixels scale with the display width: 500 x 102 / 1000 = 51.
    EXPECT_EQ(model.Pixel(2), 51);
    EXPECT_EQ(model.SelectedMarker(), 2);
    EXPECT_EQ(model.RangePosText(), "00:00:12:99");
    EXPECT_TRUE(model.Controls().DeleteMarker);
    EXPECT_EQ(model.SectionCount(), 2);

    // A marker stands in the middle: the next press halves the longest section, the first of
    // equal ones, and never puts a marker beside another.
    model.AddMarkerInMiddle();
    // Sections 0..500 and 500..1000 tie at 500 frames, so the first is halved at 250. On the next
    // press 500..1000 is the longest one left and gets 750.
    EXPECT_EQ(model.Markers().Position, (Positions{0, 250, 500, 1000}));
    EXPECT_EQ(model.SelectedMarker(), 2);
    model.AddMarkerInMiddle();
    EXPECT_EQ(model.Markers().Position, (Positions{0, 250, 500, 750, 1000}));
    EXPECT_EQ(model.SelectedMarker(), 4);

    model.AddMarker(102, 500); // on marker 3's frame: one frame later
    EXPECT_EQ(model.Markers().Position, (Positions{0, 250, 500, 501, 750, 1000}));
    EXPECT_EQ(model.SelectedMarker(), 4);
    EXPECT_EQ(model.MarkerItems()[4], "Marker 4 - 00:00:13");

    // The usual step of one frame later would leave the file at T, so the new marker goes back to
    // 999.
    model.AddMarker(102, 1000); // at T: one frame earlier
    EXPECT_EQ(model.Markers().Position, (Positions{0, 250, 500, 501, 750, 999, 1000}));
    EXPECT_EQ(model.SelectedMarker(), 6);
}

TEST(EditorModel, AFileOfOnePositionKeepsEveryMarkerAtFrameZero)
{
    // A two-frame stream scans to T = 0: there is no frame to step the new marker to.
    EditorModel model = Opened(Record(0, 417));
    model.AddMarkerInMiddle();
    // With T = 0 the display is 2 pixels wide, so pixel 1 is inside it and a marker is added,
    // again at frame 0.
    model.AddMarkerAtPixel(1);
    // A time past the end is clamped to T, which is 0 here, so the apply step must cope with a
    // frame that is taken and has no free neighbour.
    model.TypeRangePos("99:99:99:99");
    model.ApplyRangePos();
    EXPECT_EQ(model.Markers().Position, (Positions{0, 0, 0, 0}));
    EXPECT_EQ(model.SectionCount(), 3);
}

TEST(EditorModel, AddingFromThePopupPoint)
{
    EditorModel model = Opened(Record(1000, 417));
    // A point beyond the width of 102 is refused, while the one left of pixel 0 further down is
    // clamped to frame 0. The two sides are not treated alike.
    model.AddMarkerAtPixel(103); // right of the display
    EXPECT_EQ(model.MarkerCount(), 2);
    model.AddMarkerAtPixel(51);
    EXPECT_EQ(model.Markers().Position, (Positions{0, 500, 1000}));
    model.AddMarkerAtPixel(-1); // the border: frame 0, then separated
    EXPECT_EQ(model.Markers().Position, (Positions{0, 1, 500, 1000}));
    EXPECT_EQ(model.SelectedMarker(), 2);
}

// The loop adds 998 markers to the two of a fresh file, all on separate frames up to 99,800, which
// reaches the limit of 1000 exactly.
TEST(EditorModel, AtMostThousandMarkers)
{
    EditorModel model = Opened(Record(276000, 418));
    for (std::int32_t i = 1; i <= 998; ++i)
        model.AddMarker(0, i * 100);
    EXPECT_EQ(model.MarkerCount(), 1000);
    EXPECT_EQ(model.SectionCount(), 999);
    // Frame 138000 is free, so only the limit can stop this marker.
    model.AddMarkerInMiddle();
    EXPECT_EQ(model.MarkerCount(), 1000);
    EXPECT_FALSE(model.CreateMarkerGlyph(0));
    // One item per marker plus the blank one.
    EXPECT_EQ(model.MarkerItems().size(), 1001u);
}

// Typing only stores the text and sets the edit mark; ApplyRangePos parses it, moves the selected
// marker and clears the mark. The field is then rewritten from the frame reached, so it may differ
// from what was typed.
TEST(EditorModel, TypedPositions)
{
    EditorModel model = Opened(Record(1000, 417));
    model.AddMarkerInMiddle();
    model.TypeRangePos("99:99:99:99");
    EXPECT_EQ(model.Markers().PositionMark, 1);
    model.ApplyRangePos(); // T, taken by marker 3: one frame earlier
    EXPECT_EQ(model.Markers().Position, (Positions{0, 999, 1000}));
    EXPECT_EQ(model.SelectedMarker(), 2);
    EXPECT_EQ(model.RangePosText(), "00:00:25:97");
    EXPECT_EQ(model.Markers().PositionMark, 0);

    // 500 hundredths at just under 2.6 a frame is frame 192 with the fraction dropped, and frame
    // 192 starts at 499.2, so the field reads 04:99.
    model.TypeRangePos("00:00:05:00");
    model.ApplyRangePos();
    EXPECT_EQ(model.Markers().Position, (Positions{0, 192, 1000}));
    EXPECT_EQ(model.RangePosText(), "00:00:04:99");

    model.TypeRangePos("ab:cd:00:00"); // letters: the step ends, nothing moves
    model.ApplyRangePos();
    EXPECT_EQ(model.Markers().Position, (Positions{0, 192, 1000}));

    // The collision check must leave out the marker being moved. Otherwise the marker at T would
    // find its own frame taken and step back to 999.
    model.ChooseMarkerItem(3); // the marker at T stays at T
    model.TypeRangePos("99:99:99:99");
    model.ApplyRangePos();
    EXPECT_EQ(model.Markers().Position, (Positions{0, 192, 1000}));
    EXPECT_EQ(model.SelectedMarker(), 3);

    model.ChooseMarkerItem(3);
    model.ApplyRangePos(); // no mark: nothing
    // Choosing the blank item clears the selection, which empties the position field and disables
    // it.
    model.ChooseMarkerItem(0);
    EXPECT_EQ(model.SelectedMarker(), 0);
    EXPECT_EQ(model.RangePosText(), "");
    EXPECT_FALSE(model.Controls().RangePos);
}

// Frames before the first marker and after the last still belong to sections, so markers need not
// stand at 0 and T. Two markers inside the file bound three sections.
TEST(EditorModel, DeletingTheEnds)
{
    EditorModel model = Opened(Record(1000, 417));
    model.AddMarkerInMiddle();
    model.ChooseMarkerItem(1);
    model.DeleteSelectedMarker(); // the last marker takes slot 1, then the sort
    EXPECT_EQ(model.Markers().Position, (Positions{500, 1000}));
    EXPECT_EQ(model.SelectedMarker(), 0);
    // {500, 1000} leaves a leading section 0..500 with no marker opening it, and 500..1000 after
    // it.
    EXPECT_EQ(model.SectionCount(), 2);
    EXPECT_EQ(model.SectionItems()[1], "Section 1 - 00:00:12 - 208Kb");

    model.ChooseMarkerItem(1);
    // A marker is selected, yet deletion is off because only two are left.
    EXPECT_FALSE(model.Controls().DeleteMarker);
    model.DeleteSelectedMarker(); // two always remain
    EXPECT_EQ(model.MarkerCount(), 2);

    model.AddMarker(0, 700);
    model.ChooseMarkerItem(3);
    model.DeleteSelectedMarker();
    EXPECT_EQ(model.Markers().Position, (Positions{500, 700}));
    // With 500 and 700 the sections are 0..500, 500..700 and 700..1000.
    EXPECT_EQ(model.SectionCount(), 3); // leading, inner, trailing
}

// While the button is down a marker may share a frame with another; separating and sorting wait
// for GlyphMouseUp. Until then the marker keeps its number, so the drag goes on addressing the
// same one.
TEST(EditorModel, DraggingClampsAtBothEnds)
{
    EditorModel model = Opened(Record(1000, 417));
    model.AddMarkerInMiddle();
    model.SelectMarker(0);
    // The result says whether a popup menu is wanted: false for the left button, which starts a
    // drag, and true for the right, which only selects.
    EXPECT_FALSE(model.GlyphMouseDown(2, true));
    EXPECT_EQ(model.Markers().Dragging, 1);
    EXPECT_EQ(model.SelectedMarker(), 2);
    model.GlyphMouseMove(-1000);
    EXPECT_EQ(model.Pixel(2), 0);
    EXPECT_EQ(model.Position(2), 0);
    EXPECT_EQ(model.RangePosText(), "00:00:00:00");
    model.GlyphMouseUp(true);
    EXPECT_EQ(model.Markers().Dragging, 0);
    // Frame 0 belongs to marker 1, so the dropped marker is moved on to frame 1. At the other end
    // it is moved back from 1000 to 999.
    EXPECT_EQ(model.Markers().Position, (Positions{0, 1, 1000}));

    model.GlyphMouseDown(2, true);
    model.GlyphMouseMove(5000);
    EXPECT_EQ(model.Pixel(2), 102);
    EXPECT_EQ(model.Position(2), 1000);
    model.GlyphMouseUp(true);
    EXPECT_EQ(model.Markers().Position, (Positions{0, 999, 1000}));
    EXPECT_EQ(model.SelectedMarker(), 2);

    EXPECT_TRUE(model.GlyphMouseDown(1, false)); // right button: select and popup
    EXPECT_EQ(model.SelectedMarker(), 1);
    EXPECT_EQ(model.Markers().Dragging, 0);
    model.GlyphMouseMove(40); // not dragging: nothing
    EXPECT_EQ(model.Position(1), 0);
}

TEST(EditorModel, DraggingPastANeighbourRenumbers)
{
    EditorModel model = Opened(Record(1000, 417));
    PlaceMarkers(model, {300, 600});
    model.GlyphMouseDown(2, true);
    const std::int32_t pixel = model.Pixel(2);
    // Mouse positions are relative to the glyph, whose centre is at 4, so adding 4 to the distance
    // puts the centre on the target pixel. Pixel 82 gives frame 82 x 1000 / 102 = 803, fraction
    // dropped.
    model.GlyphMouseMove(82 - pixel + 4); // centre to pixel 82
    EXPECT_EQ(model.Position(2), 803);
    EXPECT_EQ(model.Markers().Position, (Positions{0, 803, 600, 1000})); // not sorted yet
    model.GlyphMouseUp(true);
    EXPECT_EQ(model.Markers().Position, (Positions{0, 600, 803, 1000}));
    // The sort moves the dragged marker from slot 2 to slot 3, and the selection follows the
    // marker rather than the slot.
    EXPECT_EQ(model.SelectedMarker(), 3);
    EXPECT_EQ(model.Pixel(3), 82);
}

// Covers a leading section and the highlight. A highlight is drawn by inverting a pixel range, so
// inverting the same range again removes it; TakeInversions hands over the ranges queued since the
// last call and empties the queue.
TEST(EditorModel, SectionsFollowTheMarkers)
{
    EditorModel model = Opened(Record(1000, 417));
    model.ChooseMarkerItem(1);
    // 260 hundredths at just under 2.6 a frame is frame 100.
    model.TypeRangePos("00:00:02:60");
    model.ApplyRangePos();
    EXPECT_EQ(model.Markers().Position, (Positions{100, 1000}));
    EXPECT_EQ(model.SectionCount(), 2);
    EXPECT_EQ(model.SectionItems(),
              (Texts{"", "Section 1 - 00:00:02 - 41Kb", "Section 2 - 00:00:23 - 375Kb"}));
    EXPECT_EQ(model.Section(1).Start, 0);
    EXPECT_EQ(model.Section(1).End, 100);
    // No marker stands at the start of the leading section, so its opening marker is 0.
    EXPECT_EQ(model.Section(1).OpenMarker, 0);
    EXPECT_EQ(model.Section(2).Start, 100);
    EXPECT_EQ(model.Section(2).End, 1000);
    EXPECT_THROW(model.Section(3), std::out_of_range);

    // Empties the queue so that the next check sees only what choosing a section adds.
    model.TakeInversions();
    model.ChooseSectionItem(2);
    EXPECT_EQ(model.SelectedMarker(), 0);
    EXPECT_EQ(model.TakeInversions(), (Ranges{{10, 102}}));
    EXPECT_EQ(model.SectionLengthText(), "00:00:23:39");
    EXPECT_EQ(model.SectionSizeText(), "375");
    EXPECT_TRUE(model.Controls().SectionCommands);
    EXPECT_FALSE(model.Controls().RangePos);
    model.ChooseSectionItem(1);
    // The old section is inverted back before the new one is inverted. Leaving out the first range
    // would keep both highlighted.
    EXPECT_EQ(model.TakeInversions(), (Ranges{{10, 102}, {0, 10}}));
    model.ChooseMarkerItem(2); // selecting a marker clears the section
    EXPECT_EQ(model.TakeInversions(), (Ranges{{0, 10}}));
    EXPECT_EQ(model.SelectedSection(), 0);
    EXPECT_EQ(model.SectionSizeText(), "0");
    EXPECT_EQ(model.SectionLengthText(), "");
}

// A section owns the pixels after its left marker up to and including its right one. Pixel 51
// therefore belongs to section 1, pixel 102 to section 2, and pixel 0 to none.
TEST(EditorModel, SectionUnderThePointer)
{
    EditorModel model = Opened(Record(1000, 417));
    model.AddMarkerInMiddle(); // pixels 0, 51, 102
    const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0},   {30, 1},  {51, 1}, {60, 2},
                                                           {102, 2}, {103, 0}, {-5, 0}};
    for (const auto& [x, s] : cases) {
        // Clears the previous pick so that a result of 0 comes from this pixel and not from an
        // earlier case.
        model.SelectSection(0);
        model.SectionAtPixel(x);
        EXPECT_EQ(model.SelectedSection(), s) << x;
    }
    // The marker added above was selected, and picking a section has cleared it.
    EXPECT_EQ(model.SelectedMarker(), 0);

    EditorModel lead = Opened(Record(1000, 417));
    lead.ChooseMarkerItem(1);
    lead.TypeRangePos("00:00:02:60"); // pixels 10, 102
    lead.ApplyRangePos();
    lead.SectionAtPixel(5);
    EXPECT_EQ(lead.SelectedSection(), 1);
    lead.SectionAtPixel(50);
    EXPECT_EQ(lead.SelectedSection(), 2);
}

// A length is applied by moving the marker that closes the section, never the one that opens it.
// 15 minutes are 90000 hundredths, or 34615 whole frames, and the field then shows the real
// length, 00:14:59:98.
TEST(EditorModel, LengthPresetMovesTheClosingMarker)
{
    EditorModel model = Opened(Record(276000, 418));
    model.AddMarkerInMiddle();
    model.ApplyLengthPreset(0); // no section selected: nothing
    EXPECT_EQ(model.Markers().Position, (Positions{0, 138000, 276000}));
    model.ChooseSectionItem(1);
    model.ApplyLengthPreset(0);
    EXPECT_EQ(model.Markers().Position, (Positions{0, 34615, 276000}));
    EXPECT_EQ(model.SectionLengthText(), "00:14:59:98");
    EXPECT_EQ(model.SelectedSection(), 1);
    EXPECT_EQ(model.Sections().LengthMark, 0);
}

// A closing marker moved past others removes them, so the sections after it shrink or disappear.
// Lengths reaching beyond the file stop at T.
TEST(EditorModel, LongerLengthsRemoveTheMarkersPassed)
{
    EditorModel model = Opened(Record(276000, 418));
    PlaceMarkers(model, {1000, 2000, 3000});
    model.ChooseSectionItem(2);
    model.TypeSectionLength("01:00:00:00");
    model.ApplySectionLengthField();
    // One hour is 138461 frames, so the section from 1000 ends at 139461. The marker at 3000 is
    // passed and removed, and section 2 stays selected.
    EXPECT_EQ(model.Markers().Position, (Positions{0, 1000, 139461, 276000}));
    EXPECT_EQ(model.SelectedSection(), 2);
    model.TypeSectionLength("99:00:00:00");
    model.ApplySectionLengthField();
    // The moved marker lands on T, where one already stands; the two become one instead of being
    // separated by a frame.
    EXPECT_EQ(model.Markers().Position, (Positions{0, 1000, 276000}));
    EXPECT_EQ(model.SectionCount(), 2);

    // The leading section extended past the end: one section, the whole file.
    EditorModel lead = Opened(Record(276000, 418));
    PlaceMarkers(lead, {1000, 2000});
    lead.ChooseMarkerItem(1);
    lead.DeleteSelectedMarker(); // {1000, 2000, 276000}
    ASSERT_EQ(lead.Markers().Position, (Positions{1000, 2000, 276000}));
    lead.ChooseSectionItem(1);
    lead.TypeSectionLength("99:00:00:00");
    lead.ApplySectionLengthField();
    // All the markers are passed, but at least two must remain, so the file returns to its fresh
    // state with markers at 0 and T.
    EXPECT_EQ(lead.Markers().Position, (Positions{0, 276000}));
    EXPECT_EQ(lead.SectionCount(), 1);

    // With two markers the moved one may pass the other; the sort puts them back in order.
    EditorModel two = Opened(Record(276000, 418));
    two.ChooseMarkerItem(2);
    two.TypeRangePos("00:00:52:00"); // frame 2000
    two.ApplyRangePos();
    two.ChooseMarkerItem(1);
    two.TypeRangePos("00:00:26:00"); // frame 1000
    two.ApplyRangePos();
    ASSERT_EQ(two.Markers().Position, (Positions{1000, 2000}));
    two.ChooseSectionItem(1);             // leading 0..1000
    two.TypeSectionLength("00:01:18:00"); // 3000 frames
    two.ApplySectionLengthField();
    // Marker 1 moves from 1000 to 3000 past the one at 2000. Removing that one would leave a
    // single marker, so both stay and are sorted.
    EXPECT_EQ(two.Markers().Position, (Positions{2000, 3000}));
    two.ChooseSectionItem(1);
    two.TypeSectionLength("99:00:00:00");
    two.ApplySectionLengthField();
    EXPECT_EQ(two.Markers().Position, (Positions{0, 276000}));
}

// The trailing section has no closing marker to move. A shorter length adds one, here at 100 +
// 34615 = 34715, and the rest of the file becomes a third section.
TEST(EditorModel, TrailingSectionSplitsWhenShorter)
{
    EditorModel model = Opened(Record(276000, 418));
    model.ChooseMarkerItem(2);
    model.TypeRangePos("00:00:02:60");
    model.ApplyRangePos(); // {0, 100}: section 2 is the trailing one
    model.ChooseSectionItem(2);
    model.TypeSectionLength("00:15:00:00");
    model.ApplySectionLengthField();
    EXPECT_EQ(model.Markers().Position, (Positions{0, 100, 34715}));
    EXPECT_EQ(model.SectionCount(), 3);
    EXPECT_EQ(model.SelectedSection(), 2);
    // The marker just added is not selected, unlike one added by the marker commands, so the
    // section selection survives.
    EXPECT_EQ(model.SelectedMarker(), 0);
    model.ChooseSectionItem(3);
    model.TypeSectionLength("99:00:00:00");
    model.ApplySectionLengthField();
    // The section already runs to the end, so a longer length adds no marker; the field returns to
    // the real length of 241285 frames.
    EXPECT_EQ(model.Markers().Position, (Positions{0, 100, 34715}));
    EXPECT_EQ(model.SectionLengthText(), "01:44:33:40");
}

// A size is turned into frames, then into a time, then into frames again, and each step drops its
// fraction, so the result can be a frame below the direct division. Six frames are accepted and
// five are refused; a refusal puts the real values back in the fields.
TEST(EditorModel, SizesAreRaisedToThreeKbytesAndShortLengthsRefused)
{
    EditorModel model = Opened(Record(276000, 418));
    model.AddMarkerInMiddle();
    model.ChooseSectionItem(1);
    model.TypeSectionSize("0");
    model.ApplySectionSizeField(); // 3 Kb = 7 frames = 00:00:00:18 = 6 frames
    EXPECT_EQ(model.Markers().Position, (Positions{0, 6, 276000}));
    // Six frames of 418 bytes are 2508 bytes, shown as 2. The result may thus lie below the 3 Kb
    // minimum applied to the typed value.
    EXPECT_EQ(model.SectionSizeText(), "2");

    EditorModel big = Opened(Record(1000, 1000)); // 3 Kb are 3 frames: refused
    big.AddMarkerInMiddle();
    big.ChooseSectionItem(1);
    // 2 is raised to 3 Kb first, which at 1000 bytes a frame is still too few frames.
    big.TypeSectionSize("2");
    big.ApplySectionSizeField();
    EXPECT_EQ(big.Markers().Position, (Positions{0, 500, 1000}));
    EXPECT_EQ(big.SectionSizeText(), "500");
    EXPECT_EQ(big.SectionLengthText(), "00:00:12:99");
    big.TypeSectionLength("00:00:00:13"); // 5 frames: refused
    big.ApplySectionLengthField();
    EXPECT_EQ(big.Markers().Position, (Positions{0, 500, 1000}));
    EXPECT_EQ(big.SectionLengthText(), "00:00:12:99");
    big.TypeSectionSize("abc"); // not a number: nothing
    big.ApplySectionSizeField();
    EXPECT_EQ(big.Markers().Position, (Positions{0, 500, 1000}));
}

// A typed text that is not a number ends the apply step: nothing moves, the text and its edit
// mark stay, and the same field applies once it holds a number again.
TEST(EditorModel, TypedTextsThatAreNotNumbers)
{
    enum class Field
    {
        Position,
        Length,
        Size
    };
    struct Case
    {
        Field Edited;
        const char* Bad;
        const char* Good;
        Positions After; // once the good text is applied
    };
    // Signs and trailing characters count as not a number, and so does a run of digits greater
    // than a signed 64-bit integer can hold. A good size of 1440 ends at frame 3443: 1440000 / 418
    // = 3444 frames, 8954 hundredths, 3443 frames.
    const Case cases[] = {
        {Field::Position, "ab:cd:00:00", "00:15:00:00", {0, 34615, 276000}},
        {Field::Position, "00:1x:00:00", "00:15:00:00", {0, 34615, 276000}},
        {Field::Position, "00:00:00:-1", "00:15:00:00", {0, 34615, 276000}},
        {Field::Length, "ab:cd:00:00", "00:15:00:00", {0, 34615, 276000}},
        {Field::Length, "01:!0:00:00", "00:15:00:00", {0, 34615, 276000}},
        {Field::Size, "abc", "1440", {0, 3443, 276000}},
        {Field::Size, "12x!", "1440", {0, 3443, 276000}},
        {Field::Size, "", "1440", {0, 3443, 276000}},
        {Field::Size, "1-2", "1440", {0, 3443, 276000}},
        {Field::Size, "9999999999999999999", "1440", {0, 3443, 276000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Bad);
        EditorModel model = Opened(Record(276000, 418));
        model.AddMarkerInMiddle(); // marker 2 selected; section 1 then selected
        model.ChooseSectionItem(1);
        const auto type = [&](const char* text) {
            if (c.Edited == Field::Position) {
                // Section 1 was chosen above, which left no marker selected, and the position
                // field applies only to a selected marker.
                model.SelectMarker(2);
                model.TypeRangePos(text);
                model.ApplyRangePos();
            } else if (c.Edited == Field::Length) {
                model.TypeSectionLength(text);
                model.ApplySectionLengthField();
            } else {
                model.TypeSectionSize(text);
                model.ApplySectionSizeField();
            }
        };
        type(c.Bad);
        EXPECT_EQ(model.Markers().Position, (Positions{0, 138000, 276000}));
        switch (c.Edited) {
        case Field::Position:
            EXPECT_EQ(model.RangePosText(), c.Bad);
            EXPECT_EQ(model.Markers().PositionMark, 1);
            break;
        case Field::Length:
            EXPECT_EQ(model.SectionLengthText(), c.Bad);
            EXPECT_EQ(model.Sections().LengthMark, 1);
            break;
        case Field::Size:
            EXPECT_EQ(model.SectionSizeText(), c.Bad);
            EXPECT_EQ(model.Sections().SizeMark, 1);
            break;
        }
        // The good text goes into the same model, which shows that the refused one left nothing
        // behind that blocks a later apply.
        type(c.Good);
        EXPECT_EQ(model.Markers().Position, c.After);
        EXPECT_EQ(model.Sections().LengthMark, 0);
        EXPECT_EQ(model.Sections().SizeMark, 0);
    }
}

// With both fields edited, the apply call decides which text counts, and it is the other field's:
// the size call uses the typed length, and the length call first overwrites the length with the
// converted size.
TEST(EditorModel, PendingLengthAndSize)
{
    EditorModel model = Opened(Record(276000, 418));
    model.AddMarkerInMiddle();
    model.ChooseSectionItem(1);
    model.TypeSectionLength("00:15:00:00");
    model.TypeSectionSize("1440");
    model.ApplySectionSizeField(); // the size field: the length wins
    EXPECT_EQ(model.Markers().Position, (Positions{0, 34615, 276000}));
    model.TypeSectionLength("00:30:00:00");
    model.TypeSectionSize("1440");
    model.ApplySectionLengthField(); // the length field: the size is converted first
    // The typed 30 minutes would have ended near frame 69230; 3443 shows that the size replaced
    // them.
    EXPECT_EQ(model.Markers().Position, (Positions{0, 3443, 276000}));
}

TEST(EditorModel, SizePresetsBeyondTheFileRunToTheEnd)
{
    EditorModel model = Opened(Record(276000, 418));
    model.AddMarkerInMiddle();
    model.ChooseSectionItem(1);
    model.ApplySizePreset(0); // 1.44Mb: 3444 frames, as a length 3443
    EXPECT_EQ(model.Markers().Position, (Positions{0, 3443, 276000}));
    // 1,000,000 Kb are over two million frames of 418 bytes, far past the 276000 here, so the
    // closing marker merges with the one at T.
    model.ApplySizePreset(11); // 1Gb
    EXPECT_EQ(model.Markers().Position, (Positions{0, 276000}));
    EXPECT_EQ(model.SelectedSection(), 1);
}

// Length presets are in hundredths of a second, 15 x 60 x 100 = 90000, and size presets in Kb of
// 1000 bytes. The other tests pick presets by index, so reordering the tables would change what
// they apply.
TEST(EditorModel, PresetTables)
{
    ASSERT_EQ(LengthPresets.size(), 6u);
    ASSERT_EQ(SizePresets.size(), 12u);
    EXPECT_EQ(LengthPresets[0].Caption, "15 mins");
    EXPECT_EQ(LengthPresets[0].Value, 90000);
    EXPECT_EQ(LengthPresets[4].Caption, "74 mins (CD/MD)");
    EXPECT_EQ(LengthPresets[4].Value, 444000);
    EXPECT_EQ(LengthPresets[5].Value, 480000);
    EXPECT_EQ(SizePresets[0].Caption, "1.44Mb (Floppy Disk)");
    EXPECT_EQ(SizePresets[0].Value, 1440);
    EXPECT_EQ(SizePresets[9].Caption, "640Mb (74min CD-R)");
    EXPECT_EQ(SizePresets[11].Caption, "1Gb (Iomega Jaz)");
    EXPECT_EQ(SizePresets[11].Value, 1000000);
}

TEST(EditorModel, ResetAndRefreshSelection)
{
    EditorModel model = Opened(Record(1000, 417));
    model.AddMarkerInMiddle();
    model.ChooseSectionItem(2);
    model.TakeInversions();
    model.RefreshSelection(); // the highlight is restored and drawn again
    // The first range takes the old highlight off and the second draws it again, leaving the
    // section highlighted.
    EXPECT_EQ(model.TakeInversions(), (Ranges{{51, 102}, {51, 102}}));
    EXPECT_EQ(model.SelectedSection(), 2);
    model.ResetMarkers();
    // Reset inverts the range once, which removes the highlight before the section it belongs to
    // is dropped.
    EXPECT_EQ(model.TakeInversions(), (Ranges{{51, 102}}));
    EXPECT_EQ(model.Markers().Position, (Positions{0, 1000}));
    EXPECT_EQ(model.SelectedSection(), 0);
    EXPECT_EQ(model.SectionCount(), 1);
}

// Positions are shown and typed as times of the open stream: one frame lasts its samples
// divided by the sample rate (worked out by hand for 276,000 frames of 418 bytes).
TEST(EditorModel, TimesFollowTheOpenStream)
{
    struct Case
    {
        std::uint8_t Version, RateIndex;
        const char* Middle;       // frame 138,000
        std::int32_t FiveSeconds; // 00:00:05:00 typed
        const char* FiveShown;    // that frame shown again: its first hundredth
        std::int32_t Preset;      // the end of a 15-minute section from frame 0
        const char* PresetShown;
    };
    // Positions are shown rounded up and lengths rounded down. At 44100 Hz a frame lasts 2.612
    // hundredths, so frame 191 starts at 498.94 and reads 04:99, which typed back gives 191; 04:98
    // would give 190. The 15-minute section of 34453 frames lasts 89999.67 and reads 14:59:99.
    const Case cases[] = {
        {3, 0, "01:00:04:90", 191, "00:00:04:99", 34453, "00:14:59:99"}, // 44100 Hz
        {3, 1, "00:55:12:00", 208, "00:00:05:00", 37500, "00:15:00:00"}, // 48000 Hz
        {3, 2, "01:22:48:00", 138, "00:00:04:97", 25000, "00:15:00:00"}, // 32000 Hz
        {0, 0, "02:00:09:80", 95, "00:00:04:97", 17226, "00:14:59:97"},  // 11025 Hz, 576
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Middle);
        MPEGData data = Record(276000, 418);
        data.VersionCode = c.Version;
        data.LayerCode = 1;
        data.SampleRateIndex = c.RateIndex;
        EditorModel model = Opened(data);
        model.AddMarkerInMiddle();
        ASSERT_EQ(model.SelectedMarker(), 2);
        EXPECT_EQ(model.RangePosText(), c.Middle);
        // List items leave out the hundredths, so only the first eight characters, hh:mm:ss, are
        // compared.
        EXPECT_EQ(model.MarkerItems()[2], std::string("Marker 2 - ") + std::string(c.Middle, 8));

        model.TypeRangePos("00:00:05:00");
        model.ApplyRangePos();
        EXPECT_EQ(model.Markers().Position, (Positions{0, c.FiveSeconds, 276000}));
        EXPECT_EQ(model.RangePosText(), c.FiveShown);
        // The text shown, typed back, names the same frame.
        model.TypeRangePos(c.FiveShown);
        model.ApplyRangePos();
        EXPECT_EQ(model.Markers().Position, (Positions{0, c.FiveSeconds, 276000}));

        model.ChooseSectionItem(1);
        model.ApplyLengthPreset(0); // "15 mins"
        EXPECT_EQ(model.Markers().Position, (Positions{0, c.Preset, 276000}));
        EXPECT_EQ(model.SectionLengthText(), c.PresetShown);
        // 22 characters cover the section number, the time and the dash after it, leaving out the
        // size, which this test does not check.
        EXPECT_EQ(model.SectionItems()[1].substr(0, 22),
                  std::string("Section 1 - ") + std::string(c.PresetShown, 8) + " -");
    }
}

TEST(EditorModel, RealFixtureAfterItsScan)
{
    AnalysisFile file;
    MPEGData data;
    // The record must come from a successful scan, or the comparisons below would run on an
    // unfilled one.
    ASSERT_EQ(AnalyseFile(file, test::FixturePath("cbr128.mp3").string(), data), ValidMpegFile);
    EditorModel model = Opened(data);
    EXPECT_EQ(model.DisplayWidth(), data.FrameCount / 10 + 2);
    EXPECT_EQ(model.SectionItems()[1],
              "Section 1 - 00:00:02 - " + std::to_string(35944 / 1000) + "Kb");
    model.AddMarkerInMiddle();
    // T is the scanned frame count, so the middle is half of it, rounded down when the count is
    // odd.
    EXPECT_EQ(model.Position(2), data.FrameCount / 2);
    EXPECT_EQ(model.SectionCount(), 2);
}

} // namespace
} // namespace mevrada
