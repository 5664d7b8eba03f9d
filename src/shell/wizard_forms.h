#pragma once
#include <QDialog>

namespace mevrada {

// The split wizard: divides the open file into sections of one size. Its pages arrive with the
// editor's markers and sections.
class TSplitWizardForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSplitWizardForm(QWidget* parent);
};

// The save wizard: the option pages and the run of every tool's jobs. Its pages arrive with the
// job engine.
class TSaveWizardForm : public QDialog
{
    Q_OBJECT
public:
    explicit TSaveWizardForm(QWidget* parent);
};

} // namespace mevrada
