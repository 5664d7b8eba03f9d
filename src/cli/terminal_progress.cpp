/*
 * Turns Ctrl-C into a flag that long operations poll, and draws their progress as one stderr line
 * that is rewritten in place when the percentage changes.
 */
#include "cli/terminal_progress.h"

#include <algorithm>
#include <csignal>
#include <ostream>

namespace mevrada::cli {
namespace {

// A volatile sig_atomic_t is a type that a signal handler may portably write.
volatile std::sig_atomic_t g_interrupted = 0;

extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
}

} // namespace

void InstallInterruptHandler()
{
    struct sigaction action
    {
    };
    action.sa_handler = OnInterrupt;
    // SA_RESETHAND: the handler serves once; the next Ctrl-C has the default effect.
    action.sa_flags = SA_RESETHAND;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
}

bool Interrupted()
{
    return g_interrupted != 0;
}

TerminalProgress::TerminalProgress(Output& output, std::string label)
    : m_output(output), m_label(std::move(label))
{
}

TerminalProgress::~TerminalProgress()
{
    // The 6 extra blanks cover the longest tail, " 100 %": a space, at most three digits, a space
    // and the sign.
    if (m_output.ErrIsTerminal && m_shown >= 0)
        m_output.Err << '\r' << std::string(m_label.size() + 6, ' ') << '\r' << std::flush;
}

void TerminalProgress::SetPosition(int percent)
{
    percent = std::clamp(percent, 0, 100);
    if (!m_output.ErrIsTerminal || percent == m_shown)
        return;
    m_shown = percent;
    m_output.Err << '\r' << m_label << ' ' << percent << " %" << std::flush;
}

bool TerminalProgress::CancelRequested()
{
    return Interrupted();
}

} // namespace mevrada::cli
