#pragma once

#include <cstdint>

#include "ThrEvent.h"

class CThrTaskScheduler;

// A unit of background work. The owner calls Start, goes on, and calls Finish before it uses the result or
// destroys the task. Prepare and Complete run on the owner's thread; Run runs on the scheduler's worker, or
// on the thread that calls Finish when the scheduler has no worker, so Run must only touch data the owner
// leaves alone while the task is in flight. Start must not be called again before Finish.
class CThrTask {
public:
    CThrTask();
    // Does not wait: owners call Finish first.
    virtual ~CThrTask();
    CThrTask(const CThrTask&) = delete;
    CThrTask& operator=(const CThrTask&) = delete;

    // Prepare, then queue the task on the process's scheduler (or on `scheduler`, which must outlive Finish).
    void Start();
    void Start(CThrTaskScheduler& scheduler);
    // When started: waits until Run has happened, then calls Complete. Otherwise does nothing.
    void Finish();
    bool IsRunning() const { return m_Running != 0; }

    // The scheduler's side: runs the work and marks the task done.
    void Execute();
    // Set whenever the task is not in flight.
    CThrEvent& GetCompletionEvent() { return m_Completion; }

protected:
    virtual void Prepare() = 0;
    virtual void Run() = 0;
    virtual void Complete() = 0;

private:
    CThrEvent m_Completion;
    uint32_t m_Running = 0;
    CThrTaskScheduler* m_Scheduler = nullptr;
};
