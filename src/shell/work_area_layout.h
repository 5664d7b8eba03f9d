#pragma once
// Places the main window's panels in its work area for the current font.

#include <QSize>

class QMainWindow;
class QScrollArea;
class QWidget;

namespace mevrada {

// Every panel keeps its designed place and size (work_area.h) as long as its contents fit; when
// a larger font needs more room, the panels grow, those beside and below them move along, and the
// work area grows with them. The level display takes the room its panel gains.
// Call it once all panels of the work area are built, before the window is shown.
//
// `room` is the space the window gives the work area. Where it is larger than the designed
// layout, the upper panels of the Visual Editor and the two lists take the extra width and
// height (the level display grows with them); every other panel keeps its size, the lower panels
// stay under the upper ones, the information panel at the right edge with its sections beside
// the rows they belong to.
void FitWorkArea(QWidget* workArea, QSize room = QSize());

// Keeps the work area filling the scroll area's viewport as the window grows and shrinks (never
// smaller than its designed size: the scroll bars show the rest).
void KeepWorkAreaFilling(QScrollArea& scroller, QWidget* workArea);

// The window's central widget: a frameless scroll area holding the work area. It scrolls only
// when the screen's free area is smaller than the window (a large font, a 2x scale on a small
// screen); otherwise it shows the whole work area.
QScrollArea* ScrollingWorkArea(QMainWindow& window, QWidget* workArea);

// Sizes `window` to its work area, or to the free area of its screen where that is smaller.
void FitWindowToScreen(QMainWindow& window, QScrollArea& scroller, const QWidget& workArea);

} // namespace mevrada
