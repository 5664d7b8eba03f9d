/*
 * Runs a gain scan inside a modal dialog and returns its result to the caller of RunScan. RunScan
 * stores its arguments and enters exec(); showEvent then queues FormActivate, which runs the scan
 * to its end with this object as the progress target. Timer1 afterwards calls done(), which lets
 * exec() and then RunScan return. The stored pointers are set only while RunScan is active, and
 * cancelling merely raises a flag.
 */
#include "shell/progress_form.h"

#include "gui/guard.h"

#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>

namespace mevrada {

// Customised hints with only a title leave out the close button.
TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("ProgressForm"));
    setWindowTitle(tr("Processing MP3..."));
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
    connect(cmdCancel, &QPushButton::clicked, this, [this] { Guarded([&] { cmdCancelClick(); }); });

    Timer1.setObjectName(QStringLiteral("Timer1"));
    Timer1.setInterval(1);
    connect(&Timer1, &QTimer::timeout, this, [this] { Guarded([&] { Timer1Timer(); }); });
}

GainScanResult TProgressForm::RunScan(AnalysisFile& file, MPEGData& data, GainProfileData& profile)
{
    m_file = &file;
    m_data = &data;
    m_profile = &profile;
    // Failed is the starting value, so a window that closes before a scan has finished never
    // reports success.
    m_result = GainScanResult::Failed;
    // Cleared for each run, so the same dialog can be used for one file after another.
    m_started = false;
    ScanCancelled = 0;
    exec();
    m_file = nullptr;
    m_data = nullptr;
    m_profile = nullptr;
    return m_result;
}

void TProgressForm::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Once per showing, after the window is up (its own events are let through by the scan).
    if (m_started)
        return;
    m_started = true;
    // The zero delay lets showing finish first; called directly, the scan would block inside the
    // show event.
    QTimer::singleShot(0, this, [this] { Guarded([&] { FormActivate(); }); });
}

void TProgressForm::FormActivate()
{
    // With nothing to scan, the timer is started right away so that the window closes itself.
    if (m_file == nullptr || m_data == nullptr || m_profile == nullptr) {
        Timer1.start();
        return;
    }
    m_scanning = true;
    ScanCancelled = 0;
    m_result = GainScanResult::Failed;
    try {
        m_result = RunGainScan(*m_file, *m_data, *m_profile, *this);
    } catch (...) {
        // Whatever went wrong, the window must not stay up with no one to close it.
        m_scanning = false;
        Timer1.start();
        // The rethrown exception reaches the guard around the queued call, while the timer started
        // above still closes the window with m_result left at Failed.
        throw;
    }
    m_scanning = false;
    ProgressBar1->setValue(0);
    Timer1.start();
}

void TProgressForm::SetPosition(int percent)
{
    ProgressBar1->setValue(percent);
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

void TProgressForm::reject()
{
    // QDialog::reject is not called, so the window stays up until Timer1 closes it.
    cmdCancel->click();
}

void TProgressForm::cmdCancelClick()
{
    ScanCancelled = 1;
}

void TProgressForm::Timer1Timer()
{
    // The timer repeats, so it is stopped before the dialog ends.
    Timer1.stop();
    // A cancel wins even over a completed scan: the dialog is then rejected, though m_result keeps
    // its value.
    const bool ok = ScanCancelled != 1 && m_result == GainScanResult::Completed;
    done(ok ? QDialog::Accepted : QDialog::Rejected);
}

} // namespace mevrada
