// Compiled as a source of gui/tools: the save wizard beside it is out of reach, so this file
// must not compile.
#include "gui/tools/info_panel.h"
#include "gui/wizard/save_wizard_form.h"

int LayerProbe()
{
    return static_cast<int>(sizeof(mevrada::InfoPanel)) +
           static_cast<int>(sizeof(mevrada::SaveRequest));
}
