#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>

// Work done in the background runs on the threads of one pool. A job never
// waits for another: a job finds an idle thread or gets a new one. Threads
// are kept a while for the next jobs, the most recently idle first, so that
// short repeated work (a search as the user types) keeps its warm memory.
//
// The work is given a stop token, which it polls (or waits on): its owner
// asks it to stop and then waits a bounded time, since a read on a hung
// network file system can hold a thread in the kernel for good and the
// program must still end. Work not done by then is let go: the thread
// finishes on its own, the work keeps its own data alive (shared pointers),
// and the process ends without waiting for it (EndProcessIfWorkersLeft).
using BackgroundWork = std::function<void(std::stop_token)>;

class BackgroundJob
{
public:
    // How long shut-down waits for work that was asked to stop.
    static constexpr std::chrono::milliseconds ShutDownWait {3000};

    BackgroundJob() = default;
    // Stops the job as stop() does.
    ~BackgroundJob();
    BackgroundJob(BackgroundJob &&) noexcept;
    // Stops the job held before.
    BackgroundJob &operator=(BackgroundJob &&) noexcept;
    BackgroundJob(const BackgroundJob &) = delete;
    BackgroundJob &operator=(const BackgroundJob &) = delete;

    // Whether the handle has a job, ended or not.
    bool valid() const { return bool(m_state); }
    // The work has returned (or there is none).
    bool done() const;
    // Asks the work to stop; it ends when it next looks.
    void cancel();
    // Waits for the work to end, at most `limit`; true when it ended.
    bool wait(std::chrono::milliseconds limit) const;
    // Waits however long it takes: for work that must be done.
    void waitAlways() const;
    // Asks the work to stop and waits at most `limit`; past it the work is
    // let go and counted (AbandonedWorkers). The handle is empty after.
    bool stop(std::chrono::milliseconds limit = ShutDownWait);

    struct State;

private:
    friend BackgroundJob StartBackgroundWork(BackgroundWork work);
    explicit BackgroundJob(std::shared_ptr<State> state) : m_state(std::move(state)) { }

    std::shared_ptr<State> m_state;
};

// Runs the work on a thread of the pool. The work must not throw.
[[nodiscard]] BackgroundJob StartBackgroundWork(BackgroundWork work);

// For the end of the program: asks every job to stop, waits at most `limit`
// for them and for the pool's threads to end, and lets go of the rest
// (counted). Work started later gets threads anew. True when all ended.
bool ShutDownBackgroundWork(std::chrono::milliseconds limit = BackgroundJob::ShutDownWait);

// Jobs whose work has not returned yet, among the pool's threads (not
// those shut-down let go).
int BackgroundJobsRunning();
// Threads the pool has, busy or idle.
int BackgroundThreads();

// Jobs let go by stop() or shut-down; while any is, the end of the program
// skips the destructors of static objects (which such work may still use).
int AbandonedWorkers();

// Ends the process with `code` at once, output flushed, when work was let
// go; otherwise returns.
void EndProcessIfWorkersLeft(int code);

// Called on the job's thread before each job's work (tests: to hold work
// at a point they choose); empty for none.
void SetBackgroundGateForTesting(BackgroundWork gate);
