#include "worker_thread.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <unistd.h>

namespace {

std::atomic<int> abandoned = 0;

} // namespace

struct WorkerThread::State
{
    std::mutex mutex;
    std::condition_variable ended;
    bool done = false;
};

WorkerThread::WorkerThread(std::function<void()> work) : m_state(std::make_shared<State>())
{
    m_thread = std::thread([state = m_state, work = std::move(work)] {
        work();
        {
            const std::lock_guard lock(state->mutex);
            state->done = true;
        }
        state->ended.notify_all();
    });
}

WorkerThread::~WorkerThread()
{
    join(ShutDownWait);
}

WorkerThread::WorkerThread(WorkerThread &&other) noexcept = default;

WorkerThread &WorkerThread::operator=(WorkerThread &&other) noexcept
{
    if (this != &other) {
        join(ShutDownWait);
        m_state = std::move(other.m_state);
        m_thread = std::move(other.m_thread);
    }
    return *this;
}

bool WorkerThread::join(std::chrono::milliseconds limit)
{
    if (!m_thread.joinable())
        return true;
    bool done;
    {
        std::unique_lock lock(m_state->mutex);
        done = m_state->ended.wait_for(lock, limit, [this] { return m_state->done; });
    }
    if (done) {
        m_thread.join();
    } else {
        m_thread.detach();
        ++abandoned;
    }
    m_state.reset();
    return done;
}

void WorkerThread::joinAlways()
{
    if (m_thread.joinable())
        m_thread.join();
    m_state.reset();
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
