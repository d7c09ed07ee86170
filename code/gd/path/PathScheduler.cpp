#include "PathScheduler.h"

#include <algorithm>
#include <vector>

#include "GdTriggerManager.h"

namespace {
using Queue = std::deque<CPathScheduler::SEntry>;

Queue::iterator FindEntry(Queue& queue, const CPathMachineBase* machine) {
    return std::find_if(queue.begin(), queue.end(),
                        [machine](const CPathScheduler::SEntry& e) { return e.machine == machine; });
}
}  // namespace

CPathScheduler::~CPathScheduler() {
    // Machines outliving the scheduler must not call back into it.
    for (const SEntry& e : m_RunQueue) e.machine->RemoveListener(this);
    for (const SEntry& e : m_DoneList) e.machine->RemoveListener(this);
}

void CPathScheduler::AddMachine(CPathMachineBase* machine) {
    const SEntry entry{CurrentStep(), machine};
    machine->AddListener(this, "CPathScheduler::AddMachine");
    if (m_BudgetLeft > 0) {
        machine->StepWithBudget(kFirstCallBudget);
        m_BudgetLeft -= int32_t(machine->GetLastCallCost());
        if (machine->IsFinished()) m_DoneList.push_back(entry);
        else m_RunQueue.push_back(entry);
    } else {
        m_RunQueue.push_back(entry);
    }
}

void CPathScheduler::RemoveMachine(CPathMachineBase* machine, bool destroyed) {
    const auto running = FindEntry(m_RunQueue, machine);
    if (running != m_RunQueue.end()) {
        if (FindEntry(m_DoneList, machine) == m_DoneList.end()) m_DoneList.push_back(*running);
        m_RunQueue.erase(running);
    }
    if (destroyed) {
        const auto done = FindEntry(m_DoneList, machine);
        if (done != m_DoneList.end()) m_DoneList.erase(done);
        machine->RemoveListener(this);
    }
}

void CPathScheduler::RestartAll() {
    for (const SEntry& e : m_RunQueue) e.machine->Restart();
    for (const SEntry& e : m_DoneList) {
        e.machine->Restart();
        m_RunQueue.push_back(e);
    }
    m_DoneList.clear();
}

void CPathScheduler::Update() {
    m_BudgetLeft = int32_t(m_StepBudget ? *m_StepBudget : uint32_t(m_NominalBudget));
    if (!m_RunQueue.empty()) RunQueue();
}

void CPathScheduler::RunQueue() {
    // Served from a copy: machines leave the queue as they finish.
    Queue snapshot = m_RunQueue;
    std::vector<SEntry> group;
    group.reserve(kGroupSize);
    while (!snapshot.empty() && m_BudgetLeft > 0) {
        group.clear();
        group.push_back(snapshot.front());
        snapshot.pop_front();
        while (group.size() < kGroupSize && !snapshot.empty() && snapshot.front().step == group.front().step) {
            group.push_back(snapshot.front());
            snapshot.pop_front();
        }
        const uint32_t share = uint32_t(m_BudgetLeft) / uint32_t(group.size());
        for (const SEntry& e : group) {
            e.machine->StepWithBudget(share);
            m_BudgetLeft -= int32_t(e.machine->GetLastCallCost());
        }
    }
}

// --- on the step clock ---

CGdPathScheduler::CGdPathScheduler(const uint32_t* stepBudget)
    : CPathScheduler(stepBudget), CGdTriggerBase(TRIGGER_PATH_SCHEDULER) {
    if (CGdTriggerManager* clock = CGdTriggerManager::GetInstancePointer()) clock->TriggerAddEveryStep(this, kTriggerKey);
}

CGdPathScheduler::~CGdPathScheduler() {
    if (CGdTriggerManager* clock = CGdTriggerManager::GetInstancePointer()) clock->TriggerRemoveAll(this);
}

int CGdPathScheduler::Trigger(uint32_t) {
    Update();
    return 1;
}

uint32_t CGdPathScheduler::CurrentStep() const {
    const CGdTriggerManager* clock = CGdTriggerManager::GetInstancePointer();
    return clock ? clock->GetStep() : 0;
}
