// Compiled as a source of gui/wizard: the GUI base and the core are in reach.
#include "gui/fixed_dialog.h"
#include "gui/wizard/save_wizard_form.h"
#include "wizard/save_pages.h"

int LayerProbe()
{
    return static_cast<int>(mevrada::PageSequence(mevrada::SaveTool::Batch, false).size()) +
           static_cast<int>(mevrada::FixedDialogFlags.toInt());
}
