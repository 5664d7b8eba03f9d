// Compiled as a source of editor/gui: the GUI base and the core are in reach.
#include "editor/gui/marker_panel.h"
#include "editor/time_text.h"
#include "gui/widgets.h"

int LayerProbe()
{
    return mevrada::CollapsiblePanel::HeaderHeight +
           static_cast<int>(mevrada::FramesToHundredths(1, mevrada::FrameDuration()));
}
