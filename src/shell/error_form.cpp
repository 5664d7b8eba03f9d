/*
 * Builds the error report dialog: a read-only text box for the report, a clickable support address
 * and an OK button. The constructor leaves the text box empty. Escape and OK both end the dialog
 * as accepted, while a click on the address opens a mail link through the dialog provider.
 */
#include "shell/error_form.h"
#include "shell/contact.h"

#include "gui/dialog_provider.h"
#include "gui/guard.h"
#include "gui/widgets.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace mevrada {

TErrorForm::TErrorForm(DialogProvider& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("ErrorForm"));
    setWindowTitle(tr("Error Report..."));

    auto* reportLabel = new QLabel(tr("Error Report:"), this);
    ErrorText = new QPlainTextEdit(this);
    ErrorText->setObjectName(QStringLiteral("ErrorText"));
    // Blocks editing but still allows selecting and copying, which the user needs to paste the
    // report into a mail.
    ErrorText->setReadOnly(true);
    ErrorText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ErrorText->setToolTip(tr("Error Information"));
    ErrorText->setFixedSize(380, 110);
    auto* sendLabel =
        new QLabel(tr("Please Email this Error Report with Details of Your Actions to:"), this);
    LblEmail = new ClickableLabel(SupportEmail(), this);
    LblEmail->setObjectName(QStringLiteral("LblEmail"));
    connect(LblEmail, &ClickableLabel::Clicked, this,
            [this] { Guarded([&] { LblEmailClick(); }); });

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 14, 20, 12);
    body->setSpacing(6);
    body->addWidget(reportLabel);
    body->addWidget(ErrorText);
    body->addSpacing(4);
    body->addWidget(sendLabel);
    body->addWidget(LblEmail);
    body->addSpacing(8);
    body->addWidget(ok, 0, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateWhiteHeader(tr("Error Report"), tr("Please Email this Report"), this));
    layout->addLayout(body);
    // Fits the dialog to its contents and prevents resizing; the text box has a fixed size too, so
    // long reports scroll.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TErrorForm::keyPressEvent(QKeyEvent* event)
{
    // OK is also the cancel button: Escape closes the report with OK.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        accept();
        return;
    }
    // Needed for the remaining keys, such as Enter, which QDialog turns into a press of the
    // default button.
    QDialog::keyPressEvent(event);
}

void TErrorForm::LblEmailClick()
{
    // The link carries the address alone, with no subject or body, so the report text has to be
    // copied into the mail by hand.
    m_dialogs.OpenUrl(QUrl(QStringLiteral("mailto:") + SupportEmail()));
}

} // namespace mevrada
