/*
 * Lays out the wizard's button row beneath a horizontal rule and gives the buttons their keyboard
 * behaviour and common width. No clicks are connected here; users of the row reach the buttons
 * through its public pointers.
 */
#include "gui/wizard/wizard_buttons.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace mevrada {

TWizardButtons::TWizardButtons(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 0, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(WizardRule(this));
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    Wizard_Help = new QPushButton(QStringLiteral("Help"), this);
    Wizard_Help->setObjectName(QStringLiteral("Wizard_Help"));
    Wizard_Back = new QPushButton(QStringLiteral("< &Back"), this);
    Wizard_Back->setObjectName(QStringLiteral("Wizard_Back"));
    Wizard_Next = new QPushButton(QStringLiteral("&Next >"), this);
    Wizard_Next->setObjectName(QStringLiteral("Wizard_Next"));
    Wizard_Cancel = new QPushButton(QStringLiteral("Cancel"), this);
    Wizard_Cancel->setObjectName(QStringLiteral("Wizard_Cancel"));
    // Enter presses Next wherever the focus is; Escape is Cancel (reject).
    for (QPushButton* button : {Wizard_Help, Wizard_Back, Wizard_Cancel})
        button->setAutoDefault(false);
    // In a QDialog a focused auto-default button takes over Enter, so this holds only because the
    // other three have that switched off above.
    Wizard_Next->setDefault(true);
    // Next's widest caption decides the width of all four.
    const int width =
        std::max(75, Wizard_Next->fontMetrics().horizontalAdvance(QStringLiteral("Resume >")) + 24);
    // The width is the caption plus 24 pixels, but at least 75: a 40 pixel caption gives 75, a 60
    // pixel one 84. Fixing it now keeps the row from shifting when Next changes its caption.
    for (QPushButton* button : {Wizard_Help, Wizard_Back, Wizard_Next, Wizard_Cancel})
        button->setMinimumWidth(width);
    buttons->addWidget(Wizard_Help);
    buttons->addStretch();
    buttons->addWidget(Wizard_Back);
    buttons->addWidget(Wizard_Next);
    // Comes on top of the row's own spacing, setting Cancel further from Next than Back is.
    buttons->addSpacing(6);
    buttons->addWidget(Wizard_Cancel);
    layout->addLayout(buttons);
}

// The parent owns the line; the caller still has to place it in a layout.
QFrame* WizardRule(QWidget* parent)
{
    auto* rule = new QFrame(parent);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

} // namespace mevrada
