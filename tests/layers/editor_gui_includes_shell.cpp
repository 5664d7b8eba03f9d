// Compiled as a source of editor/gui: the shell above it (the main window) is out of reach, so
// this file must not compile.
#include "gui/widgets.h"
#include "shell/work_area.h"

int LayerProbe()
{
    return mevrada::WorkArea::ClientWidth + mevrada::CollapsiblePanel::HeaderHeight;
}
