/*
 * Shares a limited amount of search work per step among many machines. AddMachine gives a newcomer
 * a short first call if budget remains and files it as running or done; Update then refills the
 * budget and serves the run queue in order. RunQueue does not look for finished machines itself:
 * they move to the done list when their listener call reaches RemoveMachine. The done list and the
 * set beside it must hold the same machines.
 */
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
    // The entry is queued only after the first call. A machine finishing within that call is
    // therefore not found by RemoveMachine, and is filed as done below.
    const SEntry entry{CurrentStep(), machine};
    machine->AddListener(this, "CPathScheduler::AddMachine");
    if (m_BudgetLeft > 0) {
        machine->StepWithBudget(kFirstCallBudget);
        // May go below zero: with 30 left and a call costing 50 it becomes -20, and machines added
        // later in the step just queue.
        m_BudgetLeft -= int32_t(machine->GetLastCallCost());
        if (machine->IsFinished()) AppendDone(entry);
        else m_RunQueue.push_back(entry);
    } else {
        m_RunQueue.push_back(entry);
    }
}

// A finished machine moves from the run queue to the done list. A destroyed one takes the same way
// and is then dropped from there too, so no entry keeps its pointer.
void CPathScheduler::RemoveMachine(CPathMachineBase* machine, bool destroyed) {
    const auto running = FindEntry(m_RunQueue, machine);
    if (running != m_RunQueue.end()) {
        if (!m_Done.count(machine)) AppendDone(*running);
        m_RunQueue.erase(running);
    }
    if (destroyed) {
        if (m_Done.erase(machine)) {
            const auto done = FindEntry(m_DoneList, machine);
            if (done != m_DoneList.end()) m_DoneList.erase(done);
        }
        machine->RemoveListener(this);
    }
}

void CPathScheduler::AppendDone(const SEntry& entry) {
    m_DoneList.push_back(entry);
    m_Done.insert(entry.machine);
}

void CPathScheduler::RestartAll() {
    for (const SEntry& e : m_RunQueue) e.machine->Restart();
    // Requeued behind the running machines with their old step numbers, by which RunQueue groups
    // them.
    for (const SEntry& e : m_DoneList) {
        e.machine->Restart();
        m_RunQueue.push_back(e);
    }
    m_DoneList.clear();
    m_Done.clear();
}

void CPathScheduler::Update() {
    // Set even when nothing is queued, because AddMachine draws on it during the step. Neither a
    // rest nor an overspend carries over.
    m_BudgetLeft = int32_t(m_StepBudget ? *m_StepBudget : uint32_t(m_NominalBudget));
    if (!m_RunQueue.empty()) RunQueue();
}

void CPathScheduler::RunQueue() {
    // Served from a copy: machines leave the queue as they finish. The copy's memory is taken from the member
    // and handed back, so that a step nested in a machine's call (none is known) would not share it.
    std::vector<SEntry> snapshot = std::move(m_Snapshot);
    snapshot.assign(m_RunQueue.begin(), m_RunQueue.end());
    size_t next = 0;
    while (next < snapshot.size() && m_BudgetLeft > 0) {
        // A group: the next entry and up to nine more of the same step.
        const size_t first = next++;
        while (next - first < kGroupSize && next < snapshot.size() && snapshot[next].step == snapshot[first].step)
            ++next;
        // Fixed for the whole group: ten machines with 10000 left get 1000 each, and if they use
        // only 400 each, the next ten get 600.
        const uint32_t share = uint32_t(m_BudgetLeft) / uint32_t(next - first);
        for (size_t i = first; i < next; ++i) {
            snapshot[i].machine->StepWithBudget(share);
            m_BudgetLeft -= int32_t(snapshot[i].machine->GetLastCallCost());
        }
    }
    m_Snapshot = std::move(snapshot);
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
    // Without a clock all machines count as added in step 0 and so fall into common groups.
    return clock ? clock->GetStep() : 0;
}
