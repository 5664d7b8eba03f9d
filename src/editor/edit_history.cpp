#include "editor/edit_history.h"

#include <utility>

namespace mevrada {

void EditHistory::Begin(const EditorModel& model)
{
    m_pending = model.Snapshot();
}

bool EditHistory::End(const EditorModel& model, std::string_view what)
{
    if (!m_pending)
        return false;
    MarkerSnapshot before = std::move(*m_pending);
    m_pending.reset();
    // Nothing to take back without a file, and a file just opened has no earlier markers.
    if (!model.FileOpen() || before.Position.empty() || before.SameMarkers(model.Snapshot()))
        return false;
    m_undo.push_back({std::string(what), std::move(before)});
    if (m_undo.size() > Depth)
        m_undo.pop_front();
    m_redo.clear();
    return true;
}

bool EditHistory::Undo(EditorModel& model)
{
    if (m_undo.empty() || !model.FileOpen())
        return false;
    Step step = std::move(m_undo.back());
    m_undo.pop_back();
    MarkerSnapshot now = model.Snapshot();
    model.Restore(step.Markers);
    m_redo.push_back({std::move(step.Name), std::move(now)});
    return true;
}

bool EditHistory::Redo(EditorModel& model)
{
    if (m_redo.empty() || !model.FileOpen())
        return false;
    Step step = std::move(m_redo.back());
    m_redo.pop_back();
    MarkerSnapshot now = model.Snapshot();
    model.Restore(step.Markers);
    m_undo.push_back({std::move(step.Name), std::move(now)});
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

void EditHistory::Clear()
{
    m_undo.clear();
    m_redo.clear();
    m_pending.reset();
}

} // namespace mevrada
