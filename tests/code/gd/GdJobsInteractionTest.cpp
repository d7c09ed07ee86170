#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FmtBlobWriter.h"
#include "GdAspectDialog.h"
#include "GdAspectLever.h"
#include "GdAspectLoot.h"
#include "GdAspectMerchant.h"
#include "GdAspectNPCTag.h"
#include "GdAspectPortal.h"
#include "GdCommands.h"
#include "GdEntityQuadTree.h"
#include "GdHoldChainTestKit.h"
#include "GdJobsGoto.h"
#include "GdJobsInteraction.h"
#include "GdObject.h"
#include "GdObjectTestKit.h"
#include "GdPathFollowerBase.h"
#include "GdPlayerTestKit.h"
#include "GdTestErrors.h"

namespace {
using F = CGdPathFollowerBase;

// Both numbers are used twice: to build the object records in Tables() and as the type handed to
// Object(), so the two uses must stay in step.
constexpr uint16_t kCrate = 40;
constexpr uint16_t kGate = 41;  // lever and portal
constexpr uint32_t kPlayer = 100;

// What the stand-in followers were made for; each new one is at its goal when `arrivals` says so (then
// `arrived`), and its walk ends when `results` hands it a 1.
struct SFollow {
    // Used when `arrivals` is empty. With the default a new follower still has its way to go, so
    // the chain starts a walk.
    bool arrived = false;
    std::deque<bool> arrivals;
    // One queue for all followers: whichever is updated first takes the front entry. With two
    // walks under way, a single queued 1 ends just one of them.
    std::deque<int32_t> results;
    struct SMade {
        uint8_t kind;
        float min;
        float max;
    };
    // Kept in order of creation and also filled by followers that are at their goal from the
    // start, so it counts how often a chain asked for a way, not how often it walked.
    std::vector<SMade> made;
};
SFollow g_Follow;

class StandInFollower : public CGdPathFollowerBase {
public:
    StandInFollower(CGdFigure& figure, const CGdTarget& target, uint8_t kind, const float* range)
        : CGdPathFollowerBase(figure, target) {
        // A follower made without a range is noted as -1 to -1, which can't be mistaken for a real
        // range in the checks.
        g_Follow.made.push_back({kind, range ? range[0] : -1.0f, range ? range[1] : -1.0f});
        bool arrived = g_Follow.arrived;
        if (!g_Follow.arrivals.empty()) {
            arrived = g_Follow.arrivals.front();
            g_Follow.arrivals.pop_front();
        }
        // Finished inside the constructor, so the chain that asked for the follower can see the
        // arrival before any step has run.
        if (arrived) m_Finished = 1;
    }
    int32_t Update() override {
        // With nothing queued the walk simply goes on. A test can therefore look at the walking
        // state for as long as it likes and end it by setting `results`.
        if (g_Follow.results.empty()) return 0;
        const int32_t result = g_Follow.results.front();
        g_Follow.results.pop_front();
        return result;
    }
    float GetRemainingDistance() const override { return 0.0f; }
};

// SetUp() replaces these kinds and TearDown() restores them from the same list, so a kind added
// here is covered on both sides.
constexpr uint8_t kStandInKinds[] = {F::GOTO_RANGE_OTHER, F::FLYTO_RANGE_OTHER};

class PlayerEvents : public CGdPlayerListener {
public:
    void OnDialogStarted(CGdPlayer*, const std::string& a, const std::string& b) override {
        log.push_back("started '" + a + "' '" + b + "'");
    }
    void OnDialogStopped(CGdPlayer*, const std::string& a, const std::string& b) override {
        log.push_back("stopped '" + a + "' '" + b + "'");
    }
    void OnLootOpened(CGdPlayer*, uint32_t target) override { log.push_back("opened " + std::to_string(target)); }
    void OnLootClosed(CGdPlayer*, uint32_t target) override { log.push_back("closed " + std::to_string(target)); }
    // Held by reference and shared with PlayerBaseEvents, so dialog, loot and arrival events
    // appear in the order they happened. The vector must outlive the listener.
    std::vector<std::string>& log;
    explicit PlayerEvents(std::vector<std::string>& l) : log(l) {}
};

class PlayerBaseEvents : public CGdPlayerBaseListener {
public:
    void OnPortalReached(CGdPlayerBase*, CGdEntity* e) override { log.push_back("portal " + Id(e)); }
    void OnMerchantReached(CGdPlayerBase*, CGdEntity* e) override { log.push_back("merchant " + Id(e)); }
    std::vector<std::string>& log;
    explicit PlayerBaseEvents(std::vector<std::string>& l) : log(l) {}

private:
    // A null entity is written as "none", so an arrival reported without its target shows up as a
    // wrong log entry rather than a crash.
    static std::string Id(const CGdEntity* e) { return e ? std::to_string(e->GetID()) : "none"; }
};

// RPG data that notes the party-follow target it is given.
class FollowRPG : public TestRPGData {
public:
    using TestRPGData::TestRPGData;
    void SetPartyFollow(uint32_t target) override { follows.push_back(target); }
    std::vector<uint32_t> follows;
};

class FollowRPGReader : public IGdRPGDataReader {
public:
    std::unique_ptr<IGdRPGData> CreateFromStream(CBaseStreamInput& in) override {
        auto data = std::make_unique<FollowRPG>(in);
        // Ownership goes to the caller with the return, so this raw pointer is good only while the
        // created data lives.
        last = data.get();
        return data;
    }
    FollowRPG* last = nullptr;
};

class LocalVisuals : public RecordingVisuals {
public:
    CGdPlayerBase* GetLocalPlayer() override { return local; }
    // Null unless a test sets it. The dialog test makes its player the local one this way.
    CGdPlayerBase* local = nullptr;
};
}  // namespace

// A human player (id 100, with RPG data) whose figures walk with stand-in followers to objects of the gate
// (lever and portal) and crate records and to figures; the player's events are noted in one log.
class InteractionChainTest : public HoldChainTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = HoldChainTest::Tables();
        tables.push_back(CrateGateAndOreTables(kCrate, kGate, 42)[0]);
        for (FmtResChunk& chunk : tables) {
            // The base class already supplies this chunk. One more entry is added to it rather
            // than a second chunk with the same id, so that Npc() can build the distant talk unit.
            if (chunk.id == 9005) {
                chunk.entries.push_back(FmtBlob(FigureUnitBase(CGdJobChainTalk::kDistantTalkUnit, 1), FmtUnitNPCPart{}));
            }
        }
        return tables;
    }
    void SetUp() override {
        HoldChainTest::SetUp();
        // The global outlives a test, so arrivals or results left over from the one before would
        // steer this one.
        g_Follow = SFollow{};
        for (uint8_t kind : kStandInKinds) {
            F::Register(
                kind,
                [kind](CGdFigure& owner, const CGdTarget& target, const float* range) {
                    return std::make_unique<StandInFollower>(owner, target, kind, range);
                },
                {});
        }
        CGdEntityQuadTree::CreateInstance(64, 64);
        // Set before the player is read from its record below, so that the player's RPG data comes
        // from rpgReader and `last` can be looked at later.
        IGdRPGDataReader::Set(&rpgReader);
        TestPlayerRecord record;
        record.id = kPlayer;
        const std::string bytes = record.Write();
        CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
        player = dynamic_cast<CGdPlayer*>(IGdEntityFactory::Get().CreateFromStream(in, 2, nullptr, false));
        // The lines below use the pointer, so a failed cast has to end the set-up here.
        ASSERT_NE(player, nullptr);
        player->AddListener(&playerEvents, "test");
        player->AddListener(&baseEvents, "test");
        IGdJobVisuals::Set(&localVisuals);
    }
    void TearDown() override {
        Admin().Clear();
        for (uint8_t kind : kStandInKinds) F::RestoreBuiltKind(kind);
        IGdRPGDataReader::Set(nullptr);
        HoldChainTest::TearDown();
    }

    // An idle figure of the player (Task 3, the avatar's) at (x, z).
    CGdFigure* Hero(float x, float z, bool flying = false) {
        CGdFigure* figure = NewFigure(kWarriorUnit, 2, kPlayer, CGdFigure::TASK_AVATAR, 1);
        figure->SetWorldPosition(CMatVector3(x, 0.0f, z));
        if (flying) figure->AddFlags(CGdFigure::FLAG_SECOND_HEIGHT_FIELD);
        // Gives the manager a chain to fall back to. When the chain under test ends, this one runs
        // again.
        figure->GetJobManager().StartIdleChain();
        return figure;
    }
    CGdFigure* Npc(float x, float z, uint32_t unit = kNpcUnit) {
        CGdFigure* figure = NewFigure(unit, 1, 0, CGdFigure::TASK_WARRIOR, 1);
        figure->SetWorldPosition(CMatVector3(x, 0.0f, z));
        figure->GetJobManager().StartIdleChain();
        return figure;
    }
    CGdObject* Object(uint16_t type, float x, float z) {
        auto* object = new CGdObject(type, CMatVector3(x, 0.0f, z), 0.0f);
        Admin().AddEntity(object);
        return object;
    }
    CGdObject* Crate(float x, float z) {
        CGdObject* crate = Object(kCrate, x, z);
        // The aspect belongs to the crate from here on and is found again through LootOf(), so the
        // pointer isn't kept.
        new CGdAspectLoot(*crate);
        return crate;
    }
    static CGdAspectLoot& LootOf(CGdEntity* entity) {
        // There is no null check, so this may be used only for entities that have a loot aspect,
        // such as those from Crate().
        return *static_cast<CGdAspectLoot*>(entity->GetAspect(CGdAspect::TYPE_LOOT));
    }
    static CGdJobChain* Running(const CGdFigure* figure) { return figure->GetJobManager().GetCurrentJobChain(); }
    static int32_t JobType(const CGdFigure* figure) {
        const CGdJobChain* chain = Running(figure);
        // Gives 0 both when no chain runs and when the chain holds no job, so a test that must
        // tell them apart has to look at Running() as well.
        return chain && chain->GetCurrentJob() ? chain->GetCurrentJob()->GetType() : 0;
    }
    template <typename T, typename... Args>
    T* Run(CGdFigure* figure, Args... args) {
        // The manager takes the chain over and may start and finish it before this call returns.
        // In that case the idle chain is running again, the cast below gives null, and the result
        // must not be used. Tests keep the pointer where the chain is expected to be still under
        // way.
        figure->GetJobManager().SetJobChain(std::make_unique<T>(*figure, args...));
        return dynamic_cast<T*>(Running(figure));
    }
    // Moves the game on by exactly one step, which is enough for a walking chain to take a queued
    // result.
    void Step() { RunTo(Clock().GetStep() + 1); }

    // Declared ahead of the two listeners that refer to it, so it is built before them and
    // destroyed after them.
    std::vector<std::string> events;
    PlayerEvents playerEvents{events};
    PlayerBaseEvents baseEvents{events};
    FollowRPGReader rpgReader;
    LocalVisuals localVisuals;
    CGdPlayer* player = nullptr;
};

TEST_F(InteractionChainTest, WalkToChainsFollowWithTheirKindAndListenOnlyWhileWalking) {
    struct SCase {
        const char* what;
        bool flying;
        uint8_t kind;
    };
    // A flying figure flies to loot and levers, but portal and merchant are approached with the
    // ground kind even when it flies. The walking loot case shows that the kind follows the
    // figure's flag and not just the chain.
    const SCase cases[] = {
        {"loot", false, F::GOTO_RANGE_OTHER},      {"loot", true, F::FLYTO_RANGE_OTHER},
        {"lever", true, F::FLYTO_RANGE_OTHER},     {"portal", true, F::GOTO_RANGE_OTHER},
        {"merchant", true, F::GOTO_RANGE_OTHER},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(std::string(c.what) + (c.flying ? " flying" : " walking"));
        // Without the reset, followers from earlier cases would stay in `made` and the size check
        // below would fail from the second case on.
        g_Follow = SFollow{};
        CGdFigure* hero = Hero(10.0f, 10.0f, c.flying);
        // All three targets are built in each case although the chain uses one, so the listener
        // count can also reveal a chain that registered with the wrong or a second target.
        CGdObject* gate = Object(kGate, 40.0f, 40.0f);
        CGdObject* crate = Crate(40.0f, 50.0f);
        CGdFigure* merchant = Npc(50.0f, 50.0f);
        const std::string what = c.what;
        if (what == "loot") Run<CGdJobChainLoot>(hero, crate->GetID());
        if (what == "lever") Run<CGdJobChainSwitchLever>(hero, gate->GetID());
        if (what == "portal") Run<CGdJobChainWalkToPortal>(hero, gate->GetID());
        if (what == "merchant") Run<CGdJobChainWalkToMerchant>(hero, merchant->GetID());
        ASSERT_EQ(g_Follow.made.size(), 1u);
        EXPECT_EQ(g_Follow.made[0].kind, c.kind);
        EXPECT_EQ(g_Follow.made[0].min, 1.0f);
        EXPECT_EQ(g_Follow.made[0].max, 5.0f);
        ASSERT_EQ(JobType(hero), CGdJob::JOB_GOTO);
        const auto* walk = static_cast<const CGdJobGoto*>(Running(hero)->GetCurrentJob());
        EXPECT_EQ(walk->GetRunMode(), 1);
        EXPECT_EQ(walk->GetWalkMode(), 2);
        // Summed over the three targets: 1 means that the chain listens to a single one, 2 would
        // mean that it also hangs on another.
        const size_t listening = gate->GetObjectListeners().Size() + crate->GetObjectListeners().Size() +
                                 merchant->GetFigureListeners().Size();
        EXPECT_EQ(listening, 1u);

        // Arrived: the listener is gone and the chain finished.
        g_Follow.results = {1};
        Step();
        EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_IDLE);
        EXPECT_EQ(gate->GetObjectListeners().Size() + crate->GetObjectListeners().Size() +
                      merchant->GetFigureListeners().Size(),
                  0u);
    }
}

TEST_F(InteractionChainTest, PortalInRangeIsReachedAtOnceAndAMissingTargetFinishesWithThree) {
    CGdFigure* hero = Hero(10.0f, 10.0f);
    CGdObject* gate = Object(kGate, 12.0f, 10.0f);
    // The follower is at its goal as soon as it is made, so the chain skips the walk and reports
    // the portal before Run() returns. No Step() is needed.
    g_Follow.arrived = true;
    Run<CGdJobChainWalkToPortal>(hero, gate->GetID());
    EXPECT_EQ(events, std::vector<std::string>{"portal " + std::to_string(gate->GetID())});
    EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_IDLE);
    EXPECT_EQ(gate->GetObjectListeners().Size(), 0u);

    // Walked there: told on arrival only.
    events.clear();
    g_Follow.arrived = false;
    Run<CGdJobChainWalkToMerchant>(hero, Npc(30.0f, 30.0f)->GetID());
    EXPECT_TRUE(events.empty());
    g_Follow.results = {1};
    Step();
    ASSERT_EQ(events.size(), 1u);
    // The merchant was created inline and its id not kept, so just the start of the entry is
    // compared. rfind with position 0 matches at the front or not at all.
    EXPECT_EQ(events[0].rfind("merchant ", 0), 0u);

    // Nothing to walk to: no follower, nothing told.
    events.clear();
    g_Follow.made.clear();
    // No entity has this id. The chain has to notice that before it asks for a follower, which is
    // why `made` was emptied first and must stay empty.
    Run<CGdJobChainWalkToPortal>(hero, 4242u);
    EXPECT_TRUE(g_Follow.made.empty());
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_IDLE);
}

TEST_F(InteractionChainTest, MerchantDyingOnTheWayStopsTheWalkWithoutArrival) {
    CGdFigure* hero = Hero(10.0f, 10.0f);
    CGdFigure* merchant = Npc(30.0f, 30.0f);
    Run<CGdJobChainWalkToMerchant>(hero, merchant->GetID());
    ASSERT_EQ(JobType(hero), CGdJob::JOB_GOTO);
    // The flag is set before the notification, so a listener that looks at the merchant while
    // being told already finds it dead.
    merchant->AddFlags(CGdFigure::FLAG_DEAD);
    merchant->NotifyDied(0);
    EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_IDLE);
    EXPECT_EQ(merchant->GetFigureListeners().Size(), 0u);
    // This would end a walk that was still going on and log an arrival. The log staying empty
    // shows that the stop took the walk away and not just the listener.
    g_Follow.results = {1};
    Step();
    EXPECT_TRUE(events.empty());
}

TEST_F(InteractionChainTest, LeverTogglesOnlyWhenTheRequestCheckGivesTwo) {
    // At the lever (path length 2): 2; 8 away with nobody nearer: 3; flying at the lever: 1.
    struct SCase {
        float dx;
        bool flying;
        int32_t state;
    };
    const SCase cases[] = {{2.0f, false, 1}, {8.0f, false, 0}, {1.0f, true, 0}};
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.dx);
        // Each case gets its own gate, so the switch state starts at 0 and a toggle from the first
        // case can't leak into the next.
        CGdObject* gate = Object(kGate, 30.0f, 30.0f);
        auto* lever = static_cast<CGdAspectLever*>(gate->GetAspect(CGdAspect::TYPE_LEVER));
        ASSERT_NE(lever, nullptr);
        lever->Enable();
        ASSERT_EQ(lever->GetSwitchState(), 0);
        CGdFigure* hero = Hero(30.0f + c.dx, 30.0f, c.flying);
        // Skips the walk whatever the distance. What remains to decide the outcome is the request
        // check, so the figure 8 units away reaches it too and leaves the lever at 0.
        g_Follow.arrived = true;
        Run<CGdJobChainSwitchLever>(hero, gate->GetID());
        EXPECT_EQ(lever->GetSwitchState(), c.state);
        EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_IDLE);
        // The second case needs nobody nearer to the lever than 8 units. The hero of the first
        // stood 2 units away and would spoil that if it were still there.
        delete hero;
        delete gate;
    }
}

TEST_F(InteractionChainTest, TwoLootersOfOnePlayerOpenTheLootOnce) {
    CGdObject* crate = Crate(30.0f, 30.0f);
    CGdFigure* late = Hero(10.0f, 10.0f);
    CGdFigure* first = Hero(31.0f, 30.0f);
    auto* lateChain = Run<CGdJobChainLoot>(late, crate->GetID());
    ASSERT_EQ(JobType(late), CGdJob::JOB_GOTO);
    // A loot chain starts with its signal on. It stays on while this figure walks, until another
    // looter of the same player gets there first.
    EXPECT_EQ(lateChain->GetSigtnalEvent(), 1u);

    // Applies to followers made from now on. The late looter already has its own and keeps
    // walking.
    g_Follow.arrived = true;
    Run<CGdJobChainLoot>(first, crate->GetID());
    const std::string id = std::to_string(crate->GetID());
    EXPECT_EQ(events, std::vector<std::string>{"opened " + id});
    EXPECT_EQ(LootOf(crate).GetCurrentLooter(), kPlayer);
    EXPECT_EQ(player->GetCurrentLootTarget(), crate->GetID());
    // Opening the loot switched off the signal of the player's other chain with the same target.
    // This is what keeps the late looter from opening or closing anything below.
    EXPECT_EQ(lateChain->GetSigtnalEvent(), 0u);

    // The second looter arrives and opens nothing; its normal end closes nothing either.
    late->SetWorldPosition(CMatVector3(29.0f, 0.0f, 30.0f));
    g_Follow.results = {1};
    Step();
    EXPECT_EQ(Running(late)->GetType(), CGdJobChain::CHAIN_IDLE);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(player->GetCurrentLootTarget(), crate->GetID());
}

TEST_F(InteractionChainTest, AnAbnormalEndReleasesTheLootOfItsOwnTargetOnly) {
    struct SCase {
        const char* what;
        bool sameTarget;
        bool quiet;
        bool released;
    };
    // The loot is released when the open target is the chain's own and its signal is still on. The
    // second case breaks the first condition, the third breaks the other.
    const SCase cases[] = {
        {"own target", true, false, true},
        {"another loot open", false, false, false},
        {"quiet looter", true, true, false},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        events.clear();
        CGdObject* crate = Crate(30.0f, 30.0f);
        CGdObject* other = Crate(50.0f, 50.0f);
        CGdObject* open = c.sameTarget ? crate : other;
        // The open loot is set up by hand on both sides, looter on the crate and target on the
        // player, so no "opened" entry comes before the one being checked.
        LootOf(open).SetCurrentLooter(kPlayer);
        player->SetCurrentLootTarget(open->GetID());
        CGdFigure* hero = Hero(10.0f, 10.0f);
        auto* chain = Run<CGdJobChainLoot>(hero, crate->GetID());
        if (c.quiet) chain->StopSignalEvent();
        ASSERT_EQ(JobType(hero), CGdJob::JOB_GOTO);
        // Stopping during the walk is the abnormal end. A chain that finishes its walk normally
        // leaves the open loot alone, as the test with two looters shows.
        chain->Stop();
        EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_IDLE);
        EXPECT_EQ(crate->GetObjectListeners().Size(), 0u);
        if (c.released) {
            EXPECT_EQ(events, std::vector<std::string>{"closed " + std::to_string(crate->GetID())});
            EXPECT_EQ(LootOf(crate).GetCurrentLooter(), 0u);
            EXPECT_EQ(player->GetCurrentLootTarget(), 0u);
        } else {
            EXPECT_TRUE(events.empty());
            EXPECT_EQ(LootOf(open).GetCurrentLooter(), kPlayer);
            EXPECT_EQ(player->GetCurrentLootTarget(), open->GetID());
        }
        // The player lives on through the loop, so it must not keep the id of a crate that is
        // about to be deleted.
        player->SetCurrentLootTarget(0);
        delete hero;
        delete crate;
        delete other;
    }
}

TEST_F(InteractionChainTest, RefusedLootIsLoggedAndOpensNothing) {
    Write("logconfig.xml", "<config><log><rules><rule module='gd' warnlevel='info' output='console'/></rules></log></config>");
    // The logger is dropped after the config has been written, so that the next message goes
    // through a new instance which reads it.
    CDbgLogger::DestroyTheInstance();
    struct Restore {
        // Runs at the end of the test even if a check leaves it early, so later tests don't
        // inherit this logger.
        ~Restore() { CDbgLogger::DestroyTheInstance(); }
    } restore;
    CGdObject* crate = Crate(30.0f, 30.0f);
    CGdFigure* hero = Hero(10.0f, 10.0f);
    // The hero stands about 28 units from the crate (20 along both axes) but counts as arrived. So
    // the chain does try to loot, and the request check is what turns it down.
    g_Follow.arrived = true;
    // The log line starts with the current step, so a fixed one makes the whole text predictable.
    Clock().SetStep(777);
    Run<CGdJobChainLoot>(hero, crate->GetID());
    EXPECT_EQ(GdLogLines("INFO"), std::vector<std::string>{
                                      "[777] CGdJobChainLoot::Loot: CheckCmdGroupLootRequest() failed! (Looter: " +
                                      std::to_string(hero->GetID()) + " / LootTarget: " +
                                      std::to_string(crate->GetID()) + ")"});
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(LootOf(crate).GetCurrentLooter(), 0u);
    EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_IDLE);
}

TEST_F(InteractionChainTest, TalkApproachesRecord1692FromFarther) {
    struct SCase {
        uint32_t unit;
        std::deque<bool> arrivals;
        std::vector<std::pair<float, float>> ranges;
        int32_t job;
    };
    // For the distant unit the chain first asks for 12 to 13 and, once there, for 2 to 4. With
    // {true, false} the first follower is at its goal, the second isn't, so the figure walks. With
    // {true, true} both are, and the talk starts at once. Another unit goes straight to 2 to 4.
    const SCase cases[] = {
        {CGdJobChainTalk::kDistantTalkUnit, {false}, {{12.0f, 13.0f}}, CGdJob::JOB_GOTO},
        {CGdJobChainTalk::kDistantTalkUnit, {true, false}, {{12.0f, 13.0f}, {2.0f, 4.0f}}, CGdJob::JOB_GOTO},
        {CGdJobChainTalk::kDistantTalkUnit, {true, true}, {{12.0f, 13.0f}, {2.0f, 4.0f}}, CGdJob::JOB_TALK},
        {kNpcUnit, {false}, {{2.0f, 4.0f}}, CGdJob::JOB_GOTO},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.unit * 10 + c.arrivals.size());
        g_Follow = SFollow{};
        g_Follow.arrivals = c.arrivals;
        CGdFigure* npc = Npc(30.0f, 30.0f, c.unit);
        CGdFigure* hero = Hero(10.0f, 10.0f);
        // After the target come the walk-to-target and signal-event settings: walk there, but tell
        // the listeners nothing.
        Run<CGdJobChainTalk>(hero, npc->GetID(), 1u, 0u);
        ASSERT_EQ(g_Follow.made.size(), c.ranges.size());
        for (size_t i = 0; i < c.ranges.size(); ++i) {
            EXPECT_EQ(g_Follow.made[i].kind, F::GOTO_RANGE_OTHER);
            EXPECT_EQ(g_Follow.made[i].min, c.ranges[i].first);
            EXPECT_EQ(g_Follow.made[i].max, c.ranges[i].second);
        }
        EXPECT_EQ(JobType(hero), c.job);
        // The chain listens to its partner just for the walk. In the case that goes directly to
        // the talk no listener is left.
        EXPECT_EQ(npc->GetFigureListeners().Size(), c.job == CGdJob::JOB_GOTO ? 1u : 0u);
        delete hero;
        delete npc;
    }
}

TEST_F(InteractionChainTest, TalkSignalsTheDialogAndGivesThePartnerAQuietChain) {
    localVisuals.local = player;
    // The names in the dialog events come from these tags. The talker's is on the player, not on
    // the figure that walks.
    new CGdAspectNPCTag(*player, "me");
    CGdFigure* npc = Npc(30.0f, 30.0f);
    new CGdAspectNPCTag(*npc, "smith");
    auto* dialog = new CGdAspectDialog(*npc, 1);
    CGdFigure* hero = Hero(10.0f, 10.0f);
    player->SetAvatarFigure(hero->GetID());
    Run<CGdJobChainTalk>(hero, npc->GetID(), 1u, 1u);
    ASSERT_EQ(JobType(hero), CGdJob::JOB_GOTO);
    EXPECT_TRUE(events.empty());

    g_Follow.results = {1};
    Step();
    EXPECT_EQ(JobType(hero), CGdJob::JOB_TALK);
    // The chain was created with 1. It drops the wish to walk once it has arrived.
    EXPECT_EQ(static_cast<CGdJobChainTalk*>(Running(hero))->GetWalkToTarget(), 0u);
    // Both talks began (the partner's at once) with the party-follow target cleared.
    EXPECT_EQ(rpgReader.last->follows, (std::vector<uint32_t>{0, 0}));
    EXPECT_EQ(events, std::vector<std::string>{"started 'me' 'smith'"});
    EXPECT_EQ(dialog->GetPartners(), std::vector<uint32_t>{hero->GetID()});
    EXPECT_EQ(npc->GetFigureListeners().Size(), 0u);
    // Facing the partner: it stands to the north-east.
    EXPECT_NEAR(hero->GetAngle().y, 3.1415927f - std::atan2(20.0f, 20.0f), 1e-4f);

    // The partner's idle chain stops softly; its own talk chain neither walks nor signals, nor gives one back.
    for (int i = 0; i < 3 && JobType(npc) != CGdJob::JOB_TALK; ++i) Step();
    ASSERT_EQ(Running(npc)->GetType(), CGdJobChain::CHAIN_TALK);
    EXPECT_EQ(JobType(npc), CGdJob::JOB_TALK);
    const auto* partnerChain = static_cast<CGdJobChainTalk*>(Running(npc));
    EXPECT_EQ(partnerChain->GetTarget(), hero->GetID());
    // With its signal off the partner's chain adds no second "started" entry, which the size check
    // on the log confirms below.
    EXPECT_EQ(partnerChain->GetSignalEvent(), 0u);
    EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_TALK);
    EXPECT_EQ(ChainTypes(*hero).size(), 2u) << "only the interrupted idle chain behind it";
    EXPECT_EQ(events.size(), 1u);

    // The dialog ends: both go idle, the talker's chain tells of the stop once.
    CGdCommands::DoCmdDialogEnd(kPlayer);
    for (int i = 0; i < 3 && (Running(hero)->GetType() != CGdJobChain::CHAIN_IDLE); ++i) Step();
    EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_IDLE);
    EXPECT_EQ(events, (std::vector<std::string>{"started 'me' 'smith'", "stopped 'me' 'smith'"}));
    EXPECT_TRUE(dialog->GetPartners().empty());
}

TEST_F(InteractionChainTest, TalkTargetDyingOnTheWayStopsTheDialogThatNeverStarted) {
    // Neither side has a name tag in this test, which is why both names in the stop event are
    // empty.
    CGdFigure* npc = Npc(30.0f, 30.0f);
    auto* dialog = new CGdAspectDialog(*npc, 1);
    CGdFigure* hero = Hero(10.0f, 10.0f);
    Run<CGdJobChainTalk>(hero, npc->GetID(), 1u, 1u);
    ASSERT_EQ(JobType(hero), CGdJob::JOB_GOTO);
    npc->AddFlags(CGdFigure::FLAG_DEAD);
    npc->NotifyDied(0);
    // Kept as the system does it: the stop reaches the scripts without a start before it.
    EXPECT_EQ(events, std::vector<std::string>{"stopped '' ''"});
    EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_IDLE);
    EXPECT_TRUE(dialog->GetPartners().empty());
    EXPECT_EQ(npc->GetFigureListeners().Size(), 0u);
}

TEST_F(InteractionChainTest, AnInterruptedTalkFinishesWhenResumed) {
    CGdFigure* npc = Npc(12.0f, 10.0f);
    CGdFigure* hero = Hero(10.0f, 10.0f);
    // Both settings are 0, so the chain neither walks nor signals. It goes into the talk job at
    // once, and `made` stays empty.
    auto* chain = Run<CGdJobChainTalk>(hero, npc->GetID(), 0u, 0u);
    ASSERT_EQ(JobType(hero), CGdJob::JOB_TALK);
    EXPECT_TRUE(g_Follow.made.empty()) << "no walk asked";
    EXPECT_FALSE(chain->IsCancelable()) << "the talk job answers";
    // Interrupting drops the job but keeps the chain. With no job left to refuse, the chain itself
    // answers that it can be cancelled.
    chain->Interrupt();
    EXPECT_EQ(Running(hero), chain) << "an interrupted chain stays";
    EXPECT_EQ(chain->GetCurrentJob(), nullptr);
    EXPECT_TRUE(chain->IsCancelable());
    // Resuming ends the chain instead of starting the talk again. The pointer must not be used
    // after this, so the checks go through Running().
    chain->Resume();
    EXPECT_EQ(Running(hero)->GetType(), CGdJobChain::CHAIN_IDLE);
    EXPECT_EQ(Running(npc)->GetType(), CGdJobChain::CHAIN_IDLE) << "a quiet chain gives the partner nothing";
}

TEST_F(InteractionChainTest, RecordsRoundTripAndRefuseAnotherVersion) {
    CGdFigure* hero = Hero(10.0f, 10.0f);
    struct SCase {
        std::unique_ptr<CGdJobChain> chain;
        std::string fields;
        std::string dump;
        const char* name;
    };
    std::vector<SCase> cases;
    // The fields follow the order in which they are saved, 32 bits each. Every case has its own
    // target id, so a mixed-up record would show.
    cases.push_back({std::make_unique<CGdJobChainTalk>(*hero, 77, 1, 0), FmtBlobWriter().U32(77).U32(1).U32(0).Data(),
                     "Target: 77\nWalkToTarget: 1\nSignalEvent: 0\n", "CGdJobChainTalk"});
    auto loot = std::make_unique<CGdJobChainLoot>(*hero, 78);
    // The signal is on in a new loot chain. Switching it off puts a value other than the default
    // into the record, so loading has to restore it.
    loot->StopSignalEvent();
    cases.push_back({std::move(loot), FmtBlobWriter().U32(78).U32(0).Data(), "Target: 78\nSigtnalEvent: 0\n",
                     "CGdJobChainLoot"});
    cases.push_back({std::make_unique<CGdJobChainSwitchLever>(*hero, 79), FmtBlobWriter().U32(79).Data(),
                     "Target: 79\n", "CGdJobChainSwitchLever"});
    cases.push_back({std::make_unique<CGdJobChainWalkToPortal>(*hero, 80), FmtBlobWriter().U32(80).Data(),
                     "Target: 80\n", "CGdJobChainWalkToPortal"});
    cases.push_back({std::make_unique<CGdJobChainWalkToMerchant>(*hero, 81), FmtBlobWriter().U32(81).Data(),
                     "Target: 81\n", "CGdJobChainWalkToMerchant"});
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string saved = SaveGame(*c.chain);
        CBaseMemoryStreamOutput base;
        // The qualified name calls the base version directly and gives just the base part. The
        // expected record is that part, a version byte of 1, then the fields.
        c.chain->CGdJobChain::Save(base, 2, nullptr);
        ASSERT_EQ(saved, Bytes(base) + std::string(1, '\x01') + c.fields);
        CBaseMemoryStreamOutput crc, baseCrc;
        c.chain->Crc(crc);
        c.chain->CGdJobChain::Crc(baseCrc);
        // The checksum takes in the same fields as the record but leaves out the version byte.
        EXPECT_EQ(Bytes(crc), Bytes(baseCrc) + c.fields);

        std::unique_ptr<CGdJobChain> loaded = Load(*hero, saved);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetType(), c.chain->GetType());
        // Saving the loaded chain again must give the same bytes, which covers fields that have no
        // getter checked here.
        EXPECT_EQ(SaveGame(*loaded), saved);
        const std::string dump = Dump(*loaded);
        EXPECT_EQ(dump.rfind(std::string("# ") + c.name + " #\nCrc: ", 0), 0u);
        EXPECT_NE(dump.find("# \\CGdJobChain #\n" + std::string(89, '-') + "\n" + c.dump + "# \\" + c.name + " #\n"),
                  std::string::npos)
            << dump;

        std::string wrong = saved;
        // The version byte comes right after the base part, so the length of that part is its
        // index. The rest of the record stays valid, and the version alone causes the error.
        wrong[Bytes(base).size()] = 2;
        EXPECT_EQ(ErrorOf([&] { Load(*hero, wrong); }), std::string(c.name) + "::" + c.name + ": savefile: wrong version!");
    }
}

TEST_F(InteractionChainTest, CommandChecks) {
    CGdFigure* avatar = Hero(10.0f, 10.0f);
    player->SetAvatarFigure(avatar->GetID());
    CGdFigure* npc = Npc(20.0f, 20.0f);
    auto* dialog = new CGdAspectDialog(*npc, 1);
    CGdFigure* merchantFigure = Npc(25.0f, 25.0f);
    auto* merchant = new CGdAspectMerchant(*merchantFigure);
    CGdObject* gate = Object(kGate, 30.0f, 30.0f);
    auto* portal = static_cast<CGdAspectPortal*>(gate->GetAspect(CGdAspect::TYPE_PORTAL));
    ASSERT_NE(portal, nullptr);
    const uint32_t a = avatar->GetID();

    // The talk commands take the player's id and work with its avatar, while the walk commands
    // below take the figure's own id. Player 101 doesn't exist, so its request is refused.
    EXPECT_TRUE(CGdCommands::CheckCmdTalk(kPlayer, npc->GetID()));
    EXPECT_FALSE(CGdCommands::CheckCmdTalk(kPlayer, merchantFigure->GetID())) << "no dialog aspect";
    EXPECT_FALSE(CGdCommands::CheckCmdTalk(kPlayer + 1, npc->GetID()));
    // Having the aspect isn't enough, it must also be enabled. Merchant and portal are checked for
    // the same below.
    dialog->Disable();
    EXPECT_FALSE(CGdCommands::CheckCmdTalk(kPlayer, npc->GetID()));
    dialog->Enable();

    EXPECT_TRUE(CGdCommands::CheckCmdWalkToMerchant(a, merchantFigure->GetID()));
    EXPECT_FALSE(CGdCommands::CheckCmdWalkToMerchant(a, npc->GetID()));
    merchant->Disable();
    EXPECT_FALSE(CGdCommands::CheckCmdWalkToMerchant(a, merchantFigure->GetID()));
    EXPECT_TRUE(CGdCommands::CheckCmdWalkToPortal(a, gate->GetID()));
    portal->Disable();
    EXPECT_FALSE(CGdCommands::CheckCmdWalkToPortal(a, gate->GetID()));
    portal->Enable();
    EXPECT_FALSE(CGdCommands::CheckCmdWalkToPortal(npc->GetID(), gate->GetID())) << "not an avatar";

    // The executors hand their chains over; the running chain is asked to stop softly (a walk ends at once).
    CGdCommands::DoCmdWalkToPortal(a, gate->GetID());
    ASSERT_EQ(Running(avatar)->GetType(), CGdJobChain::CHAIN_WALK_TO_PORTAL);
    EXPECT_EQ(static_cast<CGdJobChainWalkToPortal*>(Running(avatar))->GetTarget(), gate->GetID());
    CGdCommands::DoCmdTalk(kPlayer, npc->GetID());
    // The talk is the sole entry: the walk to the portal has ended, and no idle chain waits behind
    // it as one does after Run().
    ASSERT_EQ(ChainTypes(*avatar), std::vector<uint32_t>{CGdJobChain::CHAIN_TALK});
    const auto* talk = static_cast<CGdJobChainTalk*>(Running(avatar));
    EXPECT_EQ(talk->GetTarget(), npc->GetID());
    EXPECT_EQ(talk->GetWalkToTarget(), 1u);
    EXPECT_EQ(talk->GetSignalEvent(), 1u);
    // A dead avatar is refused by both checks, though the same targets were accepted above.
    avatar->AddFlags(CGdFigure::FLAG_DEAD);
    EXPECT_FALSE(CGdCommands::CheckCmdTalk(kPlayer, npc->GetID()));
    EXPECT_FALSE(CGdCommands::CheckCmdWalkToPortal(a, gate->GetID()));
}
