#include "background_work.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <list>
#include <mutex>
#include <thread>
#include <vector>
#include <pthread.h>
#include <sched.h>
#include <unistd.h>

struct BackgroundJob::State
{
    BackgroundWork work;
    std::stop_source stop;
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
    // Counted as abandoned once; shut-down no longer waits for it.
    std::atomic<bool> letGo = false;

    void finish()
    {
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        ended.notify_all();
    }
};

namespace {

using JobState = BackgroundJob::State;

std::atomic<int> abandoned = 0;

void countLetGo(JobState &job)
{
    if (!job.letGo.exchange(true))
        ++abandoned;
}

// An idle thread that gets no job for this long ends.
constexpr std::chrono::seconds IdleExpiry {30};

struct Worker
{
    std::thread thread;
    // Given by StartBackgroundWork, taken back by the worker once the work returned.
    std::shared_ptr<JobState> job;
    std::condition_variable wake;
    bool quit = false;
    bool ended = false;
};

// Shared by the pool's threads, so that a thread let go never outlives it.
struct Pool
{
    std::mutex mutex;
    std::list<std::shared_ptr<Worker>> workers;
    // The most recently idle last.
    std::vector<std::shared_ptr<Worker>> idle;
    // A job or a thread ended.
    std::condition_variable changed;
    bool shuttingDown = false;
    BackgroundWork gate;

    static void run(const std::shared_ptr<Pool> &pool, const std::shared_ptr<Worker> &self)
    {
        // Woken for a job, an idle thread would otherwise take the core from
        // the thread that woke it (the user's) on a busy machine.
        const sched_param batch {};
        ::pthread_setschedparam(::pthread_self(), SCHED_BATCH, &batch);
        std::unique_lock lock(pool->mutex);
        while (self->job) {
            const std::shared_ptr<JobState> job = self->job;
            const BackgroundWork gate = pool->gate;
            lock.unlock();
            const std::stop_token stop = job->stop.get_token();
            if (gate)
                gate(stop);
            job->work(stop);
            // What the work holds goes now, on this thread, before its owner hears of the end.
            job->work = nullptr;
            lock.lock();
            self->job.reset();
            // Idle before the owner hears: the owner's next job comes to this thread.
            if (!self->quit)
                pool->idle.push_back(self);
            pool->changed.notify_all();
            lock.unlock();
            job->finish();
            lock.lock();
            // A job handed meanwhile is run even when told to quit: its owner waits for it.
            if (!self->wake.wait_for(lock, IdleExpiry, [&self] { return self->job || self->quit; })) {
                std::erase(pool->idle, self);
                break;
            }
        }
        self->ended = true;
        pool->changed.notify_all();
    }

    // Threads that ended, to be joined outside the lock.
    std::vector<std::thread> takeEnded()
    {
        std::vector<std::thread> ended;
        for (auto it = workers.begin(); it != workers.end();) {
            if ((*it)->ended) {
                ended.push_back(std::move((*it)->thread));
                it = workers.erase(it);
            } else {
                ++it;
            }
        }
        return ended;
    }

    bool settled() const
    {
        return std::all_of(workers.begin(), workers.end(),
                           [](const std::shared_ptr<Worker> &w) { return w->ended || (w->job && w->job->letGo); });
    }
};

void joinAll(std::vector<std::thread> &threads)
{
    for (std::thread &thread : threads)
        thread.join();
}

bool shutDown(Pool &pool, std::chrono::milliseconds limit);

// Shut down with the static objects, for programs that did not do it themselves (tests).
struct PoolHolder
{
    ~PoolHolder() { shutDown(*pool, BackgroundJob::ShutDownWait); }
    const std::shared_ptr<Pool> pool = std::make_shared<Pool>();
};

const std::shared_ptr<Pool> &thePool()
{
    static PoolHolder holder;
    return holder.pool;
}

bool shutDown(Pool &pool, std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::vector<std::shared_ptr<JobState>> jobs;
    {
        const std::lock_guard lock(pool.mutex);
        pool.shuttingDown = true;
        pool.idle.clear();
        for (const std::shared_ptr<Worker> &worker : pool.workers) {
            worker->quit = true;
            worker->wake.notify_one();
            if (worker->job)
                jobs.push_back(worker->job);
        }
    }
    // Outside the lock: a stop may call back into the work's owner.
    for (const std::shared_ptr<JobState> &job : jobs)
        job->stop.request_stop();
    jobs.clear();

    std::vector<std::thread> ended;
    bool allEnded = true;
    {
        std::unique_lock lock(pool.mutex);
        pool.changed.wait_until(lock, deadline, [&pool] { return pool.settled(); });
        for (const std::shared_ptr<Worker> &worker : pool.workers) {
            if (worker->ended) {
                ended.push_back(std::move(worker->thread));
                continue;
            }
            // Held in the kernel, or deaf to the stop: left to finish on its own.
            allEnded = false;
            worker->thread.detach();
            if (worker->job)
                countLetGo(*worker->job);
        }
        pool.workers.clear();
        pool.shuttingDown = false;
    }
    joinAll(ended);
    return allEnded;
}

} // namespace

BackgroundJob::~BackgroundJob()
{
    stop();
}

BackgroundJob::BackgroundJob(BackgroundJob &&other) noexcept = default;

BackgroundJob &BackgroundJob::operator=(BackgroundJob &&other) noexcept
{
    if (this != &other) {
        stop();
        m_state = std::move(other.m_state);
    }
    return *this;
}

bool BackgroundJob::done() const
{
    if (!m_state)
        return true;
    const std::lock_guard lock(m_state->mutex);
    return m_state->done;
}

void BackgroundJob::cancel()
{
    if (m_state)
        m_state->stop.request_stop();
}

bool BackgroundJob::wait(std::chrono::milliseconds limit) const
{
    if (!m_state)
        return true;
    std::unique_lock lock(m_state->mutex);
    return m_state->ended.wait_for(lock, limit, [this] { return m_state->done; });
}

void BackgroundJob::waitAlways() const
{
    if (!m_state)
        return;
    std::unique_lock lock(m_state->mutex);
    m_state->ended.wait(lock, [this] { return m_state->done; });
}

bool BackgroundJob::stop(std::chrono::milliseconds limit)
{
    if (!m_state)
        return true;
    cancel();
    const bool ended = wait(limit);
    if (!ended)
        countLetGo(*m_state);
    m_state.reset();
    return ended;
}

BackgroundJob StartBackgroundWork(BackgroundWork work)
{
    auto job = std::make_shared<JobState>();
    job->work = std::move(work);
    const std::shared_ptr<Pool> &pool = thePool();
    std::vector<std::thread> ended;
    {
        const std::lock_guard lock(pool->mutex);
        ended = pool->takeEnded();
        // Work started while the pool shuts down is asked to stop at once.
        if (pool->shuttingDown)
            job->stop.request_stop();
        if (!pool->idle.empty() && !pool->shuttingDown) {
            const std::shared_ptr<Worker> worker = std::move(pool->idle.back());
            pool->idle.pop_back();
            worker->job = job;
            worker->wake.notify_one();
        } else {
            auto worker = std::make_shared<Worker>();
            worker->job = job;
            worker->quit = pool->shuttingDown;
            // Started under the lock: it cannot end before it is on the list.
            worker->thread = std::thread([pool, worker] { Pool::run(pool, worker); });
            pool->workers.push_back(std::move(worker));
        }
    }
    joinAll(ended);
    return BackgroundJob(std::move(job));
}

bool ShutDownBackgroundWork(std::chrono::milliseconds limit)
{
    return shutDown(*thePool(), limit);
}

int BackgroundJobsRunning()
{
    const std::shared_ptr<Pool> &pool = thePool();
    const std::lock_guard lock(pool->mutex);
    return int(std::count_if(pool->workers.begin(), pool->workers.end(),
                             [](const std::shared_ptr<Worker> &w) { return bool(w->job); }));
}

int BackgroundThreads()
{
    const std::shared_ptr<Pool> &pool = thePool();
    const std::lock_guard lock(pool->mutex);
    return int(std::count_if(pool->workers.begin(), pool->workers.end(),
                             [](const std::shared_ptr<Worker> &w) { return !w->ended; }));
}

int AbandonedWorkers()
{
    return abandoned;
}

void EndProcessIfWorkersLeft(int code)
{
    if (abandoned == 0)
        return;
    std::fflush(nullptr);
    ::_exit(code);
}

void SetBackgroundGateForTesting(BackgroundWork gate)
{
    const std::shared_ptr<Pool> &pool = thePool();
    const std::lock_guard lock(pool->mutex);
    pool->gate = std::move(gate);
}
