#pragma once
// The small modal window in which a long operation runs: a bar and a Cancel button. The
// operation starts once the window is up and polls the window (a Progress) between its steps;
// Cancel, Escape and the title bar's close button all ask it to stop. The window closes itself
// when the operation has ended.

#include "base/progress.h"

#include <QDialog>
#include <QTimer>

#include <functional>

class QProgressBar;
class QPushButton;

namespace mevrada {

class ProgressWindow : public QDialog, public Progress
{
    Q_OBJECT
public:
    ProgressWindow(QWidget* parent, const QString& objectName, const QString& title);

    // Shows the window modally and runs `operation` once the window is up. The window closes
    // (Timer1's first tick after the end) with Accepted when the operation returned true and was
    // not cancelled, else with Rejected. Returns the result of exec().
    int RunModal(std::function<bool()> operation);
    bool Running() const { return m_running; }

    void SetPosition(int percent) override;
    bool CancelRequested() override { return Cancelled; }

    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;
    QTimer Timer1;
    // Set by Cancel (or Escape, or closing the window) during the current showing.
    bool Cancelled = false;

public slots:
    // Closing the window by any other way than its timer (Escape, the window manager) cancels.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Start();
    void Finish();

    std::function<bool()> m_operation;
    bool m_succeeded = false;
    bool m_started = false;
    bool m_running = false;
};

} // namespace mevrada
