// Compiled as a source of gui/wizard: the Visual Editor's views beside it are out of reach, so
// this file must not compile.
#include "gui/editor/marker_panel.h"
#include "gui/wizard/save_wizard_form.h"

int LayerProbe()
{
    return mevrada::CollapsiblePanel::HeaderHeight + static_cast<int>(sizeof(mevrada::SaveRequest));
}
