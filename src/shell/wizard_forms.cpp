#include "shell/wizard_forms.h"

namespace mevrada {

namespace {
// A fixed dialog without title-bar buttons: only its own buttons close it.
constexpr Qt::WindowFlags FixedDialogFlags =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint;
} // namespace

TSaveWizardForm::TSaveWizardForm(QWidget* parent) : QDialog(parent, FixedDialogFlags)
{
    setObjectName(QStringLiteral("SaveWizardForm"));
    setFixedSize(385, 334);
}

} // namespace mevrada
