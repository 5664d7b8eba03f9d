// The run's pool of threads: the default number of threads follows the CPU affinity (what
// `taskset` allows), urgent tasks go before the others, a withdrawn task never runs, and a task
// knows the pool it runs on.

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <string>
#include <thread>
#include <vector>

#include "jobs/file_workers.h"
#include "jobs/threaded_wav.h"
#include "jobs/work_pool.h"

namespace mevrada {
namespace {

// A gate that tasks wait at until the test opens it.
class Gate
{
public:
    void Open()
    {
        {
            const std::lock_guard hold(m_lock);
            m_open = true;
        }
        m_changed.notify_all();
    }
    void Wait()
    {
        std::unique_lock hold(m_lock);
        m_changed.wait(hold, [&] { return m_open; });
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_open = false;
};

TEST(WorkPool, DefaultsFollowTheCpuAffinity)
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    ASSERT_EQ(::sched_getaffinity(0, sizeof(allowed), &allowed), 0);
    const int cores = CPU_COUNT(&allowed);
    EXPECT_EQ(UsableCores(), cores);
    EXPECT_EQ(DefaultWorkerCount(), cores);
    EXPECT_EQ(DefaultWavThreads(), std::min(cores, 16));

    // A thread allowed one core (as under `taskset -c N`) counts one, whatever the machine has.
    int first = 0;
    while (!CPU_ISSET(first, &allowed))
        ++first;
    int seen = 0, workers = 0, wavThreads = 0;
    std::thread pinned([&] {
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(first, &one);
        if (::sched_setaffinity(0, sizeof(one), &one) != 0)
            return;
        seen = UsableCores();
        workers = DefaultWorkerCount();
        wavThreads = DefaultWavThreads();
    });
    pinned.join();
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(workers, 1);
    EXPECT_EQ(wavThreads, 1);
}

TEST(WorkPool, UrgentTasksGoFirstAndWithdrawnOnesNeverRun)
{
    WorkPool pool(1);
    Gate gate;
    std::mutex lock;
    std::vector<std::string> ran;
    const auto note = [&](const std::string& what) {
        const std::lock_guard hold(lock);
        ran.push_back(what);
    };
    int owner = 0, other = 0;
    // The one thread waits at the gate while the rest is queued behind it.
    Gate started;
    pool.Post(&owner, [&] {
        note("first");
        started.Open();
        gate.Wait();
    });
    started.Wait();
    pool.Post(&owner, [&] { note("file a"); });
    pool.Post(&other, [&] { note("file b"); });
    pool.Post(
        &owner, [&] { note("stretch 1"); }, true);
    pool.Post(
        &other, [&] { note("stretch of b"); }, true);
    pool.Post(
        &owner, [&] { note("stretch 2"); }, true);
    EXPECT_EQ(pool.Withdraw(&other), 2u);
    EXPECT_EQ(pool.Withdraw(&other), 0u);
    Gate done;
    pool.Post(&owner, [&] { done.Open(); });
    gate.Open();
    done.Wait();
    const std::lock_guard hold(lock);
    EXPECT_EQ(ran, (std::vector<std::string>{"first", "stretch 1", "stretch 2", "file a"}));
}

TEST(WorkPool, ATaskKnowsItsPool)
{
    EXPECT_EQ(WorkPool::Current(), nullptr);
    for (const int threads : {1, 3}) {
        WorkPool pool(threads);
        EXPECT_EQ(pool.Threads(), threads);
        Gate done;
        WorkPool* seen = nullptr;
        pool.Post(nullptr, [&] {
            seen = WorkPool::Current();
            done.Open();
        });
        done.Wait();
        EXPECT_EQ(seen, &pool);
    }
    EXPECT_EQ(WorkPool(0).Threads(), 1);
}

} // namespace
} // namespace mevrada
