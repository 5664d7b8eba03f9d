#include "jobs/file_workers.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "base/cores.h"
#include "base/process_messages.h"
#include "jobs/work_pool.h"

namespace mevrada {
namespace {

// How long the calling thread waits for a result before it looks at the report again: short
// enough that a window stays responsive and a cancel or pause is seen at once.
constexpr auto PollInterval = std::chrono::milliseconds(15);
// How often the window's events are served at most while results come in quickly.
constexpr auto MessageInterval = std::chrono::milliseconds(5);

enum class SlotState
{
    Free,
    Queued,
    Running,
    Done,
};

// What a worker tells the calling thread about the file it works on.
struct SlotProgress
{
    std::atomic<int> Percent{0};
    // The file's work waits in a pause: it writes nothing until the pause ends.
    std::atomic<bool> Held{false};
    std::mutex Lock; // guards Step
    std::string Step;
};

// The report a worker's file sees: progress into its slot, cancel and pause from the run.
class WorkerReport final : public JobReport
{
public:
    WorkerReport(SlotProgress& slot, const std::atomic<bool>& stop, const std::atomic<bool>& pause)
        : m_slot(slot), m_stop(stop), m_pause(pause)
    {
    }
    void JobStarted(int, int, const std::string&) override {}
    void StepStarted(std::string_view text) override
    {
        const std::lock_guard lock(m_slot.Lock);
        m_slot.Step = text;
    }
    void SetPosition(int percent) override
    {
        m_slot.Percent.store(std::clamp(percent, 0, 100), std::memory_order_relaxed);
    }
    bool CancelRequested() override { return m_stop.load(); }
    bool PauseRequested() override { return m_pause.load(); }
    void PauseHolds(bool holds) override { m_slot.Held.store(holds); }

private:
    SlotProgress& m_slot;
    const std::atomic<bool>& m_stop;
    const std::atomic<bool>& m_pause;
};

class Workers
{
public:
    // At most `workers` files at once, on the threads of `pool`.
    Workers(std::size_t count, FileTasks& tasks, JobReport& report, WorkPool& pool, int workers)
        : m_count(count), m_tasks(tasks), m_report(report), m_pool(pool),
          m_workers(static_cast<int>(
              std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), count))),
          m_slots(SlotCount(std::max(workers, 1))), m_states(m_slots, SlotState::Free),
          m_progress(std::make_unique<SlotProgress[]>(m_slots)),
          m_started(std::chrono::steady_clock::now())
    {
    }
    ~Workers()
    {
        // Normally nothing is queued by now; after an exception of the calling thread the
        // files not yet begun are dropped and the running ones are asked to stop.
        std::unique_lock lock(m_lock);
        m_queue.clear();
        m_stop = true;
        m_loops -= static_cast<int>(m_pool.Withdraw(this));
        m_done.wait(lock, [&] { return m_loops == 0; });
    }

    bool Run();

private:
    void WorkerLoop();
    void StartFiles();
    void DeliverDone();
    void ShowProgress();
    void WaitForResult();
    void PollCancel();
    void FollowPause();
    // With m_lock held: posts the worker loops the queued files need.
    void PostLoops();
    bool EveryWorkerHolds();
    // With m_lock held: the calling thread should wake and take results. That is when the file
    // it waits for is done and the workers have used up half of their queue, so that results
    // are taken, and new files queued, many at a time: files that take little work (a
    // catalogue row) would otherwise cost a wake-up of each side per file. The calling thread
    // looks anyway every PollInterval.
    bool ResultsToTake() const
    {
        return m_awaitedStarted && m_states[m_awaited % m_slots] == SlotState::Done &&
               m_queue.size() <= m_slots / 2;
    }

    std::size_t m_count;
    FileTasks& m_tasks;
    JobReport& m_report;
    WorkPool& m_pool;
    int m_workers;
    std::size_t m_slots;

    std::mutex m_lock;              // guards m_states, m_queue, m_loops, m_awaited...
    std::condition_variable m_done; // the calling thread: a file is done, or a loop ended
    std::vector<SlotState> m_states;
    std::deque<std::size_t> m_queue; // files prepared and not yet begun
    int m_loops = 0;                 // WorkerLoop tasks posted to the pool and not ended
    int m_busy = 0;                  // ... of which work on a file
    std::size_t m_awaited = 0;       // the file the calling thread waits for
    bool m_awaitedStarted = false;   // ... has been prepared
    std::unique_ptr<SlotProgress[]> m_progress;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_pause{false};

    // The calling thread's own state.
    std::size_t m_next = 0;      // the next file to prepare
    std::size_t m_delivered = 0; // files whose results were taken
    bool m_stopping = false;
    bool m_cancelled = false;
    bool m_waitForEarlier = false;
    bool m_holdShown = false; // the report was told that the pause holds
    std::optional<std::size_t> m_shownFile;
    std::string m_shownStep;
    int m_shownPercent = -1;
    int m_shownSeconds = 0;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::steady_clock::time_point m_lastMessages;
};

void Workers::WorkerLoop()
{
    // One of at most m_workers tasks in the pool: it works on queued files one after another
    // and ends when none is left, so that a run never has more files under way than workers.
    // A pause starts no file: the loop ends, and the end of the pause posts loops again.
    std::unique_lock lock(m_lock);
    while (!m_queue.empty() && !m_pause.load()) {
        const std::size_t file = m_queue.front();
        m_queue.pop_front();
        const std::size_t slot = file % m_slots;
        m_states[slot] = SlotState::Running;
        ++m_busy;
        lock.unlock();
        WorkerReport report(m_progress[slot], m_stop, m_pause);
        m_tasks.Work(file, slot, report);
        lock.lock();
        --m_busy;
        m_states[slot] = SlotState::Done;
        // See ResultsToTake: most files finish without waking the calling thread.
        if (ResultsToTake())
            m_done.notify_one();
    }
    --m_loops;
    if (m_loops == 0)
        m_done.notify_all();
}

void Workers::StartFiles()
{
    // The files prepared now are handed to the workers together: one lock and one wake-up for
    // all of them, not one per file.
    std::vector<std::pair<std::size_t, FileTasks::Start>> started;
    while (!m_stopping && !m_pause.load() && m_next < m_count && m_next < m_delivered + m_slots) {
        const bool earlierPending = m_delivered < m_next;
        if (m_waitForEarlier && earlierPending)
            break;
        m_waitForEarlier = false;
        const std::size_t slot = m_next % m_slots;
        m_progress[slot].Percent.store(0);
        {
            const std::lock_guard lock(m_progress[slot].Lock);
            m_progress[slot].Step.clear();
        }
        const FileTasks::Start start = m_tasks.Prepare(m_next, slot, earlierPending);
        if (start == FileTasks::Start::AfterEarlier && earlierPending) {
            m_waitForEarlier = true;
            break;
        }
        started.emplace_back(m_next, start);
        ++m_next;
    }
    if (started.empty())
        return;
    const std::lock_guard lock(m_lock);
    for (const auto& [file, start] : started) {
        if (start == FileTasks::Start::Done) {
            m_states[file % m_slots] = SlotState::Done;
        } else {
            m_states[file % m_slots] = SlotState::Queued;
            m_queue.push_back(file);
        }
    }
    PostLoops();
}

void Workers::PostLoops()
{
    // A loop task per file queued, up to the workers: the running loops take the rest.
    while (m_loops < m_workers && static_cast<std::size_t>(m_loops - m_busy) < m_queue.size()) {
        ++m_loops;
        m_pool.Post(this, [this] { WorkerLoop(); });
    }
}

void Workers::DeliverDone()
{
    for (;;) {
        if (m_delivered >= m_next)
            return;
        const std::size_t slot = m_delivered % m_slots;
        {
            const std::lock_guard lock(m_lock);
            if (m_states[slot] != SlotState::Done)
                return;
        }
        ShowProgress();
        // A cancel counts from the moment it is asked for, also among results already done.
        PollCancel();
        if (!m_tasks.Deliver(m_delivered, slot, m_cancelled) && !m_stopping) {
            m_stopping = true;
            m_stop = true;
        }
        {
            const std::lock_guard lock(m_lock);
            m_states[slot] = SlotState::Free;
        }
        ++m_delivered;
    }
}

void Workers::ShowProgress()
{
    if (m_delivered < m_count && m_delivered < m_next && m_shownFile != m_delivered) {
        m_shownFile = m_delivered;
        m_shownStep.clear();
        m_report.JobStarted(static_cast<int>(m_delivered), static_cast<int>(m_count),
                            m_tasks.Name(m_delivered));
    }
    if (m_delivered < m_next) {
        std::string step;
        {
            SlotProgress& progress = m_progress[m_delivered % m_slots];
            const std::lock_guard lock(progress.Lock);
            step = progress.Step;
        }
        if (!step.empty() && step != m_shownStep) {
            m_shownStep = step;
            m_report.StepStarted(m_shownStep);
        }
    }
    long long sum = static_cast<long long>(m_delivered) * 100;
    for (std::size_t i = m_delivered; i < m_next; ++i)
        sum += m_progress[i % m_slots].Percent.load(std::memory_order_relaxed);
    const int percent =
        m_count == 0 ? 100 : static_cast<int>(sum / static_cast<long long>(m_count));
    if (percent != m_shownPercent) {
        m_shownPercent = percent;
        m_report.SetPosition(percent);
    }
    const auto seconds = static_cast<int>(std::chrono::duration_cast<std::chrono::seconds>(
                                              std::chrono::steady_clock::now() - m_started)
                                              .count());
    if (seconds != m_shownSeconds) {
        m_shownSeconds = seconds;
        m_report.ElapsedSeconds(seconds);
    }
}

void Workers::WaitForResult()
{
    std::unique_lock lock(m_lock);
    m_awaited = m_delivered;
    m_awaitedStarted = m_delivered < m_next;
    m_done.wait_for(lock, PollInterval, [&] { return ResultsToTake(); });
}

// The run's pause: the workers see it at their next poll; the report is told that it holds
// once every file under way waits in it and every result that could be taken has been (so
// nothing is written until it ends), and told again when the run goes on.
void Workers::FollowPause()
{
    const bool pause = !m_stopping && m_report.PauseRequested();
    if (pause != m_pause.load()) {
        m_pause = pause;
        if (!pause) {
            const std::lock_guard lock(m_lock);
            PostLoops();
        }
    }
    if (m_holdShown && !pause) {
        m_holdShown = false;
        m_report.PauseHolds(false);
    }
}

bool Workers::EveryWorkerHolds()
{
    if (!m_pause.load())
        return false;
    const std::lock_guard lock(m_lock);
    for (std::size_t i = m_delivered; i < m_next; ++i) {
        const SlotState state = m_states[i % m_slots];
        if (state == SlotState::Running && !m_progress[i % m_slots].Held.load())
            return false;
        // A result that is ready to be taken is taken before the pause holds.
        if (i == m_delivered && state == SlotState::Done)
            return false;
    }
    return true;
}

void Workers::PollCancel()
{
    if (!m_stopping && m_report.CancelRequested()) {
        m_stopping = true;
        m_cancelled = true;
        m_stop = true;
    }
}

bool Workers::Run()
{
    while (m_delivered < m_count) {
        // The window's events (its Pause and Cancel buttons) come in here.
        if (const auto now = std::chrono::steady_clock::now();
            now - m_lastMessages >= MessageInterval) {
            m_lastMessages = now;
            ProcessMessagesNow();
        }
        PollCancel();
        FollowPause();
        StartFiles();
        DeliverDone();
        if (m_stopping && m_delivered == m_next)
            break;
        ShowProgress();
        if (!m_holdShown && EveryWorkerHolds()) {
            m_holdShown = true;
            m_report.PauseHolds(true);
        }
        // The report may have asked for the cancel while it was shown the progress.
        PollCancel();
        if (m_delivered < m_count && !(m_stopping && m_delivered == m_next))
            WaitForResult();
    }
    if (m_holdShown)
        m_report.PauseHolds(false);
    return m_cancelled && m_delivered < m_count;
}

} // namespace

int DefaultWorkerCount()
{
    return UsableCores();
}

std::size_t SlotCount(int workers)
{
    // Room for a few files per worker, so that quick files (a catalogue row) rarely wait for
    // a slow one before them to be taken.
    return static_cast<std::size_t>(std::max(workers, 1)) * 32;
}

bool RunFileTasks(std::size_t count, FileTasks& tasks, JobReport& report, int workers)
{
    WorkPool pool(static_cast<int>(
        std::min<std::size_t>(static_cast<std::size_t>(std::max(workers, 1)), count)));
    return RunFileTasks(count, tasks, report, pool, workers);
}

bool RunFileTasks(std::size_t count, FileTasks& tasks, JobReport& report, WorkPool& pool,
                  int workers)
{
    Workers run(count, tasks, report, pool, workers);
    return run.Run();
}

} // namespace mevrada
