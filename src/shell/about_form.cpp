/*
 * Builds the about dialog as a stack: white header, version line, clickable web address and OK
 * button. A click on the address goes through LblWebClick to the DialogProvider given to the
 * constructor, which must therefore outlive the form; OK just accepts the dialog.
 */
#include "shell/about_form.h"
#include "shell/contact.h"

#include "gui/dialog_provider.h"
#include "gui/guard.h"
#include "gui/widgets.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

namespace mevrada {

TAboutMeForm::TAboutMeForm(DialogProvider& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint), m_dialogs(dialogs)
{
    setObjectName(QStringLiteral("AboutMeForm"));
    setWindowTitle(tr("About..."));

    auto* version = new QLabel(tr("Mevrada - Version 2.0"), this);
    auto* visit = new QLabel(tr("For the latest version of Mevrada, please visit:"), this);
    LblWeb = new ClickableLabel(WebSiteText(), this);
    LblWeb->setObjectName(QStringLiteral("LblWeb"));
    connect(LblWeb, &ClickableLabel::Clicked, this, [this] { Guarded([&] { LblWebClick(); }); });

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(20, 16, 20, 12);
    body->setSpacing(6);
    body->addWidget(version);
    body->addSpacing(8);
    body->addWidget(visit);
    body->addWidget(LblWeb);
    body->addSpacing(12);
    body->addWidget(ok, 0, Qt::AlignRight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(CreateWhiteHeader(tr("Mevrada 2.0"), tr("Visual MP3 Editing"), this));
    layout->addLayout(body);
    // The dialog takes its size from the layout and cannot be resized, so longer translations
    // widen it instead of being cut.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TAboutMeForm::LblWebClick()
{
    m_dialogs.OpenUrl(QUrl(WebSiteText()));
}

} // namespace mevrada
