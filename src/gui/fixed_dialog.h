#pragma once
#include <Qt>

class QAbstractButton;
class QDialog;

namespace mevrada {

// The window flags of the program's fixed-size modal windows: a title bar with a close button
// only (QDialog turns the close button into reject(), the window's Cancel). Without minimise and
// maximise buttons: a minimised modal window would leave the program unreachable.
inline constexpr Qt::WindowFlags FixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
    Qt::MSWindowsFixedSizeDialogHint;

// Window managers that offer minimise and maximise anyway (on the title bar's menu, by a key):
// the modal window goes back to its normal state at once.
void KeepNormal(QDialog* dialog);

// Enter and Return on the focused button click it, as Space does, even when the button is not
// the dialog's default (Enter in a field keeps its own meaning there).
void EnterClicks(QAbstractButton* button);

} // namespace mevrada
