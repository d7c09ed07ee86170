#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "OsThread.h"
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
