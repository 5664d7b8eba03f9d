#pragma once
#include "analysis/analysis_file.h"
#include "analysis/gain_scan.h"
#include "analysis/mpeg_data.h"
#include "gui/progress_window.h"

namespace mevrada {

// The progress window in which the gain scan of a newly opened file runs. It closes with the
// cancel result when the scan was cancelled or did not complete.
class TProgressForm : public ProgressWindow
{
    Q_OBJECT
public:
    explicit TProgressForm(QWidget* parent);

    // Shows the window modally and scans `data`'s file into `profile` (RunGainScan).
    GainScanResult RunScan(AnalysisFile& file, MPEGData& data, GainProfileData& profile);
};

} // namespace mevrada
