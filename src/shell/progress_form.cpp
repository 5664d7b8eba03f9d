#include "shell/progress_form.h"

#include "shell/guard.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

namespace mevrada {

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(tr("Processing MP3..."));
    setFixedSize(218, 94);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(12, 16, 194, 18);

    cmdCancel = new QPushButton(tr("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(64, 52, 90, 28);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Guarded([&] { cmdCancelClick(); }); });

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1);
    connect(&Timer1, &QTimer::timeout, this, [this] { Guarded([&] { Timer1Timer(); }); });
}

void TProgressForm::keyPressEvent(QKeyEvent* event)
{
    // Escape presses Cancel: the scan stops, and its end closes the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TProgressForm::cmdCancelClick()
{
    ScanCancelled = 1;
}

void TProgressForm::Timer1Timer()
{
    Timer1.stop();
    done(ScanCancelled == 1 ? QDialog::Rejected : QDialog::Accepted);
}

} // namespace mevrada
