/*
 * Holds a paused operation in a loop that keeps events flowing until the pause ends or a cancel
 * arrives.
 */
#include "base/progress.h"

#include "base/process_messages.h"

#include <chrono>
#include <thread>

namespace mevrada {

bool WaitWhilePaused(Progress& progress, const std::function<void()>& whileWaiting)
{
    while (progress.PauseRequested() && !progress.CancelRequested()) {
        ProcessMessagesNow();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (whileWaiting)
            whileWaiting();
    }
    // Asked afresh, so a cancel during the last sleep counts too.
    return !progress.CancelRequested();
}

} // namespace mevrada
