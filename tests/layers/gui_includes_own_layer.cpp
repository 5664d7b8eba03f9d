// Compiled as a source of the GUI base: its own headers and the core are in reach.
#include "editor/time_text.h"
#include "gui/widgets.h"

int LayerProbe()
{
    return mevrada::CollapsiblePanel::HeaderHeight +
           static_cast<int>(mevrada::FramesToHundredths(1, mevrada::FrameDuration()));
}
