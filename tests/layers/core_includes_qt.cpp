// Compiled as a source of each core layer and of the command-line tool, on the terms of
// core_includes_gui.cpp: the base layer and Qt's headers are in reach, so the failure of that
// file comes from the GUI include alone.
#include "base/file_names.h"

#include <QWidget>

int LayerProbe()
{
    return static_cast<int>(sizeof(QWidget)) +
           static_cast<int>(mevrada::ShortenName("a", mevrada::NameForm::Short).size());
}
