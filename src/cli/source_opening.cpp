/*
 * Opens a source for the commands: the analysis fills the data, then the gain scan walks the
 * frames and fills the profile. Messages about failures are written here, so a caller can simply
 * pass the status on.
 */
#include "cli/source_opening.h"

#include "analysis/analyser.h"
#include "cli/terminal_progress.h"

namespace mevrada::cli {

bool AnalyseListFile(const std::string& path, AnalysisFile& file, MPEGData& data, Output& output,
                     std::string* reason)
{
    AnalysisProblem problem;
    if (AnalyseFile(file, path, data, problem) == ValidMpegFile)
        return true;
    output.Err << path << ": " << problem.Reason << '\n';
    if (reason != nullptr)
        *reason = problem.Reason;
    return false;
}

int OpenSource(const std::string& path, AnalysisFile& file, MPEGData& data,
               GainProfileData& profile, Output& output, std::string* reason)
{
    if (!AnalyseListFile(path, file, data, output, reason))
        return ExitFailed;
    GainScanResult result;
    {
        // The inner block ends the progress display before any of the messages below is written.
        TerminalProgress progress(output, "scanning");
        result = RunGainScan(file, data, profile, progress);
    }
    // A cancelled scan leaves the caller's reason untouched, unlike the failures.
    if (result == GainScanResult::Cancelled) {
        output.Err << path << ": scan cancelled\n";
        return ExitCancelled;
    }
    if (result != GainScanResult::Completed) {
        output.Err << path << ": the frames could not be read to the end\n";
        if (reason != nullptr)
            *reason = "the frames could not be read to the end";
        return ExitFailed;
    }
    return ExitOk;
}

} // namespace mevrada::cli
