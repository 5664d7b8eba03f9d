#pragma once
// Undo and redo of the markers and sections of the file open in the editor.
//
// Every change to the markers goes through one call:
//
//     history.Change(model, "Add Marker", [&] { model.AddMarkerAtPixel(x); });
//
// It runs the change on the model and, when the marker positions differ afterwards, keeps the
// markers and selection of before as one undo step named after the command (the redo steps are
// dropped). A change that leaves the positions as they were (a refused edit, a selection) is no
// step. Markers made by another source (pauses, a cue sheet, the split wizard) take the same
// call with the model operation that places them, e.g. model.ReplaceMarkers(positions).
//
// A change that lasts several events (dragging a glyph from press to release) opens with Begin
// and closes with End, which keeps one step for the whole drag.
//
// Opening another file clears the history. At most Depth steps are kept; the oldest go first.

#include "editor/editor_model.h"

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace mevrada {

class EditHistory
{
public:
    static constexpr std::size_t Depth = 200;

    template <typename F> bool Change(EditorModel& model, std::string_view what, F&& change)
    {
        Begin(model);
        change();
        return End(model, what);
    }

    // The markers before a change that spans several events.
    void Begin(const EditorModel& model);
    // The change begun is done: one step when the markers moved. False when nothing changed
    // (or nothing was begun).
    bool End(const EditorModel& model, std::string_view what);
    // A change begun and given up (the markers are as they were).
    void Cancel() { m_pending.reset(); }

    // Puts the markers back as they were before the last step (after the last undone step).
    bool Undo(EditorModel& model);
    bool Redo(EditorModel& model);
    bool CanUndo() const { return !m_undo.empty(); }
    bool CanRedo() const { return !m_redo.empty(); }
    // The command names of the steps Undo and Redo would take back ("" for none).
    std::string UndoName() const;
    std::string RedoName() const;
    std::size_t UndoSteps() const { return m_undo.size(); }
    std::size_t RedoSteps() const { return m_redo.size(); }

    void Clear();

private:
    struct Step
    {
        std::string Name;
        MarkerSnapshot Markers; // the markers on the other side of the step
    };

    std::deque<Step> m_undo, m_redo;
    std::optional<MarkerSnapshot> m_pending;
};

} // namespace mevrada
