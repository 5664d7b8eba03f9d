// Compiled as a source of the GUI base: the Visual Editor's views above it are out of reach
// although their folder lies inside the base's, so this file must not compile.
#include "gui/editor/marker_panel.h"
#include "gui/widgets.h"

int LayerProbe()
{
    return mevrada::CollapsiblePanel::HeaderHeight;
}
