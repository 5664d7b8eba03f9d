#include "gui/progress_window.h"

#include "gui/fixed_dialog.h"
#include "gui/guard.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

namespace mevrada {

ProgressWindow::ProgressWindow(QWidget* parent, const QString& objectName, const QString& title)
    : QDialog(parent, FixedDialogFlags)
{
    setObjectName(objectName);
    setWindowTitle(title);
    KeepNormal(this);
    setFixedSize(218, 94);
    setModal(true);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setGeometry(12, 16, 194, 18);

    cmdCancel = new QPushButton(tr("&Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(64, 52, 90, 28);
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Cancelled = true; });

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1);
    connect(&Timer1, &QTimer::timeout, this, [this] { Guarded([&] { Finish(); }); });
}

int ProgressWindow::RunModal(std::function<bool()> operation)
{
    m_operation = std::move(operation);
    m_succeeded = false;
    m_started = false;
    Cancelled = false;
    ProgressBar1->setValue(0);
    const int result = exec();
    m_operation = nullptr;
    return result;
}

void ProgressWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once per showing, after the window is up (its own events are let through by the
    // operation's calls to ProcessMessages).
    if (m_started)
        return;
    m_started = true;
    QTimer::singleShot(0, this, [this] { Guarded([&] { Start(); }); });
}

void ProgressWindow::Start()
{
    if (!m_operation) {
        Timer1.start();
        return;
    }
    m_running = true;
    try {
        m_succeeded = m_operation();
    } catch (...) {
        // Whatever went wrong, the window must not stay up with no one to close it; the
        // failure travels on to whoever handles it.
        m_running = false;
        Timer1.start();
        throw;
    }
    m_running = false;
    ProgressBar1->setValue(0);
    Timer1.start();
}

void ProgressWindow::SetPosition(int percent)
{
    ProgressBar1->setValue(percent);
}

void ProgressWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape presses Cancel: the operation stops, and its end closes the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdCancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ProgressWindow::reject()
{
    cmdCancel->click();
}

void ProgressWindow::Finish()
{
    Timer1.stop();
    done(m_succeeded && !Cancelled ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace mevrada
