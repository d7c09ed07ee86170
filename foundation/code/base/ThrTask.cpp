#include "ThrTask.h"

#include "ThrTaskScheduler.h"

CThrTask::CThrTask() { m_Completion.Set(); }

CThrTask::~CThrTask() { m_Completion.Close(); }

void CThrTask::Start() { Start(CThrTaskScheduler::GetInstance()); }

void CThrTask::Start(CThrTaskScheduler& scheduler) {
    Prepare();
    m_Running = 1;
    m_Scheduler = &scheduler;
    m_Completion.Reset();
    scheduler.Submit(*this);
}

void CThrTask::Finish() {
    if (!m_Running) return;
    m_Scheduler->Wait(*this);
    m_Running = 0;
    m_Scheduler = nullptr;
    Complete();
}

void CThrTask::Execute() {
    Run();
    m_Completion.Set();
}
