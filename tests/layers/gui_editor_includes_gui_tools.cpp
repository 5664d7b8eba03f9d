// Compiled as a source of gui/editor: the list tools' views beside it are out of reach, so this
// file must not compile.
#include "gui/editor/marker_panel.h"
#include "gui/tools/info_panel.h"

int LayerProbe()
{
    return mevrada::CollapsiblePanel::HeaderHeight + static_cast<int>(sizeof(mevrada::InfoPanel));
}
