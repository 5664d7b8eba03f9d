/*
 * Sets up the save wizard as an empty dialog of a fixed size.
 */
#include "shell/wizard_forms.h"

#include "gui/fixed_dialog.h"

namespace mevrada {

TSaveWizardForm::TSaveWizardForm(QWidget* parent) : QDialog(parent, FixedDialogFlags)
{
    setObjectName(QStringLiteral("SaveWizardForm"));
    setFixedSize(385, 334);
}

} // namespace mevrada
