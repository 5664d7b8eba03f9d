/*
 * Runs the gain scan inside the modal progress window and hands its outcome to the caller.
 */
#include "gui/editor/progress_form.h"

namespace mevrada {

TProgressForm::TProgressForm(QWidget* parent)
    : ProgressWindow(parent, QStringLiteral("ProgressForm"), tr("Processing MP3..."))
{
}

GainScanResult TProgressForm::RunScan(AnalysisFile& file, MPEGData& data, GainProfileData& profile)
{
    // Starts as Cancelled, so that a scan which assigns no outcome does not count as completed.
    GainScanResult result(GainScanResult::Cancelled);
    RunModal([&] {
        result = RunGainScan(file, data, profile, *this);
        return result == GainScanResult::Completed;
    });
    return result;
}

} // namespace mevrada
