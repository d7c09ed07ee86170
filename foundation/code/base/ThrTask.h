#pragma once

#include <cstdint>
#include <exception>

#include "ThrEvent.h"

class CThrTaskScheduler;

// A unit of background work. The owner calls Start, goes on, and calls Finish before it uses the result or
// destroys the task. Prepare and Complete run on the owner's thread; Run runs on the scheduler's worker, or
// on the thread that calls Finish when the scheduler has no worker, so Run must only touch data the owner
// leaves alone while the task is in flight. Start must not be called again before Finish. What Run throws
// never leaves the worker: it is kept and thrown by Finish on the owner's thread (Complete does not run then).
class CThrTask {
public:
    CThrTask();
    // Does not wait: owners call Finish first.
    virtual ~CThrTask();
    CThrTask(const CThrTask&) = delete;
    CThrTask& operator=(const CThrTask&) = delete;

    // Prepare, then queue the task on the process's scheduler (or on `scheduler`, which must outlive Finish).
    // A task that could not be queued (an allocation) is not in flight when the exception leaves.
    void Start();
    void Start(CThrTaskScheduler& scheduler);
    // When started: waits until Run has happened, then calls Complete, or throws what Run threw. Otherwise
    // does nothing. The task is no longer in flight either way.
    void Finish();
    bool IsRunning() const { return m_Running != 0; }

    // The scheduler's side: runs the work, keeps what it throws and marks the task done. Never throws.
    void Execute() noexcept;
    // Set whenever the task is not in flight.
    CThrEvent& GetCompletionEvent() { return m_Completion; }

protected:
    virtual void Prepare() = 0;
    virtual void Run() = 0;
    virtual void Complete() = 0;

private:
    CThrEvent m_Completion;
    uint32_t m_Running = 0;
    // What Run threw, for Finish.
    std::exception_ptr m_Failure;
    CThrTaskScheduler* m_Scheduler = nullptr;
};
