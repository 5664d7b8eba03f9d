// Compiled as a source of gui/tools: the GUI base and the core are in reach.
#include "editor/time_text.h"
#include "gui/tools/info_panel.h"
#include "gui/widgets.h"

int LayerProbe()
{
    return static_cast<int>(sizeof(mevrada::InfoPanel)) +
           static_cast<int>(mevrada::FramesToHundredths(1, mevrada::FrameDuration()));
}
