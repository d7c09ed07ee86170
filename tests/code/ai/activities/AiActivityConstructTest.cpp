/*
 * Places clan buildings through construction activities and checks where they land, when the
 * search gives up and what is saved. FindSite does a small piece of work at a time and answers
 * placed, retry or a reason to stop; Step drives that search, then sends the group to work on the
 * building until it is built. The normal kind walks a spiral of influence cells around home, the
 * defense kind looks for an area without a tower, and the resource kind ranks cells, takes a
 * target and then places. Influence values, areas and deposits must be set up before FindSite is
 * called.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "AiActivityConstructBuilding.h"
#include "AiActivityWorkTestKit.h"
#include "GdEntityArea.h"

namespace ai_group_test {
namespace {

using Offset = std::pair<int32_t, int32_t>;
using Normal = CAiActivityConstructBuildingNormal;
using Defense = CAiActivityConstructBuildingDefense;
using Resource = CAiActivityConstructBuildingResource;

class AiActivityConstructTest : public AiActivityWorkTest {
protected:
    // The grid cell of the clan's home.
    std::pair<uint32_t, uint32_t> HomeCell() {
        const CMatVector3 rally = clan->GetHome();
        uint32_t x = 0, z = 0;
        CAiInfluenceMapGrid::Instance().WorldToCell(rally.x, rally.z, x, z);
        return {x, z};
    }
    CMatVector2 Corner(float x, float z) {
        CMatVector2 world;
        CAiInfluenceMapGrid::Instance().CellToWorld(x, z, world.x, world.y);
        return world;
    }
};

TEST_F(AiActivityConstructTest, SpiralWalksTheRingsAroundHomeAndGivesUpAfterTwentyBorderCells) {
    Normal spiral(clan->GetRef(), kHut, 0);
    std::vector<Offset> seen;
    // The walk starts on (1, 1) without reporting it, so the first ring gives seven further cells
    // and not eight; the eighth call already lies on the corner (2, 2) of the second ring.
    for (int i = 0; i < 9; ++i) {
        spiral.AdvanceSpiral();
        seen.emplace_back(spiral.GetX(), spiral.GetY());
    }
    EXPECT_EQ(seen, (std::vector<Offset>{
                        {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1}, {1, 0}, {2, 2}, {1, 2}}));
    std::set<Offset> ring(seen.begin() + 7, seen.end());
    // Two cells of ring 2 are seen already; fourteen more make 16 = 8 × 2 different cells, and the
    // call after that opens ring 3.
    for (int i = 0; i < 14; ++i) {
        spiral.AdvanceSpiral();
        ring.emplace(spiral.GetX(), spiral.GetY());
    }
    EXPECT_EQ(ring.size(), 16u);
    for (const Offset& cell : ring) EXPECT_EQ(std::max(std::abs(cell.first), std::abs(cell.second)), 2);
    spiral.AdvanceSpiral();
    EXPECT_EQ(Offset(spiral.GetX(), spiral.GetY()), Offset(3, 3));

    // A grid without inner cells: twenty offsets in a row fall on the border, and the spiral goes on from
    // there at the next call.
    CAiInfluenceMapGrid::ExchangeInstance(CAiInfluenceMapGrid::WithCells(2, 2));
    // In a 2 × 2 grid each cell touches the edge, so no offset can pass and the call ends at its
    // limit of twenty.
    Normal border(clan->GetRef(), kHut, 0);
    EXPECT_EQ(border.FindSite(West()), CAiActivityConstructBuilding::SITE_NONE);
    // Twenty steps are 7 in ring 1 and 13 in ring 2, whose counter starts at 0 and so stands at
    // 12. The next twenty use up the 3 cells left there and end in ring 3.
    EXPECT_EQ(border.GetRound(), 2);
    EXPECT_EQ(border.GetCounter(), 12);
    EXPECT_EQ(border.FindSite(West()), CAiActivityConstructBuilding::SITE_NONE);
    EXPECT_EQ(border.GetRound(), 3);
}

TEST_F(AiActivityConstructTest, FirstMainBuildingStandsAtTheStoredHomeAndTheGroupBuildsItUntilDone) {
    CGdBuilding* first = BarracksAt(20.0f, 20.0f);
    clan->Activate();
    RunFor(10);  // the first tick stores the home
    const CMatVector2 stored(clan->GetHomeX(), clan->GetHomeZ());
    ASSERT_NE(stored.x, CAiClan::kHomeUnset);
    // Without the building the clan has no current home, so a site at the stored point cannot have
    // come from GetHome.
    delete first;
    ASSERT_TRUE(CAiActivity::IsZeroPosition(CMatVector2(clan->GetHome().x, clan->GetHome().z)));

    auto* build = new Normal(clan->GetRef(), kBarracks, 1);
    EXPECT_EQ(build->GetKey(), int32_t(kBarracks));
    CAiGroup* group = NewGroup(CAiGroup::TYPE_CONSTRUCTION, 0, std::unique_ptr<CAiActivity>(build));
    CGdFigure* worker = IdleMember(5.0f, 5.0f);
    group->AddFigure(worker->GetID());
    events.clear();
    // One step does both: it places the building and sends the idle worker to it.
    EXPECT_EQ(build->Step(West(), group->GetRef()), CAiActivity::RESULT_RUNNING);
    CGdBuilding* placed = BuildingOf(*build);
    ASSERT_NE(placed, nullptr);
    EXPECT_EQ(GroundOf(*placed), stored);
    EXPECT_FALSE(placed->IsBuilt());
    const std::string work =
        "work " + std::to_string(worker->GetID()) + " at " + std::to_string(placed->GetID());
    EXPECT_EQ(events, Log{work});
    // The spiral was not touched: the site came from the stored home.
    EXPECT_EQ(build->GetCounter(), 0);

    placed->SetFlag(CGdBuilding::FLAG_BUILT);
    EXPECT_EQ(build->Step(West(), group->GetRef()), CAiActivity::RESULT_DONE);
    EXPECT_EQ(build->Step(West(), CGdEntityRef(14, 0, 9999)), CAiActivity::RESULT_DONE);
}

TEST_F(AiActivityConstructTest, NormalSiteSkipsCellsUnderEnemyBuildingsAndLiesInTheSpiralCell) {
    BarracksAt(25.0f, 25.0f);
    clan->Activate();
    // The home must lie off the west edge, because hx - 1 below is unsigned; the barracks at 25
    // stand in column 2 (25 / 11.2 ≈ 2.2).
    const auto [hx, hz] = HomeCell();
    // The first spiral cell (0, 1) lies under enemy building influence.
    Hostile().SetValue(CAiInfluenceMapGrid::Instance().CellIndex(hx, hz + 1),
                       CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE, 5);
    // One call tries one spiral cell here. The blocked (0, 1) costs a retry without a building,
    // and the second call goes on to (-1, 1) and places the hut.
    auto build = std::make_unique<Normal>(clan->GetRef(), kHut, 0);
    EXPECT_EQ(build->FindSite(West()), CAiActivityConstructBuilding::SITE_RETRY);
    EXPECT_EQ(build->GetBuilding(), CGdEntityRef());
    EXPECT_EQ(build->FindSite(West()), CAiActivityConstructBuilding::SITE_PLACED);
    const CGdBuilding* hut = BuildingOf(*build);
    ASSERT_NE(hut, nullptr);
    EXPECT_EQ(hut->GetType(), kHut);
    // Cell (−1, 1) of home, up to one more cell for the random part.
    const CMatVector2 low = Corner(float(hx - 1), float(hz + 1));
    const CMatVector2 at = GroundOf(*hut);
    EXPECT_GE(at.x, low.x);
    EXPECT_LE(at.x, low.x + 11.2f);
    EXPECT_GE(at.y, low.y);
    EXPECT_LE(at.y, low.y + 11.2f);
    // A placed site ends no attempt in the construction records; an abandoned one does.
    build.reset();
    // The record is made when an activity is destroyed, so the reset has to come before this
    // check. With a placed building no entry appears; the abandoned activity in the next lines
    // leaves -1.
    EXPECT_EQ(clan->GetBlackboard()->ConstructionRecords.count(kHut), 0u);
    { Normal abandoned(clan->GetRef(), kHut, 0); }
    EXPECT_EQ(clan->GetBlackboard()->ConstructionRecords.at(kHut), -1);

    // In player-versus-player games the site is snapped to the fine grid.
    SetGameLogic(3, 0);
    Normal versus(clan->GetRef(), kHut, 0);
    versus.AdvanceSpiral();  // past the cell under enemy influence
    ASSERT_EQ(versus.FindSite(West()), CAiActivityConstructBuilding::SITE_PLACED);
    const CMatVector2 snapped = GroundOf(*BuildingOf(versus));
    // On the grid a coordinate divided by 0.7 is a whole number, as 9.8 / 0.7 = 14; the tolerance
    // covers float rounding.
    EXPECT_NEAR(snapped.x / 0.7f, std::round(snapped.x / 0.7f), 1e-3);
    EXPECT_NEAR(snapped.y / 0.7f, std::round(snapped.y / 0.7f), 1e-3);
    EXPECT_EQ(versus.GetLastBuild(), CMatVector3(snapped.x, 0.0f, snapped.y));
}

TEST_F(AiActivityConstructTest, PlacementSearchSnapsTakesTheNearestCandidateAndReusesTheLastSite) {
    const std::vector<Offset>& order = CAiActivityConstructBuilding::CandidateOrder();
    // Ring r adds two passes of 2 × (2r + 1) offsets, one along the sides at x = ±r and one along
    // those at z = ±r, so corners come twice. Ring 1 gives 12, and rings 1 to 7 give 4 × (3 + 5 +
    // … + 15) = 252.
    ASSERT_EQ(order.size(), 252u);
    EXPECT_EQ(std::vector<Offset>(order.begin(), order.begin() + 12), (std::vector<Offset>{{-1, -1},
                                                                                           {1, -1},
                                                                                           {-1, 0},
                                                                                           {1, 0},
                                                                                           {-1, 1},
                                                                                           {1, 1},
                                                                                           {-1, -1},
                                                                                           {-1, 1},
                                                                                           {0, -1},
                                                                                           {0, 1},
                                                                                           {1, -1},
                                                                                           {1, 1}}));
    EXPECT_EQ(order[12], Offset(-2, -2));
    EXPECT_EQ(order.back(), Offset(7, 7));

    Normal search(clan->GetRef(), kBarracks, 0);
    EXPECT_FALSE(search.IsLastBuildSet());
    const uint32_t c = clan->GetID();
    const CMatVector3 asked(10.33f, 0.0f, 20.5f);
    // The centre is rounded down to the 0.7 grid: 10.33 / 0.7 ≈ 14.76 gives 14 × 0.7 = 9.8, and
    // 20.5 / 0.7 ≈ 29.3 gives 29 × 0.7 = 20.3.
    const CMatVector3 snapped = search.FindPlacementNear(c, asked, 0.0f, kBarracks, false, true);
    EXPECT_NEAR(snapped.x, 9.8f, 1e-4);
    EXPECT_NEAR(snapped.z, 20.3f, 1e-4);
    EXPECT_EQ(search.GetLastBuild(), snapped);
    // With the last argument false the asked point comes back as it is, neither snapped nor
    // replaced by the last site, which lies close by.
    EXPECT_EQ(search.FindPlacementNear(c, asked, 0.0f, kBarracks, false, false), asked);

    // The snapped centre lies off the world (z −0.7): of the candidates on z = 0 the row pass finds the
    // nearest one straight above the centre.
    search.SetLastBuild(CAiActivityConstructBuilding::UnsetLastBuild());
    const CMatVector3 edge(10.33f, 0.0f, -0.3f);
    // -0.3 / 0.7 rounds down to -1, hence z -0.7. Offset (-1, 1) comes earlier in the order, but
    // at 0.7 × √2 ≈ 0.99 it is farther than (0, 1) at 0.7, so x stays 9.8.
    const CMatVector3 found = search.FindPlacementNear(c, edge, 0.0f, kBarracks, false, true);
    EXPECT_NEAR(found.x, 9.8f, 1e-4);
    EXPECT_EQ(found.z, 0.0f);
    EXPECT_EQ(search.GetLastBuild(), found);
    // A site within 2.8 of the last one is the last one; at 2.9 the new one is taken.
    const CMatVector3 near(found.x + 2.7f, found.y, found.z);
    search.SetLastBuild(near);
    EXPECT_EQ(search.FindPlacementNear(c, edge, 0.0f, kBarracks, false, true), near);
    search.SetLastBuild(CMatVector3(found.x + 2.9f, found.y, found.z));
    EXPECT_EQ(search.FindPlacementNear(c, edge, 0.0f, kBarracks, false, true), found);
    EXPECT_EQ(search.GetLastBuild(), found);
    // Nothing free within seven cells: zero, and the last site is forgotten.
    const CMatVector3 none =
        search.FindPlacementNear(c, CMatVector3(-20.0f, 0.0f, -20.0f), 0.0f, kBarracks, false, true);
    // Seven cells reach 7 × 0.7 = 4.9, from -20 no nearer than -15.1, so no candidate touches the
    // world. The zero vector stands for failure, and a caller has to test for it before using the
    // place.
    EXPECT_EQ(none, CMatVector3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(search.IsLastBuildSet());
}

TEST_F(AiActivityConstructTest, GivesUpAfterThreeThousandStepsOrFiveThousandInVersusGames) {
    CAiGroup* host = HostGroup();
    Defense tower(clan->GetRef(), kHut, 0);  // a null area: the site search only asks to try again
    // The limit itself is still allowed: 3000 steps run, 3001 fail.
    RunFor(3000);
    EXPECT_EQ(tower.Step(nullptr, host->GetRef()), CAiActivity::RESULT_RUNNING);
    RunFor(1);
    EXPECT_EQ(tower.Step(nullptr, host->GetRef()), CAiActivity::RESULT_FAILED);
    // The failure is not remembered: with the longer limit the same activity runs again at 3001
    // steps, and 3001 + 2000 = 5001 passes 5000.
    SetGameLogic(3, 0);
    EXPECT_EQ(tower.Step(nullptr, host->GetRef()), CAiActivity::RESULT_RUNNING);
    RunFor(2000);
    EXPECT_EQ(tower.Step(nullptr, host->GetRef()), CAiActivity::RESULT_FAILED);
}

TEST_F(AiActivityConstructTest, TowerGoesToTheLatestDefenseAreaOfHighestPriorityThatWantsOne) {
    clan->Activate();
    CGdEntityAreaDefense* a = CreateDefenseArea(CMatVector3(15.0f, 0.0f, 15.0f), 3.0f, "a");
    CGdEntityAreaDefense* b = CreateDefenseArea(CMatVector3(15.0f, 0.0f, 60.0f), 3.0f, "b");
    CGdEntityAreaDefense* noTower = CreateDefenseArea(CMatVector3(20.0f, 0.0f, 40.0f), 3.0f, "c");
    a->SetPriority(2);
    b->SetPriority(2);
    noTower->SetPriority(9);
    // Takes this area out of the running despite its priority of 9, so a and b compete at 2, and
    // the tie goes to b, the later one.
    noTower->Tower = 0;
    CAiPersonality::DefenseZoneMap& zones = clan->GetPersonality()->DefenseZones();
    for (const CGdEntityAreaDefense* area : {a, b, noTower}) zones[area->GetRef()];

    Defense first(clan->GetRef(), kHut, 0);
    EXPECT_EQ(first.FindSite(nullptr), CAiActivityConstructBuilding::SITE_RETRY);
    ASSERT_EQ(first.FindSite(West()), CAiActivityConstructBuilding::SITE_PLACED);
    // The site may lie up to 3 off the centre on each axis, so the corner of that square, 3 × √2 ≈
    // 4.24 away, is the farthest place allowed.
    EXPECT_LE(
        std::sqrt(CAiActivity::SquaredDistance(GroundOf(*BuildingOf(first)), CMatVector2(15.0f, 60.0f))),
        3.0 * std::sqrt(2.0) + 1e-4);
    // The zone notes its tower, which takes b out of the next search; once a has one too, the
    // third activity finds no area left.
    EXPECT_EQ(zones[b->GetRef()].Tower, first.GetBuilding());
    EXPECT_EQ(zones[a->GetRef()].Tower, CGdEntityRef());

    Defense second(clan->GetRef(), kHut, 0);
    ASSERT_EQ(second.FindSite(West()), CAiActivityConstructBuilding::SITE_PLACED);
    EXPECT_EQ(zones[a->GetRef()].Tower, second.GetBuilding());
    Defense third(clan->GetRef(), kHut, 0);
    EXPECT_EQ(third.FindSite(West()), CAiActivityConstructBuilding::SITE_NONE);
}

class AiActivityResourceSiteTest : public AiActivityConstructTest {
protected:
    // Barracks near the west edge, Silver far to the north (more than 50 from home), the resource map
    // spread.
    void SetUp() override {
        AiActivityConstructTest::SetUp();
        BarracksAt(20.0f, 15.0f);
        clan->Activate();
        // Both heaps fall into cell (1, 7): 12 / 11.2 ≈ 1.07, 15 / 11.2 ≈ 1.34 and 80 / 11.2 ≈
        // 7.1. The distance to the barracks is about 65, enough for a defense zone later.
        for (float dx : {0.0f, 3.0f}) Heap(12.0f + dx, 80.0f);
        // Comes after the heaps, since the ranking depends on this map and would know nothing of
        // them otherwise.
        CAiInfluenceMapResource::Instance().Recompute(int32_t(kQuarryKind));
    }
    // A target next to the heaps, in a cell of its own.
    std::string RecordWithOneEntry(uint32_t i, uint32_t j) {
        // A resource activity with nothing chosen: zero target, empty list and a ranking of one
        // entry, rank 5 for cell (i, j).
        return WorkBaseRecord(6, clan->GetID()) +
               FmtBlobWriter()
                   .U8(2)
                   .I32(kQuarry)
                   .U32(0)
                   .U32(0)
                   .U32(0)
                   .U32(0)
                   .F32(3e38f)
                   .F32(3e38f)
                   .F32(3e38f)
                   .Data() +
               FmtBlobWriter()
                   .U8(3)
                   .U32(0)
                   .F32(0.0f)
                   .F32(0.0f)
                   .F32(0.0f)
                   .U32(0)
                   .U32(1)
                   .F32(5.0f)
                   .U32(i)
                   .U32(j)
                   .Data();
    }
};

TEST_F(AiActivityResourceSiteTest, RanksPicksAndPlacesThenRanksAgainAfterTheLastEntry) {
    Resource quarry(clan->GetRef(), kQuarry, 0);
    EXPECT_EQ(quarry.GetBuilding(), CGdEntityRef());
    // The three calls in this test do one phase each: rank the cells, take the best entry as
    // target, place the building.
    EXPECT_EQ(quarry.FindSite(West()), CAiActivityConstructBuilding::SITE_RETRY);
    ASSERT_FALSE(quarry.GetRanking().empty());
    // Only cells with Silver within 15 of their centre rank.
    for (const auto& [rank, cell] : quarry.GetRanking()) {
        // Column 2 has its centre at 28, 13 from the heap at 15, and column 3 at 39.2 is too far;
        // row 6 is centred on 72.8, 7.2 from the heaps, and row 5 on 61.6 is out by 18.4.
        EXPECT_GT(rank, 0.0f);
        EXPECT_LE(cell.first, 2u);
        EXPECT_GE(cell.second, 6u);
    }
    // Ranks sort ascending and the smallest is the best, so the first entry is the one to be taken
    // next.
    const auto best = quarry.GetRanking().begin()->second;
    const size_t ranked = quarry.GetRanking().size();
    EXPECT_EQ(quarry.FindSite(West()), CAiActivityConstructBuilding::SITE_RETRY);
    EXPECT_EQ(quarry.GetRanking().size(), ranked - 1);
    const CMatVector2 target = quarry.GetTarget();
    const CMatVector2 low = Corner(float(best.first), float(best.second));
    EXPECT_GE(target.x, low.x);
    EXPECT_GE(target.y, low.y);
    EXPECT_LE(target.x, low.x + 11.2f);
    EXPECT_LE(target.y, low.y + 11.2f);

    // Placed at the target; so far from home the new building becomes a defense zone.
    ASSERT_EQ(quarry.FindSite(West()), CAiActivityConstructBuilding::SITE_PLACED);
    EXPECT_EQ(GroundOf(*BuildingOf(quarry)), target);
    EXPECT_TRUE(CAiActivity::IsZeroPosition(quarry.GetTarget()));
    EXPECT_EQ(clan->GetPersonality()->DefenseZones().count(quarry.GetBuilding()), 1u);
}

TEST_F(AiActivityResourceSiteTest, TakingTheLastEntryRanksAgainBeforePlacing) {
    const uint32_t count = Admin().GetCategoryCount(CGdEntity::CATEGORY_BUILDING);
    const auto single = WorkRead<Resource>(RecordWithOneEntry(1, 7));
    // Phase B takes the only entry; the next call ranks again, the one after places.
    EXPECT_EQ(single->FindSite(West()), CAiActivityConstructBuilding::SITE_RETRY);
    EXPECT_TRUE(single->GetRanking().empty());
    EXPECT_FALSE(CAiActivity::IsZeroPosition(single->GetTarget()));
    // An empty ranking is dealt with before the target, so this call fills it and places nothing;
    // the target stays and is used by the call after.
    EXPECT_EQ(single->FindSite(West()), CAiActivityConstructBuilding::SITE_RETRY);
    EXPECT_FALSE(single->GetRanking().empty());
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_BUILDING), count);
    EXPECT_EQ(single->FindSite(West()), CAiActivityConstructBuilding::SITE_PLACED);
    EXPECT_EQ(Admin().GetCategoryCount(CGdEntity::CATEGORY_BUILDING), count + 1);

    // No resource kind for the type, or no deposit of the kind on the map: give up.
    Resource hut(clan->GetRef(), kHut, 0);
    EXPECT_EQ(hut.FindSite(West()), CAiActivityConstructBuilding::SITE_NO_RESOURCE);
}

TEST_F(AiActivityResourceSiteTest, ThreatenedTargetCallsForHelpOnceOrIsDropped) {
    Resource quarry(clan->GetRef(), kQuarry, 0);
    quarry.FindSite(West());
    quarry.FindSite(West());
    const CMatVector2 target = quarry.GetTarget();
    ASSERT_FALSE(CAiActivity::IsZeroPosition(target));
    // The threat is read from the cell that holds the target; 201 is the first value above the
    // limit of 200.
    const uint32_t cell = CAiInfluenceMapGrid::Instance().CellIndexAtWorld(target.x, target.y);
    Hostile().SetValue(cell, CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE, 201);
    std::vector<std::pair<float, float>>& attack = clan->GetBlackboard()->AttackThere;

    // No enemy within 20: the target is dropped.
    EXPECT_EQ(quarry.FindSite(West()), CAiActivityConstructBuilding::SITE_RETRY);
    EXPECT_TRUE(CAiActivity::IsZeroPosition(quarry.GetTarget()));
    EXPECT_TRUE(attack.empty());

    // An enemy near the target: the place is listed once and the target kept.
    quarry.SetTarget(target);
    Admin().GetTeamManager().AddTeam("CLANS", {2, 0, 0});
    Admin().GetTeamManager().AddTeam("MEN", {5, 0, 0});
    // Without a negative relation the figure would not count as an enemy and the target would be
    // dropped as before.
    ASSERT_LT(Admin().GetTeamManager().GetRelation(2, 5), 0);
    CGdFigure* enemy = CGdFigure::CreateAndRegister(CMatVector3(target.x + 5.0f, 0.0f, target.y), 0,
                                                    Unit(kWarriorUnit, 2), CGdFigure::TASK_WARRIOR, 5, 0);
    // The second pass shows that a repeated call does not list the place again.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(quarry.FindSite(West()), CAiActivityConstructBuilding::SITE_RETRY);
        EXPECT_EQ(quarry.GetTarget(), target);
        EXPECT_EQ(attack, (std::vector<std::pair<float, float>>{{target.x, target.y}}));
    }
    // At 200 the site is built and the call for help withdrawn.
    Hostile().SetValue(cell, CAiInfluenceMapStrategicHostile::LAYER_WORKER_INFLUENCE, 200);
    delete enemy;
    EXPECT_EQ(quarry.FindSite(West()), CAiActivityConstructBuilding::SITE_PLACED);
    EXPECT_TRUE(attack.empty());
}

TEST_F(AiActivityConstructTest, RecordsOfEveryKindAndVersion) {
    const uint32_t c = clan->GetID();
    const std::string construct =
        FmtBlobWriter().U8(2).I32(kHut).U32(1).U32(2).U32(0).U32(70).F32(1.0f).F32(2.0f).F32(3.0f).Data();
    const std::string spiral = FmtBlobWriter().U8(1).I32(2).I32(-1).I32(2).I32(4).Data();
    const auto normal = WorkRead<Normal>(WorkBaseRecord(8, c) + construct + spiral);
    EXPECT_EQ(normal->GetType(), CAiActivity::KIND_CONSTRUCT_BUILDING_NORMAL);
    EXPECT_EQ(normal->GetPlanID(), kHut);
    EXPECT_EQ(normal->GetGoHome(), 1u);
    EXPECT_EQ(normal->GetBuilding(), CGdEntityRef(2, 0, 70));
    EXPECT_EQ(normal->GetLastBuild(), CMatVector3(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(Offset(normal->GetRound(), normal->GetCounter()), Offset(2, 4));
    EXPECT_EQ(Offset(normal->GetX(), normal->GetY()), Offset(-1, 2));
    EXPECT_EQ(WorkRecordOf(*normal), WorkBaseRecord(8, c) + construct + spiral);
    CBaseChecksum32 baseCrc, constructCrc;
    // Naming the class calls that level's own checksum and not the override, because the dump
    // prints one for each level.
    normal->CAiActivity::Crc(baseCrc);
    normal->CAiActivityConstructBuilding::Crc(constructCrc);
    // The headings and checksums run from the derived class to the base, the fields then from the
    // base back to the derived class.
    EXPECT_EQ(WorkDumpOf(*normal),
              "# CAiActivityConstructBuildingNormal #\nCrc: " + std::to_string(WorkCrcOf(*normal)) +
                  "\n# CAiActivityConstructBuilding #\nCrc: " + std::to_string(constructCrc.GetRegister()) +
                  "\n# CAiActivity #\nCrc: " + std::to_string(baseCrc.GetRegister()) +
                  "\n# CAiActivity #\nType: 8\nm_GotoTarget x: 0\nm_GotoTarget y: 0\nStarttime: 0\n# "
                  "\\CAiActivity #\n"
                  "# CAiActivityConstructBuilding #\nPlanID: 778\nGoHome: 1\nLastBuild: x 1, y 2, z 3\n"
                  "# \\CAiActivityConstructBuilding #\n# CAiActivityConstructBuildingNormal #\n"
                  "Round: 2\nx: -1\ny: 2\nCounter: 4\n# \\CAiActivityConstructBuildingNormal #\n");

    // Version 1 of the base has no LastBuild; another version reads nothing; the spiral of another version
    // starts anew.
    const std::string v1 = FmtBlobWriter().U8(1).I32(kHut).U32(0).U32(2).U32(0).U32(70).Data();
    const auto old = WorkRead<Normal>(WorkBaseRecord(8, c) + v1 + FmtBlobWriter().U8(3).Data());
    EXPECT_EQ(old->GetBuilding(), CGdEntityRef(2, 0, 70));
    EXPECT_FALSE(old->IsLastBuildSet());
    EXPECT_EQ(Offset(old->GetRound(), old->GetX()), Offset(1, 1));
    const auto other = WorkRead<Defense>(WorkBaseRecord(7, c) + FmtBlobWriter().U8(3).I32(5).Data());
    EXPECT_EQ(other->GetPlanID(), 0);
    EXPECT_FALSE(other->IsLastBuildSet());
    EXPECT_EQ(other->GetType(), CAiActivity::KIND_CONSTRUCT_BUILDING_DEFENSE);
    const std::string dump = WorkDumpOf(*other);
    EXPECT_NE(dump.find("# CAiActivityConstructBuildingDefense #\nNo members\n# "
                        "\\CAiActivityConstructBuildingDefense #\n"),
              std::string::npos);

    // The resource kind: versions 3, 2 and 1; its checksum leaves out the construction fields.
    const std::string ranking = FmtBlobWriter().U32(2).F32(1.5f).U32(3).U32(4).F32(0.5f).U32(5).U32(6).Data();
    // After version 3: the maximum 7, the target (11, 12), one more float, and a list of two
    // numbers. The ranking follows as a count, then rank and cell for each entry.
    const std::string v3 =
        FmtBlobWriter().U8(3).U32(7).F32(11.0f).F32(12.0f).F32(0.0f).U32(2).U32(8).U32(9).Data();
    const auto resource = WorkRead<Resource>(WorkBaseRecord(6, c) + construct + v3 + ranking);
    EXPECT_EQ(resource->GetMax(), 7u);
    EXPECT_EQ(resource->GetTarget(), CMatVector2(11.0f, 12.0f));
    EXPECT_EQ(resource->GetList(), (std::vector<uint32_t>{8, 9}));
    EXPECT_EQ(resource->GetRanking().begin()->second, Resource::Cell(5, 6));
    // Read with 1.5 ahead of 0.5 and written in ascending order, so this record does not come back
    // byte for byte.
    EXPECT_EQ(WorkRecordOf(*resource),
              WorkBaseRecord(6, c) + construct + v3 +
                  FmtBlobWriter().U32(2).F32(0.5f).U32(5).U32(6).F32(1.5f).U32(3).U32(4).Data());
    // Built with another go-home flag and without a last site, yet the checksum agrees.
    const auto otherPlan = WorkRead<Resource>(WorkBaseRecord(6, c) + v1 + v3 + ranking);
    EXPECT_EQ(WorkCrcOf(*otherPlan), WorkCrcOf(*resource));
    EXPECT_NE(
        WorkDumpOf(*resource).find("m_uiMax: 7\nSize Ranking : 2\n\t Rank: 0.5 i : 5 j : 6\n"
                                   "\t Rank: 1.5 i : 3 j : 4\n# \\CAiActivityConstructBuildingResource #\n"),
        std::string::npos);
    const auto v2 = WorkRead<Resource>(WorkBaseRecord(6, c) + construct +
                                       FmtBlobWriter().U8(2).U32(7).U32(1).U32(8).Data() + ranking);
    EXPECT_EQ(v2->GetMax(), 7u);
    EXPECT_EQ(v2->GetList(), std::vector<uint32_t>{8});
    EXPECT_EQ(v2->GetRanking().size(), 2u);
    EXPECT_TRUE(CAiActivity::IsZeroPosition(v2->GetTarget()));
    // The single number 99 is read and dropped; were it left in the stream, the ranking behind it
    // would start four bytes too early.
    const auto r1 =
        WorkRead<Resource>(WorkBaseRecord(6, c) + construct + FmtBlobWriter().U8(1).U32(99).Data() + ranking);
    EXPECT_EQ(r1->GetMax(), 0u);
    EXPECT_TRUE(r1->GetList().empty());
    EXPECT_EQ(r1->GetRanking().size(), 2u);
    const auto r4 =
        WorkRead<Resource>(WorkBaseRecord(6, c) + construct + FmtBlobWriter().U8(4).U32(99).Data());
    EXPECT_TRUE(r4->GetRanking().empty());
    EXPECT_EQ(r4->GetMax(), 0u);
}

}  // namespace
}  // namespace ai_group_test
