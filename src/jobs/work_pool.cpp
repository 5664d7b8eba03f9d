/*
 * Runs queued tasks on a fixed set of threads that all take from the front of one deque. Post and
 * Withdraw keep the urgent tasks together at its head and their count in step, and the destructor
 * empties the queue before it joins the threads.
 */
#include "jobs/work_pool.h"

#include <algorithm>

namespace mevrada {
namespace {

thread_local WorkPool* g_currentPool = nullptr;

} // namespace

WorkPool::WorkPool(int threads)
{
    const int count = std::max(threads, 1);
    // The vector of threads is the last member, so the lock, queue and flags that Loop uses exist
    // before the first thread starts.
    m_threads.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i)
        m_threads.emplace_back([this] { Loop(); });
}

WorkPool::~WorkPool()
{
    {
        const std::lock_guard hold(m_lock);
        m_quit = true;
        m_queue.clear();
        m_urgent = 0;
    }
    m_wake.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
}

void WorkPool::Post(const void* owner, std::function<void()> run, bool urgent)
{
    {
        const std::lock_guard hold(m_lock);
        if (urgent) {
            // Inserts behind earlier urgent tasks, so these keep their order: with U1 U2 N1 queued
            // and m_urgent 2, U3 goes to index 2, before N1.
            m_queue.insert(m_queue.begin() + static_cast<std::ptrdiff_t>(m_urgent),
                           Task{owner, std::move(run)});
            ++m_urgent;
        } else {
            m_queue.push_back(Task{owner, std::move(run)});
        }
    }
    m_wake.notify_one();
}

std::size_t WorkPool::Withdraw(const void* owner)
{
    const std::lock_guard hold(m_lock);
    std::size_t removed = 0;
    std::size_t urgentRemoved = 0;
    std::deque<Task> kept;
    for (std::size_t i = 0; i < m_queue.size(); ++i) {
        if (m_queue[i].Owner == owner) {
            ++removed;
            if (i < m_urgent)
                ++urgentRemoved;
        } else {
            kept.push_back(std::move(m_queue[i]));
        }
    }
    m_queue = std::move(kept);
    m_urgent -= urgentRemoved;
    return removed;
}

WorkPool* WorkPool::Current()
{
    return g_currentPool;
}

void WorkPool::Loop()
{
    g_currentPool = this;
    for (;;) {
        Task task;
        {
            std::unique_lock hold(m_lock);
            m_wake.wait(hold, [&] { return m_quit || !m_queue.empty(); });
            if (m_quit)
                return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
            // While the count is above zero the front task is an urgent one, so the task just
            // taken was counted.
            if (m_urgent > 0)
                --m_urgent;
        }
        // Runs without the lock, so the task may itself call Post or Withdraw.
        task.Run();
    }
}

} // namespace mevrada
