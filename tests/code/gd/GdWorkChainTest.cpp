/*
 * Runs workers through their building and gathering job chains on a small world with a real path
 * manager, and checks what they leave behind in buildings, resources and the owner's stock. A test
 * sets up an owner, buildings and a worker, gives the worker a chain, and lets the clock run for a
 * counted number of steps. Walks are cut to a single step by a substitute follower, so the job
 * lengths set in the fixture decide nearly the whole timing. Much of the checking concerns
 * reservations: a chain counts itself in at a building's work place or at a resource, and must
 * count itself out however it ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "GdAspectAttributes.h"
#include "GdAspectBuildingBuild.h"
#include "GdAspectHate.h"
#include "GdAspectNPCTag.h"
#include "GdBitGrid.h"
#include "GdBuilding.h"
#include "GdBuildingFootprint.h"
#include "GdCommands.h"
#include "GdEntityPositionList.h"
#include "GdGameDataServices.h"
#include "GdHoldChainTestKit.h"
#include "GdJobChainBuildHouse.h"
#include "GdJobChainCollectResource.h"
#include "GdJobsGoto.h"
#include "GdObjectResource.h"
#include "GdObjectTestKit.h"
#include "GdPathFollowerBase.h"
#include "GdPathManager.h"
#include "GdPlayerBase.h"
#include "GdPlayerBaseListener.h"
#include "GdPlayerServices.h"
#include "GdPlayerTestKit.h"
#include "GdTestErrors.h"
#include "ResMeshCache.h"
#include "TestBuildingModel.h"
#include "TestMessageBox.h"

namespace {
using F = CGdPathFollowerBase;

constexpr uint16_t kTiles = 64;
constexpr uint32_t kPlayerId = 900;
constexpr uint16_t kMill = 115;   // its workers gather good 1
constexpr uint16_t kFast = 206;   // fast to build, its workers gather good 1
constexpr uint16_t kStone = 701;  // resource record of good 1
constexpr uint32_t kGood = 1;
constexpr uint32_t kBuildTotal = 5000;

// Walks end in one step at their goal; a figure standing at the goal needs no walk.
class JumpFollower : public CGdPathFollowerBase {
public:
    JumpFollower(CGdFigure& figure, const CGdTarget& target) : CGdPathFollowerBase(figure, target), m_Goal(target) {
        // The target is a point on the ground, so its y is the world's z; height plays no part in
        // the comparison.
        const CMatVector2 goal = m_Goal.GetPosition(false);
        const CMatVector3& at = figure.GetWorldPosition();
        // A walk that is finished from the start lets a worker placed at its goal begin work
        // without spending a step. The small tolerance absorbs rounding in the position.
        if (std::hypot(at.x - goal.x, at.z - goal.y) < 0.01f) m_Finished = 1;
    }
    int32_t Update() override {
        // The goal is asked of the target again instead of being kept from construction.
        const CMatVector2 goal = m_Goal.GetPosition(false);
        GetFigure().SetPosition(CMatVector3(goal.x, 0.0f, goal.y));
        return 1;
    }
    float GetRemainingDistance() const override { return 0.0f; }

private:
    // Held by value, so the target passed in need not outlive the follower.
    CGdTarget m_Goal;
};
// The follower kinds that SetUp replaces; TearDown walks the same list to put the built-in ones
// back.
constexpr uint8_t kKinds[] = {F::GOTO, F::GOTO_RANGE_RESOURCE, F::GOTO_RANGE_OTHER};

// Names the keep as main building for the test race and answers 0 for other races.
class Rules : public IGdAiRules {
public:
    uint16_t AiRaceMainBuildingType(uint32_t race) const override { return race == kRace ? kKeep : 0; }
    uint32_t AiResourceKindOfBuilding(uint16_t, uint32_t) const override { return 0; }
};

// One clan, "Clan", whose parameters the tests set.
class ClanStore : public IGdAiDataStore {
public:
    void Load(CCnkFileInput&, int, CGdListenerLoadSaveLoad*) override {}
    void Save(CCnkFileOutput&, int, CGdListenerLoadSaveSave*) override {}
    void SetActiveFlag(int32_t) override {}
    int32_t GetActiveFlag() const override { return 1; }
    void Destroy() override {}
    // Hands out a pointer to the store's own config, so a change a test makes there applies to the
    // next delivery. Another clan name gets null.
    CAiClanConfig* GetClanParameters(const std::string& clan) override { return clan == "Clan" ? &config : nullptr; }
    void SetClanConfig(const std::string&, const CAiClanConfig&) override {}
    CAiClanConfig config;
};

// Collects the IDs of workers reported idle, in the order of the reports, so a test can compare
// the whole list.
class IdleWorkers : public CGdPlayerBaseListener {
public:
    void OnWorkerIdle(CGdPlayerBase*, CGdEntity* figure) override { idle.push_back(figure->GetID()); }
    std::vector<uint32_t> idle;
};

// Workers of player 900 on a 64 × 64-tile world with the real path manager; buildings of the keep model
// (one work place 6 units in front of it); the keep takes every good in.
class WorkChainTest : public HoldChainTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        // The file must be in place before the records below name it. Its first locator is the
        // work place, 6 units in front of the building.
        Write("keep.drs", BuildingModelDrs({ModelLocator(4, 0, 0, -6), ModelLocator(7, 0, 5, 0)}));
        std::vector<FmtResChunk> tables = TimedJobTest::Tables();
        std::vector<std::string> buildings;
        // The cast gives the list a single element type, which the loop needs. The three building
        // types share one model and one construction total and differ by type number.
        for (uint16_t type : {uint16_t(kKeep), kMill, kFast}) {
            FmtBuildingBase base = RaceBuilding(type, 100);
            base.models = {{0, 1, 0, (dir.Path() / "keep").string(), ""}};
            FmtBuildingRTSPart rts;
            rts.buildTotal = kBuildTotal;
            buildings.push_back(FmtBlob(base, rts));
        }
        tables.push_back(ResChunk(9008, 4, buildings));
        tables.push_back(ResChunk(9015, 2, {ResourceRecord(kStone, uint8_t(kGood), 100)}));
        return tables;
    }
    void SetUp() override {
        // The base fixture comes first, as the lines below replace or add to what it sets up.
        HoldChainTest::SetUp();
        IGdPathManager::Set(nullptr);
        // The manager works on the fixture's `block` grid, so it has to be destroyed before that
        // member goes.
        CGdPathManager::Create(kTiles, kTiles, block).ApplyPendingBlocking(0);
        IGdAiRules::Set(&rules);
        IGdAiDataStore::Set(&store);
        IGdRPGDataReader::Set(&reader);
        for (uint8_t kind : kKinds) {
            F::Register(
                kind,
                [](CGdFigure& owner, const CGdTarget& target, const float*) {
                    return std::make_unique<JumpFollower>(owner, target);
                },
                {});
        }
        // A step is 100 ms, so 1000 is 10 steps, 100 is one step and the pause of 500 is 5 steps.
        data.durations[CGdJob::JOB_BUILD] = 1000;           // 10 steps
        data.durations[CGdJob::JOB_COLLECT_RESOURCE] = 100;  // first tick after 1 step
        data.durations[CGdJob::JOB_PAUSE_WORK] = 500;
    }
    void TearDown() override {
        for (uint8_t kind : kKinds) F::RestoreBuiltKind(kind);
        // The base tears down while the path manager and the services are still set, so whatever
        // it removes can still reach them.
        HoldChainTest::TearDown();
        CGdPathManager::Destroy();
        IGdAiRules::Set(nullptr);
        IGdAiDataStore::Set(nullptr);
        IGdRPGDataReader::Set(nullptr);
        CResMeshCache::DestroyTheInstance();
    }

    // Makes a player of the test race with one good. The type decides between a human and a
    // computer owner, and goodStatus can switch on the bonus for the good.
    CGdPlayerBase* Owner(uint8_t type = 0, uint8_t goodStatus = 0, uint32_t id = kPlayerId) {
        TestPlayerRecord record;
        record.id = id;
        record.type = type;
        record.fraction = uint8_t(kRace);
        record.goods = {{uint8_t(kGood), 0, goodStatus}};
        CGdPlayerBase* player = ReadSavedPlayer(record);
        // The name must be the one ClanStore answers to, or the clan's delivery parameter would
        // not be found.
        new CGdAspectNPCTag(*player, "Clan");
        player->AddListener(&idleWorkers, "test");
        return player;
    }
    CGdFigure* Worker(float x, float z, uint32_t owner = kPlayerId) {
        CGdFigure* figure = NewFigure(kWarriorUnit, 2, owner, CGdFigure::TASK_WORKER, 1);
        figure->SetPosition(CMatVector3(x, 0.0f, z));
        // The worker starts with an idle chain, so work given later interrupts something, as it
        // would in play.
        figure->GetJobManager().StartIdleChain();
        return figure;
    }
    // Its work place serves every radius type.
    CGdBuilding* House(uint16_t type, float x, float z, bool built, uint16_t level = 1, uint32_t owner = kPlayerId) {
        CGdBuilding* house = CreateBuilding(CMatVector3(x, 0.0f, z), 0.0f, type, false, level, owner, built, 1);
        for (CGdEntityPosition& position : house->GetPositionList().GetPositions()) {
            position.Transforms[1] = position.Transforms[0];
            position.Transforms[2] = position.Transforms[0];
        }
        return house;
    }
    CGdObjectResource* Stone(float x, float z, uint16_t amount = 100) {
        return CreateResource(kStone, CMatVector3(x, 0.0f, z), 0.0f, amount, 100, kGood);
    }
    // The place in front of the building for the worker.
    static CMatVector2 Place(CGdBuilding& building, const CGdFigure& worker) {
        // The place depends on the worker's radius type, so it has to be asked for the very worker
        // that will stand there.
        const CMatVector3 at = building.GetPositionList().GetPosition(0).GetLocatorOfKind(worker.GetRadiusType()).t;
        return CMatVector2(at.x, at.z);
    }
    static void StandAt(CGdFigure& figure, const CMatVector2& at) { figure.SetPosition(CMatVector3(at.x, 0.0f, at.y)); }
    // Puts a new chain straight on the worker and returns it as its own type. The result is null
    // when the chain ended at once and another one took over. The job manager owns the chain, so
    // the pointer is good only until the chain ends.
    template <typename T, typename... Args>
    static T* Give(CGdFigure& worker, Args&&... args) {
        worker.GetJobManager().SetJobChain(std::make_unique<T>(worker, std::forward<Args>(args)...));
        return dynamic_cast<T*>(worker.GetJobManager().GetCurrentJobChain());
    }
    // Gives 0 when there is no chain or the chain has no job, so a comparison with a real job type
    // simply fails.
    static int32_t JobType(const CGdFigure& figure) {
        const CGdJobChain* chain = figure.GetJobManager().GetCurrentJobChain();
        return chain && chain->GetCurrentJob() ? chain->GetCurrentJob()->GetType() : 0;
    }
    // The entity must have a health aspect; the result is used without a null check.
    static CGdAspectAttributesBase& Health(CGdEntity& entity) {
        return *static_cast<CGdAspectAttributesBase*>(entity.GetAspect(CGdAspect::TYPE_HEALTH));
    }
    // Entry 0 is the only work place the keep model has.
    static const CGdEntityPosition& Entry(CGdBuilding& building) { return building.GetPositionList().GetPosition(0); }
    // Counts from the current step, so calls add up: Steps(1) and then Steps(199) end at step 200
    // if the clock began at 0.
    void Steps(uint32_t n) { RunTo(Clock().GetStep() + n); }

    // The worker's chains after it finished a fast mill (good 1) with a stone in reach.
    std::vector<uint32_t> ChainsAfterFinishingAMill(uint8_t ownerType) {
        Owner(ownerType);
        // The keep can take goods in. Without such a building a gatherer would have nowhere to
        // deliver.
        House(kKeep, 60.0f, 60.0f, true);
        CGdBuilding* house = House(kFast, 20.0f, 40.0f, false);
        Stone(25.0f, 30.0f);
        CGdFigure* worker = Worker(0.0f, 0.0f);
        StandAt(*worker, Place(*house, *worker));
        Give<CGdJobChainBuildHouse>(*worker, house->GetID());
        // Two jobs of 10 steps finish the fast type: one brings 4583 of 5000, the second covers
        // the remaining 417.
        Steps(20);
        EXPECT_TRUE(house->IsBuilt());
        return ChainTypes(*worker);
    }

    // A stone of 30 beside the keep's place: take 10, deliver `load`; a gathering lasts 1 + 9 × 12 steps, so
    // 200 steps bring one delivery; the third empties the stone, which goes, and the chain ends with nothing
    // else in reach.
    void CollectLoop(uint8_t status, uint32_t load) {
        CGdPlayerBase* player = Owner(0, status);
        CGdBuilding* keep = House(kKeep, 20.0f, 40.0f, true);
        CGdObjectResource* stone = Stone(26.0f, 28.0f, 30);
        // Kept as a number because the stone is gone by the time it is looked up again.
        const uint32_t stoneId = stone->GetID();
        CGdFigure* worker = Worker(26.0f, 28.0f);
        worker->GetJobManager().AddCollectResourceChain(26.0f, 28.0f, kGood);
        // The added chain is queued and starts with the next step, unlike one set through Give.
        Steps(1);
        ASSERT_EQ(worker->GetJobManager().GetCurrentJobChain()->GetType(), CGdJobChain::CHAIN_COLLECT_RESOURCE);
        EXPECT_EQ(JobType(*worker), CGdJob::JOB_COLLECT_RESOURCE);
        EXPECT_EQ(stone->GetIncoming(), 1u);
        EXPECT_TRUE(stone->HasWorker(worker->GetID()));
        Steps(199);
        // The stone loses 10 whatever `load` is; a bonus is added to the delivery, not taken from
        // the stone.
        EXPECT_EQ(stone->GetResourceAmountCurrent(), 20u);
        EXPECT_EQ(player->GetGoodAmount(kGood), load);
        EXPECT_EQ(Entry(*keep).IncomingSelf, 0u);
        EXPECT_EQ(JobType(*worker), CGdJob::JOB_COLLECT_RESOURCE);
        Steps(200);
        EXPECT_EQ(Admin().GetEntity(stoneId), nullptr);
        // A gathering takes 109 steps, so three take 327 and leave 73 of the 400 steps for the
        // short walks.
        EXPECT_EQ(player->GetGoodAmount(kGood), 3 * load);
        EXPECT_EQ(worker->GetGood(), 0u);
        EXPECT_NE(worker->GetJobManager().GetCurrentJobChain()->GetType(), CGdJobChain::CHAIN_COLLECT_RESOURCE);
        // Both the count of approaching workers and the holder of the place must be back at 0, or
        // the entry would stay blocked for others.
        EXPECT_EQ(Entry(*keep).IncomingSelf, 0u);
        EXPECT_EQ(Entry(*keep).Entity, 0u);
    }

    // The services set in SetUp point at these members, which is why TearDown clears them before
    // the fixture is destroyed.
    CGdBitGrid block{kTiles, kTiles};
    Rules rules;
    ClanStore store;
    IdleWorkers idleWorkers;
    TestRPGReader reader;
};
}  // namespace

// The health share of one build job: H = 100 × level, n = 5000 ÷ 1000, e = H ÷ n; fast buildings ×4.5833335,
// never above H, and they progress 4583 a job.
TEST_F(WorkChainTest, BuildJobsRaiseHealthAndConstructionByTheirShare) {
    Owner();
    struct SCase {
        uint16_t type;
        uint16_t level;
        float health1;      // after the first job
        uint32_t remaining1;
        float health2;      // after the second job
    };
    // The share of 20 is multiplied in double and rounded to float once, giving about 91.67.
    const float fastShare = float(double(100.0f / 5.0f) * 4.5833335f);
    // A new building starts with 0.1 health. At level 3 the total is 300, so one of the five jobs
    // adds 60. For the fast type two shares would pass 183, so the limit of 100 applies.
    const SCase cases[] = {
        {kMill, 1, 0.1f + 20.0f, 4000, 0.1f + 20.0f + 20.0f},
        {kMill, 3, 0.1f + 60.0f, 4000, 0.1f + 60.0f + 60.0f},
        {kFast, 1, 0.1f + fastShare, kBuildTotal - 4583, 100.0f},
    };
    float x = 10.0f;
    for (const SCase& c : cases) {
        // Type and level are joined into one number for the trace: type 115 at level 3 shows as
        // 1153.
        SCOPED_TRACE(c.type * 10 + c.level);
        CGdBuilding* house = House(c.type, x, 40.0f, false);
        house->SetLevel(c.level);
        // The houses stand 20 units apart so that they do not share ground.
        x += 20.0f;
        CGdFigure* worker = Worker(0.0f, 0.0f);
        StandAt(*worker, Place(*house, *worker));
        auto* chain = Give<CGdJobChainBuildHouse>(*worker, house->GetID());
        ASSERT_NE(chain, nullptr);
        EXPECT_EQ(chain->GetWasUnderConstruction(), 1u);
        EXPECT_EQ(JobType(*worker), CGdJob::JOB_BUILD);
        // Standing at the place, the worker gets the entry as soon as the chain is set, before a
        // step has run.
        EXPECT_EQ(Entry(*house).Entity, worker->GetID());
        Steps(10);
        EXPECT_FLOAT_EQ(Health(*house).GetCurrent(), c.health1);
        // During construction the maximum grows together with the current health, so an unfinished
        // building is not seen as damaged.
        EXPECT_FLOAT_EQ(Health(*house).GetMaximum(), c.health1);
        auto* construction = static_cast<CGdAspectBuildingBuild*>(house->GetAspect(CGdAspect::TYPE_BUILDING_BUILD));
        ASSERT_NE(construction, nullptr);
        EXPECT_EQ(construction->GetRemaining(), c.remaining1);
        Steps(10);
        EXPECT_FLOAT_EQ(Health(*house).GetCurrent(), c.health2);
        if (c.type == kFast) {
            // Two jobs finish it: the worker is done and gives its place back.
            EXPECT_TRUE(house->IsBuilt());
            EXPECT_NE(worker->GetJobManager().GetCurrentJobChain()->GetType(), CGdJobChain::CHAIN_BUILD_HOUSE);
            EXPECT_EQ(Entry(*house).Entity, 0u);
            EXPECT_EQ(Entry(*house).IncomingSelf, 0u);
        }
    }
}

TEST_F(WorkChainTest, WithoutAJobLengthTheBuildingStillCompletes) {
    Owner();
    data.durations[CGdJob::JOB_BUILD] = 0;  // each job lasts one step and progresses by 1
    CGdBuilding* house = House(kMill, 20.0f, 40.0f, false);
    // Leaves 3 of the 5000 to do, which three one-step jobs cover. Progress made directly like
    // this adds no health.
    static_cast<CGdAspectBuildingBuild*>(house->GetAspect(CGdAspect::TYPE_BUILDING_BUILD))->Build(kBuildTotal - 3);
    CGdFigure* worker = Worker(0.0f, 0.0f);
    StandAt(*worker, Place(*house, *worker));
    Give<CGdJobChainBuildHouse>(*worker, house->GetID());
    Steps(2);
    EXPECT_FALSE(house->IsBuilt());
    // n = 5000 ÷ 1 jobs share the health.
    EXPECT_FLOAT_EQ(Health(*house).GetMaximum(), 0.1f + 2 * (100.0f / 5000.0f));
    Steps(1);
    EXPECT_TRUE(house->IsBuilt());
    EXPECT_EQ(Entry(*house).IncomingSelf, 0u);
}

TEST_F(WorkChainTest, RepairAddsFourPerLevelAndTurnsTheBuildingsHatersOnTheWorker) {
    Owner();
    CGdBuilding* keep = House(kKeep, 20.0f, 40.0f, true);
    // The damage gives the finished building something to repair; 50 is more than this one job
    // restores.
    Health(*keep).ModifyCurrent(-50.0f);
    CGdFigure* foe = Warrior(60.0f, 60.0f, 2);
    auto* hate = static_cast<CGdAspectHate*>(foe->GetAspect(CGdAspect::TYPE_HATE));
    ASSERT_NE(hate, nullptr);
    hate->ChangeHate(keep->GetRef(), 50.0f);
    CGdFigure* worker = Worker(0.0f, 0.0f);
    StandAt(*worker, Place(*keep, *worker));
    auto* chain = Give<CGdJobChainBuildHouse>(*worker, keep->GetID());
    // The chain notes at its start whether the building was unfinished; 0 here means that its jobs
    // repair.
    EXPECT_EQ(chain->GetWasUnderConstruction(), 0u);
    const float maximum = Health(*keep).GetMaximum();
    Steps(10);
    const float repaired = 4.0f * worker->GetLevel();
    EXPECT_FLOAT_EQ(Health(*keep).GetCurrent(), maximum - 50.0f + repaired);
    // The worker draws hate in the share of the maximum it restored: 4 points of a maximum of 100
    // would be 4 per cent, and 4 per cent of 50 is 2.
    EXPECT_FLOAT_EQ(hate->GetHate(worker->GetRef()), 50.0f * (repaired * 100.0f / maximum) / 100.0f);
    EXPECT_EQ(JobType(*worker), CGdJob::JOB_BUILD);
}

// The entry reserved for the approach is given back on every way out: the unneeded long walk (3), the entry
// lost to another worker (1), a stop, and a normal end.
TEST_F(WorkChainTest, EveryEndOfTheBuildChainGivesTheEntryBack) {
    Owner();
    CGdBuilding* house = House(kMill, 20.0f, 40.0f, false);
    // A reference into the building's list, so the checks below read the live entry after every
    // stage.
    const CGdEntityPosition& entry = Entry(*house);

    // Far away, but the walk is not needed: end 3.
    CGdFigure* worker = Worker(20.0f, 26.0f);
    // A factory that returns null says that no walk is needed, although the worker stands well
    // away from the place.
    F::Register(
        F::GOTO_RANGE_OTHER, [](CGdFigure&, const CGdTarget&, const float*) { return nullptr; }, {});
    worker->GetJobManager().AddBuildHouseChain(*house);
    Steps(1);
    EXPECT_NE(worker->GetJobManager().GetCurrentJobChain()->GetType(), CGdJobChain::CHAIN_BUILD_HOUSE);
    EXPECT_EQ(entry.IncomingSelf, 0u);
    EXPECT_EQ(entry.Entity, 0u);
    // The jumping follower goes back in, because the last part of this test needs a real walk.
    F::Register(
        F::GOTO_RANGE_OTHER,
        [](CGdFigure& owner, const CGdTarget& target, const float*) {
            return std::make_unique<JumpFollower>(owner, target);
        },
        {});

    // Near, but another worker holds the only entry: end 1.
    CGdFigure* other = Worker(70.0f, 70.0f);
    // The other worker only has to hold the entry; where it stands does not matter.
    house->GetPositionList().ReservePosition(0, *other);
    StandAt(*worker, Place(*house, *worker));
    Give<CGdJobChainBuildHouse>(*worker, house->GetID());
    // No step has run: the chain finds the entry taken and ends while it is being set.
    EXPECT_NE(worker->GetJobManager().GetCurrentJobChain()->GetType(), CGdJobChain::CHAIN_BUILD_HOUSE);
    EXPECT_EQ(entry.IncomingSelf, 0u);
    // Ending without the entry must leave the other worker's reservation untouched.
    EXPECT_EQ(entry.Entity, other->GetID());
    house->GetPositionList().ReleaseByKey(other->GetID());

    // Stopped while building.
    Give<CGdJobChainBuildHouse>(*worker, house->GetID());
    // The count must be up before the stop, or the zeros after it would prove nothing.
    EXPECT_EQ(entry.IncomingSelf, 1u);
    worker->GetJobManager().GetCurrentJobChain()->Stop();
    EXPECT_EQ(entry.IncomingSelf, 0u);
    EXPECT_EQ(entry.Entity, 0u);

    // A walk from afar, then work until the building stands.
    StandAt(*worker, CMatVector2(20.0f, 26.0f));
    auto* chain = Give<CGdJobChainBuildHouse>(*worker, house->GetID());
    // The walk has its own flag, and the reservation made for the approach has to last through it
    // into the work.
    EXPECT_EQ(chain->GetRangeWalk(), 1u);
    EXPECT_EQ(JobType(*worker), CGdJob::JOB_GOTO);
    Steps(2);
    EXPECT_EQ(JobType(*worker), CGdJob::JOB_BUILD);
    // Five jobs of 10 steps bring the mill to its total of 5000, so 60 steps leave some room.
    Steps(60);
    EXPECT_TRUE(house->IsBuilt());
    EXPECT_EQ(entry.IncomingSelf, 0u);
    EXPECT_EQ(entry.Entity, 0u);
}

// A worker that finished a mill of its human owner is sent collecting nearby (the chain waits behind the
// interrupted idle chain); a clan's worker is not.
TEST_F(WorkChainTest, AFinishedMillSendsItsHumanWorkerCollecting) {
    // The last chain in the list is the one checked, because the new chain waits behind the idle
    // one.
    EXPECT_EQ(ChainsAfterFinishingAMill(0).back(), CGdJobChain::CHAIN_COLLECT_RESOURCE);
}

TEST_F(WorkChainTest, AFinishedMillSendsNoClanWorkerCollecting) {
    // The whole list is compared, so a collecting chain waiting anywhere in it would show.
    EXPECT_EQ(ChainsAfterFinishingAMill(CGdPlayerBase::kComputerPlayerType),
              std::vector<uint32_t>{CGdJobChain::CHAIN_IDLE});
}

TEST_F(WorkChainTest, ABuildChainForAMissingBuildingReportsAndEndsWithReason3) {
    TestMessageBoxRecorder recorder;
    CGdFigure* worker = Worker(0.0f, 0.0f);
    // The report comes from the constructor, before the chain is given to the worker.
    auto chain = std::make_unique<CGdJobChainBuildHouse>(*worker, 4711u);
    ASSERT_EQ(recorder.Requests().size(), 1u);
    EXPECT_NE(recorder.Requests()[0].text.find("GdJobChainBuildHouse"), std::string::npos);
    EXPECT_NE(recorder.Requests()[0].text.find(
                  "CGdJobChainBuildHouse::CGdJobChainBuildHouse: building not found! (Building: 4711)"),
              std::string::npos);
    EXPECT_EQ(chain->GetWasUnderConstruction(), 0u);
    // Handing over a chain without its building must end it at once and leave the worker with
    // another chain.
    worker->GetJobManager().SetJobChain(std::move(chain));
    EXPECT_NE(worker->GetJobManager().GetCurrentJobChain()->GetType(), CGdJobChain::CHAIN_BUILD_HOUSE);
}

// Gathering a stone of 30 beside the keep's place: take 10, deliver 10 (12 with the good's bonus); a
// gathering lasts 1 + 9 × 12 steps, so 200 steps bring one delivery; the third empties the stone, which goes,
// and the chain ends with nothing else in reach.
TEST_F(WorkChainTest, CollectLoopTakesTenAndDeliversTen) {
    CollectLoop(0, 10);
}

TEST_F(WorkChainTest, CollectLoopDeliversTwelveWithTheGoodsBonus) {
    CollectLoop(CGdPlayerBase::kGoodBonusStatus, 12);
}

// A clan's delivery is scaled by its parameter 10 in per cent; 0, above 2000 and a missing parameter give
// the full amount.
TEST_F(WorkChainTest, AClansDeliveryFollowsItsParameterTen) {
    struct SCase {
        int32_t parameter;  // -1: not set
        uint32_t delivered;
    };
    CGdPlayerBase* player = Owner(CGdPlayerBase::kComputerPlayerType);
    House(kKeep, 20.0f, 40.0f, true);
    CGdFigure* worker = Worker(26.0f, 28.0f);
    // Ten units times the parameter over 100: 50 gives 5 and 2000 gives 200. The limit itself
    // still counts, while 2001 falls back to the plain 10.
    for (const SCase c : {SCase{50, 5}, SCase{150, 15}, SCase{0, 10}, SCase{2000, 200}, SCase{2001, 10},
                          SCase{-1, 10}}) {
        SCOPED_TRACE(c.parameter);
        // Clearing first makes -1 a missing parameter instead of one left over from the case
        // before.
        store.config.Parameters.clear();
        if (c.parameter >= 0) store.config.Parameters[CGdJobChainCollectResource::kDeliveryParameter] = c.parameter;
        player->SetGood(kGood, 0);
        // The worker already carries the good, so the chain goes straight to delivering and 4
        // steps are enough. No stone is needed.
        worker->SetGood(kGood);
        worker->GetJobManager().AddCollectResourceChain(26.0f, 28.0f, kGood);
        Steps(4);
        EXPECT_EQ(player->GetGoodAmount(kGood), c.delivered);
        EXPECT_EQ(worker->GetGood(), 0u);
    }
}

TEST_F(WorkChainTest, ASecondWorkerAtATakenResourcePausesAndTriesAgain) {
    Owner();
    House(kKeep, 20.0f, 20.0f, true);
    CGdObjectResource* stone = Stone(40.0f, 40.0f);
    CGdFigure* first = Worker(40.0f, 40.0f);
    CGdFigure* second = Worker(42.0f, 40.0f);
    first->GetJobManager().AddCollectResourceChain(40.0f, 40.0f, kGood);
    // The first worker gets a step of its own so that it holds the resource before the second one
    // asks.
    Steps(1);
    second->GetJobManager().AddCollectResourceChain(42.0f, 40.0f, kGood);
    Steps(1);
    EXPECT_EQ(JobType(*first), CGdJob::JOB_COLLECT_RESOURCE);
    EXPECT_EQ(JobType(*second), CGdJob::JOB_PAUSE_WORK);
    EXPECT_EQ(stone->GetWorkers(), (std::set<uint32_t>{first->GetID()}));
    // Both workers count as incoming, but only the one gathering is listed as a worker.
    EXPECT_EQ(stone->GetIncoming(), 2u);
    // The pause is 5 steps long and a gathering 109, so the resource is still taken when the
    // second worker looks again.
    Steps(5);  // the pause ends: still taken
    EXPECT_EQ(JobType(*second), CGdJob::JOB_PAUSE_WORK);
    EXPECT_EQ(stone->GetIncoming(), 2u);
    // Both stop: the resource's counters are back to nothing.
    first->GetJobManager().GetCurrentJobChain()->Stop();
    second->GetJobManager().GetCurrentJobChain()->Stop();
    EXPECT_EQ(stone->GetIncoming(), 0u);
    EXPECT_TRUE(stone->GetWorkers().empty());
}

TEST_F(WorkChainTest, ADestroyedDeliveryBuildingSendsTheWorkerToTheNextOne) {
    Owner();
    CGdBuilding* near = House(kKeep, 20.0f, 40.0f, true);
    CGdBuilding* far = House(kKeep, 30.0f, 40.0f, true);
    CGdFigure* worker = Worker(22.0f, 26.0f);
    worker->SetGood(kGood);
    auto* chain = Give<CGdJobChainCollectResource>(*worker, CMatVector2(22.0f, 26.0f), kGood);
    ASSERT_NE(chain, nullptr);
    // The worker carries goods and heads for a delivery place at once; of the two keeps the one at
    // x = 20 is closer to it.
    EXPECT_EQ(chain->GetTarget().Ref.ID, near->GetID());
    EXPECT_EQ(Entry(*near).IncomingSelf, 1u);
    // This destroys the building in the game but leaves its object alive, which is why its entry
    // can still be read below.
    CGdBuildingFootprint::DestroyBuilding(*near, false);
    // The same chain goes on with a new target; it is not ended and replaced.
    ASSERT_EQ(worker->GetJobManager().GetCurrentJobChain(), chain);
    EXPECT_EQ(chain->GetTarget().Ref.ID, far->GetID());
    EXPECT_EQ(JobType(*worker), CGdJob::JOB_GOTO);
    EXPECT_EQ(Entry(*near).IncomingSelf, 0u);
    EXPECT_EQ(Entry(*far).IncomingSelf, 1u);
    // The building object goes: the chain stops, the goods are dropped.
    delete far;
    // The old pointer serves only as an address to compare and is not followed.
    EXPECT_NE(worker->GetJobManager().GetCurrentJobChain(), chain);
    EXPECT_EQ(worker->GetGood(), 0u);
}

TEST_F(WorkChainTest, RecordsRoundTripAndRefuseOtherVersions) {
    Owner();
    CGdBuilding* house = House(kMill, 20.0f, 40.0f, false);
    CGdObjectResource* stone = Stone(60.0f, 60.0f);
    CGdFigure* builder = Worker(0.0f, 0.0f);
    // Standing at the place keeps the build chain from walking, so its record has 0 for the walk.
    StandAt(*builder, Place(*house, *builder));
    CGdFigure* gatherer = Worker(60.0f, 60.0f);
    auto* build = Give<CGdJobChainBuildHouse>(*builder, house->GetID());
    auto* collect = Give<CGdJobChainCollectResource>(*gatherer, CMatVector2(60.0f, 60.0f), kGood);
    ASSERT_NE(build, nullptr);
    ASSERT_NE(collect, nullptr);
    EXPECT_EQ(collect->GetTarget().Ref.ID, stone->GetID());
    EXPECT_EQ(JobType(*gatherer), CGdJob::JOB_COLLECT_RESOURCE);
    for (const CGdJobChain* chain : {static_cast<const CGdJobChain*>(build), static_cast<const CGdJobChain*>(collect)}) {
        const std::string bytes = SaveGame(*chain);
        // A copy is loaded for the worker its original belongs to, since the dumps are compared as
        // well.
        std::unique_ptr<CGdJobChain> copy = Load(chain == build ? *builder : *gatherer, bytes);
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->GetType(), chain->GetType());
        // Saving the copy again and comparing bytes covers the fields for which there is no
        // getter.
        EXPECT_EQ(SaveGame(*copy), bytes);
        EXPECT_EQ(Dump(*copy), Dump(*chain));
        // The copy never ran: it holds no reservation to give back.
        copy->SetFlags(0);
    }
    const std::string dump = Dump(*build);
    EXPECT_EQ(dump.rfind("# CGdJobChainBuildHouse #\nCrc: ", 0), 0u);
    // The position index is dumped as a raw character. Index 0 is therefore a zero byte, which a
    // plain literal could not carry into the string.
    EXPECT_NE(dump.find("Building: " + std::to_string(house->GetID()) + "\nBuildPosition: " + std::string(1, '\0') +
                        "\nRangeWalk: 0\n# \\CGdJobChainBuildHouse #\n"),
              std::string::npos);
    EXPECT_NE(Dump(*collect).find("WorkBase: 60, 60\n"), std::string::npos);
    EXPECT_NE(Dump(*collect).find("Resource: 1\nBuildingDeliverPosition: 255\nRangeWalk: 0\n# "
                                  "\\CGdJobChainCollectResource #\n"),
              std::string::npos);

    // The version byte follows the base record (21 bytes with a one-job... found by its place after the base).
    struct SCase {
        const CGdJobChain* chain;
        const char* error;
    };
    for (const SCase c : {SCase{build, "CGdJobChainBuildHouse::CGdJobChainBuildHouse: savefile: wrong version!"},
                          SCase{collect,
                                "CGdJobChainCollectResource::CGdJobChainCollectResource: save file: wrong version!"}}) {
        std::string bytes = SaveGame(*c.chain);
        CBaseMemoryStreamOutput base;
        // The qualified call writes the base part alone, so its size is the offset of the version
        // byte that the derived class adds.
        c.chain->CGdJobChain::Save(base, 2, nullptr);
        // Confirms that the offset found really is the version before it is overwritten.
        ASSERT_EQ(uint8_t(bytes[base.GetSize()]), 2u);
        bytes[base.GetSize()] = 3;
        EXPECT_EQ(ErrorOf([&] { Load(*builder, bytes); }), c.error);
    }
}

TEST_F(WorkChainTest, WorkCommandsCheckTheWorkerTheTargetAndThePlace) {
    Owner();
    CGdBuilding* house = House(kMill, 20.0f, 40.0f, false);
    // The building of owner 0 differs from the first one in its owner and position, so the refusal
    // below comes from the ownership.
    CGdBuilding* foreign = House(kMill, 40.0f, 70.0f, false, 1, 0);
    CGdObjectResource* stone = Stone(30.0f, 10.0f);
    CGdFigure* worker = Worker(28.0f, 26.0f);
    CGdFigure* warrior = NewFigure(kWarriorUnit, 2, kPlayerId, CGdFigure::TASK_WARRIOR, 1);
    warrior->SetPosition(CMatVector3(28.0f, 0.0f, 26.0f));

    EXPECT_EQ(CGdCommands::CheckCmdStartWorkAtBuilding(worker->GetID(), house->GetID()), 1);
    EXPECT_EQ(CGdCommands::CheckCmdStartWorkAtBuilding(worker->GetID(), foreign->GetID()), 0);  // other owner
    EXPECT_EQ(CGdCommands::CheckCmdStartWorkAtBuilding(warrior->GetID(), house->GetID()), 0);   // no worker
    EXPECT_EQ(CGdCommands::CheckCmdStartWorkAtBuilding(worker->GetID(), stone->GetID()), 0);
    // The check looks at the worker and the target only: it agrees although no building can take
    // the good yet.
    EXPECT_EQ(CGdCommands::CheckCmdCollectResource(worker->GetID(), stone->GetID()), 1);
    EXPECT_EQ(CGdCommands::CheckCmdCollectResource(warrior->GetID(), stone->GetID()), 0);
    EXPECT_EQ(CGdCommands::CheckCmdCollectResource(worker->GetID(), house->GetID()), 0);

    // Without a building that takes the good the worker only stops, and the owner hears it is idle.
    CGdCommands::DoCmdCollectResource(worker->GetID(), stone->GetID());
    Steps(1);
    // Comparing the whole list also shows that the worker was reported exactly once.
    EXPECT_EQ(idleWorkers.idle, std::vector<uint32_t>{worker->GetID()});
    EXPECT_NE(worker->GetJobManager().GetCurrentJobChain()->GetType(), CGdJobChain::CHAIN_COLLECT_RESOURCE);

    CGdCommands::DoCmdStartWorkAtBuilding(worker->GetID(), house->GetID());
    Steps(1);
    // The same worker accepts new work directly after the failed order.
    EXPECT_EQ(worker->GetJobManager().GetCurrentJobChain()->GetType(), CGdJobChain::CHAIN_BUILD_HOUSE);

    // A finished building takes work only while damaged.
    CGdBuilding* keep = House(kKeep, 30.0f, 40.0f, true);
    EXPECT_EQ(CGdCommands::CheckCmdStartWorkAtBuilding(worker->GetID(), keep->GetID()), 0);
    // A single point of damage is enough to make the finished building accept a worker.
    Health(*keep).ModifyCurrent(-1.0f);
    EXPECT_EQ(CGdCommands::CheckCmdStartWorkAtBuilding(worker->GetID(), keep->GetID()), 1);
    // The same order as before now leads to gathering, because the keep can take the good in.
    CGdCommands::DoCmdCollectResource(worker->GetID(), stone->GetID());
    Steps(1);
    EXPECT_EQ(worker->GetJobManager().GetCurrentJobChain()->GetType(), CGdJobChain::CHAIN_COLLECT_RESOURCE);
}
