#pragma once
// The threads a run works on. One pool serves a whole run: the files of a run over many files
// are its tasks, and a file decoded in stretches puts its stretches into the same pool, so that
// many files and one long file together never keep more threads busy than the pool has.
//
// Tasks never wait for other tasks in the queue: a task that needs the results of tasks it
// posted does their work itself while they are still queued (see ThreadedWav), so a pool of one
// thread cannot stall.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "base/cores.h"

namespace mevrada {

class WorkPool
{
public:
    // Starts `threads` threads (at least 1).
    explicit WorkPool(int threads);
    // Drops the tasks still queued and waits for the running ones.
    ~WorkPool();
    WorkPool(const WorkPool&) = delete;
    WorkPool& operator=(const WorkPool&) = delete;

    int Threads() const { return static_cast<int>(m_threads.size()); }

    // Queues `run` on behalf of `owner` (any address that names who posted it, for Withdraw).
    // Urgent tasks go before every task queued without urgency: the stretches of a file under
    // way come before files not yet begun. `run` must not throw.
    void Post(const void* owner, std::function<void()> run, bool urgent = false);
    // Removes the tasks of `owner` that no thread has begun; returns how many. Running ones
    // are the owner's to stop.
    std::size_t Withdraw(const void* owner);
    // The pool whose thread calls this, or nullptr on any other thread.
    static WorkPool* Current();

private:
    struct Task
    {
        const void* Owner = nullptr;
        std::function<void()> Run;
    };
    void Loop();

    std::mutex m_lock; // guards m_queue and m_quit
    std::condition_variable m_wake;
    std::deque<Task> m_queue;
    std::size_t m_urgent = 0; // urgent tasks at the front of m_queue
    bool m_quit = false;
    std::vector<std::thread> m_threads;
};

} // namespace mevrada
