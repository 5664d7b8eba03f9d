#pragma once
// The marker glyphs under the display: one 9 x 10 picture per marker, the selected one drawn
// "on" and in front of the others. Glyph i stands with its left at pixel(i) - 4 of the display,
// so that its centre is over the marker's column. Pressing a glyph selects its marker (the left
// button starts a drag, any other opens the marker's menu); dragging moves the selected marker
// within the display's width; releasing the left button sorts the markers again.

#include "editor/editor_model.h"

#include <QWidget>

namespace mevrada {

class MarkerGlyphs : public QWidget
{
    Q_OBJECT
public:
    static constexpr int GlyphWidth = 9;
    static constexpr int GlyphHeight = 10;

    MarkerGlyphs(EditorModel& model, QWidget* parent);

    // The strip's x of glyph i's left (its display pixel: the strip starts 4 pixels left of the
    // display's column 0).
    static int GlyphLeft(std::int32_t pixel) { return pixel; }
    // The marker whose glyph is under x (the selected one first), 0 for none.
    std::int32_t MarkerAt(int x) const;

signals:
    // The model changed through the pointer.
    void Edited();
    // The selected marker's menu, at a global point.
    void MenuRequested(const QPoint& global);
    // A drag went `pixels` past the display's left (negative) or right edge.
    void DraggedPast(int pixels);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    EditorModel& m_model;
};

} // namespace mevrada
