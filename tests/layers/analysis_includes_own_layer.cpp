// Compiled as a source of the analysis layer: its own headers and those below it are in reach.
#include "analysis/mpeg_tables.h"
#include "base/file_names.h"

int LayerProbe()
{
    return mevrada::ShortenName("a", mevrada::NameForm::Short).size() > 0 ? 1 : 0;
}
