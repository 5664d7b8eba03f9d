/*
 * Keeps undo and redo as two stacks of marker snapshots around one recorded state. Recording
 * pushes the old state to undo and empties redo. Undo and redo each restore a snapshot and push
 * the recorded state onto the opposite stack.
 */
#include "editor/edit_history.h"

#include <utility>

namespace mevrada {

void EditHistory::Reset(const EditorModel& model)
{
    Clear();
    m_recorded = model.Snapshot();
}

void EditHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
    m_recorded = MarkerSnapshot{};
}

bool EditHistory::Record(const EditorModel& model, std::string_view what)
{
    // The recorded state is left alone during a drag, so the release is compared with the markers
    // before the press.
    if (model.Markers().Dragging == 1)
        return false;
    MarkerSnapshot now = model.Snapshot();
    // No file (or none before): nothing to take back to.
    if (!model.FileOpen() || m_recorded.Position.empty() || now.SameMarkers(m_recorded)) {
        m_recorded = std::move(now);
        return false;
    }
    // Moves the recorded state out, so it must be assigned again before returning.
    m_undo.push_back({std::string(what), std::move(m_recorded)});
    if (m_undo.size() > Depth)
        m_undo.pop_front();
    m_redo.clear();
    m_recorded = std::move(now);
    return true;
}

bool EditHistory::Undo(EditorModel& model)
{
    if (m_undo.empty() || !model.FileOpen())
        return false;
    Record(model, "Edit Markers"); // a change not yet recorded is undone first
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    model.Restore(step.Markers);
    // With A changed to B, the step holds A and the recorded state is still B, which is what redo
    // needs; hence the push before the new snapshot.
    m_redo.push_back({std::move(step.Name), std::move(m_recorded)});
    m_recorded = model.Snapshot();
    return true;
}

bool EditHistory::Redo(EditorModel& model)
{
    if (m_redo.empty() || !model.FileOpen())
        return false;
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    model.Restore(step.Markers);
    m_undo.push_back({std::move(step.Name), std::move(m_recorded)});
    m_recorded = model.Snapshot();
    return true;
}

std::string EditHistory::UndoName() const
{
    return m_undo.empty() ? std::string() : m_undo.back().Name;
}

std::string EditHistory::RedoName() const
{
    return m_redo.empty() ? std::string() : m_redo.back().Name;
}

} // namespace mevrada
