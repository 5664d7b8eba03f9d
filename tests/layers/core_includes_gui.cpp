// Compiled as a source of each core layer and of the command-line tool, with Qt's headers in
// reach: the GUI base is still out of reach, so this file must not compile.
#include "base/file_names.h"
#include "gui/widgets.h"

int LayerProbe()
{
    return mevrada::CollapsiblePanel::HeaderHeight +
           static_cast<int>(mevrada::ShortenName("a", mevrada::NameForm::Short).size());
}
