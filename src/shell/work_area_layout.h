#pragma once
// Places the main window's panels in its work area for the current font.

class QMainWindow;
class QScrollArea;
class QWidget;

namespace mevrada {

// Every panel keeps its designed place and size (work_area.h) as long as its contents fit; when
// a larger font needs more room, the panels grow, those beside and below them move along, and the
// work area grows with them. The level display and its glyph row keep their pixel sizes.
// Call it once all panels of the work area are built, before the window is shown.
void FitWorkArea(QWidget* workArea);

// The window's central widget: a frameless scroll area holding the work area. It scrolls only
// when the screen's free area is smaller than the window (a large font, a 2x scale on a small
// screen); otherwise it shows the whole work area.
QScrollArea* ScrollingWorkArea(QMainWindow& window, QWidget* workArea);

// Sizes `window` to its work area, or to the free area of its screen where that is smaller.
void FitWindowToScreen(QMainWindow& window, QScrollArea& scroller, const QWidget& workArea);

} // namespace mevrada
