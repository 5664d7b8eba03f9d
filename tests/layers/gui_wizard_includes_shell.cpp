// Compiled as a source of gui/wizard: the main window above it is out of reach, so this file
// must not compile.
#include "gui/wizard/save_wizard_form.h"
#include "shell/main_form.h"

int LayerProbe()
{
    return static_cast<int>(sizeof(mevrada::TMevradaForm)) +
           static_cast<int>(sizeof(mevrada::SaveRequest));
}
