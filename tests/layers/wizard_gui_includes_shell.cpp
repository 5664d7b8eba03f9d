// Compiled as a source of wizard/gui: the main window above it is out of reach, so this file
// must not compile.
#include "shell/work_area.h"
#include "wizard/gui/save_wizard_form.h"

int LayerProbe()
{
    return mevrada::WorkArea::ClientWidth + static_cast<int>(sizeof(mevrada::SaveRequest));
}
