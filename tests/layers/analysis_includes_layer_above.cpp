// Compiled as a source of the analysis layer: a header of the editor layer above it is out of
// reach, so this file must not compile.
#include "analysis/mpeg_tables.h"
#include "editor/time_text.h"

int LayerProbe()
{
    return static_cast<int>(mevrada::FramesToHundredths(1, mevrada::FrameDuration()));
}
