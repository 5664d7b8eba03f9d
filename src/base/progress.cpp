#include "base/progress.h"

#include "base/process_messages.h"

#include <chrono>
#include <thread>

namespace mevrada {

bool WaitWhilePaused(Progress& progress, const std::function<void()>& whileWaiting)
{
    if (!progress.PauseRequested() || progress.CancelRequested())
        return !progress.CancelRequested();
    // The caller stopped its work to come here: the pause holds until this wait ends, however it
    // ends (whileWaiting may throw).
    struct Holding
    {
        Progress& Of;
        explicit Holding(Progress& of) : Of(of) { Of.PauseHolds(true); }
        ~Holding() { Of.PauseHolds(false); }
        Holding(const Holding&) = delete;
        Holding& operator=(const Holding&) = delete;
    } holding(progress);
    while (progress.PauseRequested() && !progress.CancelRequested()) {
        ProcessMessagesNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (whileWaiting)
            whileWaiting();
    }
    return !progress.CancelRequested();
}

} // namespace mevrada
