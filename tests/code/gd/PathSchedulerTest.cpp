/*
 * Drives the path scheduler with fake searches of a known cost and checks how much budget each one
 * was handed, what is left, and which queue holds it afterwards. A fake logs the budget of each
 * call and reports its cost through the base class, so the expected figures can be worked out by
 * hand. The step number that groups machines is set directly by the tests, except in the last one,
 * which uses the real clock singleton. Machines are declared before their scheduler, so the
 * scheduler goes first and can still detach its listeners from living objects.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "GdTriggerManager.h"
#include "PathScheduler.h"

namespace {
// A search that needs a fixed amount of work and spends min(budget, work left) a call, or budget + extra
// when set (a node cost above 1 overshoots a call's budget).
class WorkMachine : public CPathMachineBase {
public:
    explicit WorkMachine(uint32_t work, uint32_t extra = 0) : m_Work(work), m_Left(work), m_Extra(extra) {}
    // Tells listeners before the object is gone, which is how a scheduler drops its pointer from
    // whichever queue holds it.
    ~WorkMachine() override { NotifyDestroyed(); }
    void Step() override {
        // Restart() only raises a flag; the work is refilled here on the next call. Until then
        // IsFinished() keeps its old answer.
        if (m_RestartRequested) {
            m_RestartRequested = false;
            m_Finished = false;
            m_Left = m_Work;
        }
        // Logged even when the budget is 0, so {0} means "called with nothing" while an empty log
        // means "never called".
        budgets.push_back(m_Budget);
        const uint32_t spend = m_Extra ? m_Budget + m_Extra : std::min(m_Budget, m_Left);
        // The clamp keeps the unsigned remainder from wrapping when the extra cost exceeds the
        // work left. The full spend is still reported as cost: budget 50 with extra 30 costs 80.
        m_Left -= std::min(spend, m_Left);
        m_LastCallCost = spend;
        m_TotalCost += spend;
        if (m_Left == 0) {
            // Set before notifying, so a listener that asks IsFinished() during the call gets
            // true.
            m_Finished = true;
            NotifyFinished();
        }
    }
    void StepWithBudget(uint32_t budget) override {
        m_Budget = budget;
        Step();
    }
    void Restart() override {
        m_RestartRequested = true;
        ++restarts;
    }
    bool IsFinished() const override { return m_Finished; }
    bool IsSuspended() const override { return !m_Finished && !budgets.empty(); }
    bool IsSucceeded() const override { return m_Finished; }

    std::vector<uint32_t> budgets;
    int restarts = 0;

private:
    uint32_t m_Work, m_Left, m_Extra;
    uint32_t m_Budget = 0;
    bool m_Finished = false;
    bool m_RestartRequested = false;
};

class SteppedScheduler : public CPathScheduler {
public:
    using CPathScheduler::CPathScheduler;
    uint32_t step = 0;

protected:
    uint32_t CurrentStep() const override { return step; }
};

// Reduces queue entries to their machines, so tests compare identity and order but not the
// recorded step.
std::vector<const CPathMachineBase*> Machines(const std::deque<CPathScheduler::SEntry>& queue) {
    std::vector<const CPathMachineBase*> out;
    for (const auto& e : queue) out.push_back(e.machine);
    return out;
}

// Machines each needing the given work, in order.
std::vector<std::unique_ptr<WorkMachine>> Make(const std::vector<uint32_t>& work) {
    std::vector<std::unique_ptr<WorkMachine>> out;
    for (uint32_t w : work) out.push_back(std::make_unique<WorkMachine>(w));
    return out;
}
}  // namespace

TEST(PathScheduler, ANewMachineRunsFiftyUnitsAtOnceOnlyWhileBudgetIsLeft) {
    auto machines = Make({30, 500, 30});
    SteppedScheduler scheduler;
    // Before the first step nothing is left: the machine only queues.
    scheduler.AddMachine(machines[0].get());
    EXPECT_TRUE(machines[0]->budgets.empty());
    EXPECT_EQ(Machines(scheduler.GetRunQueue()), (std::vector<const CPathMachineBase*>{machines[0].get()}));
    ASSERT_EQ(machines[0]->GetListeners().size(), 1u);
    EXPECT_STREQ(machines[0]->GetListeners()[0].label, "CPathScheduler::AddMachine");

    scheduler.Update();  // machine 0 finishes with 30 of the 10000
    EXPECT_EQ(scheduler.GetBudgetLeft(), 9970);
    EXPECT_TRUE(scheduler.GetRunQueue().empty());
    scheduler.AddMachine(machines[1].get());
    scheduler.AddMachine(machines[2].get());
    EXPECT_EQ(machines[1]->budgets, (std::vector<uint32_t>{50}));
    EXPECT_EQ(machines[2]->budgets, (std::vector<uint32_t>{50}));
    // The charge is the cost reported, not the 50 offered: machine 2 needed only 30, so 9890
    // remains.
    EXPECT_EQ(scheduler.GetBudgetLeft(), 9970 - 50 - 30);
    EXPECT_EQ(Machines(scheduler.GetRunQueue()), (std::vector<const CPathMachineBase*>{machines[1].get()}));
    EXPECT_EQ(Machines(scheduler.GetDoneList()),
              (std::vector<const CPathMachineBase*>{machines[0].get(), machines[2].get()}));
}

TEST(PathScheduler, MachinesOfOneStepShareTheBudgetInGroupsOfTen) {
    // 25 machines of one step: ten finishing with 500, ten with 100, five that want more than is left.
    std::vector<uint32_t> work(10, 500);
    work.insert(work.end(), 10, 100);
    work.insert(work.end(), 5, 100000);
    auto machines = Make(work);
    SteppedScheduler scheduler;
    scheduler.step = 4;
    for (auto& m : machines) scheduler.AddMachine(m.get());
    scheduler.Update();
    for (size_t i = 0; i < 25; ++i) {
        SCOPED_TRACE(i);
        // 10000 / 10; then (10000 − 5000) / 10; then (5000 − 1000) / 5.
        EXPECT_EQ(machines[i]->budgets, (std::vector<uint32_t>{i < 10 ? 1000u : i < 20 ? 500u : 800u}));
    }
    // The last group had 4000 left for five machines, and each spent its whole 800.
    EXPECT_EQ(scheduler.GetBudgetLeft(), 0);
    EXPECT_EQ(scheduler.GetRunQueue().size(), 5u);
    EXPECT_EQ(scheduler.GetDoneList().size(), 20u);
    // The budget is not carried over; the waiting machines are served first next step.
    scheduler.Update();
    // Five machines remain, so each gets 10000 / 5.
    EXPECT_EQ(machines[20]->budgets.back(), 2000u);
}

TEST(PathScheduler, MachinesOfDifferentStepsNeverShareAGroup) {
    auto machines = Make({100, 100, 100, 100, 100, 100});
    SteppedScheduler scheduler;
    for (size_t i = 0; i < machines.size(); ++i) {
        scheduler.step = i < 3 ? 1 : 2;
        scheduler.AddMachine(machines[i].get());
    }
    scheduler.Update();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(machines[i]->budgets, (std::vector<uint32_t>{3333}));
    // The first group's share is 10000 / 3 = 3333, but it spends only 300, so the second divides
    // 9700 by 3 and gets 3233. One shared group of six would have given 1666 each.
    for (size_t i = 3; i < 6; ++i) EXPECT_EQ(machines[i]->budgets, (std::vector<uint32_t>{(10000 - 300) / 3}));
}

TEST(PathScheduler, ASmallBudgetGivesShareZeroAndOneGroupMayOverspend) {
    uint32_t stepBudget = 7;
    auto machines = Make(std::vector<uint32_t>(12, 100));
    SteppedScheduler scheduler(&stepBudget);
    for (auto& m : machines) scheduler.AddMachine(m.get());
    scheduler.Update();
    // 7 / 10 = 0: the first ten suspend without work; 7 is still left for the last two.
    for (size_t i = 0; i < 10; ++i) EXPECT_EQ(machines[i]->budgets, (std::vector<uint32_t>{0}));
    // 7 / 2 rounds down to 3; two machines spend 6 and leave 1.
    EXPECT_EQ(machines[10]->budgets, (std::vector<uint32_t>{3}));
    EXPECT_EQ(machines[11]->budgets, (std::vector<uint32_t>{3}));
    EXPECT_EQ(scheduler.GetBudgetLeft(), 1);

    // Machines that spend beyond their share drive the budget below 0 within a group, and stop the step.
    stepBudget = 100;
    WorkMachine a(1000, 30), b(1000, 30), c(1000);
    SteppedScheduler greedy(&stepBudget);
    greedy.step = 1;
    greedy.AddMachine(&a);
    greedy.AddMachine(&b);
    greedy.step = 2;
    greedy.AddMachine(&c);
    greedy.Update();
    // Each share is fixed at 100 / 2 = 50 before the group runs. Both machines cost 80, so the
    // second still runs with only 20 left and the result is -60.
    EXPECT_EQ(greedy.GetBudgetLeft(), 100 - 2 * 80);
    // Machine c was added in a later step, so it forms the next group, which does not start once
    // the budget is below 0.
    EXPECT_TRUE(c.budgets.empty());
}

TEST(PathScheduler, DestroyedMachinesLeaveBothQueuesAndRestartAllRequeues) {
    auto machines = Make({20, 50000, 5000});
    SteppedScheduler scheduler;
    // An update with empty queues still grants the step's budget, so the additions below run 50
    // units at once: machine 0 finishes, the other two stay queued.
    scheduler.Update();
    for (auto& m : machines) scheduler.AddMachine(m.get());
    ASSERT_EQ(Machines(scheduler.GetDoneList()), (std::vector<const CPathMachineBase*>{machines[0].get()}));
    ASSERT_EQ(scheduler.GetRunQueue().size(), 2u);

    scheduler.RestartAll();
    EXPECT_EQ(machines[0]->restarts, 1);
    EXPECT_EQ(machines[1]->restarts, 1);
    EXPECT_TRUE(scheduler.GetDoneList().empty());
    // Waiting machines keep their places and the finished one is appended behind them.
    EXPECT_EQ(Machines(scheduler.GetRunQueue()),
              (std::vector<const CPathMachineBase*>{machines[1].get(), machines[2].get(), machines[0].get()}));

    machines[2].reset();  // waiting in the run queue
    EXPECT_EQ(Machines(scheduler.GetRunQueue()),
              (std::vector<const CPathMachineBase*>{machines[1].get(), machines[0].get()}));
    EXPECT_TRUE(scheduler.GetDoneList().empty());
    // Two machines share 10000, so each is offered 5000. That covers the 20 of machine 0, while
    // machine 1 starts again from 50000 and keeps waiting.
    scheduler.Update();  // machine 0 searches again and finishes
    EXPECT_EQ(Machines(scheduler.GetDoneList()), (std::vector<const CPathMachineBase*>{machines[0].get()}));
    machines[0].reset();
    EXPECT_TRUE(scheduler.GetDoneList().empty());
    EXPECT_EQ(Machines(scheduler.GetRunQueue()), (std::vector<const CPathMachineBase*>{machines[1].get()}));
}

TEST(PathScheduler, MachinesOutlivingTheSchedulerNoLongerListenToIt) {
    auto machines = Make({20, 5000});
    {
        SteppedScheduler scheduler;
        // Grants budget first, so machine 0 ends in the done list and machine 1 in the run queue;
        // detaching is then checked for both.
        scheduler.Update();
        for (auto& m : machines) scheduler.AddMachine(m.get());
    }
    EXPECT_TRUE(machines[0]->GetListeners().empty());
    EXPECT_TRUE(machines[1]->GetListeners().empty());
    machines.clear();  // would reach the destroyed scheduler otherwise
}

TEST(PathScheduler, TheGameSchedulerRunsEveryStepOnTheClock) {
    CGdTriggerManager& clock = CGdTriggerManager::GetInstance();
    clock.SetStep(12);
    WorkMachine machine(20000);
    {
        CGdPathScheduler scheduler;
        EXPECT_EQ(scheduler.GetTriggerKind(), CGdTriggerBase::TRIGGER_PATH_SCHEDULER);
        // This reference is used only while the scheduler lives; the check after the scope looks
        // the schedule up again, because the entry may have been erased.
        const auto& everyStep = clock.GetSchedule().at(CGdTriggerManager::kEveryStep);
        ASSERT_EQ(everyStep.size(), 1u);
        EXPECT_EQ(everyStep[0].key, 19u);
        scheduler.AddMachine(&machine);
        ASSERT_EQ(scheduler.GetRunQueue().size(), 1u);
        EXPECT_EQ(scheduler.GetRunQueue()[0].step, 12u);
        EXPECT_EQ(scheduler.Trigger(19), 1);
        // No update came before AddMachine, so there was no 50-unit run, and the single machine
        // gets the whole step budget.
        EXPECT_EQ(machine.budgets, (std::vector<uint32_t>{10000}));
    }
    EXPECT_TRUE(clock.GetSchedule().count(CGdTriggerManager::kEveryStep) == 0 ||
                clock.GetSchedule().at(CGdTriggerManager::kEveryStep).empty());
    // Drops the singleton so its step and schedule do not carry over into other tests; the
    // scheduler registered with it is already destroyed here.
    CGdTriggerManager::DestroyTheInstance();
}
