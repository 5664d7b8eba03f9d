#pragma once
#include <Qt>

namespace mevrada {

// The window flags of the program's fixed-size modal windows: a title bar without minimise or
// maximise buttons (a minimised modal window would leave the program unreachable), and a close
// button that acts as the window's Cancel.
inline constexpr Qt::WindowFlags FixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;

} // namespace mevrada
