/*
 * Draws a small pointer for each marker of the shared EditorModel and turns mouse events on them
 * into model calls. Positions, selection and drag state are read afresh from the model, and after
 * a handled mouse event the widget repaints and emits Edited. Marker numbers start at 1, with 0
 * for none, while the Pixel list is indexed from 0.
 */
#include "gui/editor/marker_glyphs.h"

#include "gui/guard.h"

#include <QMouseEvent>
#include <QPainter>

namespace mevrada {

namespace {

// The right edge is excluded, so two glyphs standing exactly GlyphWidth apart never both claim a
// column.
bool Covers(std::int32_t pixel, int x)
{
    const int left = MarkerGlyphs::GlyphLeft(pixel);
    return x >= left && x < left + MarkerGlyphs::GlyphWidth;
}

void DrawGlyph(QPainter& painter, int left, bool on)
{
    // A pointer up to the display over a small base.
    const QColor body = on ? QColor(200, 40, 30) : QColor(70, 80, 92);
    // With left = 10 the tip is at column 14 and the base fills columns 12 to 16, centred under
    // it.
    const QPoint tip[] = {{left + 4, 0}, {left + 8, 5}, {left, 5}};
    painter.setPen(Qt::NoPen);
    painter.setBrush(body);
    painter.drawPolygon(tip, 3);
    painter.drawRect(left + 2, 5, 5, 5);
}

} // namespace

MarkerGlyphs::MarkerGlyphs(EditorModel& model, QWidget* parent) : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("MarkerGlyphs"));
    setCursor(Qt::PointingHandCursor);
}

// The selected glyph is tested first because paintEvent draws it last, so a click goes to the
// glyph seen on top.
std::int32_t MarkerGlyphs::MarkerAt(int x) const
{
    const MarkerList& markers = m_model.Markers();
    if (markers.Selected >= 1 && markers.Selected <= markers.Count() &&
        Covers(markers.Pixel[markers.Selected - 1], x))
        return markers.Selected;
    // Later glyphs stand in front of earlier ones.
    for (std::int32_t i = markers.Count(); i >= 1; --i) {
        if (Covers(markers.Pixel[i - 1], x))
            return i;
    }
    return 0;
}

void MarkerGlyphs::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const MarkerList& markers = m_model.Markers();
    for (std::int32_t i = 1; i <= markers.Count(); ++i) {
        if (i != markers.Selected)
            DrawGlyph(painter, GlyphLeft(markers.Pixel[i - 1]), false);
    }
    if (markers.Selected >= 1 && markers.Selected <= markers.Count())
        DrawGlyph(painter, GlyphLeft(markers.Pixel[markers.Selected - 1]), true);
}

void MarkerGlyphs::mousePressEvent(QMouseEvent* event)
{
    Guarded([&] {
        const int x = static_cast<int>(event->position().x());
        const std::int32_t marker = MarkerAt(x);
        if (marker == 0)
            return;
        const bool left = event->button() == Qt::LeftButton;
        bool menu = false;
        if (marker == m_model.SelectedMarker()) {
            m_model.MarkerOnMouseDown(left);
            menu = event->button() == Qt::RightButton;
        } else {
            // For a marker not yet selected the model decides whether a menu follows; for the
            // selected one the right button does.
            menu = m_model.GlyphMouseDown(marker, left);
        }
        update();
        emit Edited();
        if (menu)
            emit MenuRequested(event->globalPosition().toPoint());
    });
}

void MarkerGlyphs::mouseMoveEvent(QMouseEvent* event)
{
    Guarded([&] {
        const std::int32_t m = m_model.SelectedMarker();
        if (m_model.Markers().Dragging != 1 || m < 1)
            return;
        const int x = static_cast<int>(event->position().x());
        // The model gets the pointer's distance from the glyph's current left edge: 7 for a
        // pointer at 107 and a glyph at 100.
        m_model.GlyphMouseMove(x - GlyphLeft(m_model.Pixel(m)));
        update();
        emit Edited();
        // The column under the pointer; past the display's columns the view may scroll.
        const int column = x - 4;
        // With 459 columns the last is 458, so column 459 reports 1, just as column -1 reports -1.
        const int columns = m_model.Mapping().Visible;
        if (column < 0)
            emit DraggedPast(column);
        else if (column >= columns)
            emit DraggedPast(column - columns + 1);
    });
}

void MarkerGlyphs::mouseReleaseEvent(QMouseEvent* event)
{
    Guarded([&] {
        if (m_model.Markers().Dragging != 1)
            return;
        m_model.GlyphMouseUp(event->button() == Qt::LeftButton);
        update();
        emit Edited();
    });
}

} // namespace mevrada
