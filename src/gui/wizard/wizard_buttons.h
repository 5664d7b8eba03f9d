#pragma once
// The save wizard's button row under a rule: Help at the left; Back, Next (which becomes Start,
// Pause, Resume and Done) and Cancel at the right, all as wide as Next's widest caption.

#include <QWidget>

class QFrame;
class QPushButton;

namespace mevrada {

class TWizardButtons final : public QWidget
{
    Q_OBJECT
public:
    explicit TWizardButtons(QWidget* parent);

    QPushButton* Wizard_Help;
    QPushButton* Wizard_Back;
    QPushButton* Wizard_Next;
    QPushButton* Wizard_Cancel;
};

// A sunken horizontal line between the header band, the pages and the buttons.
QFrame* WizardRule(QWidget* parent);

} // namespace mevrada
