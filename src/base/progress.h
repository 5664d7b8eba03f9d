#pragma once
// How a long operation of the core reports its progress and learns that the user wants it to
// stop. The window that shows the operation (the scan's progress window, the save wizard's final
// page) and the command-line tool implement it; the operation polls it between its steps.

namespace mevrada {

class Progress
{
public:
    virtual ~Progress() = default;

    // The position of the operation's bar, 0..100.
    virtual void SetPosition(int percent) = 0;
    // Polled between steps: true ends the operation after the step in progress.
    virtual bool CancelRequested() = 0;
};

// Reports nowhere and never cancels.
class NoProgress final : public Progress
{
public:
    void SetPosition(int) override {}
    bool CancelRequested() override { return false; }
};

} // namespace mevrada
