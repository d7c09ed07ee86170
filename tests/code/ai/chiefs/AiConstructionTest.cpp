#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "AiActivity.h"
#include "AiConstruction.h"
#include "AiGroup.h"
#include "AiPersonality.h"
#include "AiProductionTestKit.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdWorld.h"

namespace {

// A clan of the Realm with construction (AiType 0): its construction chief, 1000 of goods 1 and 2.
class AiConstructionTest : public AiProductionTest {
protected:
    void SetUp() override {
        AiProductionTest::SetUp();
        clan = NewAiProdClan("Builders", kAiProdRace, 0);
        clan->SetWorkerLimit(100);
        chief = dynamic_cast<CAiConstruction*>(clan->GetConstructionChief());
        ASSERT_NE(chief, nullptr);
    }
    CAiBlackboard& Board() { return *clan->GetBlackboard(); }
    // A worker of the clan; it joins the chief's pool as it is created.
    CGdFigure* Worker(float x = 12.0f) {
        return CGdFigure::CreateAndRegister(CMatVector3(x, 0.0f, 12.0f), clan->GetID(), Unit(kWorkerUnit, 2),
                                            CGdFigure::TASK_WORKER, 2, 0);
    }
    uint32_t Pool() const { return chief->GetGroupFactory().GetPoolSize(); }
    // (Group Type, activity kind, activity key, figures) of the chief's groups in list order.
    struct SGroup {
        int32_t Type, Kind, Key;
        size_t Figures;
        bool operator==(const SGroup&) const = default;
    };
    std::vector<SGroup> Groups() const {
        std::vector<SGroup> out;
        for (const auto& [type, ref] : chief->GetGroups()) {
            const auto* group = dynamic_cast<const CAiGroup*>(CGdIdAdministration::GetInstance().GetEntityByRef(ref));
            if (group)
                out.push_back({type, group->GetActivityType(), group->GetActivity() ? group->GetActivity()->GetKey() : 0,
                               group->GetFigureCount()});
        }
        return out;
    }
    std::string Saved() const {
        CBaseMemoryStreamOutput out;
        chief->Save(out, 2, nullptr);
        return AiProdBytes(out);
    }

    CAiClan* clan = nullptr;
    CAiConstruction* chief = nullptr;
};

}  // namespace

TEST_F(AiConstructionTest, ReservationsAreAffordableOnlyWhenStockLessReservationCoversThem) {
    const CAiConstruction::Costs cost = {{kGold, 300}};
    EXPECT_TRUE(chief->CanAfford(cost));
    chief->Reserved()[kGold] = 700;
    EXPECT_TRUE(chief->CanAfford(cost));
    chief->Reserved()[kGold] = 701;
    EXPECT_FALSE(chief->CanAfford(cost));
    // A reservation above the stock leaves nothing, never a huge unsigned amount.
    chief->Reserved()[kGold] = 1500;
    EXPECT_FALSE(chief->CanAfford({{kGold, 1}}));
    EXPECT_EQ(int32_t(clan->GetFreeGoods(kGold)), -500);
    EXPECT_TRUE(chief->CanAfford({{kStone, 1000}}));

    // Placing a building (flag 1) pays out of the reservation; units (0) and upgrades (2) do not.
    clan->TakeGood(kGold, 100, 0, kWorkerUnit);
    clan->TakeGood(kGold, 100, 2, 0);
    EXPECT_EQ(chief->GetReserved()[kGold], 1500u);
    clan->TakeGood(kGold, 400, 1, 77);
    EXPECT_EQ(chief->GetReserved()[kGold], 1100u);
    EXPECT_EQ(clan->GetGoodAmount(kGold), 400u);
    // Never below 0.
    clan->TakeGood(kGold, 400, 1, 77);
    chief->OnGoodSpent(kGold, 5000, 1, 0);
    EXPECT_EQ(chief->GetReserved()[kGold], 0u);
    EXPECT_EQ(clan->GetFreeGoods(kGold), 0u);
}

TEST_F(AiConstructionTest, WorkerOrdersCostMoreTheMoreWorkersTheClanHas) {
    CGdBuilding* barracks = AiProdBuild(kAiProdDefense, *clan);
    // The worker lists 50 of good 1; free = 1000 less the reservation.
    const struct {
        uint16_t workers;
        uint32_t free;
        bool ordered;
    } cases[] = {{19, 50, true},  {19, 49, false}, {20, 75, true},  {20, 74, false},
                 {40, 100, true}, {40, 99, false}, {50, 125, true}, {50, 124, false}};
    for (const auto& c : cases) {
        Production(*barracks).CancelAll();
        clan->SetGood(kGold, 1000);
        clan->DecWorkerCount(clan->GetWorkerCount());
        clan->AddWorkerCount(c.workers);
        chief->Reserved()[kGold] = 1000 - c.free;
        chief->GetUnitProduction().SetOrder(CAiProductionBase::TYPE_UNIT, kWorkerUnit, barracks->GetID(), 1);
        EXPECT_EQ(chief->ExecuteOrder(chief->GetUnitProduction()), c.ordered ? 1 : 0) << c.workers << " " << c.free;
        EXPECT_EQ(Production(*barracks).GetQueueLength(), c.ordered ? 1u : 0u) << c.workers << " " << c.free;
        // A carried-out order is cleared and its costs booked; another stays pending.
        EXPECT_EQ(chief->GetUnitProduction().GetType(), c.ordered ? 0u : 1u);
    }
    EXPECT_EQ(Board().GetGoodsUsedUnits().at(kGold), 4 * 50);
    EXPECT_EQ(chief->GetUnitProduction().GetPending().at(kWorkerUnit), 4u);
}

TEST_F(AiConstructionTest, SelectOrdersFollowsUrgencyDefenseAndTheGoodsBooks) {
    enum EPick { BUILDING, UNIT, BOTH };
    const struct {
        const char* name;
        uint32_t buildingType, buildingId, buildingRank;
        uint32_t unit, unitRank;
        uint16_t warriors;
        int32_t usedByBuildings, usedByUnits;
        EPick pick;
        bool buildingKept;
    } cases[] = {
        {"both urgent, a worker", 2, kAiProdStone, 2, kWorkerUnit, 2, 9, 0, 0, UNIT, true},
        {"both urgent, a warrior", 2, kAiProdStone, 2, kWarriorUnit, 2, 9, 0, 0, BUILDING, true},
        {"the unit urgent", 2, kAiProdStone, 1, kWarriorUnit, 2, 9, 0, 0, UNIT, true},
        {"defense with four warriors", 2, kAiProdDefense, 1, kWarriorUnit, 1, 4, 0, 0, UNIT, true},
        // The barracks cost nothing: no good in common.
        {"defense with five warriors", 2, kAiProdDefense, 1, kWarriorUnit, 1, 5, 0, 0, BOTH, true},
        {"no good in common", 3, 14, 1, kWarriorUnit, 1, 9, 0, 0, BOTH, true},
        {"buildings used more", 2, kAiProdStone, 1, kWarriorUnit, 1, 9, 100, 50, UNIT, false},
        // The books add up: 100 by buildings, 150 by units.
        {"units used more", 2, kAiProdStone, 1, kWarriorUnit, 1, 9, 0, 100, BUILDING, true},
    };
    clan->GetPersonality()->SetFactorUnitBuilding(1.0f);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.usedByBuildings) Board().AddGoodsUsedBuilding({{int32_t(kGold), c.usedByBuildings}});
        if (c.usedByUnits) Board().AddGoodsUsedUnits({{int32_t(kGold), c.usedByUnits}});
        clan->DecWarriorCount(clan->GetWarriorCount());
        clan->AddWarriorCount(c.warriors);
        CAiProductionBase& building = chief->GetBuildingProduction();
        CAiProductionBase& unit = chief->GetUnitProduction();
        building.SetOrder(c.buildingType, c.buildingId, 0, c.buildingRank);
        unit.SetOrder(CAiProductionBase::TYPE_UNIT, c.unit, 0, c.unitRank);
        const std::vector<CAiProductionBase*> picked = chief->SelectOrders();
        const std::vector<CAiProductionBase*> expected = c.pick == BUILDING ? std::vector<CAiProductionBase*>{&building}
                                                         : c.pick == UNIT   ? std::vector<CAiProductionBase*>{&unit}
                                                                            : std::vector<CAiProductionBase*>{&building, &unit};
        EXPECT_EQ(picked, expected);
        EXPECT_EQ(building.GetType() != 0, c.buildingKept);
    }
}

TEST_F(AiConstructionTest, AMissingMainBuildingFirstGetsTheResourceBuildingItLacksGoodsFor) {
    for (int i = 0; i < 3; ++i) Worker(12.0f + float(i));
    ASSERT_EQ(Pool(), 3u);
    Board().GoodsShortage.clear();
    clan->SetGood(kGold, 40);  // the main building costs 100 of good 1
    CAiProductionBase& building = chief->GetBuildingProduction();
    building.SetOrder(CAiProductionBase::TYPE_CONSTRUCT, kAiProdMain, 0, 2);
    EXPECT_EQ(chief->ExecuteOrder(building), 1);
    // The good-1 building (10 of good 1) is under way in a new group of two; the main building waits.
    EXPECT_EQ(Groups(), (std::vector<SGroup>{{CAiGroup::TYPE_CONSTRUCTION, CAiActivity::KIND_CONSTRUCT_BUILDING_RESOURCE,
                                               kAiProdStone, 2}}));
    EXPECT_EQ(building.GetToBeBuild(), uint32_t(kAiProdMain));
    EXPECT_EQ(Board().TryToBuild, 1);
    EXPECT_EQ(chief->GetReserved()[kGold], 10u);
    EXPECT_EQ(chief->GetBuildingProduction().GetInBuild({CAiBuildPlan::KIND_CONSTRUCT, kAiProdStone, 0, 0}), 1u);

    // Affordable now, the main building is assigned and the order cleared.
    clan->SetGood(kGold, 1000);
    Worker(20.0f);
    Worker(21.0f);
    Worker(22.0f);
    EXPECT_EQ(chief->ExecuteOrder(building), 1);
    EXPECT_EQ(building.GetType(), 0u);
    EXPECT_EQ(Board().TryToBuild, 2);
    EXPECT_EQ(chief->GetReserved()[kGold], 110u);

    // With two constructions under way nothing more is assigned and the building production waits.
    building.SetOrder(CAiProductionBase::TYPE_CONSTRUCT, kAiProdHall, 0, 1);
    EXPECT_EQ(chief->ExecuteOrder(building), 0);
    EXPECT_EQ(building.GetToBeBuild(), uint32_t(kAiProdHall));
    EXPECT_EQ(chief->GetPlanned(), (CAiConstruction::GoodsArray{0, 10, 0, 0, 0, 0}));
}

TEST_F(AiConstructionTest, GivenUpConstructionsReleaseTheirGoodsOrLockTheTypeFor3000Steps) {
    RunTo(40);
    AiProdBuild(kAiProdMain, *clan);
    Board().TryToBuild = 2;
    chief->Reserved()[kGold] = 150;
    Board().ConstructionRecords = {{kAiProdStone, -1}, {kAiProdHall, 0}, {kAiProdTower, 5}};
    chief->Decide();
    // -1: the reservation of its 10 goes and one construction less is under way.
    EXPECT_EQ(chief->GetReserved()[kGold], 140u);
    EXPECT_EQ(Board().TryToBuild, 1);
    EXPECT_EQ(Board().ConstructionRecords, (CAiBlackboard::IntMap{{kAiProdHall, int32_t(Now())}, {kAiProdTower, 5}}));
    // 0: the hall cannot be planned for 3000 steps from now.
    EXPECT_EQ(chief->GetBuildingProduction().GetMilitary().CanPlan(kAiProdHall),
              uint32_t(CAiBuildingContractor::CAN_PLAN_TOO_RECENT));
}

TEST_F(AiConstructionTest, ThreeRepairGroupsAtMost) {
    std::vector<CGdBuilding*> damaged;
    for (int i = 0; i < 4; ++i) damaged.push_back(AiProdBuild(kAiProdHall, *clan));
    for (int i = 0; i < 4; ++i) {
        Worker(12.0f + float(i));
        chief->OnBuildingDamaged(damaged[size_t(i)]);
    }
    std::vector<SGroup> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back({CAiGroup::TYPE_REPAIR, CAiActivity::KIND_REPAIR_BUILDING, int32_t(damaged[size_t(i)]->GetID()), 1});
    EXPECT_EQ(Groups(), expected);
    EXPECT_EQ(Pool(), 1u);
}

TEST_F(AiConstructionTest, GatheringGroupsFollowTheWeightsCappedByTheBasesDeposits) {
    AiProdBuild(kAiProdMain, *clan);
    // Goods 4 (weight 10) and 1 (weight 8) are wanted; 5 is short.
    Board().GoodsShortage = {{5, {1, 0}}};
    Board().BaseResourceCounts.clear();
    for (int i = 0; i < 3; ++i) Worker(12.0f + float(i));
    chief->ManageResourceGroups();
    // Three free, u = 1: three groups, two for good 4, one for good 1, each with Size Group 2.
    EXPECT_EQ(Groups(), (std::vector<SGroup>{{2, CAiActivity::KIND_GATHER_RESSOURCE, 4, 1},
                                             {2, CAiActivity::KIND_GATHER_RESSOURCE, 4, 1},
                                             {2, CAiActivity::KIND_GATHER_RESSOURCE, 1, 1}}));
    EXPECT_EQ(chief->GetResGroups(), (std::map<int32_t, uint32_t>{{1, 1}, {4, 2}}));
    EXPECT_EQ(chief->GetTotalResourceGroups(), 3u);
    for (const auto& [type, ref] : chief->GetGroups())
        EXPECT_EQ(dynamic_cast<CAiGroup*>(Admin().GetEntityByRef(ref))->GetSizeGroup(), 2u);

    // Good 4 turns short: its groups are neither released nor topped up; one deposit of good 1 with u = 2
    // gives c = 0, which caps nothing.
    Board().GoodsShortage = {{4, {1, 0}}, {5, {1, 0}}};
    Board().BaseResourceCounts = {{1, 1}};
    for (int i = 0; i < 6; ++i) Worker(20.0f + float(i));
    chief->ManageResourceGroups();
    EXPECT_EQ(chief->GetResGroups().at(4), 2u);
    EXPECT_GT(chief->GetResGroups().at(1), 1u);
    EXPECT_EQ(chief->GetTotalResourceGroups(), chief->GetResGroups().at(1) + 2u);

    // A group that leaves gathering is counted out.
    for (const auto& [type, ref] : chief->GetGroups()) {
        auto* group = dynamic_cast<CAiGroup*>(Admin().GetEntityByRef(ref));
        if (group->GetActivity()->GetKey() != 4) continue;
        group->SetActivity(std::make_unique<CAiActivityNone>(clan->GetRef()), 2);
        break;
    }
    EXPECT_EQ(chief->GetResGroups().at(4), 1u);
}

TEST_F(AiConstructionTest, TheRecordRoundTripsAndAGoodsArrayOfAnotherSizeIsRefused) {
    chief->Reserved() = {0, 110, 20, 0, 0, 3};
    chief->OnGroupActivityChanged(nullptr, 0, 0, CAiActivity::KIND_GATHER_RESSOURCE, 4);
    chief->OnGroupActivityChanged(nullptr, 0, 0, CAiActivity::KIND_GATHER_RESSOURCE, 1);
    const std::string bytes = Saved();
    // The chief's own part: version 1, 6 planned, 6 reserved, the total and the groups per good.
    const std::string tail = FmtBlobWriter()
                                 .U8(1).U32(6).U32(0).U32(0).U32(0).U32(0).U32(0).U32(0)
                                 .U32(6).U32(0).U32(110).U32(20).U32(0).U32(0).U32(3)
                                 .U32(2).U32(2).U32(1).U32(1).U32(4).U32(1)
                                 .Data();
    ASSERT_GT(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);

    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    CAiConstruction loaded(clan->GetRef(), in, 2, nullptr);
    uint8_t rest = 0;
    EXPECT_THROW(in >> rest, std::exception);
    // The contractors come back without their names, so the record, not the checksum, is compared.
    EXPECT_EQ(loaded.GetReserved(), chief->GetReserved());
    EXPECT_EQ(loaded.GetResGroups(), chief->GetResGroups());
    EXPECT_EQ(loaded.GetTotalResourceGroups(), 2u);
    CBaseMemoryStreamOutput again;
    loaded.Save(again, 2, nullptr);
    EXPECT_EQ(AiProdBytes(again), bytes);

    std::string five = bytes;
    five[bytes.size() - tail.size() + 1] = 5;
    CBaseMemoryStreamInput bad(five.data(), uint32_t(five.size()), false);
    try {
        CAiConstruction refused(clan->GetRef(), bad, 2, nullptr);
        FAIL() << "a goods count of 5 was read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "CAiConstruction::CAiConstruction: savegame: goods count 5, expected 6");
    }

    // Another version reads nothing more of the chief's own part.
    std::string other = bytes.substr(0, bytes.size() - tail.size()) + FmtBlobWriter().U8(2).U32(0xABCD).Data();
    CBaseMemoryStreamInput otherIn(other.data(), uint32_t(other.size()), false);
    CAiConstruction older(clan->GetRef(), otherIn, 2, nullptr);
    uint32_t next = 0;
    otherIn >> next;
    EXPECT_EQ(next, 0xABCDu);
    EXPECT_EQ(older.GetReserved(), (CAiConstruction::GoodsArray{}));
}

TEST_F(AiConstructionTest, TheDumpListsTheChiefAfterItsBase) {
    chief->OnGroupActivityChanged(nullptr, 0, 0, CAiActivity::KIND_GATHER_RESSOURCE, 4);
    CBaseStringTextOutput text;
    chief->Dump(text);
    const std::string dump = text.GetText();
    EXPECT_EQ(dump.rfind("# CAiConstruction #\nCrc: ", 0), 0u);
    EXPECT_NE(dump.find("# \\CAiChiefBase #\n# CAiConstruction #\nBuildings Simultanous: 2\n"), std::string::npos);
    EXPECT_NE(dump.find("m_aReservedGoodsAmount size: 6\n\t Amount : 0\n"), std::string::npos);
    EXPECT_NE(dump.find("TotalRessourceGroups : 1\nm_mResGroups size: 1\n\t Good : 4\t Amount : 1# \\CAiConstruction #\n"),
              std::string::npos);
}

TEST_F(AiConstructionTest, AClanWithoutItsMainBuildingPlansItStartsItAndTrainsWorkersTickByTick) {
    // The barracks are the base; four workers stand by.
    AiProdBuild(kAiProdDefense, *clan);
    for (int i = 0; i < 4; ++i) Worker(12.0f + float(i));
    Board().GoodsShortage.clear();
    RunTo(400);
    // The main building was started by a construction group, its goods set aside until it is placed.
    bool building = false;
    for (const SGroup& group : Groups())
        building = building || (group.Type == CAiGroup::TYPE_CONSTRUCTION && group.Key == kAiProdMain);
    std::set<uint32_t> mains;
    clan->GetBuildingsOfType(mains, kAiProdMain);
    EXPECT_TRUE(building || !mains.empty());
    EXPECT_GE(Board().TryToBuild, 1);
    // Workers were ordered in the barracks; gathering waits for the main or a resource building.
    EXPECT_GE(Board().GetGoodsUsedUnits().at(kGold), 50);
    EXPECT_EQ(chief->GetTotalResourceGroups(), 0u);
}

namespace {

// The main building costs 100 of good 1 and 100 of Silver (good 4); the Realm's resource buildings for them
// are the Stone (10 of good 1) and Silver buildings (10 of good 2, 5 of good 1).
struct SShortfallCase {
    const char* name;
    uint32_t good1, silver, good2;
    uint16_t started;
};

class AiConstructionShortfallTest : public AiConstructionTest,
                                    public testing::WithParamInterface<SShortfallCase> {
protected:
    AiConstructionShortfallTest() { aiProdMainCosts = {{kGold, 100}, {kAiProdSilverGood, 100}}; }
};
}  // namespace

TEST_P(AiConstructionShortfallTest, AMainBuildingShortOfTwoGoodsFirstGetsTheBuildingOfTheSmallerShortfall) {
    const SShortfallCase& c = GetParam();
    for (int i = 0; i < 3; ++i) Worker(12.0f + float(i));
    Board().GoodsShortage.clear();
    clan->SetGood(kGold, c.good1);
    clan->SetGood(kAiProdSilverGood, c.silver);
    clan->SetGood(kStone, c.good2);
    CAiBuildingProduction& building = chief->GetBuildingProduction();
    building.SetOrder(CAiProductionBase::TYPE_CONSTRUCT, kAiProdMain, 0, 2);
    EXPECT_EQ(chief->ExecuteOrder(building), 1);
    EXPECT_EQ(Groups(), (std::vector<SGroup>{{CAiGroup::TYPE_CONSTRUCTION,
                                              CAiActivity::KIND_CONSTRUCT_BUILDING_RESOURCE, c.started, 2}}));
    for (uint16_t type : {uint16_t(kAiProdStone), uint16_t(kAiProdSilver)}) {
        EXPECT_EQ(building.GetInBuild({CAiBuildPlan::KIND_CONSTRUCT, type, 0, 0}),
                  type == c.started ? 1u : 0u)
            << type;
    }
    // Only the started building's goods are set aside; the main building stays pending.
    const CAiConstruction::GoodsArray reserved = c.started == kAiProdStone
                                                     ? CAiConstruction::GoodsArray{0, 10, 0, 0, 0, 0}
                                                     : CAiConstruction::GoodsArray{0, 5, 10, 0, 0, 0};
    EXPECT_EQ(chief->GetReserved(), reserved);
    EXPECT_EQ(building.GetToBeBuild(), uint32_t(kAiProdMain));
}

INSTANTIATE_TEST_SUITE_P(
    Shortfalls, AiConstructionShortfallTest,
    testing::Values(SShortfallCase{"good1_short_by_30_silver_by_90", 70, 10, 1000, kAiProdStone},
                    SShortfallCase{"silver_short_by_50_good1_by_80", 20, 50, 1000, kAiProdSilver},
                    // The Silver building needs 10 of good 2: the next shortfall's building is taken.
                    SShortfallCase{"the_smaller_ones_building_unaffordable", 20, 50, 0, kAiProdStone},
                    // A shortfall already listed keeps the good that came first in the costs.
                    SShortfallCase{"equal_shortfalls", 50, 50, 1000, kAiProdStone}),
    [](const testing::TestParamInfo<SShortfallCase>& param) { return std::string(param.param.name); });

namespace {
// The construction chief's clan in a world whose jobs do the work at once.
class AiConstructionWorkTest : public AiConstructionTest {
protected:
    AiConstructionWorkTest() {
        aiProdBuildTotal = 1000;
        aiProdMainUnits = {kWorkerUnit};
    }
    // A world that holds the clan's stored home (128, 128), where its first main building goes.
    void SetUp() override {
        AiConstructionTest::SetUp();
        IGdJobs::Set(&working);
        Admin().AddEntity(new CGdWorld(128, 128));
    }
    AiWorkingJobs working;
};
}  // namespace

TEST_F(AiConstructionWorkTest, AClanWithoutItsMainBuildingBuildsItToTheEnd) {
    // The barracks are the base; four workers stand by.
    AiProdBuild(kAiProdDefense, *clan);
    for (int i = 0; i < 4; ++i) Worker(12.0f + float(i));
    Board().GoodsShortage.clear();
    const auto main = [&]() -> CGdBuilding* {
        std::set<uint32_t> ids;
        clan->GetBuildingsOfType(ids, kAiProdMain);
        return ids.empty() ? nullptr : dynamic_cast<CGdBuilding*>(Admin().GetEntity(*ids.begin()));
    };
    uint32_t placed = 0, finished = 0;
    while (Now() < 3000 && finished == 0) {
        RunTo(Now() + 10);
        if (!placed && main()) placed = Now();
        if (main() && main()->IsBuilt()) finished = Now();
    }
    ASSERT_NE(placed, 0u) << "the main building was never placed";
    ASSERT_NE(finished, 0u) << "the main building was placed at step " << placed << " and never finished";
    // Ten work orders built it; the clan paid for it when it was placed, which freed its reservation.
    EXPECT_GE(working.workOrders, 10u);
    EXPECT_EQ(chief->GetReserved()[kGold], 0u);
    EXPECT_LE(clan->GetGoodAmount(kGold), 1000u - 100u);
    RunTo(Now() + 20);
    // The construction is over: nothing under way, the plan done, the construction group gone.
    EXPECT_EQ(chief->GetBuildingProduction().GetInBuild({CAiBuildPlan::KIND_CONSTRUCT, kAiProdMain, 0, 0}),
              0u);
    for (const SGroup& group : Groups())
        EXPECT_FALSE(group.Type == CAiGroup::TYPE_CONSTRUCTION && group.Key == kAiProdMain);
    EXPECT_EQ(Board().ConstructionRecords.count(kAiProdMain), 0u);
}

TEST_F(AiConstructionTest, TheBasesDepositsCapAGoodsShareOfGatheringGroups) {
    AiProdBuild(kAiProdMain, *clan);
    Board().GoodsShortage = {{5, {1, 0}}};
    for (int i = 0; i < 20; ++i) Worker(12.0f + float(i) * 0.5f);
    const struct {
        const char* name;
        CAiBlackboard::IntMap counts;
        std::map<int32_t, uint32_t> groups;
    } cases[] = {
        // 20 free, u = 2: ten groups, a surplus of 8; Silver's share 8 × 10 / 18 gives 4, Stone takes
        // the other 4, and each its first group.
        {"uncapped", {}, {{1, 5}, {4, 5}}},
        // Two Silver deposits allow 3 × 2 / (2 × 2) = 1 more group; Stone takes the rest of the surplus.
        {"two silver deposits", {{4, 2}}, {{1, 8}, {4, 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [type, ref] : chief->GetGroups())
            if (auto* group = dynamic_cast<CAiGroup*>(Admin().GetEntityByRef(ref)))
                group->DeleteUnlessLocked();
        ASSERT_EQ(Pool(), 20u);
        Board().BaseResourceCounts = c.counts;
        chief->ManageResourceGroups();
        EXPECT_EQ(chief->GetResGroups(), c.groups);
    }
}
