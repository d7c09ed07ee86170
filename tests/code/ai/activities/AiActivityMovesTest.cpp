/*
 * Checks the activities that move a group about: scouting, aerial scouting, patrolling and
 * repairing. Most tests load an activity from a hand-built record or construct it directly, call
 * its planning methods or Step, and compare targets, return codes and logged orders. The fixture
 * supplies the grid, the clan and idle figures whose job managers record orders instead of
 * walking, so a figure stays put until a test moves it. Record tests cover old and unknown
 * versions, and check that saving a current record gives back the same bytes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "AiActivityPatrol.h"
#include "AiActivityRepairBuilding.h"
#include "AiActivityScout.h"
#include "AiGroupTestKit.h"
#include "AiInfluenceMapResource.h"
#include "AiInfluenceMapStrategic.h"
#include "BaseChecksum32.h"
#include "GdAspectAttributes.h"
#include "GdBuilding.h"
#include "GdWorld.h"
#include "GdWorldTestKit.h"

namespace ai_group_test {
namespace {

using Cell = std::pair<uint32_t, uint32_t>;

// The base record of an activity of the kind for the test clan.
std::string MovesBaseRecord(int32_t kind, uint32_t clan) {
    // In order: version, kind, three words ending in the clan id, a zero goto target and a zero
    // start time. An activity's own part, with its own version byte, is appended directly behind
    // this.
    return FmtBlobWriter().U8(1).I32(kind).U32(11).U32(0).U32(clan).F32(0.0f).F32(0.0f).U32(0).Data();
}

template <class T>
std::unique_ptr<T> MovesRead(const std::string& bytes) {
    // The stream reads from the string's buffer, which stays alive until the constructor has
    // finished reading.
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    return std::make_unique<T>(in);
}

std::string MovesRecordOf(const CAiActivity& activity) {
    CBaseMemoryStreamOutput out;
    activity.Save(out);
    // The length is passed explicitly because records contain zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// An 8 × 8 influence grid over a world of 89.6 units, an activated clan and a seeded random generator.
class AiActivityMovesTest : public GroupTest {
protected:
    void SetUp() override {
        GroupTest::SetUp();
        auto* world = new CGdWorld(64, 64);
        Admin().AddEntity(world);
        // Scouts pick their cells at random; a fixed seed makes every run take the same picks.
        CGdRandomGenerator::GetInstance().GetRandom().Seed(4711);
    }
    void TearDown() override {
        // The resource map is a singleton, so it is dropped here to keep one test's resources out
        // of the next.
        CAiInfluenceMapResource::DestroyInstance();
        GroupTest::TearDown();
    }
    CAiInfluenceMapStrategic& Hostile() { return *clan->GetHostileMap(); }
    // Every inner cell of the grid but `except` is marked scouted.
    void MarkScoutedExcept(const std::set<Cell>& except) {
        // The grid's outermost cells, 0 and 7, are left untouched. Bits are only set, never
        // cleared, so a cell in `except` keeps whatever mark it already has.
        for (uint32_t x = 1; x <= 6; ++x) {
            for (uint32_t z = 1; z <= 6; ++z) {
                if (!except.count({x, z})) Hostile().SetBits(x, z, CAiInfluenceMapStrategicHostile::LAYER_KEPT, 0x2);
            }
        }
    }
    CGdBuilding* BarracksAt(float x, float z) {
        return CreateBuilding(CMatVector3(x, 0.0f, z), 0.0f, kBarracks, false, 1, clan->GetID(), true, 3);
    }
    // An idle member (the recording job manager reports the idle job).
    CGdFigure* IdleMember(float x, float z, bool npc = true) {
        CGdFigure* figure = Member(x, z, false, npc);
        // The cast is unchecked and relies on the fixture giving its members recording job
        // managers.
        auto& jobManager = static_cast<RecordingJobManager&>(figure->GetJobManager());
        jobManager.running = true;
        jobManager.current.HasJob = true;
        jobManager.current.JobType = CGdJobManager::kIdleJob;
        return figure;
    }
    CPathRect* West() { return twoRects.GetPathRect(5.0f, 5.0f); }
};

TEST_F(AiActivityMovesTest, ScoutTakesTheNearestEnemyCellUnlessResourcesLieNearAFartherOne) {
    BarracksAt(10.0f, 10.0f);
    clan->Activate();
    const CMatVector3 rally = clan->GetHome();
    // A zero position stands for "no home". The cells below are counted from home, so the test
    // cannot go on without one.
    ASSERT_FALSE(CAiActivity::IsZeroPosition(CMatVector2(rally.x, rally.z)));
    // Enemy workers two cells off home, enemy warriors four cells off.
    uint32_t hx = 0, hz = 0;
    CAiInfluenceMapGrid::Instance().WorldToCell(rally.x, rally.z, hx, hz);
    // The near cell is 2 cells from home and the far one 4. The choice falls with the fourth power
    // of distance, so the near cell leads by a factor of 16 until something else outweighs it.
    const uint32_t near = CAiInfluenceMapGrid::Instance().CellIndex(hx, hz + 2);
    const uint32_t far = CAiInfluenceMapGrid::Instance().CellIndex(hx, hz + 4);
    Hostile().SetValue(near, CAiInfluenceMapStrategicHostile::LAYER_WORKERS, 3);
    Hostile().SetValue(far, CAiInfluenceMapStrategicHostile::LAYER_WARRIORS, 1);
    // Adding 0.5 to both cell indices gives the middle of the cell rather than its corner.
    const auto centre = [&](uint32_t z) {
        float x = 0.0f, w = 0.0f;
        CAiInfluenceMapGrid::Instance().CellToWorld(float(hx) + 0.5f, float(z) + 0.5f, x, w);
        return CMatVector2(x + 1.0f, w);  // the free place the jobs double gives
    };
    // The second argument is the flying flag. With 1, the null area does not stop the first target
    // from being picked.
    CAiActivityScout scout(clan->GetRef(), 1);
    scout.PickFirstTarget(nullptr);
    EXPECT_EQ(scout.GetTargetpoint(), centre(hz + 2));

    // A resource within 10 of the far cell's centre: ×40000 outweighs (4/2)⁴ = 16.
    float rx = 0.0f, rz = 0.0f;
    CAiInfluenceMapGrid::Instance().CellToWorld(float(hx) + 0.5f, float(hz + 4) + 0.5f, rx, rz);
    // 5 units off the centre is inside the radius of 10 and, with cells 11.2 wide, still inside
    // the same cell.
    Admin().AddEntity(new TestPlaced(CGdEntity::CATEGORY_RESOURCE_OBJECT, CMatVector3(rx + 5.0f, 0.0f, rz)));
    // A fresh scout is used so that the target already picked by the first one cannot influence
    // this choice.
    CAiActivityScout rich(clan->GetRef(), 1);
    rich.PickFirstTarget(nullptr);
    EXPECT_EQ(rich.GetTargetpoint(), centre(hz + 4));

    // A ground group takes no place outside its area, nor one too narrow for it.
    CAiActivityScout ground(clan->GetRef(), 0);
    ground.PickFirstTarget(twoRects.GetPathRect(50.0f, 5.0f));
    EXPECT_TRUE(CAiActivity::IsZeroPosition(ground.GetTargetpoint()));
    // With no room reported for the group, even its own western area yields no target.
    twoRects.llpValue = 0;
    ground.PickFirstTarget(West());
    EXPECT_TRUE(CAiActivity::IsZeroPosition(ground.GetTargetpoint()));
}

TEST_F(AiActivityMovesTest, ScoutNeverTakesAScoutedCellAndKeepsToCellsOfItsArea) {
    clan->Activate();
    // Ground group in the west rectangle (x < 30): cells of column 3 have all four corners outside it.
    MarkScoutedExcept({{2, 3}, {3, 4}});
    CAiActivityScout scout(clan->GetRef(), 0);
    std::set<Cell> taken;
    // The picks are random and may find nothing, so many tries are needed to be confident that the
    // allowed cell turns up and the other does not.
    for (int i = 0; i < 200; ++i) {
        scout.PickNextTarget(West());
        taken.insert({scout.GetTargetGridX(), scout.GetTargetGridZ()});
        if (!CAiActivity::IsZeroPosition(scout.GetTargetpoint())) {
            // The point may lie anywhere in column 2, so it can reach 33.6, plus the 1 added by
            // the jobs double; 40 leaves some slack.
            EXPECT_LT(scout.GetTargetpoint().x, 40.0f);
        }
    }
    // Grid position (0, 0) means that no cell has been taken yet, so it is not a result.
    taken.erase({0, 0});
    EXPECT_EQ(taken, (std::set<Cell>{{2, 3}}));
    // This cell was left unmarked above, so the mark must come from the scout taking it. That is
    // what keeps it from being picked again.
    EXPECT_TRUE(Hostile().TestBits(2, 3, CAiInfluenceMapStrategicHostile::LAYER_KEPT, 0x2));

    // A flying group (null area): every corner counts as outside, so no new cell is taken; an earlier one
    // is still used.
    MarkScoutedExcept({});
    // Writing 0 clears the scouted mark of this one cell, so a free cell does exist and only the
    // null area can keep the scout from it.
    Hostile().SetValue(CAiInfluenceMapGrid::Instance().CellIndex(3, 4), CAiInfluenceMapStrategicHostile::LAYER_KEPT, 0);
    CAiActivityScout flyer(clan->GetRef(), 1);
    for (int i = 0; i < 50; ++i) flyer.PickNextTarget(nullptr);
    EXPECT_EQ(flyer.GetTargetGridX(), 0u);
    EXPECT_TRUE(CAiActivity::IsZeroPosition(flyer.GetTargetpoint()));
    // Each pick that finds no cell adds one to the counter.
    EXPECT_EQ(flyer.GetNoTileFoundCounter(), 50u);
    // Cell (5, 5) is already marked scouted, yet it is used because it was set earlier and not
    // newly picked. Column 5 spans x 56 to 67.2, and the jobs double adds 1, which gives the
    // bounds checked below.
    flyer.SetTargetGrid(5, 5);
    flyer.PickNextTarget(nullptr);
    EXPECT_EQ(flyer.GetTargetGridX(), 5u);
    EXPECT_FALSE(CAiActivity::IsZeroPosition(flyer.GetTargetpoint()));
    EXPECT_GE(flyer.GetTargetpoint().x, 56.0f);
    EXPECT_LT(flyer.GetTargetpoint().x, 68.3f);
}

TEST_F(AiActivityMovesTest, ScoutWithoutEnemiesWalksHome) {
    clan->Activate();
    auto* scout = new CAiActivityScout(clan->GetRef(), 0);
    CAiGroup* group = NewGroup(CAiGroup::TYPE_MILITARY, 0, std::unique_ptr<CAiActivity>(scout));
    group->AddFigure(IdleMember(5.0f, 5.0f)->GetID());
    EXPECT_EQ(scout->Step(West(), group->GetRef()), CAiActivity::RESULT_FAILED);  // no home known
    // The figure stands at (5, 5), one unit from this target, so the way home counts as finished.
    scout->SetGotoTarget(CMatVector2(5.0f, 6.0f));
    EXPECT_EQ(scout->Step(West(), group->GetRef()), CAiActivity::RESULT_DONE);
    EXPECT_EQ(scout->Step(West(), CGdEntityRef(14, 0, 9999)), CAiActivity::RESULT_DONE);

    // With an enemy cell the scouts walk to it, and the first scout's place becomes the way back.
    scout->SetGotoTarget(CMatVector2());
    Hostile().SetValue(CAiInfluenceMapGrid::Instance().CellIndex(1, 1), CAiInfluenceMapStrategicHostile::LAYER_WARRIORS,
                       2);
    scout->SetTargetGrid(1, 2);
    events.clear();
    EXPECT_EQ(scout->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
    EXPECT_EQ(scout->GetGotoTarget(), CMatVector2(5.0f, 5.0f));
    ASSERT_EQ(events.size(), 1u);
    // Searching backwards from position 0 tests for a prefix. The destination is left out, since
    // only the order to this figure matters here.
    EXPECT_EQ(events[0].rfind("goto " + std::to_string(group->GetFigureIds()[0]) + " ", 0), 0u);
}

TEST_F(AiActivityMovesTest, ScoutRecordsOfEveryVersion) {
    const uint32_t c = clan->GetID();
    const std::string base = MovesBaseRecord(12, c);
    // Versions 1, 2 and 3 hold three, one and one outdated words (97 to 99) before the grid
    // position, and these are skipped. The counter first appears in version 3 and the flying flag
    // in version 4; missing fields load as zero. Version 5 is unknown, so even its target is
    // ignored.
    const struct {
        std::string own;
        float x, y;
        uint32_t gx, gz, counter, arial;
    } cases[] = {
        {FmtBlobWriter().U8(4).F32(1.5f).F32(2.5f).U32(3).U32(4).U32(5).U32(1).Data(), 1.5f, 2.5f, 3, 4, 5, 1},
        {FmtBlobWriter().U8(3).F32(1.5f).F32(2.5f).U32(99).U32(3).U32(4).U32(5).Data(), 1.5f, 2.5f, 3, 4, 5, 0},
        {FmtBlobWriter().U8(2).F32(1.5f).F32(2.5f).U32(99).U32(3).U32(4).Data(), 1.5f, 2.5f, 3, 4, 0, 0},
        {FmtBlobWriter().U8(1).F32(1.5f).F32(2.5f).U32(97).U32(98).U32(99).U32(3).U32(4).Data(), 1.5f, 2.5f, 3, 4, 0, 0},
        {FmtBlobWriter().U8(5).F32(1.5f).Data(), 0, 0, 0, 0, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.own[0]));
        const auto scout = MovesRead<CAiActivityScout>(base + k.own);
        EXPECT_EQ(scout->GetType(), CAiActivity::KIND_SCOUT);
        EXPECT_EQ(scout->GetTargetpoint(), CMatVector2(k.x, k.y));
        EXPECT_EQ(scout->GetTargetGridX(), k.gx);
        EXPECT_EQ(scout->GetTargetGridZ(), k.gz);
        EXPECT_EQ(scout->GetNoTileFoundCounter(), k.counter);
        EXPECT_EQ(scout->GetArial(), k.arial);
    }
    const auto scout = MovesRead<CAiActivityScout>(base + cases[0].own);
    EXPECT_EQ(MovesRecordOf(*scout), base + cases[0].own);
    CBaseChecksum32 crc;
    scout->Crc(crc);
    CBaseStringTextOutput text;
    scout->DebugDump(text);
    CBaseChecksum32 baseCrc;
    // The base checksum is computed on its own because the dump prints it inside the scout's,
    // ahead of the base fields.
    scout->CAiActivity::Crc(baseCrc);
    EXPECT_EQ(text.GetText(), "# CAiActivityScout #\nCrc: " + std::to_string(crc.GetRegister()) +
                                  "\n# CAiActivity #\nCrc: " + std::to_string(baseCrc.GetRegister()) +
                                  "\n# CAiActivity #\nType: 12\nm_GotoTarget x: 0\nm_GotoTarget y: 0\nStarttime: 0\n"
                                  "# \\CAiActivity #\n# CAiActivityScout #\nTargetGrid X: 3 Z: 4\n"
                                  "Targetpoint x: 1.5y: 2.5\nNo tile found counter: 5\nArial: 1\n"
                                  "# \\CAiActivityScout #\n");

    // The aerial scout keeps its seven words and does nothing.
    const std::string aerial = FmtBlobWriter().U8(1).F32(1.0f).F32(2.0f).U32(3).U32(4).U32(5).U32(6).U32(7).Data();
    const auto inert = MovesRead<CAiActivityScoutAerial>(MovesBaseRecord(13, c) + aerial);
    EXPECT_EQ(MovesRecordOf(*inert), MovesBaseRecord(13, c) + aerial);
    // A null area and an empty group reference are accepted, because this step uses neither.
    EXPECT_EQ(inert->Step(nullptr, CGdEntityRef()), CAiActivity::RESULT_RUNNING);
    const auto other = MovesRead<CAiActivityScoutAerial>(MovesBaseRecord(13, c) + FmtBlobWriter().U8(2).Data());
    EXPECT_EQ(MovesRecordOf(*other), MovesBaseRecord(13, c) + FmtBlobWriter().U8(1).Data() + std::string(28, '\0'));
}

std::string PatrolRecord(uint32_t clan, uint32_t replanned, uint32_t goHome, const std::vector<CMatVector2>& route) {
    FmtBlobWriter w;
    // Version, replanned flag, go-home flag and point count come before the points. The current
    // point has no place in the record.
    w.U8(1).U32(replanned).U32(goHome).U32(uint32_t(route.size()));
    for (const CMatVector2& p : route) w.F32(p.x).F32(p.y);
    return MovesBaseRecord(15, clan) + w.Data();
}

TEST_F(AiActivityMovesTest, PatrolRouteMergesBuildingsCloserThanForty) {
    // The limit is exclusive: buildings 39 apart share one route point, while at exactly 40 each
    // gets its own.
    for (const float gap : {39.0f, 40.0f}) {
        SCOPED_TRACE(gap);
        CGdBuilding* first = BarracksAt(10.0f, 10.0f);
        CGdBuilding* second = BarracksAt(10.0f, 10.0f + gap);
        const auto patrol = MovesRead<CAiActivityPatrol>(PatrolRecord(clan->GetID(), 0, 0, {}));
        patrol->BuildRoute(West());
        EXPECT_EQ(patrol->GetRoute().size(), gap < 40.0f ? 1u : 2u);
        // Both buildings are removed so that the next round, and the checks after the loop, start
        // without any.
        delete first;
        delete second;
    }
    // No building of the race's main, population or resource types: no route, and the patrol fails or walks home.
    const auto failing = MovesRead<CAiActivityPatrol>(PatrolRecord(clan->GetID(), 0, 0, {}));
    CAiGroup* group = NewGroup(CAiGroup::TYPE_MILITARY);
    group->AddFigure(IdleMember(5.0f, 5.0f)->GetID());
    EXPECT_EQ(failing->Step(West(), group->GetRef()), CAiActivity::RESULT_FAILED);
    // With the go-home flag set the patrol would walk home, but the barracks that gave the clan a
    // home are gone, so it fails as well.
    const auto homing = MovesRead<CAiActivityPatrol>(PatrolRecord(clan->GetID(), 0, 1, {}));
    EXPECT_EQ(homing->Step(West(), group->GetRef()), CAiActivity::RESULT_FAILED);  // no home either
}

TEST_F(AiActivityMovesTest, PatrolCyclesAndGoesBackToTheFirstPointAfterReplan) {
    const std::vector<CMatVector2> route = {{10.0f, 10.0f}, {10.0f, 60.0f}, {25.0f, 80.0f}};
    // Ownership is released here because the group created below takes it over.
    auto* patrol = MovesRead<CAiActivityPatrol>(PatrolRecord(clan->GetID(), 0, 0, route)).release();
    EXPECT_EQ(patrol->GetRoute(), route);
    const std::string saved = MovesRecordOf(*patrol);
    EXPECT_EQ(saved, PatrolRecord(clan->GetID(), 0, 0, route));
    CAiGroup* group = NewGroup(CAiGroup::TYPE_MILITARY, 0, std::unique_ptr<CAiActivity>(patrol));
    CGdFigure* walker = IdleMember(28.0f, 40.0f);
    group->AddFigure(walker->GetID());
    const std::string id = std::to_string(walker->GetID());
    const std::string tail = " 310000";
    std::vector<std::string> walks;
    // Four steps over three points show the wrap: the last order leads to the first point again.
    // The walker never really moves, so it is still away from every point and gets a new order
    // each time.
    for (int i = 0; i < 4; ++i) {
        events.clear();
        EXPECT_EQ(patrol->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
        ASSERT_EQ(events.size(), 1u);
        walks.push_back(events[0]);
    }
    EXPECT_EQ(walks, (std::vector<std::string>{"goto " + id + " 10 10" + tail, "goto " + id + " 10 60" + tail,
                                               "goto " + id + " 25 80" + tail, "goto " + id + " 10 10" + tail}));
    // A figure near the current point or a busy one is not sent.
    walker->SetWorldPosition(CMatVector3(12.0f, 0.0f, 12.0f));
    events.clear();
    patrol->Step(West(), group->GetRef());
    EXPECT_TRUE(events.empty());

    // After a replan (here without a building: an empty route, rebuilt on the next step) always the first point.
    BarracksAt(10.0f, 30.0f);
    patrol->Replan(nullptr, West());
    ASSERT_EQ(patrol->GetRoute().size(), 1u);
    EXPECT_TRUE(patrol->IsReplanned());
    // The walker is moved well away from the barracks, otherwise the closeness rule would suppress
    // the orders expected next.
    walker->SetWorldPosition(CMatVector3(28.0f, 0.0f, 80.0f));
    // The second step shows that the target remains the front of the new route.
    for (int i = 0; i < 2; ++i) {
        events.clear();
        patrol->Step(West(), group->GetRef());
        ASSERT_EQ(events.size(), 1u);
        EXPECT_EQ(events[0].rfind("goto " + id + " ", 0), 0u);
        EXPECT_EQ(patrol->GetCurrentPoint(), patrol->GetRoute().front());
    }
    // Another version leaves every field zero.
    const auto other = MovesRead<CAiActivityPatrol>(MovesBaseRecord(15, clan->GetID()) + FmtBlobWriter().U8(2).U32(1).Data());
    EXPECT_TRUE(other->GetRoute().empty());
    EXPECT_FALSE(other->IsReplanned());
    EXPECT_FALSE(other->IsGoHome());
}

TEST_F(AiActivityMovesTest, RepairWorksWhileTheBuildingIsDamagedThenWalksHome) {
    CGdBuilding* barracks = BarracksAt(10.0f, 10.0f);
    auto* repair = new CAiActivityRepairBuilding(clan->GetRef(), barracks->GetRef(), 1);
    EXPECT_EQ(repair->GetKey(), int32_t(barracks->GetID()));
    // The activity now belongs to the group, and `repair` stays usable while the group holds it.
    CAiGroup* group = NewGroup(CAiGroup::TYPE_REPAIR, 0, std::unique_ptr<CAiActivity>(repair));
    CGdFigure* worker = IdleMember(25.0f, 40.0f);
    group->AddFigure(worker->GetID());
    // At full health: home at once (the barracks' rally point).
    const CMatVector3 rally = clan->GetHome();
    events.clear();
    EXPECT_EQ(repair->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
    // The coordinates are formatted with the same helper as the log, so the strings can be
    // compared exactly.
    EXPECT_EQ(events, Log{"goto " + std::to_string(worker->GetID()) + " " + ProductionJobs::Num(rally.x) + " " +
                          ProductionJobs::Num(rally.z) + " 310000"});

    auto* health = static_cast<CGdAspectAttributesBase*>(barracks->GetAspect(CGdAspect::TYPE_HEALTH));
    ASSERT_NE(health, nullptr);
    health->SetCurrent(health->GetMaximum() / 2.0f);
    // Checked first, so that a failure below points to the activity and not to a building that
    // does not count as damaged.
    ASSERT_TRUE(barracks->NeedsRepair());
    events.clear();
    EXPECT_EQ(repair->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
    EXPECT_EQ(events, Log{"work " + std::to_string(worker->GetID()) + " at " + std::to_string(barracks->GetID())});

    // Records: version 1 round trip; another version reads nothing.
    const std::string record = MovesRecordOf(*repair);
    // The last 17 bytes are the activity's own part: one version byte and four words of 4 bytes,
    // namely the building's category, subcategory and id, then the flag.
    EXPECT_EQ(record.substr(record.size() - 17),
              FmtBlobWriter().U8(1).U32(barracks->GetCategory()).U32(barracks->GetSubCategory())
                  .U32(barracks->GetID()).U32(1).Data());
    EXPECT_EQ(MovesRecordOf(*MovesRead<CAiActivityRepairBuilding>(record)), record);
    // The word 2 behind the unknown version must not end up in the building reference or the flag;
    // both keep their empty values.
    const auto other = MovesRead<CAiActivityRepairBuilding>(MovesBaseRecord(10, clan->GetID()) +
                                                            FmtBlobWriter().U8(3).U32(2).Data());
    EXPECT_EQ(other->GetBuilding(), CGdEntityRef());
    EXPECT_EQ(other->GetFlag(), 0u);
}

}  // namespace
}  // namespace ai_group_test
