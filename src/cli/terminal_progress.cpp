#include "cli/terminal_progress.h"

#include <algorithm>
#include <csignal>
#include <ostream>

namespace mevrada::cli {
namespace {

// A volatile sig_atomic_t is a type that a signal handler may portably write.
volatile std::sig_atomic_t g_interrupted = 0;

// Ctrl-C, kill's default signal and the end of the terminal session: each asks the run to stop.
constexpr int StopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void OnInterrupt(int)
{
    g_interrupted = 1;
    // The handler serves once: the next of these signals has its default effect and ends the
    // process at once (sigaction may be called in a handler).
    struct sigaction fallback
    {
    };
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    for (const int signal : StopSignals)
        sigaction(signal, &fallback, nullptr);
}

} // namespace

void InstallInterruptHandler()
{
    struct sigaction action
    {
    };
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    // The three are one request: none interrupts the handler of another.
    for (const int signal : StopSignals)
        sigaddset(&action.sa_mask, signal);
    for (const int signal : StopSignals) {
        // A signal the caller ignores (nohup: SIGHUP) stays ignored.
        struct sigaction old
        {
        };
        if (sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN)
            continue;
        sigaction(signal, &action, nullptr);
    }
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
