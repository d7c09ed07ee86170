#pragma once

#include <cstdint>
#include <memory>

#include "BaseSingleton.h"
#include "ThrTaskQueue.h"

namespace os {
class Thread;
}

class CThrTask;

// Runs tasks in the background on at most one worker thread, first in, first out. Without a worker (one
// processor, a debugger attached, or a worker that could not start) Wait runs the queued tasks on the
// waiting thread, so owners work unchanged either way. Submit and Wait are called from the owner's thread.
class CThrTaskScheduler : public TBaseSingleton<CThrTaskScheduler> {
public:
    // What the scheduler asks of the machine when it is created; replaceable in tests.
    struct SEnvironment {
        uint32_t processorCount = 1;
        bool debuggerPresent = false;
        // Starts the worker; false when it cannot. Null: a real thread.
        bool (*startWorker)(os::Thread& thread, void (*entry)(void*), void* argument) = nullptr;
    };
    static SEnvironment GetSystemEnvironment();

    // The process's scheduler (through GetInstance) sizes itself from the machine.
    CThrTaskScheduler();
    explicit CThrTaskScheduler(const SEnvironment& environment);
    // Ends the worker after the records queued before have run; without a worker, queued tasks are dropped.
    ~CThrTaskScheduler() override;

    void Submit(CThrTask& task);
    // Returns once `task` has run. Without a worker, runs the tasks queued before it and then it, here.
    // Only for tasks that were submitted.
    void Wait(CThrTask& task);

    uint32_t GetWorkerCount() const { return m_WorkerCount; }

private:
    static void WorkerMain(void* queue);

    CThrTaskQueue m_Queue;
    uint32_t m_WorkerCount = 0;
    std::unique_ptr<os::Thread> m_Worker;
};
