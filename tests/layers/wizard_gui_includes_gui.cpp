// Compiled as a source of wizard/gui: the GUI base and the core are in reach.
#include "gui/fixed_dialog.h"
#include "wizard/gui/save_wizard_form.h"
#include "wizard/save_pages.h"

int LayerProbe()
{
    return static_cast<int>(mevrada::PageSequence(mevrada::SaveTool::Batch, false).size()) +
           static_cast<int>(mevrada::FixedDialogFlags.toInt());
}
