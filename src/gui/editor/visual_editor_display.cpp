// The Visual Editor's display: what part of the file it shows (zoom and scroll) and its drawing.
#include "gui/editor/visual_editor_view.h"

#include "gui/art.h"
#include "gui/editor/marker_glyphs.h"
#include "gui/editor/waveform_display.h"

#include <QCursor>
#include <QScrollBar>

#include <climits>

namespace mevrada {

void VisualEditorView::SetMapping(const DisplayMapping& view)
{
    EditorModel& editor = m_state.Editor;
    DisplayMapping next = view;
    next.FrameCount = editor.FrameCount();
    next.Visible = ImgMP3->Picture().width();
    editor.SetDisplayMapping(ClampedMapping(next));
    const DisplayMapping& now = editor.Mapping();
    // Zoomed in, the scroll bar moves the strip; on the whole file there is nothing to move.
    const std::int64_t last =
        IsWholeFile(now) ? 0 : std::max<std::int64_t>(0, now.Span + 1 - now.Visible);
    const QSignalBlocker quiet(m_scroll);
    m_scroll->setRange(0, static_cast<int>(std::min<std::int64_t>(last, INT_MAX)));
    m_scroll->setPageStep(now.Visible);
    m_scroll->setSingleStep(std::max(1, now.Visible / 20));
    m_scroll->setValue(static_cast<int>(std::min<std::int64_t>(now.Offset, INT_MAX)));
    m_scroll->setVisible(m_active && editor.FileOpen() && last > 0);
    Redraw();
    ShowPlayHead();
    if (m_active)
        ApplyControls(editor.Controls());
}

void VisualEditorView::Redraw()
{
    EditorModel& editor = m_state.Editor;
    if (!editor.FileOpen() || m_state.OpenFile.FileSize <= 0)
        return;
    const DisplayMapping& view = editor.Mapping();
    std::vector<ColumnPeak> peaks;
    // Frames of two pixels and more: the true waveform of the frames in view, decoded on the
    // loader's thread; the curve alone until the samples are there.
    if (PixelsPerFrame(view) >= 2) {
        const std::int64_t first = FirstVisibleFrame(view), end = EndVisibleFrame(view);
        if (m_samples.Holds(first, end) && m_samples.FirstFrame == m_requestedFirst) {
            peaks = ColumnPeaks(m_samples, view);
        } else if (first < m_requestedFirst || end > m_requestedEnd) {
            // A screen's width on either side, so that scrolling finds them decoded.
            const std::int64_t margin = end - first;
            m_requestedFirst = std::max<std::int64_t>(0, first - margin);
            m_requestedEnd = std::min<std::int64_t>(editor.FrameCount(), end + margin);
            m_loader->Request(m_state.OpenFile, m_requestedFirst, m_requestedEnd);
        }
    }
    ImgMP3->DrawMapped(m_state.Profile, view, m_scanCancelled, peaks);
    if (!peaks.empty())
        emit WaveformShown();
    // The picture is new: the selected section's highlight goes on it again.
    editor.SetDisplayMapping(view);
    for (const auto& [left, right] : editor.TakeInversions())
        ImgMP3->Invert(left, right);
    m_glyphs->update();
}

int VisualEditorView::PointerColumn() const
{
    const QPoint at = ImgMP3->mapFromGlobal(QCursor::pos());
    if (ImgMP3->rect().contains(at))
        return at.x();
    return ImgMP3->width() / 2;
}

void VisualEditorView::ZoomAt(int x, double factor)
{
    if (!m_active || !m_state.Editor.FileOpen())
        return;
    SetMapping(ZoomAround(Mapping(), x, factor));
}

void VisualEditorView::ZoomToSelection()
{
    const EditorModel& editor = m_state.Editor;
    if (!m_active || editor.SelectedSection() < 1)
        return;
    const SectionRange range = editor.Section(editor.SelectedSection());
    SetMapping(ZoomToFrames(Mapping(), range.Start, range.End));
}

void VisualEditorView::ShowWholeFile()
{
    if (!m_state.Editor.FileOpen())
        return;
    SetMapping(WholeFileMapping(m_state.Editor.FrameCount(), ImgMP3->Picture().width()));
}

void VisualEditorView::ScrollTo(std::int64_t offset)
{
    if (!m_state.Editor.FileOpen())
        return;
    SetMapping(ScrolledTo(Mapping(), offset));
}

} // namespace mevrada
