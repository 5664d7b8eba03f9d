#pragma once
#include <QDialog>
#include <QTimer>

#include <cstdint>

class QProgressBar;
class QPushButton;

namespace mevrada {

// The modal window in which the gain scan of a newly opened file runs. Cancel (or Escape) sets
// ScanCancelled, which the scan polls; Timer1's first tick after the scan closes the window,
// with the cancel result when the scan was cancelled.
class TProgressForm : public QDialog
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent);

    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;
    QTimer Timer1;
    std::uint8_t ScanCancelled = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void cmdCancelClick();
    void Timer1Timer();
};

} // namespace mevrada
