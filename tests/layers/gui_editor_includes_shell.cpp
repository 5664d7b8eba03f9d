// Compiled as a source of gui/editor: the shell above it (the main window) is out of reach, so
// this file must not compile.
#include "gui/widgets.h"
#include "shell/main_form.h"

int LayerProbe()
{
    return static_cast<int>(sizeof(mevrada::TMevradaForm)) +
           mevrada::CollapsiblePanel::HeaderHeight;
}
