#pragma once
// Progress of a long command on the terminal, and Ctrl-C as its cancel button.

#include <string>

#include "base/progress.h"
#include "cli/command.h"

namespace mevrada::cli {

// While it lives, Ctrl-C (SIGINT) no longer ends the process but asks the running operation to
// stop at its next step; the previous handling is restored afterwards. One at a time.
class InterruptCatcher
{
public:
    InterruptCatcher();
    ~InterruptCatcher();
    InterruptCatcher(const InterruptCatcher&) = delete;
    InterruptCatcher& operator=(const InterruptCatcher&) = delete;

    // True once Ctrl-C was pressed.
    static bool Interrupted();
};

// Shows "LABEL NN %" on one line of stderr when it is a terminal, and cancels on Ctrl-C. The line
// is wiped when the object goes.
class TerminalProgress final : public Progress
{
public:
    TerminalProgress(Output& output, std::string label);
    ~TerminalProgress() override;

    void SetPosition(int percent) override;
    bool CancelRequested() override;

private:
    Output& m_output;
    std::string m_label;
    int m_shown = -1;
    InterruptCatcher m_interrupts;
};

} // namespace mevrada::cli
