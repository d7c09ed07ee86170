/*
 * Carries work from its owner to the scheduler and back: Start marks it in flight and submits it,
 * Execute runs it and signals, Finish collects the outcome.
 */
#include "ThrTask.h"

#include <utility>

#include "ThrTaskScheduler.h"

CThrTask::CThrTask() { m_Completion.Set(); }

CThrTask::~CThrTask() { m_Completion.Close(); }

void CThrTask::Start() { Start(CThrTaskScheduler::GetInstance()); }

void CThrTask::Start(CThrTaskScheduler& scheduler) {
    Prepare();
    m_Running = 1;
    m_Scheduler = &scheduler;
    // Must precede Submit: a worker may finish first, and a later reset would wipe its signal.
    m_Completion.Reset();
    try {
        scheduler.Submit(*this);
    } catch (...) {
        // Not queued: a Finish must not wait for it.
        m_Running = 0;
        m_Scheduler = nullptr;
        m_Completion.Set();
        throw;
    }
}

void CThrTask::Finish() {
    if (!m_Running) return;
    m_Scheduler->Wait(*this);
    m_Running = 0;
    m_Scheduler = nullptr;
    // Emptied here, so the next run starts without this failure.
    if (m_Failure) std::rethrow_exception(std::exchange(m_Failure, nullptr));
    Complete();
}

void CThrTask::Execute() noexcept {
    try {
        Run();
    } catch (...) {
        m_Failure = std::current_exception();
    }
    // Comes last, since the waiting owner may then read the failure or destroy the task.
    m_Completion.Set();
}
