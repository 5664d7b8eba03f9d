/*
 * Shows the progress of a directory scan as one terminal line that is written over itself, and
 * reports skipped folders. m_show is fixed in the constructor and says whether the line may
 * appear. m_shown records that it has appeared, so the destructor and the warnings send the erase
 * sequence only then.
 */
#include "cli/scan_report.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <ostream>

namespace mevrada::cli {

CliScanReport::CliScanReport(Output& output, bool quiet, std::string command)
    : m_output(output), m_show(output.ErrIsTerminal && !quiet), m_command(std::move(command))
{
}

CliScanReport::~CliScanReport()
{
    if (m_shown)
        m_output.Err << "\r\033[K" << std::flush;
}

void CliScanReport::EntryFound(const std::string&, int count)
{
    // Every 256 entries is often enough for the eye and cheap for a folder of 100,000.
    if (m_show && count % 256 == 1) {
        m_output.Err << "\rFinding files... " << count << std::flush;
        m_shown = true;
    }
}

// Warnings do not depend on m_show, so they are written in quiet mode too. A progress line is
// erased first, or the warning would be written over it and leave its tail.
void CliScanReport::FolderSkipped(const std::string& folder, const std::string& reason)
{
    m_output.Err << (m_shown ? "\r\033[K" : "") << "mevrada-cli " << m_command
                 << ": skipped folder " << folder << ": " << reason << '\n';
}

std::string FolderError(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return std::strerror(errno);
    ::closedir(dir);
    return {};
}

} // namespace mevrada::cli
