// Compiled as a source of gui/editor: the save wizard beside it is out of reach, so this file
// must not compile.
#include "gui/editor/marker_panel.h"
#include "gui/wizard/save_wizard_form.h"

int LayerProbe()
{
    return mevrada::CollapsiblePanel::HeaderHeight + static_cast<int>(sizeof(mevrada::SaveRequest));
}
