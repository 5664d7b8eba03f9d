#pragma once
// The directory scan of catalog and batch on the terminal: "Finding files... N" on stderr when it
// is a terminal, skipped folders as warnings, Ctrl-C as cancel.

#include "cli/command.h"
#include "cli/terminal_progress.h"
#include "wizard/directory_scan.h"

namespace mevrada::cli {

class CliScanReport final : public ScanReport
{
public:
    CliScanReport(Output& output, bool quiet, std::string command);
    ~CliScanReport() override;

    void EntryFound(const std::string& name, int count) override;
    void FolderSkipped(const std::string& folder, const std::string& reason) override;
    bool CancelRequested() override { return Interrupted(); }

private:
    Output& m_output;
    bool m_show;
    std::string m_command;
    bool m_shown = false;
};

// Opens the folder to see that it can be listed; "" or the system's reason.
std::string FolderError(const std::string& folder);

} // namespace mevrada::cli
