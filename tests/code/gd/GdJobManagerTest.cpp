/*
 * Checks how a job manager orders, interrupts, resumes, replaces, saves, loads and dumps the job
 * chains of a figure. Small test classes stand in for real ones: a TestChain makes a TestJob, the
 * job's trigger ends it at a known step, and the chain then makes its next job or finishes, which
 * lets the manager go on to the next chain. The fixture puts these classes into shared factories
 * and takes them out again afterwards. Chains write their start, resume and deletion to one log,
 * so tests can compare the order of events. Save kind 2 carries the chains, while kind 1 writes
 * nothing for them.
 */
#include <gtest/gtest.h>

#include <random>

#include "BaseChecksum32.h"
#include "BaseMemoryStream.h"
#include "BaseStream.h"
#include "BaseStreamTextOutput.h"
#include "GdFigureTestKit.h"
#include "GdJob.h"
#include "GdJobChain.h"
#include "GdJobManager.h"
#include "GdJobRegistration.h"
#include "GdPathFollowerBase.h"
#include "GdTarget.h"
#include "GdTestBytes.h"
#include "GdTriggerManager.h"

namespace {
using Log = std::vector<std::string>;
// Points at the log of the running fixture, which owns it. It is null between tests, and Note then
// drops its line.
Log* g_Log = nullptr;

void Note(const std::string& line) {
    if (g_Log) g_Log->push_back(line);
}

// Ends after `length` steps; with `ignoreSoft` a soft stop is ignored (a struck blow runs to its end).
class TestJob : public CGdJob {
public:
    // The end step is fixed at creation: made at step 100 with length 10, the job is triggered at
    // 110. The trigger is the sole thing that ends a job which ignores soft stops, short of a hard
    // stop.
    TestJob(CGdJobChain& chain, int32_t type, uint32_t length, bool ignoreSoft)
        : CGdJob(chain, type, false), m_IgnoreSoft(ignoreSoft) {
        m_State = 1;
        m_Start = CGdTriggerManager::GetInstance().GetStep();
        m_End = m_Start + length;
        CGdTriggerManager::GetInstance().TriggerAddAtStep(this, m_End, 7);
    }
    // Reads in the order Save writes: the base part first, then the ignore byte, the start step
    // and the end step. A change to one needs the same change to the other.
    TestJob(CGdJobChain& chain, int32_t type, CBaseStreamInput& in, int kind, CGdListenerLoadSaveLoad* links)
        : CGdJob(chain, type, in, kind, links) {
        uint8_t ignore = 0;
        in >> ignore >> m_Start >> m_End;
        // Any nonzero byte counts as true and is saved again as 1, so a damaged value settles
        // after one load.
        m_IgnoreSoft = ignore != 0;
    }
    // Reason 1 means the job ran its full length. Ending it leads to TestChain::OnJobEnd, which
    // deletes the chain's current job, so no member is touched after the call.
    int Trigger(uint32_t) override {
        EndChainJob(1);
        return 1;
    }
    // Reason 2 tells the chain that the job was stopped early, so it finishes even with jobs left.
    // A job that ignores soft stops does nothing here and waits for its trigger.
    void RequestStop() override {
        if (!m_IgnoreSoft) EndChainJob(2);
    }
    bool IsInterruptible() const override { return !m_IgnoreSoft; }
    bool IsCancelable() const override { return true; }
    uint32_t GetStartStep() const override { return m_Start; }
    uint32_t GetEndStep() const override { return m_End; }
    void Save(CBaseStreamOutput& out, int kind, CGdListenerLoadSaveSave* links) const override {
        CGdJob::Save(out, kind, links);
        out << uint8_t(m_IgnoreSoft) << m_Start << m_End;
    }

private:
    bool m_IgnoreSoft = false;
    uint32_t m_Start = 0;
    uint32_t m_End = 0;
};

// Runs `jobs` jobs of 10 steps one after the other, then finishes; a stop finishes it at once.
class TestChain : public CGdJobChain {
public:
    TestChain(uint32_t type, CGdFigure& owner, int jobs = 1, bool ignoreSoft = false)
        : CGdJobChain(type, owner), m_Jobs(jobs), m_IgnoreSoft(ignoreSoft) {}
    // The job count and the soft stop setting are not saved, so a loaded chain falls back to one
    // job and no ignoring. Its current job carries its own setting in its record.
    TestChain(uint32_t type, CGdFigure& owner, CBaseStreamInput& in, int kind, CGdListenerLoadSaveLoad* links)
        : CGdJobChain(type, owner, in, kind, links) {}
    // Logging from the destructor shows when the manager really lets go of a chain, also for one
    // that was dropped before it started.
    ~TestChain() override { Note("delete " + std::to_string(GetType())); }
    void Start(CGdJobManager& manager) override {
        CGdJobChain::Start(manager);
        Note("start " + std::to_string(GetType()));
        NextJob();
    }
    // Interrupt stopped the old job, so the chain goes on with a new one of a full 10 steps rather
    // than with the remainder.
    void Resume() override {
        CGdJobChain::Resume();
        Note("resume " + std::to_string(GetType()));
        NextJob();
    }
    // The base call comes first, so the interruption is on record before the stopped job reports
    // its end. The null check covers a chain that has no job at that moment.
    void Interrupt() override {
        CGdJobChain::Interrupt();
        if (GetCurrentJob()) GetCurrentJob()->Stop();
    }
    void OnJobEnd(int reason) override {
        DeleteCurrentJob();
        // The count goes down only when the job ran to its end and no cancel is pending, as the
        // tests before it cut the condition short. With two jobs, the first end leaves 1 and makes
        // a new job; the second leaves 0 and finishes the chain. A pending cancel finishes it
        // whatever the count.
        if (reason == 1 && GetCancelJobChain() == 0 && --m_Jobs > 0) {
            NextJob();
            return;
        }
        // Finish stays the last statement, because the manager deletes finished chains and this
        // object may be gone afterwards.
        Finish(reason);
    }

private:
    // Every job made here is of type 5, whatever the type of the chain, which is why the dump of a
    // type 2 chain shows a type 5 job.
    void NextJob() { SetCurrentJob(std::make_unique<TestJob>(*this, 5, 10, m_IgnoreSoft)); }
    int m_Jobs = 1;
    bool m_IgnoreSoft = false;
};

// Starts out arrived (Finished) for a negative range.
class TestFollower : public CGdPathFollowerBase {
public:
    TestFollower(CGdFigure& owner, float range) : CGdPathFollowerBase(owner, CGdTarget()), m_Range(range) {
        m_Finished = range < 0.0f ? 1 : 0;
    }
    int32_t Update() override { return 0; }
    float GetRemainingDistance() const override { return 0.0f; }
    // The leading 4 is the kind under which this class is registered. The factory uses it to pick
    // the loader, so the loader below reads the range alone.
    void Save(CBaseStreamOutput& out) const override { out << uint8_t(4) << m_Range; }
    void Crc(CBaseStreamOutput& checksum) const override { checksum << m_Range; }
    void DebugDump(CBaseStreamTextOutput& out) const override { out << "follower " << m_Range << "\n"; }
    float m_Range;
};

std::unique_ptr<CGdJobChain> LoadTestChain(CGdFigure& owner, CBaseStreamInput& in, int kind,
                                           CGdListenerLoadSaveLoad* links, uint32_t type) {
    return std::make_unique<TestChain>(type, owner, in, kind, links);
}

void RegisterTestClasses() {
    // The lambdas capture the type by value because they are called long after the loop variable
    // is gone. One class thus serves five chain types that differ just in the number they report.
    for (uint8_t type : {1, 2, 5, 8, 13}) {
        CGdJobChain::Register(
            type,
            [type](CGdFigure& owner, CBaseStreamInput& in, int kind, CGdListenerLoadSaveLoad* links) {
                return LoadTestChain(owner, in, kind, links, type);
            },
            [type](CGdFigure& owner) { return std::make_unique<TestChain>(type, owner); });
    }
    // NextJob makes type 5 only; type 28 is there for a hand-written record, to show that the type
    // byte picks the job loader.
    for (uint8_t type : {5, 28}) {
        CGdJob::Register(type, [](CGdJobChain& chain, int32_t id, CBaseStreamInput& in, int kind,
                                  CGdListenerLoadSaveLoad* links) {
            return std::make_unique<TestJob>(chain, id, in, kind, links);
        });
    }
    CGdPathFollowerBase::Register(
        4,
        [](CGdFigure& owner, const CGdTarget&, const float* range) {
            // The second element is the one kept: a range of {1.0, 6.5} gives a follower with 6.5.
            // The caller must therefore pass two floats for kind 4.
            return std::make_unique<TestFollower>(owner, range[1]);
        },
        [](CGdFigure& owner, CBaseStreamInput& in) {
            float range = 0.0f;
            in >> range;
            return std::make_unique<TestFollower>(owner, range);
        });
    // Kind 2 stands for a kind this program does not build.
    CGdPathFollowerBase::Register(2, {}, {});
}

// The lists must match those in RegisterTestClasses, or a test class would stay registered for the
// tests that follow. Chains and jobs are set to empty functions, whereas follower kinds are put
// back through RestoreBuiltKind.
void UnregisterTestClasses() {
    for (uint8_t type : {1, 2, 5, 8, 13}) CGdJobChain::Register(type, {}, {});
    for (uint8_t type : {5, 28}) CGdJob::Register(type, {});
    for (uint8_t kind : {2, 4}) CGdPathFollowerBase::RestoreBuiltKind(kind);
}

CBaseMemoryStreamInput Input(const std::string& bytes) {
    return CBaseMemoryStreamInput(bytes.data(), uint32_t(bytes.size()), false);
}

class JobManagerTest : public FigureTest {
protected:
    void SetUp() override {
        FigureTest::SetUp();
        RegisterTestClasses();
        g_Log = &log;
        // A fixed step makes the expected numbers plain: a first job of 10 steps ends at 110 and
        // one that follows it at 120.
        CGdTriggerManager::GetInstance().SetStep(100);
        figure = NewFigure(kWarriorUnit);
        // This manager belongs to the test and is separate from the one the figure holds itself.
        manager = std::make_unique<CGdJobManager>(figure);
    }
    // The manager goes first: deleting its chains still writes to the log, and their owner, the
    // figure, must outlive them. The log pointer is cleared next, before the fixture and its log
    // are destroyed.
    void TearDown() override {
        manager.reset();
        g_Log = nullptr;
        UnregisterTestClasses();
        FigureTest::TearDown();
    }
    std::unique_ptr<TestChain> Chain(uint32_t type, int jobCount = 1, bool ignoreSoft = false) {
        return std::make_unique<TestChain>(type, *figure, jobCount, ignoreSoft);
    }
    // Lists the types from the front, where the running chain stands, to the last waiting one.
    std::vector<uint32_t> Types() const {
        std::vector<uint32_t> types;
        for (size_t i = 0; i < manager->GetJobChainCount(); ++i) types.push_back(manager->GetJobChain(i)->GetType());
        return types;
    }
    std::string SaveGame() const {
        CBaseMemoryStreamOutput out;
        manager->Save(out, 2, nullptr);
        return Bytes(out);
    }

    Log log;
    CGdFigure* figure = nullptr;
    std::unique_ptr<CGdJobManager> manager;
};
}  // namespace

TEST_F(JobManagerTest, SetJobChainInterruptsTheRunningChainAndResumesItLater) {
    manager->StartIdleChain();
    manager->SetJobChain(Chain(2));
    EXPECT_EQ(Types(), (std::vector<uint32_t>{2, 1}));
    CGdJobChain* idle = manager->GetJobChain(1);
    // A running chain shows 1 and a waiting one that has not started shows 0, so 3 is the started
    // bit plus the bit for interrupted.
    EXPECT_EQ(idle->GetFlags(), 3);
    EXPECT_EQ(idle->GetInterruptStep(), 100u);
    EXPECT_EQ(idle->GetCurrentJob(), nullptr);  // its job was stopped, but the chain stays queued

    log.clear();
    // The job of chain 2 was made at step 100 and ends at 110. Its chain has no further job and is
    // deleted before the idle chain resumes.
    RunTo(110);
    EXPECT_EQ(log, (Log{"delete 2", "resume 1"}));
    EXPECT_EQ(Types(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(manager->GetCurrentJobChain()->GetFlags(), 1);
    ASSERT_NE(manager->GetCurrentJobChain()->GetCurrentJob(), nullptr);
}

TEST_F(JobManagerTest, AddJobChainStopsSoftlyOrHard) {
    // A soft add waits for a job that ignores soft stops until its end step; a hard one stops it at once.
    for (int hard : {0, 1}) {
        SCOPED_TRACE(hard);
        // A new manager per round keeps the rounds apart. Deleting the old one logs its chains as
        // well, so the log is cleared later, just before the call under test.
        manager = std::make_unique<CGdJobManager>(figure);
        manager->AppendJobChain(Chain(5, 3, true));
        // In the soft round the job runs from 100 to 110. That round leaves the step at 110, so
        // the hard round gets 120, which is why the value is read and not written out.
        const uint32_t end = manager->GetCurrentJobChain()->GetCurrentJob()->GetEndStep();
        log.clear();
        manager->AddJobChain(Chain(2), hard);
        if (!hard) {
            EXPECT_EQ(Types(), (std::vector<uint32_t>{5, 2}));
            // The pending cancel is what makes the soft add work: the job ends with reason 1 and
            // two jobs remain, but OnJobEnd sees the cancel and finishes the chain.
            EXPECT_EQ(manager->GetCurrentJobChain()->GetCancelJobChain(), 1);
            RunTo(end - 1);
            EXPECT_EQ(Types(), (std::vector<uint32_t>{5, 2}));
            RunTo(end);
        }
        // Either way the attack chain is done, though it had jobs left.
        EXPECT_EQ(log, (Log{"delete 5", "start 2"}));
        EXPECT_EQ(Types(), (std::vector<uint32_t>{2}));
    }
}

TEST_F(JobManagerTest, WaitingChainsAreReplacedDroppedOrJoined) {
    // The front job ignores soft stops, so chain 5 keeps running and the chains added after it
    // have to wait.
    manager->AppendJobChain(Chain(5, 1, true));
    manager->AddJobChain(Chain(2), 0);
    manager->AddJobChain(Chain(8), 0);
    EXPECT_EQ(Types(), (std::vector<uint32_t>{5, 8}));
    EXPECT_EQ(log.back(), "delete 2");  // deleted before it ever started

    // Queueing puts a chain right behind the running one, which gives 5, 13, 8. Inserting 1 makes
    // it 5, 1, 13, 8, and the hard stop of 5 then leaves 1, 13, 8.
    manager->QueueJobChain(Chain(13));
    manager->InsertJobChain(Chain(1));
    // The inserted chain stands right behind the running one, which was stopped at once.
    EXPECT_EQ(Types(), (std::vector<uint32_t>{1, 13, 8}));
    EXPECT_EQ(log.back(), "start 1");

    // Cancelling drops the waiting chains 13 and 8 at once, even though the running chain stays.
    manager->CancelCurrentJobChain();
    EXPECT_EQ(Types(), (std::vector<uint32_t>{1}));
    EXPECT_NE(manager->GetCurrentJobChain()->GetCurrentJob(), nullptr);  // the base Cancel leaves it running
}

TEST_F(JobManagerTest, ChainsGivenToAnEmptyListRun) {
    using Add = void (*)(CGdJobManager&, std::unique_ptr<CGdJobChain>);
    // Lambdas without captures convert to plain function pointers, so the three calls can share
    // one loop.
    const Add adds[] = {
        [](CGdJobManager& m, std::unique_ptr<CGdJobChain> c) { m.QueueJobChain(std::move(c)); },
        [](CGdJobManager& m, std::unique_ptr<CGdJobChain> c) { m.InsertJobChain(std::move(c)); },
        [](CGdJobManager& m, std::unique_ptr<CGdJobChain> c) { m.AppendJobChain(std::move(c)); },
    };
    for (Add add : adds) {
        manager = std::make_unique<CGdJobManager>(figure);
        add(*manager, Chain(2));
        ASSERT_EQ(Types(), (std::vector<uint32_t>{2}));
        EXPECT_EQ(manager->GetCurrentJobChain()->GetFlags(), 1);
        EXPECT_NE(manager->GetCurrentJobChain()->GetCurrentJob(), nullptr);
    }
    // A chain added to an empty list waits for its caller to start it.
    manager = std::make_unique<CGdJobManager>(figure);
    // The hard flag has nothing to stop here, and the flags stay 0 because no start took place.
    manager->AddJobChain(Chain(2), 1);
    EXPECT_EQ(manager->GetCurrentJobChain()->GetFlags(), 0);
}

TEST_F(JobManagerTest, TheLastFinishedChainMakesWayForAStartedIdleChain) {
    manager->AppendJobChain(Chain(5));
    EXPECT_TRUE(manager->IsCurrentJobChainAttack());
    EXPECT_TRUE(manager->IsFighting());
    CGdJobManager::SCurrentJob job;
    ASSERT_TRUE(manager->GetCurrentJob(job));
    EXPECT_EQ(job.ChainType, 5);
    EXPECT_EQ(job.JobType, 5u);
    EXPECT_TRUE(manager->GetCurrentJobChain()->GetCurrentJob()->IsRunning());

    // This job obeys soft stops, so it ends within the call. That empties the list, and the
    // manager fills it with an idle chain that is already started.
    manager->RequestStopCurrentJobChain();
    EXPECT_EQ(Types(), (std::vector<uint32_t>{1}));
    EXPECT_EQ(manager->GetCurrentJobChain()->GetFlags(), 1);
    EXPECT_FALSE(manager->IsFighting());

    // The idle chain is not built into the program yet: the manager cannot make one on its own.
    CGdJobChain::Register(1, {}, {});
    // Stopping the idle chain empties the list again, and its replacement can't be made because
    // type 1 now has no create function.
    EXPECT_THROW(manager->RequestStopCurrentJobChain(), std::runtime_error);
    EXPECT_EQ(ErrorOf([&] { manager->AddIdleChain(); }),
              "CGdJobChain::Create: CGdJobChainIdle is not built into this program\n");
}

TEST_F(JobManagerTest, SaveGamesKeepTheChainsInOrder) {
    manager->AppendJobChain(Chain(5, 2, true));
    manager->QueueJobChain(Chain(2));
    manager->QueueJobChain(Chain(13));
    const float range[2] = {1.0f, 6.5f};
    ASSERT_TRUE(manager->GetCurrentJobChain()->CreatePathFollower(CGdTarget(CMatVector2(3.0f, 4.0f)), range, 4));
    const std::string saved = SaveGame();

    CBaseMemoryStreamOutput mapFile;
    manager->Save(mapFile, 1, nullptr);
    EXPECT_EQ(mapFile.GetSize(), 0u);

    CGdJobManager loaded(figure);
    CBaseMemoryStreamInput in = Input(saved);
    loaded.Load(in, 2, nullptr);
    EXPECT_EQ(in.BytesLeft().value_or(1), 0u);
    ASSERT_EQ(loaded.GetJobChainCount(), 3u);
    // Chain 13 was queued after 2 but stands before it, since each queued chain goes directly
    // behind the running one.
    const uint32_t types[] = {5, 13, 2};
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(loaded.GetJobChain(i)->GetType(), types[i]);
    EXPECT_EQ(loaded.GetJobChain(0)->GetFlags(), 1);
    EXPECT_NE(loaded.GetJobChain(0)->GetPathFollower(), nullptr);
    EXPECT_EQ(loaded.GetJobChain(1)->GetFlags(), 0);

    CBaseMemoryStreamOutput again;
    loaded.Save(again, 2, nullptr);
    // Saving the loaded manager must give the same bytes, which also covers fields that have no
    // getter. The checksums are compared on top of that.
    EXPECT_EQ(Bytes(again), saved);
    CBaseChecksum32 a, b;
    manager->Crc(a);
    loaded.Crc(b);
    EXPECT_EQ(a.GetRegister(), b.GetRegister());

    // Version 1, three chains; a bare chain is its type byte and a 14-byte record: version, flags, cancel,
    // step, no job, no follower.
    EXPECT_EQ(saved.substr(0, 3), std::string("\x01\x03\x00", 3));
    CBaseMemoryStreamOutput bare;
    Chain(2)->Save(bare, 2, nullptr);
    // The record adds up as 1 byte for the version, 2 for the flags, 4 for the cancel value, 4 for
    // the step, 2 for the job count and 1 for the follower mark: 14, or 15 with the type.
    EXPECT_EQ(Bytes(bare), std::string("\x02\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00", 15));

    // The loaded job still wakes at its step and the running chain goes on.
    manager.reset();
    log.clear();
    RunTo(110);
    // A loaded TestChain counts a single job, so chain 5 finishes at 110. Chain 13 moves to the
    // front and starts a job that ends at 110 + 10 = 120.
    EXPECT_EQ(loaded.GetJobChain(0)->GetCurrentJob()->GetEndStep(), 120u);
}

TEST_F(JobManagerTest, FactoriesBuildTheRegisteredClassesAndRejectTheRest) {
    // Registering a type again replaces its loader, and the log line proves that the new one was
    // called.
    CGdJobChain::Register(2, [](CGdFigure& owner, CBaseStreamInput& in, int kind, CGdListenerLoadSaveLoad* links) {
        Note("goto loader");
        return LoadTestChain(owner, in, kind, links, 2);
    });
    // Chain type 2, version 1, flags 3, cancel 0, interrupt step 9 and one job; then job type 28
    // with its base fields, the ignore byte, start and end; then the follower mark, kind 4 and its
    // range.
    const std::string chain = FmtBlobWriter().U8(2).U8(1).U16(3).U32(0).U32(9).U16(1).U8(28).U8(1).U8(1).U16(0)
                                  .U8(0).U32(0).U32(0).U8(1).U8(4).F32(2.5f).Data();
    // A job needs a chain to belong to, so this one, which no manager holds, serves the direct
    // calls to the job factory.
    TestChain holder(1, *figure);
    {
        CBaseMemoryStreamInput in = Input(chain);
        std::unique_ptr<CGdJobChain> loaded = CGdJobChain::CreateFromStream(*figure, in, 2, nullptr);
        EXPECT_EQ(log.back(), "goto loader");
        EXPECT_EQ(loaded->GetType(), 2u);
        EXPECT_EQ(loaded->GetInterruptStep(), 9u);
        ASSERT_NE(loaded->GetCurrentJob(), nullptr);
        EXPECT_EQ(loaded->GetCurrentJob()->GetType(), 28);
        EXPECT_EQ(static_cast<TestFollower*>(loaded->GetPathFollower())->m_Range, 2.5f);
    }
    {
        // A map file reads nothing.
        CBaseMemoryStreamInput in = Input(chain);
        EXPECT_EQ(CGdJobChain::CreateFromStream(*figure, in, 1, nullptr), nullptr);
        EXPECT_EQ(CGdJob::CreateFromStream(holder, in, 1, nullptr), nullptr);
        EXPECT_EQ(CGdPathFollowerBase::CreateFromStream(*figure, in, 1), nullptr);
        // Neither of the three calls may move the stream. An unknown remainder counts as 0 and
        // fails the check.
        EXPECT_EQ(in.BytesLeft().value_or(0), chain.size());
    }

    // The walking job and the talk chain stand for classes left out of a build.
    CGdJob::Register(CGdJob::JOB_GOTO, {});
    CGdJobChain::Register(CGdJobChain::CHAIN_TALK, {});
    struct SCase {
        std::string bytes;
        int which;  // 0 chain, 1 job, 2 follower, 3 manager
        std::string error;
    };
    // Each record ends where its error is due, so reading on past that point would give a
    // different message. Type 18 has no class at all, while the types emptied above are known by
    // name. The row with a count of 2 shows that a chain record may hold at most one job.
    const SCase cases[] = {
        {FmtBlobWriter().U8(18).Data(), 0, "CGdJobChain::CreateFromStream: unhandled chain type (Type: 18)\n"},
        {FmtBlobWriter().U8(9).Data(), 0, "CGdJobChain::CreateFromStream: CGdJobChainTalk is not built into this program\n"},
        {FmtBlobWriter().U8(18).Data(), 1, "CGdJob::CreateFromStream: unhandled job type (Type: 18)\n"},
        {FmtBlobWriter().U8(2).Data(), 1, "CGdJob::CreateFromStream: CGdJobGoto is not built into this program\n"},
        {FmtBlobWriter().U8(13).Data(), 2, "CGdPathFollowerBase::CreateFromStream: unhandled follower type (Type: 13)\n"},
        {FmtBlobWriter().U8(2).Data(), 2, "CGdPathFollowerBase::CreateFromStream: CGdPathFollowerGotoRangeResource is not built into this program\n"},
        {FmtBlobWriter().U8(2).U8(2).Data(), 0, "CGdJobChain::CGdJobChain: Savegame: unhandled version! (Version: 2)\n"},
        {FmtBlobWriter().U8(2).U8(1).U16(1).U32(0).U32(0).U16(2).Data(), 0, "CGdJobChain::CGdJobChain: Savegame: too many jobs (Count: 2)\n"},
        {FmtBlobWriter().U8(5).U8(3).Data(), 1, "CGdJob::CGdJob: savefile: wrong version! (Version: 3)\n"},
        {FmtBlobWriter().U8(2).U16(0).Data(), 3, "CGdJobManager::Load: wrong version! (Version: 2)\n"},
    };
    for (const SCase& c : cases) {
        CBaseMemoryStreamInput in = Input(c.bytes);
        EXPECT_EQ(ErrorOf([&] {
                      if (c.which == 0) CGdJobChain::CreateFromStream(*figure, in, 2, nullptr);
                      if (c.which == 1) CGdJob::CreateFromStream(holder, in, 2, nullptr);
                      if (c.which == 2) CGdPathFollowerBase::CreateFromStream(*figure, in, 2);
                      if (c.which == 3) CGdJobManager(figure).Load(in, 2, nullptr);
                  }),
                  c.error);
    }
    // The test emptied or replaced entries that belong to real classes, so these are registered
    // again for the tests that follow.
    GdRegisterJobClasses();
    GdRegisterJobChainClasses();
}

TEST_F(JobManagerTest, FollowersThatStartArrivedAreNotKept) {
    manager->AppendJobChain(Chain(2));
    CGdJobChain& chain = *manager->GetCurrentJobChain();
    // TestFollower takes the second value, and -1 makes it finished from the start. The chain then
    // returns false and keeps no follower.
    const float arrived[2] = {0.0f, -1.0f};
    EXPECT_FALSE(chain.CreatePathFollower(CGdTarget(CMatVector2(1.0f, 1.0f)), arrived, 4));
    EXPECT_EQ(chain.GetPathFollower(), nullptr);
    // The null range is not read, since kind 2 has no create function to hand it to.
    EXPECT_EQ(ErrorOf([&] { chain.CreatePathFollower(CGdTarget(CMatVector2(1.0f, 1.0f)), nullptr, 2); }),
              "CGdJobChain::CreatePathFollower: CGdPathFollowerGotoRangeResource is not built into this program\n");
}

TEST_F(JobManagerTest, DumpShowsChainsAndOwner) {
    manager->AppendJobChain(Chain(2));
    manager->QueueJobChain(Chain(13));
    CBaseStringTextOutput dump;
    manager->DebugDump(dump);
    CBaseChecksum32 crc2, crcJob;
    manager->GetJobChain(0)->Crc(crc2);
    manager->GetJobChain(0)->GetCurrentJob()->Crc(crcJob);
    const std::string owner = std::to_string(figure->GetID()) + ", 1\n";
    const std::string sep(89, '-');
    const std::string text = dump.GetText();
    // The two lines before the first chain header take 36 characters, so a search from 40 skips
    // that header and finds the one of the second chain. The text compared is thus the manager's
    // head plus the whole first chain.
    EXPECT_EQ(text.substr(0, text.find("# CGdJobChain #", 40)),
              "# CGdJobManager #\nvJobChain size: 2\n# CGdJobChain #\nCrc: " + std::to_string(crc2.GetRegister()) +
                  "\nType: 2\nOwner: id, category: " + owner + "Flags: 1\n# CGdJob #\nCrc: " +
                  std::to_string(crcJob.GetRegister()) + "\nType: 5\n# \\CGdJob #\nCancelJobChain: 0\n"
                  "InterruptStep: 0\n# \\CGdJobChain #\n" + sep + "\n");
    // The waiting chain 13 has neither been started nor made a job.
    EXPECT_NE(text.find("Flags: 0\nno current job\n"), std::string::npos);
    const std::string tail = sep + "\nOwner: id, category: " + owner + "# \\CGdJobManager #\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

TEST_F(JobManagerTest, DamagedSaveGamesThrowAndNeverCrash) {
    manager->AppendJobChain(Chain(5, 2, true));
    manager->QueueJobChain(Chain(13));
    const float range[2] = {1.0f, 6.5f};
    manager->GetCurrentJobChain()->CreatePathFollower(CGdTarget(CMatVector2(3.0f, 4.0f)), range, 4);
    const std::string saved = SaveGame();
    // The fixed seed gives the same damage in each run, so a failing round can be repeated by its
    // number.
    std::mt19937 random(74);
    int failed = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        std::string bytes = saved;
        // The new byte may equal the old one or hit a value that any content suits, so an uncut
        // record may still load.
        bytes[random() % bytes.size()] = char(random());
        const bool cut = round % 3 == 0;
        // The new length lies between 0 and one less than the old one, so a cut record is always
        // shorter. This happens in rounds 0, 3, 6 and so on, 100 of the 300.
        if (cut) bytes.resize(random() % bytes.size());
        CBaseMemoryStreamInput in = Input(bytes);
        CGdJobManager loaded(figure);
        bool threw = false;
        try {
            loaded.Load(in, 2, nullptr);
        } catch (const std::runtime_error&) {
            threw = true;
        }
        if (threw) {
            ++failed;
            // A failed load keeps nothing of what it read.
            EXPECT_EQ(loaded.GetJobChainCount(), 0u);
            continue;
        }
        EXPECT_FALSE(cut) << "a cut save game loaded";
        // What loads is whole: its save loads again and saves the same.
        CBaseMemoryStreamOutput out;
        loaded.Save(out, 2, nullptr);
        const std::string resaved = Bytes(out);
        CBaseMemoryStreamInput again = Input(resaved);
        CGdJobManager reloaded(figure);
        // This load stands outside the try block on purpose of the check: a record written by the
        // manager itself has to load without an error.
        reloaded.Load(again, 2, nullptr);
        EXPECT_TRUE(again.IsEof());
        CBaseMemoryStreamOutput out2;
        reloaded.Save(out2, 2, nullptr);
        EXPECT_EQ(Bytes(out2), resaved);
    }
    // Both bounds together show that the rounds reached the failing path as well as the loading
    // one.
    EXPECT_GT(failed, 0);
    EXPECT_LT(failed, 300);
}

namespace {
// Figures get real job managers; the rest is the recording stand-in.
class RealManagerJobs : public RecordingJobs {
public:
    std::unique_ptr<CGdJobManager> CreateJobManager(CGdFigure& figure) override {
        return std::make_unique<CGdJobManager>(&figure);
    }
};
}  // namespace

TEST_F(JobManagerTest, SaveGameFiguresReadTheirChains) {
    RealManagerJobs real;
    // The service must be in place before the figure is made, because the figure gets its manager
    // from CreateJobManager.
    IGdJobs::Set(&real);
    CGdFigure* saved = NewFigure(kWarriorUnit);
    ASSERT_EQ(saved->GetJobManager().GetCurrentJobChain()->GetType(), 1u);  // set up with a started idle chain
    saved->GetJobManager().AddJobChain(Chain(2), 0);
    // Back in the jobs' own service's hands: the block is read all the same.
    IGdJobs::Set(nullptr);
    CBaseMemoryStreamOutput out;
    saved->Save(out, 2, nullptr);
    CBaseMemoryStreamOutput mapOut;
    saved->Save(mapOut, 1, nullptr);
    delete saved;
    CGdFigure* loaded = ReadRecord(BytesOf(out), 2);
    ASSERT_NE(loaded, nullptr);
    const CGdJobManager& loadedManager = loaded->GetJobManager();
    ASSERT_EQ(loadedManager.GetJobChainCount(), 1u);  // the soft stop ended the idle chain, the goto chain runs
    EXPECT_EQ(loadedManager.GetCurrentJobChain()->GetType(), 2u);
    // The loaded chain must point at the manager of the new figure, as the old figure and its
    // manager are already deleted.
    EXPECT_EQ(loadedManager.GetCurrentJobChain()->GetJobManager(), &loadedManager);
    delete loaded;
    // A map file has no job block; its figure is set up afresh.
    IGdJobs::Set(&real);
    loaded = ReadRecord(BytesOf(mapOut), 1);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetJobManager().GetJobChainCount(), 1u);
    EXPECT_EQ(loaded->GetJobManager().GetCurrentJobChain()->GetFlags(), 1);
    delete loaded;
}

namespace {
// Counts the events that reach the figure's listeners, one for each job a chain is given.
struct JobChangeCounter : CGdFigureListener {
    void OnJobChainEvent(CGdFigure*) override { ++changes; }
    int changes = 0;
};

}  // namespace

TEST_F(JobManagerTest, NewJobsAreAnnouncedAndMayStopTheWalk) {
    JobChangeCounter counter;
    figure->AddListener(&counter, "test");
    manager->AppendJobChain(Chain(2, 2));
    EXPECT_EQ(counter.changes, 1);
    RunTo(110);
    EXPECT_EQ(counter.changes, 2);  // the second job of the chain

    figure->SetWalkSpeed(3.0f, false);
    TestChain chain(2, *figure);
    // A bare job that adds no trigger; it passes true to the base constructor where TestJob passes
    // false, which is what stops the walk.
    struct Stopping : CGdJob {
        explicit Stopping(CGdJobChain& c) : CGdJob(c, 2, true) {}
        int Trigger(uint32_t) override { return 0; }
        bool IsInterruptible() const override { return true; }
        bool IsCancelable() const override { return true; }
        uint32_t GetStartStep() const override { return 0; }
        uint32_t GetEndStep() const override { return 0; }
    } job(chain);
    EXPECT_EQ(job.GetTriggerKind(), CGdTriggerBase::TRIGGER_JOB);
    EXPECT_TRUE(job.IsGoto());
    // The current speed drops to 0 as soon as the job is constructed, while the speed of the last
    // step keeps the 3.0 set before.
    EXPECT_EQ(figure->GetWalkSpeedCurrent(), 0.0f);
    EXPECT_EQ(figure->GetWalkSpeedLastStep(), 3.0f);
    // The counter lives on the stack and the figure outlives it, so it has to be taken off before
    // the test returns.
    figure->RemoveListener(&counter);
}
