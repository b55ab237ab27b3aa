#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// A thread the program can stop waiting for. Its owner asks the work to
// stop and then waits a bounded time: a read on a hung network file system
// can hold a thread in the kernel for good, and the program must still end.
// A thread not done by then is left to finish on its own; the work keeps
// its own data alive (shared pointers), and the process ends without
// waiting for it (EndProcessIfWorkersLeft).
class WorkerThread
{
public:
    WorkerThread() = default;
    explicit WorkerThread(std::function<void()> work);
    // Waits as join(ShutDownWait) does.
    ~WorkerThread();
    WorkerThread(const WorkerThread &) = delete;
    WorkerThread &operator=(const WorkerThread &) = delete;
    WorkerThread(WorkerThread &&) noexcept;
    WorkerThread &operator=(WorkerThread &&) noexcept;

    // Waits for the work to end, at most `limit`; true when it ended (or
    // there was none). Past the limit the thread is let go and counted.
    bool join(std::chrono::milliseconds limit);
    // Waits however long it takes; for the thread that must be done (tests).
    void joinAlways();
    bool running() const { return m_thread.joinable(); }

    // How long shut-down waits for a worker that was asked to stop.
    static constexpr std::chrono::milliseconds ShutDownWait{3000};

private:
    struct State;
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

// Threads let go by join(); while any is, the end of the program skips the
// destructors of static objects (which such a thread may still use).
int AbandonedWorkers();

// Ends the process with `code` at once, output flushed, when a worker was
// let go; otherwise returns.
void EndProcessIfWorkersLeft(int code);
