// Compiled as a source of gui/editor: the GUI base and the core are in reach.
#include "editor/time_text.h"
#include "gui/editor/marker_panel.h"
#include "gui/widgets.h"

int LayerProbe()
{
    return mevrada::CollapsiblePanel::HeaderHeight +
           static_cast<int>(mevrada::FramesToHundredths(1, mevrada::FrameDuration()));
}
