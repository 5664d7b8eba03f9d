#pragma once
// Places the main window's panels in its work area for the current font.

class QWidget;

namespace mevrada {

// Every panel keeps its designed place and size (work_area.h) as long as its contents fit; when
// a larger font needs more room, the panels grow, those beside and below them move along, and the
// work area grows with them. The level display and its glyph row keep their pixel sizes.
// Call it once all panels of the work area are built, before the window is shown.
void FitWorkArea(QWidget* workArea);

} // namespace mevrada
