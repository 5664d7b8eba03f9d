#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace mevrada {

// Where a window of the given client size goes so that it stands over the centre of the main
// window: mainPos is the main window's outer top-left corner, mainClient its client size. When
// the window would reach past the right or bottom edge of the screen it is centred on the
// screen instead. Either way it is kept inside the screen (KeptInside).
QPoint CentredPosition(QPoint mainPos, QSize mainClient, QSize formClient, QRect screen);

// `pos` moved as little as needed for a window of `size` to lie inside `screen`; a window larger
// than the screen keeps its top-left corner (and title bar) on it.
QPoint KeptInside(QPoint pos, QSize size, QRect screen);

// Moves form to CentredPosition over main, inside the available area of main's screen.
void CentreOverMain(const QWidget* main, QWidget* form);

} // namespace mevrada
