#pragma once
#include <QDialog>

namespace mevrada {

// The save wizard: the option pages and the run of every tool's jobs. Its pages arrive with the
// job engine.
class TSaveWizardForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSaveWizardForm(QWidget* parent);
};

} // namespace mevrada
