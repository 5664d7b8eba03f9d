#include "base/process_messages.h"

#include <chrono>

namespace mevrada {
namespace detail {
MessageHook g_messageHook = nullptr;
unsigned g_messageCalls = 0;

namespace {
std::chrono::steady_clock::time_point g_lastRun;
constexpr auto Interval = std::chrono::milliseconds(5);
} // namespace

void ProcessMessagesSlow()
{
    // Reached every 64 calls; reading the clock that seldom keeps the per-call cost tiny.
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
}

void ProcessMessagesNow()
{
    if (detail::g_messageHook != nullptr) {
        detail::g_lastRun = std::chrono::steady_clock::now();
        detail::g_messageHook();
    }
}

} // namespace mevrada
