/*
 * Passes submitted tasks through one queue to a single worker, or runs them inside Wait when there
 * is none. The worker count, fixed at construction, picks the road for both Wait and the
 * destructor. Tasks are queued by address, so each must stay alive until it has run.
 */
#include "ThrTaskScheduler.h"

#include "BaseSystemInfo.h"
#include "OsDebug.h"
#include "OsThread.h"
#include "ThrTask.h"

namespace {
bool StartRealThread(os::Thread& thread, void (*entry)(void*), void* argument) {
    return thread.Start(entry, argument);
}
}  // namespace

CThrTaskScheduler::SEnvironment CThrTaskScheduler::GetSystemEnvironment() {
    SEnvironment environment;
    environment.debuggerPresent = os::IsDebuggerPresent();
    environment.processorCount = CBaseSystemInfo::GetInstance().GetProcessorCount();
    return environment;
}

CThrTaskScheduler::CThrTaskScheduler() : CThrTaskScheduler(GetSystemEnvironment()) {}

CThrTaskScheduler::CThrTaskScheduler(const SEnvironment& environment) {
    if (environment.debuggerPresent) return;
    // Leaves one processor to the owner and caps the rest at one: 1 processor gives no worker, 8
    // give n = 7 and one worker.
    const uint32_t n = environment.processorCount - 1u;
    const uint32_t wanted = n < 1u ? n : 1u;
    if (wanted == 0) return;
    m_Worker = std::make_unique<os::Thread>();
    auto start = environment.startWorker ? environment.startWorker : &StartRealThread;
    // A worker that never started would leave every Finish waiting for ever: run inline instead.
    if (start(*m_Worker, &WorkerMain, &m_Queue)) {
        m_WorkerCount = wanted;
    } else {
        m_Worker.reset();
    }
}

CThrTaskScheduler::~CThrTaskScheduler() {
    if (m_WorkerCount) {
        m_Queue.End();
        // Joined before the queue is cleared, because the worker still pops from it.
        m_Worker->Join();
        m_Worker.reset();
    }
    m_Queue.Clear();
}

void CThrTaskScheduler::WorkerMain(void* queue) {
    auto& records = *static_cast<CThrTaskQueue*>(queue);
    for (;;) {
        const SThrTaskRecord record = records.Pop();
        if (record.kind == SThrTaskRecord::EndWorker) return;
        if (record.kind == SThrTaskRecord::RunTask) record.task->Execute();
    }
}

void CThrTaskScheduler::Submit(CThrTask& task) { m_Queue.Push({SThrTaskRecord::RunTask, &task}); }

void CThrTaskScheduler::Wait(CThrTask& task) {
    if (m_WorkerCount) {
        task.GetCompletionEvent().Wait(CThrEvent::kInfinite);
        return;
    }
    // A zero timeout only tests the event. The task may have run during an earlier Wait, and
    // popping for it again could block on an empty queue.
    if (task.GetCompletionEvent().Wait(0)) return;
    for (;;) {
        const SThrTaskRecord record = m_Queue.Pop();
        if (record.kind != SThrTaskRecord::RunTask) continue;
        record.task->Execute();
        // With A, B and C queued, waiting for B runs A and B and leaves C.
        if (record.task == &task) return;
    }
}
