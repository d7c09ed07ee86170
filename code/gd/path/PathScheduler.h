#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <unordered_set>
#include <vector>

#include "GdTriggerBase.h"
#include "PathMachineBase.h"

// Spreads the coarse searches of all figures over the game steps. A new machine gets 50 cost units at once
// when budget is left this step; every step the run queue is served from the front, machines added in the
// same step in groups of at most 10 that share the budget left when their group comes up (budget left ÷
// group size each; one group may overspend). Finished machines wait in the done list until their owners
// destroy them or RestartAll requeues them. Machines stay owned by their callers; the scheduler registers
// as their listener and unregisters from every machine it still holds when it is destroyed.
class CPathScheduler : public CPathMachineBaseListener {
public:
    static constexpr int32_t kNominalBudget = 10000;
    static constexpr uint32_t kFirstCallBudget = 50;
    static constexpr size_t kGroupSize = 10;

    struct SEntry {
        uint32_t step;
        CPathMachineBase* machine;
    };

    // stepBudget (may be null: the nominal budget) is read at the start of every step; not owned.
    explicit CPathScheduler(const uint32_t* stepBudget = nullptr) : m_StepBudget(stepBudget) {}
    ~CPathScheduler() override;
    CPathScheduler(const CPathScheduler&) = delete;
    CPathScheduler& operator=(const CPathScheduler&) = delete;

    void OnMachineFinished(CPathMachineBase* machine) override { RemoveMachine(machine, false); }
    void OnMachineDestroyed(CPathMachineBase* machine) override { RemoveMachine(machine, true); }
    // Preconditions: the machine has not run yet and is not scheduled.
    virtual void AddMachine(CPathMachineBase* machine);
    virtual void RemoveMachine(CPathMachineBase* machine, bool destroyed);
    virtual void RestartAll();
    // Once per game step.
    virtual void Update();

    const std::deque<SEntry>& GetRunQueue() const { return m_RunQueue; }
    const std::deque<SEntry>& GetDoneList() const { return m_DoneList; }
    int32_t GetNominalBudget() const { return m_NominalBudget; }
    int32_t GetBudgetLeft() const { return m_BudgetLeft; }

protected:
    virtual void RunQueue();
    // The step a machine is added in (the step clock's, when there is one).
    virtual uint32_t CurrentStep() const { return 0; }

private:
    void AppendDone(const SEntry& entry);

    std::deque<SEntry> m_RunQueue;
    std::deque<SEntry> m_DoneList;
    // The machines of the done list: a finishing machine asks whether it is there already, and the list grows
    // with every finished search that its owner has not deleted yet.
    std::unordered_set<const CPathMachineBase*> m_Done;
    // The run queue's copy that a step serves, kept for the next step's.
    std::vector<SEntry> m_Snapshot;
    int32_t m_NominalBudget = kNominalBudget;
    int32_t m_BudgetLeft = 0;
    const uint32_t* m_StepBudget;
};

// The scheduler on the game's step clock: woken every step (key 19) while a clock exists.
class CGdPathScheduler : public CPathScheduler, public CGdTriggerBase {
public:
    static constexpr uint32_t kTriggerKey = 19;

    explicit CGdPathScheduler(const uint32_t* stepBudget = nullptr);
    ~CGdPathScheduler() override;

    void AddMachine(CPathMachineBase* machine) override { CPathScheduler::AddMachine(machine); }
    int Trigger(uint32_t key) override;

protected:
    uint32_t CurrentStep() const override;
};
