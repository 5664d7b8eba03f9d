#include "base/process_messages.h"

#include <chrono>
#include <thread>

namespace mevrada {
namespace detail {
MessageHook g_messageHook = nullptr;
constinit thread_local unsigned g_messageCalls = 0;

namespace {
std::chrono::steady_clock::time_point g_lastRun; // of the hook's own thread only
std::thread::id g_hookThread;
constexpr auto Interval = std::chrono::milliseconds(5);
} // namespace

void ProcessMessagesSlow()
{
    // Reached every 64 calls; reading the clock that seldom keeps the per-call cost tiny.
    if (std::this_thread::get_id() != g_hookThread)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - g_lastRun < Interval)
        return;
    g_lastRun = now;
    g_messageHook();
}
} // namespace detail

void SetMessageHook(MessageHook hook)
{
    detail::g_messageHook = hook;
    detail::g_messageCalls = 0;
    detail::g_hookThread = std::this_thread::get_id();
}

void ProcessMessagesNow()
{
    if (detail::g_messageHook != nullptr && std::this_thread::get_id() == detail::g_hookThread) {
        detail::g_lastRun = std::chrono::steady_clock::now();
        detail::g_messageHook();
    }
}

bool ServesMessages()
{
    return detail::g_messageHook != nullptr && std::this_thread::get_id() == detail::g_hookThread;
}

} // namespace mevrada
