#pragma once
#include "analysis/analysis_file.h"
#include "analysis/gain_scan.h"
#include "analysis/mpeg_data.h"
#include "base/progress.h"

#include <QDialog>
#include <QTimer>

#include <cstdint>

class QProgressBar;
class QPushButton;

namespace mevrada {

// The modal window in which the gain scan of a newly opened file runs. The scan starts once per
// showing, when the window is up; Cancel (or Escape) sets ScanCancelled, which the scan polls;
// Timer1's first tick after the scan closes the window, with the cancel result when the scan
// was cancelled or the file could not be read.
class TProgressForm : public QDialog, public Progress
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent);

    // Shows the window modally and scans `data`'s file into `profile` (RunGainScan).
    GainScanResult RunScan(AnalysisFile& file, MPEGData& data, GainProfileData& profile);
    bool Scanning() const { return m_scanning; }

    void SetPosition(int percent) override;
    bool CancelRequested() override { return ScanCancelled == 1; }

    QProgressBar* ProgressBar1;
    QPushButton* cmdCancel;
    QTimer Timer1;
    std::uint8_t ScanCancelled = 0;

public slots:
    // Closing the window by any other way than its timer (Escape, the window manager) cancels.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormActivate();
    void cmdCancelClick();
    void Timer1Timer();

    AnalysisFile* m_file = nullptr;
    MPEGData* m_data = nullptr;
    GainProfileData* m_profile = nullptr;
    GainScanResult m_result = GainScanResult::Failed;
    bool m_started = false;
    bool m_scanning = false;
};

} // namespace mevrada
