#pragma once
// Long loops of the core keep a window responsive by calling ProcessMessages() as they go.
// A program with a window installs a hook (the Qt GUI: its event processing); without one the
// call costs one load and a branch. With a hook, the hook runs at most about every 5 ms however
// often the loop calls, so a loop may call it once per byte.
//
// The hook runs on the thread that installed it only: it is the GUI's event processing, which Qt
// allows on the thread that owns the application object alone. On any other thread (a worker of
// a run over several files) the calls do nothing; each thread counts its own calls.

namespace mevrada {

using MessageHook = void (*)();

// Installs the hook (nullptr removes it).
void SetMessageHook(MessageHook hook);

namespace detail {
extern MessageHook g_messageHook;
extern constinit thread_local unsigned g_messageCalls;
void ProcessMessagesSlow();
} // namespace detail

inline void ProcessMessages()
{
    if (detail::g_messageHook != nullptr && (++detail::g_messageCalls & 0x3F) == 0)
        detail::ProcessMessagesSlow();
}

// Runs the hook now (for the few places that must let events in at once).
void ProcessMessagesNow();

// True on the thread whose events the hook serves: a wait there must stay short for the window
// to respond; any other thread may wait until what it waits for has happened.
bool ServesMessages();

} // namespace mevrada
