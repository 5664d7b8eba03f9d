#pragma once
// Undo and redo of the markers and sections of the file open in the editor.
//
// The history keeps the markers as they were last recorded. Every change to the markers ends in
// one call:
//
//     history.Record(model, "Add Marker");
//
// which, when the marker positions differ from those recorded, keeps the recorded ones as one
// undo step named after the command (the redo steps are dropped) and records the new ones. A
// call after which the positions are the same (a refused edit, a new selection) keeps no step;
// it only records the selection. While a marker is being dragged nothing is recorded, so a drag
// is one step from the press to the release. The editor's view records after every operation
// on the model, whatever started it (the panels, the pointer, the keyboard, the split wizard,
// markers brought in from pauses or a cue sheet); Change runs an operation and records it:
//
//     history.Change(model, "Markers from Cue Sheet", [&] { model.ReplaceMarkers(positions); });
//
// Opening another file starts the history again (Reset). At most Depth steps are kept; the
// oldest go first.

#include "editor/editor_model.h"

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace mevrada {

class EditHistory
{
public:
    static constexpr std::size_t Depth = 200;

    // No steps; the model's markers as they are now are the recorded ones.
    void Reset(const EditorModel& model);
    void Clear();

    // See above. True when a step was kept.
    bool Record(const EditorModel& model, std::string_view what);
    template <typename F> bool Change(EditorModel& model, std::string_view what, F&& change)
    {
        Record(model, what); // anything not yet recorded is a step of its own
        change();
        return Record(model, what);
    }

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

private:
    struct Step
    {
        std::string Name;
        MarkerSnapshot Markers; // the markers on the other side of the step
    };

    std::deque<Step> m_undo, m_redo;
    MarkerSnapshot m_recorded;
};

} // namespace mevrada
