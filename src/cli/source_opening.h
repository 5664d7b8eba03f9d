#pragma once
// Opening a source given on the command line: the analysis, and for the commands that cut it
// the gain scan.

#include <string>

#include "analysis/analysis_file.h"
#include "analysis/gain_scan.h"
#include "analysis/mpeg_data.h"
#include "cli/command.h"

namespace mevrada::cli {

// Analyses path as the editor does when it opens a file: the analysis, then the gain scan, which
// gives the frame count that positions run to and the average gain that automatic
// normalisation starts from. The scan shows its progress on a terminal and stops on Ctrl-C.
// Returns ExitOk, ExitFailed (the reason written to err) or ExitCancelled.
// `reason`, when given, receives the reason of a failure.
int OpenSource(const std::string& path, AnalysisFile& file, MPEGData& data,
               GainProfileData& profile, Output& output, std::string* reason = nullptr);

// Analyses a file given on the command line. false, with "FILE: reason" written, when it is not
// MPEG audio or cannot be read (the reason is the system's when there is one, and is also put
// into `reason` when given).
bool AnalyseListFile(const std::string& path, AnalysisFile& file, MPEGData& data, Output& output,
                     std::string* reason = nullptr);

} // namespace mevrada::cli
