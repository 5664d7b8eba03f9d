#pragma once
// How a long operation of the core reports its progress and learns that the user wants it to
// stop. The window that shows the operation (the scan's progress window, the save wizard's final
// page) and the command-line tool implement it; the operation polls it between its steps.

#include <functional>
#include <utility>

namespace mevrada {

class Progress
{
public:
    virtual ~Progress() = default;

    // The position of the operation's bar, 0..100.
    virtual void SetPosition(int percent) = 0;
    // Polled between steps: true ends the operation after the step in progress.
    virtual bool CancelRequested() = 0;
    // Polled between steps: while true, the operation waits in WaitWhilePaused (a cancel still
    // ends the wait).
    virtual bool PauseRequested() { return false; }
    // The pause has taken hold (true): nothing of the operation runs or writes until the call
    // with false, made when it goes on (or is cancelled). Called from the thread that waits.
    virtual void PauseHolds(bool holds) { (void)holds; }
};

// The one place an operation waits while it is paused: it serves the message queue (so that the
// window that paused it can resume or cancel it) and runs `whileWaiting` (a clock display, say)
// about every 20 ms until the pause ends, telling `progress` that the pause holds for as long as
// it waits. Returns false when the operation is cancelled, whether paused or not; without a
// pause it returns at once.
bool WaitWhilePaused(Progress& progress, const std::function<void()>& whileWaiting = {});

// Progress through two functions, either of which may be empty (then: report nowhere, never
// cancel). For small callers and tests.
class FunctionProgress final : public Progress
{
public:
    explicit FunctionProgress(std::function<void(int)> setPosition,
                              std::function<bool()> cancelRequested = {})
        : m_setPosition(std::move(setPosition)), m_cancelRequested(std::move(cancelRequested))
    {
    }
    void SetPosition(int percent) override
    {
        if (m_setPosition)
            m_setPosition(percent);
    }
    bool CancelRequested() override { return m_cancelRequested && m_cancelRequested(); }

private:
    std::function<void(int)> m_setPosition;
    std::function<bool()> m_cancelRequested;
};

// Reports nowhere and never cancels.
class NoProgress final : public Progress
{
public:
    void SetPosition(int) override {}
    bool CancelRequested() override { return false; }
};

} // namespace mevrada
