#pragma once
// Progress of a long command on the terminal, and Ctrl-C as its cancel button.

#include <string>

#include "base/progress.h"
#include "cli/command.h"

namespace mevrada::cli {

// Ctrl-C as the cancel button of every long operation. main installs the handler once: from
// then on the first Ctrl-C (SIGINT), SIGTERM (kill's default) or SIGHUP (the terminal closed)
// does not end the process but asks the running operation to stop at its next step (the scan,
// the directory scan and the job run poll Interrupted()), which removes its unfinished output; a
// second one ends the process at once, for an operation that does not poll. A signal ignored
// when the program started (nohup) stays ignored.
void InstallInterruptHandler();

// True once one of those signals came after InstallInterruptHandler.
bool Interrupted();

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
};

} // namespace mevrada::cli
