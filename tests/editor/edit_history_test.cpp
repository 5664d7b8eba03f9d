#include <gtest/gtest.h>

#include "editor/edit_history.h"
#include "editor/editor_model.h"
#include "editor/positions.h"

#include <functional>
#include <string>
#include <vector>

namespace mevrada {
namespace {

using Positions = std::vector<std::int32_t>;

MPEGData Record(std::int32_t frames, std::int64_t bytesPerFrame)
{
    MPEGData d;
    d.FrameCount = frames;
    d.AudioEnd = frames * bytesPerFrame;
    return d;
}

// Each kind of change, undone and redone: the markers, the selection and the lists come back.
TEST(EditHistory, EveryKindOfChangeUndoesAndRedoes)
{
    struct Case
    {
        const char* Name;
        std::function<void(EditorModel&, EditHistory&)> Change;
    };
    const std::vector<Case> cases{
        {"Add Marker", [](EditorModel& m, EditHistory&) { m.AddMarkerAtPixel(230); }},
        {"Delete Marker",
         [](EditorModel& m, EditHistory&) {
             m.SelectMarker(2);
             m.DeleteSelectedMarker();
         }},
        {"Nudge", [](EditorModel& m, EditHistory&) { m.NudgeSelectedMarker(-1); }},
        {"Typed Position",
         [](EditorModel& m, EditHistory&) {
             m.TypeRangePos("00:01:00:00");
             m.ApplyRangePos();
         }},
        {"Section Length",
         [](EditorModel& m, EditHistory&) {
             m.SelectSection(1);
             m.TypeSectionLength("00:00:30:00");
             m.ApplySectionEdit();
         }},
        {"Preset",
         [](EditorModel& m, EditHistory&) {
             m.SelectSection(2);
             m.ApplySizePreset(0);
         }},
        {"Split Wizard",
         [](EditorModel& m, EditHistory&) {
             m.ReplaceMarkers({0, 1000, 2000, 9000, 10000});
         }},
        {"Reset Markers", [](EditorModel& m, EditHistory&) { m.ResetMarkers(); }},
    };
    for (const Case& c : cases) {
        EditorModel model;
        model.Open(Record(10000, 400));
        EditHistory history;
        for (const std::int32_t p : {2500, 5000, 7500})
            model.AddMarker(0, p);
        model.SelectMarker(3);
        history.Reset(model);
        const MarkerSnapshot before = model.Snapshot();
        const auto itemsBefore = model.MarkerItems();
        ASSERT_TRUE(history.Change(model, c.Name, [&] { c.Change(model, history); })) << c.Name;
        const MarkerSnapshot after = model.Snapshot();
        const auto itemsAfter = model.MarkerItems();
        ASSERT_NE(after.Position, before.Position) << c.Name;
        EXPECT_EQ(history.UndoName(), c.Name);

        ASSERT_TRUE(history.Undo(model));
        EXPECT_EQ(model.Markers().Position, before.Position) << c.Name;
        EXPECT_EQ(model.Markers().Pixel, before.Pixel) << c.Name;
        EXPECT_EQ(model.SelectedMarker(), 3) << c.Name;
        EXPECT_EQ(model.MarkerItems(), itemsBefore) << c.Name;
        EXPECT_EQ(history.RedoName(), c.Name);
        EXPECT_FALSE(history.CanUndo());

        ASSERT_TRUE(history.Redo(model));
        EXPECT_EQ(model.Markers().Position, after.Position) << c.Name;
        EXPECT_EQ(model.MarkerItems(), itemsAfter) << c.Name;
        EXPECT_FALSE(history.CanRedo());
    }
}

// A drag is one step from the press to the release, whatever the pointer did between.
TEST(EditHistory, ADragIsOneStep)
{
    EditorModel model;
    model.Open(Record(10000, 400));
    model.AddMarker(0, 5000);
    model.SelectMarker(0);
    EditHistory history;
    history.Reset(model);
    model.GlyphMouseDown(2, true);
    EXPECT_FALSE(history.Record(model, "Select"));
    for (const int dx : {10, 30, -5, 60}) {
        model.GlyphMouseMove(4 + dx);
        EXPECT_FALSE(history.Record(model, "Drag Marker")); // the drag goes on
    }
    model.GlyphMouseUp(true);
    ASSERT_TRUE(history.Record(model, "Drag Marker"));
    EXPECT_EQ(history.UndoSteps(), 1u);
    const Positions dragged = model.Markers().Position;
    history.Undo(model);
    EXPECT_EQ(model.Markers().Position, (Positions{0, 5000, 10000}));
    EXPECT_EQ(model.SelectedMarker(), 0); // as it was before the press
    history.Redo(model);
    EXPECT_EQ(model.Markers().Position, dragged);
    EXPECT_EQ(model.SelectedMarker(), 2);
}

TEST(EditHistory, NoStepWithoutAChangeAndNewChangesDropTheRedoSteps)
{
    EditorModel model;
    model.Open(Record(10000, 400));
    EditHistory history;
    history.Reset(model);
    // Selecting, a refused delete (two markers) and a nudge with no selection change nothing.
    EXPECT_FALSE(history.Change(model, "Select", [&] { model.SelectMarker(1); }));
    EXPECT_FALSE(history.Change(model, "Delete Marker", [&] { model.DeleteSelectedMarker(); }));
    EXPECT_FALSE(history.Change(model, "Nudge", [&] { model.NudgeSelectedMarker(-1); }));
    EXPECT_FALSE(history.CanUndo());
    history.Change(model, "Add Marker", [&] { model.AddMarker(0, 100); });
    history.Change(model, "Add Marker", [&] { model.AddMarker(0, 200); });
    history.Undo(model);
    EXPECT_TRUE(history.CanRedo());
    history.Change(model, "Add Marker", [&] { model.AddMarker(0, 300); });
    EXPECT_FALSE(history.CanRedo());
    EXPECT_EQ(model.Markers().Position, (Positions{0, 100, 300, 10000}));
    history.Undo(model);
    history.Undo(model);
    EXPECT_EQ(model.Markers().Position, (Positions{0, 10000}));
    EXPECT_FALSE(history.Undo(model));
}

// A change the view records afterwards (any operation followed by Record) is a step, and a
// change not yet recorded is undone first.
TEST(EditHistory, ChangesRecordedAfterwards)
{
    EditorModel model;
    model.Open(Record(10000, 400));
    EditHistory history;
    history.Reset(model);
    model.AddMarker(0, 4000);
    EXPECT_TRUE(history.Record(model, "Add Marker"));
    model.AddMarker(0, 6000); // not recorded yet
    ASSERT_TRUE(history.Undo(model));
    EXPECT_EQ(model.Markers().Position, (Positions{0, 4000, 10000}));
    ASSERT_TRUE(history.Undo(model));
    EXPECT_EQ(model.Markers().Position, (Positions{0, 10000}));
    ASSERT_TRUE(history.Redo(model));
    ASSERT_TRUE(history.Redo(model));
    EXPECT_EQ(model.Markers().Position, (Positions{0, 4000, 6000, 10000}));
}

// At least a hundred steps go back, in order; beyond the depth the oldest are dropped.
TEST(EditHistory, HundredsOfStepsAndTheOldestDropped)
{
    EditorModel model;
    model.Open(Record(100000, 400));
    EditHistory history;
    history.Reset(model);
    const int steps = static_cast<int>(EditHistory::Depth) + 50;
    for (int i = 1; i <= steps; ++i)
        history.Change(model, "Add Marker", [&] { model.AddMarker(0, i * 100); });
    EXPECT_EQ(history.UndoSteps(), EditHistory::Depth);
    for (int i = steps; i > steps - 150; --i) {
        ASSERT_TRUE(history.Undo(model));
        ASSERT_EQ(model.MarkerCount(), i - 1 + 2) << i;
    }
    while (history.Undo(model)) {
    }
    EXPECT_EQ(model.MarkerCount(), 2 + steps - static_cast<int>(EditHistory::Depth));
    while (history.Redo(model)) {
    }
    EXPECT_EQ(model.MarkerCount(), 2 + steps);
    // Another file: nothing to undo.
    model.Open(Record(5000, 400));
    history.Reset(model);
    EXPECT_FALSE(history.CanUndo());
    EXPECT_FALSE(history.Undo(model));
    EXPECT_FALSE(history.CanRedo());
}

// The zoom moves the glyphs: undone markers stand at their positions' pixels of the zoom now.
TEST(EditHistory, UndoAtAnotherZoom)
{
    EditorModel model;
    model.Open(Record(276923, 400));
    EditHistory history;
    history.Reset(model);
    history.Change(model, "Add Marker", [&] { model.AddMarkerAtPixel(300); });
    const std::int32_t frame = model.Position(2);
    DisplayMapping zoomed = ZoomToFrames(model.Mapping(), frame - 100, frame + 100);
    model.SetDisplayMapping(zoomed);
    history.Change(model, "Delete Marker", [&] { model.DeleteSelectedMarker(); });
    EXPECT_EQ(model.MarkerCount(), 2);
    history.Undo(model);
    ASSERT_EQ(model.MarkerCount(), 3);
    EXPECT_EQ(model.Pixel(2), MappedPixel(zoomed, frame));
    EXPECT_GT(model.Pixel(2), 0);
    EXPECT_LT(model.Pixel(2), 459);
}

// Nudging: one frame, ten frames, one display column; stepping off a neighbour; the ends.
TEST(EditorNudge, FramesAndColumns)
{
    EditorModel model;
    model.Open(Record(276923, 400));
    model.AddMarker(0, 1000);
    model.AddMarker(0, 1001);
    model.SelectMarker(3);
    model.NudgeSelectedMarker(1);
    EXPECT_EQ(model.Position(3), 1002);
    EXPECT_EQ(model.RangePosText(), "00:00:26:05");
    model.NudgeSelectedMarker(-10);
    // From 1002 to 992: it passes the marker at 1000 and is renumbered 2, still selected.
    EXPECT_EQ(model.Markers().Position, (Positions{0, 992, 1000, 276923}));
    EXPECT_EQ(model.SelectedMarker(), 2);
    // One column of the whole file (about 602 frames): the first frame of the next column.
    model.NudgeSelectedMarkerByPixel(1);
    const std::int32_t column = FrameToPixel(992, 276923, 460);
    EXPECT_EQ(model.Position(3), PixelToFrame(column + 1, 276923, 460));
    EXPECT_EQ(model.Pixel(3), column + 1);
    model.SelectMarker(1);
    model.NudgeSelectedMarker(-1); // at frame 0 already
    EXPECT_EQ(model.Position(1), 0);
    model.SelectMarker(4);
    model.NudgeSelectedMarker(50);
    EXPECT_EQ(model.Position(4), 276923);
    // Deep zoom: a column is a sixteenth of a frame, a pixel nudge is one frame.
    model.SelectMarker(3);
    model.SetDisplayMapping(ZoomToFrames(model.Mapping(), 990, 1010));
    const std::int32_t at = model.Position(3);
    model.NudgeSelectedMarkerByPixel(-1);
    EXPECT_EQ(model.Position(3), at - 1);
}

} // namespace
} // namespace mevrada
