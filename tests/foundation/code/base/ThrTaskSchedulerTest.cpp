#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "OsThread.h"
#include "TestAllocationFaults.h"
#include "ThrEvent.h"
#include "ThrTask.h"
#include "ThrTaskScheduler.h"

namespace {

// Records every call of the three steps, from whichever thread makes it.
struct CJournal {
    std::mutex mutex;
    std::vector<std::string> entries;  // read by the test only once no task is in flight
    void Add(std::string entry) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(std::move(entry));
    }
};

class CJournalTask : public CThrTask {
public:
    CJournalTask(CJournal& journal, std::string name, CThrEvent* gate = nullptr)
        : m_Journal(journal), m_Name(std::move(name)), m_Gate(gate) {}
    std::thread::id runThread;
    std::atomic<int> runs{0};

protected:
    void Prepare() override { m_Journal.Add("prepare " + m_Name); }
    void Run() override {
        if (m_Gate) m_Gate->Wait(CThrEvent::kInfinite);
        runThread = std::this_thread::get_id();
        m_Journal.Add("run " + m_Name);
        ++runs;
    }
    void Complete() override { m_Journal.Add("complete " + m_Name); }

private:
    CJournal& m_Journal;
    std::string m_Name;
    CThrEvent* m_Gate;
};

// Its Run throws while `fail` is set.
class CFailingTask : public CThrTask {
public:
    bool fail = true;
    int completes = 0;
    std::thread::id runThread;

protected:
    void Prepare() override {}
    void Run() override {
        runThread = std::this_thread::get_id();
        if (fail) throw std::runtime_error("the slice failed");
    }
    void Complete() override { ++completes; }
};

bool FailToStart(os::Thread&, void (*)(void*), void*) { return false; }

CThrTaskScheduler::SEnvironment Machine(uint32_t processors, bool debugger = false) {
    CThrTaskScheduler::SEnvironment environment;
    environment.processorCount = processors;
    environment.debuggerPresent = debugger;
    return environment;
}

}  // namespace

TEST(ThrTaskSchedulerTest, WorkerCountFollowsTheMachine) {
    struct Case {
        uint32_t processors;
        bool debugger;
        bool threadStarts;
        uint32_t workers;
    } cases[] = {
        {1, false, true, 0}, {2, false, true, 1}, {16, false, true, 1},
        {16, true, true, 0},  // a debugger attached keeps everything on the owner's thread
        {4, false, false, 0},  // a worker that cannot start must not leave Finish waiting for ever
    };
    for (const Case& c : cases) {
        auto environment = Machine(c.processors, c.debugger);
        if (!c.threadStarts) environment.startWorker = &FailToStart;
        CThrTaskScheduler scheduler(environment);
        EXPECT_EQ(scheduler.GetWorkerCount(), c.workers) << c.processors << " processors, debugger " << c.debugger;

        // Whatever the count, a started task finishes.
        CJournal journal;
        CJournalTask task(journal, "t");
        task.Start(scheduler);
        task.Finish();
        EXPECT_EQ(task.runs, 1);
        EXPECT_FALSE(task.IsRunning());
    }
}

TEST(ThrTaskSchedulerTest, WithoutWorkerFinishRunsQueuedTasksInOrderOnTheCallingThread) {
    CThrTaskScheduler scheduler(Machine(1));
    CJournal journal;
    CJournalTask a(journal, "A"), b(journal, "B");

    a.Start(scheduler);
    b.Start(scheduler);
    EXPECT_TRUE(a.IsRunning());
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"prepare A", "prepare B"}));  // Start only queues

    b.Finish();
    a.Finish();  // already ran: returns at once, but still completes
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"prepare A", "prepare B", "run A", "run B", "complete B",
                                                         "complete A"}));
    EXPECT_EQ(a.runThread, std::this_thread::get_id());
    EXPECT_EQ(b.runThread, std::this_thread::get_id());
    EXPECT_EQ(a.runs, 1);
    EXPECT_FALSE(a.IsRunning());
}

TEST(ThrTaskSchedulerTest, FinishOfATaskNeverStartedDoesNothing) {
    CThrTaskScheduler scheduler(Machine(1));
    CJournal journal;
    CJournalTask task(journal, "T");
    task.Finish();
    EXPECT_TRUE(journal.entries.empty());

    // Started and finished once: a second Finish does not complete again.
    task.Start(scheduler);
    task.Finish();
    task.Finish();
    EXPECT_EQ(journal.entries.size(), 3u);
}

TEST(ThrTaskSchedulerTest, OneWorkerRunsTasksElsewhereAndFinishWaitsForThem) {
    CThrTaskScheduler scheduler(Machine(8));
    ASSERT_EQ(scheduler.GetWorkerCount(), 1u);
    CThrEvent gate;
    CJournal journal;
    CJournalTask task(journal, "T", &gate);

    task.Start(scheduler);
    EXPECT_FALSE(task.GetCompletionEvent().Wait(20));  // held at the gate: not done yet
    gate.Set();
    task.Finish();
    EXPECT_EQ(journal.entries, (std::vector<std::string>{"prepare T", "run T", "complete T"}));
    EXPECT_NE(task.runThread, std::this_thread::get_id());

    // The same task runs again after Finish, and many tasks in a row keep their order.
    std::vector<std::unique_ptr<CJournalTask>> tasks;
    for (int i = 0; i < 50; ++i) tasks.push_back(std::make_unique<CJournalTask>(journal, std::to_string(i)));
    journal.entries.clear();
    for (auto& t : tasks) t->Start(scheduler);
    for (auto& t : tasks) t->Finish();
    std::vector<std::string> runs;
    for (const std::string& e : journal.entries)
        if (e.rfind("run ", 0) == 0) runs.push_back(e.substr(4));
    ASSERT_EQ(runs.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(runs[i], std::to_string(i));
}

TEST(ThrTaskSchedulerTest, DestroyingTheSchedulerRunsWhatTheWorkerHadQueuedButDropsInlineQueues) {
    CJournal journal;
    CThrEvent gate;
    CJournalTask first(journal, "1", &gate), second(journal, "2"), third(journal, "3");
    {
        auto scheduler = std::make_unique<CThrTaskScheduler>(Machine(2));
        first.Start(*scheduler);
        second.Start(*scheduler);
        third.Start(*scheduler);
        gate.Set();
    }  // ends the worker after the three records before its end record
    EXPECT_EQ(first.runs + second.runs + third.runs, 3);

    CJournalTask dropped(journal, "x");
    {
        CThrTaskScheduler scheduler(Machine(1));
        dropped.Start(scheduler);
    }
    EXPECT_EQ(dropped.runs, 0);
}

TEST(ThrTaskSchedulerTest, ProcessSchedulerIsASingleton) {
    CThrTaskScheduler& scheduler = CThrTaskScheduler::GetInstance();
    EXPECT_EQ(&scheduler, &CThrTaskScheduler::GetInstance());
    EXPECT_LE(scheduler.GetWorkerCount(), 1u);
    CJournal journal;
    CJournalTask task(journal, "T");
    task.Start();
    task.Finish();
    EXPECT_EQ(task.runs, 1);
    CBaseSingleton::DestroyAll();
    EXPECT_FALSE(CThrTaskScheduler::HasInstance());
}

// What Run throws does not end the worker (nor the process): Finish throws it on the owner's thread, without
// Complete, and the task and the scheduler go on.
TEST(ThrTaskSchedulerTest, WhatRunThrowsComesOutOfFinishAndTheWorkerGoesOn) {
    for (const uint32_t processors : {1u, 2u}) {
        SCOPED_TRACE(processors);
        CThrTaskScheduler scheduler(Machine(processors));
        CFailingTask task;
        task.Start(scheduler);
        EXPECT_THROW(task.Finish(), std::runtime_error);
        ASSERT_FALSE(task.IsRunning());
        EXPECT_EQ(task.completes, 0);
        EXPECT_EQ(task.runThread == std::this_thread::get_id(), processors == 1);
        task.Finish();  // nothing in flight: nothing thrown again

        task.fail = false;
        task.Start(scheduler);
        task.Finish();
        EXPECT_EQ(task.completes, 1);
    }
}

// A task the queue has no room for is not left in flight: Finish returns at once rather than waiting for a
// run that never comes.
TEST(ThrTaskSchedulerTest, ATaskThatCannotBeQueuedIsNotInFlight) {
    CThrTaskScheduler scheduler(Machine(1));
    std::vector<std::unique_ptr<CFailingTask>> tasks;
    for (int i = 0; i < 200; ++i) tasks.push_back(std::make_unique<CFailingTask>());
    for (auto& task : tasks) task->fail = false;
    CTestAllocationFaults faults;
    size_t refused = tasks.size();
    // The queue grows in blocks: within a few blocks' worth of records one start needs memory.
    faults.ThrowFrom(1, [&] {
        for (size_t i = 0; i < tasks.size(); ++i) {
            refused = i;
            tasks[i]->Start(scheduler);
        }
        refused = tasks.size();
    });
    ASSERT_LT(refused, tasks.size());
    ASSERT_FALSE(tasks[refused]->IsRunning());
    tasks[refused]->Finish();
    EXPECT_EQ(tasks[refused]->completes, 0);
    for (size_t i = 0; i < refused; ++i) {
        tasks[i]->Finish();
        EXPECT_EQ(tasks[i]->completes, 1) << i;
    }
}

// Ending the worker needs no memory: with every allocation failing, the scheduler still ends and joins its
// worker, wherever the queue's storage stands.
TEST(ThrTaskSchedulerTest, TheWorkerEndsWithEveryAllocationFailing) {
    CTestAllocationFaults faults;
    for (int queued = 0; queued < 70; ++queued) {
        SCOPED_TRACE(queued);
        auto scheduler = std::make_unique<CThrTaskScheduler>(Machine(2));
        ASSERT_EQ(scheduler->GetWorkerCount(), 1u);
        CFailingTask task;
        task.fail = false;
        for (int i = 0; i < queued; ++i) {
            task.Start(*scheduler);
            task.Finish();
        }
        EXPECT_FALSE(faults.ThrowFrom(1, [&] { scheduler.reset(); }));
        EXPECT_EQ(scheduler, nullptr);
    }
}
