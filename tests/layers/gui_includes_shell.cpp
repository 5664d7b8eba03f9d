// Compiled as a source of the GUI base: the main window at the top is out of reach, so this
// file must not compile.
#include "gui/widgets.h"
#include "shell/main_form.h"

int LayerProbe()
{
    return static_cast<int>(sizeof(mevrada::TMevradaForm)) +
           mevrada::CollapsiblePanel::HeaderHeight;
}
