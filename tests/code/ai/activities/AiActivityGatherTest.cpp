/*
 * Checks how a gathering activity picks a resource, sends figures to it, gives up, waits under
 * threat and survives saving and loading. The fixture places quarries with heaps and records them
 * in the clan's blackboard, the table in which the activity also registers the group it works for.
 * Tests then call Step with an area and a group, and compare the return code, the logged events
 * and the ids the activity keeps. The event log accumulates, so it is cleared after the setup
 * wherever its contents are compared.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "AiActivityGatherRessource.h"
#include "AiActivityWorkTestKit.h"
#include "GdEntityPosition.h"
#include "GdEntityPositionList.h"

namespace ai_group_test {
namespace {

using Gather = CAiActivityGatherRessource;
using Places = std::vector<std::pair<float, float>>;

class AiActivityGatherTest : public AiActivityWorkTest {
protected:
    void SetUp() override {
        AiActivityWorkTest::SetUp();
        clan->Activate();
    }
    CAiBlackboard& Board() { return *clan->GetBlackboard(); }
    // The ground point of the quarry's locator for radius type 1.
    CMatVector2 Locator(const CGdBuilding& building) {
        // Ground positions are made of world x and z, so the y of the returned vector holds the
        // world z.
        const CMatVector3 at = building.GetPositionList().FindPositionOfKind(1, West()).GetLocatorOfKind(1).t;
        return CMatVector2(at.x, at.z);
    }
    std::string Num(uint32_t id) const { return std::to_string(id); }
    // A quarry with one heap `distance` east of its locator, recorded in the resource-building table.
    std::pair<CGdBuilding*, CGdObjectResource*> QuarryWithHeap(float z, float distance,
                                                               std::vector<uint32_t> groups = {}) {
        CGdBuilding* quarry = Own(kQuarry, 10.0f, z);
        const CMatVector2 at = Locator(*quarry);
        CGdObjectResource* heap = Heap(at.x + distance, at.y);
        // The entry pairs the groups already serving the quarry with the ids of its resources. An
        // empty group list makes the quarry count as unserved.
        Board().ResourceBuildings[quarry->GetID()] = {std::move(groups), {heap->GetID()}};
        return {quarry, heap};
    }
};

TEST_F(AiActivityGatherTest, UnservedBuildingComesFirstAndIdleFiguresAreSentToCollect) {
    // The heap distances enter the choice squared: 3 gives 9 for the quarry already served by
    // group 999, and 6 gives 36 for the unserved one.
    const auto [served, nearHeap] = QuarryWithHeap(20.0f, 3.0f, {999});
    const auto [unserved, farHeap] = QuarryWithHeap(60.0f, 6.0f);
    auto* gather = new Gather(clan->GetRef(), int32_t(kQuarryKind));
    // The group takes ownership here; the raw pointer is kept only to drive and inspect the
    // activity while the group holds it.
    CAiGroup* group = NewGroup(CAiGroup::TYPE_GATHERING, 0, std::unique_ptr<CAiActivity>(gather));
    CGdFigure* worker = IdleMember(5.0f, 30.0f);
    group->AddFigure(Member(6.0f, 30.0f, false, true)->GetID());  // busy
    group->AddFigure(worker->GetID());
    const std::string c = Num(clan->GetID());
    const std::string w = Num(worker->GetID());

    events.clear();
    EXPECT_EQ(gather->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
    // 36 × 0.000001 weighs less than 9 × 1.
    EXPECT_EQ(events, (Log{"group idle " + w + " by " + c,
                           "collect " + w + " from " + Num(farHeap->GetID()) + " by " + c}));
    // The found id is only a pending choice: once the figures are sent it moves to the used id and
    // goes back to zero.
    EXPECT_EQ(gather->GetIdResourceUsed(), farHeap->GetID());
    EXPECT_EQ(gather->GetIdResourceFound(), 0u);
    EXPECT_EQ(gather->GetIdBuildingUsed(), unserved->GetID());
    // The start position is the locator of the served quarry although the heap taken belongs to
    // the other one, so the start position and the used building must not be treated as the same
    // place.
    EXPECT_EQ(gather->GetStartposition(), Locator(*served));
    EXPECT_EQ(Board().ResourceBuildings[unserved->GetID()].Groups, std::vector<uint32_t>{group->GetID()});

    // Now both are served by one group: the nearer resource wins, and the group moves over.
    events.clear();
    // The first step registered this group at the far quarry, so its tiny factor is gone: 36 × 1
    // now loses to 9 × 1.
    EXPECT_EQ(gather->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
    EXPECT_EQ(events.back(), "collect " + w + " from " + Num(nearHeap->GetID()) + " by " + c);
    EXPECT_EQ(gather->GetIdBuildingUsed(), served->GetID());
    // Moving over has two halves: the group leaves the old quarry's list and is appended to the
    // new one behind 999, which stays.
    EXPECT_TRUE(Board().ResourceBuildings[unserved->GetID()].Groups.empty());
    EXPECT_EQ(Board().ResourceBuildings[served->GetID()].Groups,
              (std::vector<uint32_t>{999, group->GetID()}));

    // Building events make the next step search again.
    gather->SetIdResourceFound(123);
    gather->OnBuildingRemoved(unserved, West());
    EXPECT_EQ(gather->GetIdResourceFound(), 123u);
    gather->OnBuildingRemoved(served, West());
    EXPECT_EQ(gather->GetIdResourceFound(), 0u);
    gather->SetIdResourceFound(123);
    gather->OnBuildingAdded(unserved, West());
    EXPECT_EQ(gather->GetIdResourceFound(), 0u);
}

TEST_F(AiActivityGatherTest, EndsWithAShortageWhenNothingIsLeft) {
    CAiGroup* host = HostGroup();
    CGdFigure* idle = IdleMember(5.0f, 5.0f);
    host->AddFigure(idle->GetID());
    RunFor(7);
    // A version 4 record with resource type 4, a zero start position, used resource 5, used
    // building 6 and nothing found. The nonzero used ids make it visible whether a step clears
    // them.
    const std::string record = WorkBaseRecord(3, clan->GetID()) +
                               FmtBlobWriter().U8(4).I32(4).F32(0.0f).F32(0.0f).U32(5).U32(6).U32(0).Data();
    // No main building and no building of the kind: done at once, the used ids cleared.
    const auto lonely = WorkRead<Gather>(record);
    events.clear();
    EXPECT_EQ(lonely->Step(West(), host->GetRef()), CAiActivity::RESULT_DONE);
    EXPECT_EQ(events, Log{"group idle " + Num(idle->GetID()) + " by " + Num(clan->GetID())});
    EXPECT_EQ(lonely->GetIdResourceUsed(), 0u);
    EXPECT_EQ(lonely->GetIdBuildingUsed(), 0u);
    // The entry is checked with count first, because reading a map through [] could itself create
    // it and hide a missing report.
    ASSERT_EQ(Board().GoodsShortage.count(4), 1u);
    EXPECT_EQ(Board().GoodsShortage[4].State, 2);
    EXPECT_EQ(Board().GoodsShortage[4].Step, Step());

    // A null area (a flying group) finds nothing usable: done, the ids kept.
    QuarryWithHeap(20.0f, 3.0f);
    const auto flying = WorkRead<Gather>(record);
    EXPECT_EQ(flying->Step(nullptr, host->GetRef()), CAiActivity::RESULT_DONE);
    EXPECT_EQ(flying->GetIdResourceUsed(), 5u);
    // The chosen resource vanished.
    Gather vanished(clan->GetRef(), int32_t(kQuarryKind));
    vanished.SetIdResourceFound(99999);
    EXPECT_EQ(vanished.Step(West(), host->GetRef()), CAiActivity::RESULT_DONE);
    EXPECT_EQ(vanished.Step(West(), CGdEntityRef(14, 0, 9999)), CAiActivity::RESULT_DONE);
}

TEST_F(AiActivityGatherTest, WaitsForHelpWhileTheResourceIsThreatened) {
    const auto [quarry, heap] = QuarryWithHeap(20.0f, 3.0f);
    auto* gather = new Gather(clan->GetRef(), int32_t(kQuarryKind));
    CAiGroup* group = NewGroup(CAiGroup::TYPE_GATHERING, 0, std::unique_ptr<CAiActivity>(gather));
    group->AddFigure(IdleMember(5.0f, 30.0f)->GetID());
    const CMatVector2 at = GroundOf(*heap);
    // The threat is read from the grid cell under the heap, so the influence has to be written to
    // that very cell.
    const uint32_t cell = CAiInfluenceMapGrid::Instance().CellIndexAtWorld(at.x, at.y);
    Hostile().SetValue(cell, CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE, 301);
    Hostile().SetValue(cell, CAiInfluenceMapStrategicHostile::LAYER_WARRIOR_INFLUENCE, 301);
    events.clear();
    // Two steps show that waiting is repeatable: the place is still listed exactly once after the
    // second one, and no figure has been given an order.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(gather->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
        EXPECT_EQ(Board().AttackThere, (Places{{at.x, at.y}}));
    }
    EXPECT_TRUE(events.empty());
    // Lowering the warrior influence from 301 to 300 is enough to end the wait, even with the
    // worker influence left at 301. The step then also takes its own request for help off the
    // list.
    Hostile().SetValue(cell, CAiInfluenceMapStrategicHostile::LAYER_WARRIOR_INFLUENCE, 300);
    EXPECT_EQ(gather->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
    EXPECT_TRUE(Board().AttackThere.empty());
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(gather->GetIdResourceUsed(), heap->GetID());
}

TEST_F(AiActivityGatherTest, RecordsOfEveryVersion) {
    const std::string base = WorkBaseRecord(3, clan->GetID());
    // Each row holds a record's own bytes, starting with the version, and the values expected
    // after loading. Versions 1 to 3 carry two extra words (98 and 99) that are skipped, and
    // fields an old version lacks load as zero. In the unknown version 5 even the type that
    // follows is ignored.
    const struct {
        std::string own;
        int32_t type;
        float x, y;
        uint32_t used, building, found;
    } cases[] = {
        {FmtBlobWriter().U8(4).I32(4).F32(1.5f).F32(2.5f).U32(7).U32(8).U32(9).Data(), 4, 1.5f, 2.5f, 7, 8,
         9},
        {FmtBlobWriter().U8(3).I32(4).U32(98).U32(99).F32(1.5f).F32(2.5f).U32(7).U32(8).Data(), 4, 1.5f, 2.5f,
         7, 8, 0},
        {FmtBlobWriter().U8(2).I32(4).U32(98).U32(99).F32(1.5f).F32(2.5f).U32(7).Data(), 4, 1.5f, 2.5f, 7, 0,
         0},
        {FmtBlobWriter().U8(1).I32(5).U32(98).U32(99).F32(1.5f).F32(2.5f).Data(), 5, 1.5f, 2.5f, 0, 0, 0},
        {FmtBlobWriter().U8(5).I32(4).Data(), 0, 0.0f, 0.0f, 0, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.own[0]));
        const auto gather = WorkRead<Gather>(base + k.own);
        EXPECT_EQ(gather->GetType(), CAiActivity::KIND_GATHER_RESSOURCE);
        EXPECT_EQ(gather->GetKey(), k.type);
        EXPECT_EQ(gather->GetStartposition(), CMatVector2(k.x, k.y));
        EXPECT_EQ(gather->GetIdResourceUsed(), k.used);
        EXPECT_EQ(gather->GetIdBuildingUsed(), k.building);
        EXPECT_EQ(gather->GetIdResourceFound(), k.found);
    }
    // Only the version 4 row can come back byte for byte, since saving writes that layout whatever
    // was loaded.
    const auto gather = WorkRead<Gather>(base + cases[0].own);
    EXPECT_EQ(WorkRecordOf(*gather), base + cases[0].own);
    CBaseChecksum32 baseCrc;
    // The qualified call bypasses the override and gives the checksum of the base part alone,
    // which the dump prints separately.
    gather->CAiActivity::Crc(baseCrc);
    EXPECT_EQ(
        WorkDumpOf(*gather),
        "# CAiActivityGatherRessource #\nCrc: " + std::to_string(WorkCrcOf(*gather)) +
            "\n# CAiActivity #\nCrc: " + std::to_string(baseCrc.GetRegister()) +
            "\n# CAiActivity #\nType: 3\nm_GotoTarget x: 0\nm_GotoTarget y: 0\nStarttime: 0\n"
            "# \\CAiActivity #\n# CAiActivityGatherRessource #\nResource type: 4\nStartposition x: 1.5\n"
            "Startposition y: 2.5\nId Resource used: 7\nId Building used: 8\nId Resource found: 9\n"
            "# \\CAiActivityGatherRessource #\n");
    // A finished resource building's group turns into this activity through the factory.
    const std::unique_ptr<CAiActivity> made = CAiActivityFactory::Instance().CreateGather(clan->GetRef(), 4);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetType(), CAiActivity::KIND_GATHER_RESSOURCE);
    EXPECT_EQ(made->GetKey(), 4);
}

}  // namespace
}  // namespace ai_group_test
