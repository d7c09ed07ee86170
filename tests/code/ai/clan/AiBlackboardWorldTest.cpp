/*
 * Tests the blackboard's view of live game objects: which deposits are worth using, which units
 * the clan can make now, and what lies around its buildings. The fixtures start a world from the
 * influence or the production kit and add resource records and a quad tree where the surveys need
 * them. A test places objects, registers buildings with the player under the types it wants, runs
 * an update or scan and then reads the board's public maps.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "AiBlackboard.h"
#include "AiInfluenceTestKit.h"
#include "AiRaceTables.h"
#include "GdEntityArea.h"
#include "GdEntityQuadTree.h"
#include "GdProductionTestKit.h"
#include "GdRandomGenerator.h"

namespace {

class AiBlackboardDepositTest : public AiInfluenceTest {
protected:
    void TearDown() override {
        // The game mode sits in a singleton that outlives the test, so it goes back to 0 before
        // the next one.
        CGdRandomGenerator::GetInstance().SetGameMode(0);
        AiInfluenceTest::TearDown();
    }
};

using AiBlackboardUnitsTest = ProductionTest;

// Production's world with the resource records of the influence tests; barracks stand at (10, 10).
class AiBlackboardBaseTest : public ProductionTest {
protected:
    std::vector<FmtResChunk> Tables() override {
        std::vector<FmtResChunk> tables = ProductionTest::Tables();
        tables.push_back(
            ResChunk(9015, 2,
                     {ResourceRecord(kAiStoneHeap, 1, 100), ResourceRecord(kAiSilverHeap, 4, 100),
                      ResourceRecord(kAiLenyaHeap, 5, 100)}));
        return tables;
    }
    void SetUp() override {
        ProductionTest::SetUp();
        CGdEntityQuadTree::CreateInstance(128, 128);  // the surveys query it; the figure kit drops it
    }
    // z is fixed at the barracks' 10, so a heap's distance from them is simply x - 10: x = 25
    // means 15 away.
    static CGdObjectResource* Heap(uint16_t type, uint32_t kind, float x, uint16_t amount) {
        return CreateResource(type, CMatVector3(x, 0.0f, 10.0f), 0.0f, amount, amount, kind);
    }
};

}  // namespace

TEST_F(AiBlackboardDepositTest, UsableResourcesHoldMoreThanNineOutsideNoBuildAreasInGameModeOne) {
    UseGrid(8, 8);
    // Amounts 9 and 10 stand on either side of the limit.
    CGdObjectResource* nine = NewDeposit(4, 1, 1, 9);
    CGdObjectResource* ten = NewDeposit(4, 2, 1, 10);
    CGdObjectResource* fenced = NewDeposit(4, 5, 5, 50);
    EXPECT_FALSE(CAiBlackboard::IsResourceUsable(*nine));
    EXPECT_TRUE(CAiBlackboard::IsResourceUsable(*ten));
    CreateNoBuildArea(CMatVector3(Mid(5), 0.0f, Mid(5)), 8.0f);
    // Mode 1 alone makes the no-build area count; the deposit outside it stays usable in the three
    // modes.
    const std::pair<int32_t, bool> modes[] = {{0, true}, {2, true}, {1, false}};
    for (const auto& [mode, usable] : modes) {
        CGdRandomGenerator::GetInstance().SetGameMode(mode);
        EXPECT_EQ(CAiBlackboard::IsResourceUsable(*fenced), usable) << mode;
        EXPECT_TRUE(CAiBlackboard::IsResourceUsable(*ten)) << mode;
    }
}

TEST_F(AiBlackboardUnitsTest, PossibleUnitsNeedAFinishedBuildingAndTheRequirements) {
    CGdPlayer* player = RichPlayer();
    CAiBlackboard board(CGdEntityRef(player->GetCategory(), player->GetSubCategory(), player->GetID()), 1);
    CGdBuilding* unfinished = Barracks(player->GetID(), false);
    board.UpdatePossibleUnits();
    EXPECT_TRUE(board.PossibleUnits.empty());

    CGdBuilding* barracks = Barracks(player->GetID());
    board.UpdatePossibleUnits();
    std::set<int32_t> units;
    for (const auto& [unit, where] : board.PossibleUnits) {
        units.insert(unit);
        EXPECT_EQ(where.Building, barracks->GetID());
        EXPECT_EQ(where.BuildingType, kBarracks);
    }
    EXPECT_EQ(units, (std::set<int32_t>{int32_t(kWorkerUnit), int32_t(kWarriorUnit), int32_t(kTitanUnit),
                                        int32_t(kSpecialUnit)}));

    // A smithy that stands but is not finished does not count; once finished it does.
    player->AddBuilding(unfinished->GetID(), kSmithy);
    // The unfinished barracks are now registered as a smithy too: the requirement looks at the
    // player's building list and at the object's built flag.
    board.UpdatePossibleUnits();
    EXPECT_EQ(board.PossibleUnits.count(kNeedsSmithyUnit), 0u);
    unfinished->SetFlag(CGdBuilding::FLAG_BUILT);
    player->AddBuildingUpgrade(12);
    board.UpdatePossibleUnits();
    EXPECT_EQ(board.PossibleUnits.count(kNeedsSmithyUnit), 1u);
    EXPECT_EQ(board.PossibleUnits.count(kNeedsUpgradeUnit), 1u);
}

TEST_F(AiBlackboardBaseTest, BaseSurveyCountsEachRankedDepositOnce) {
    CGdPlayer* player = RichPlayer();
    CAiBlackboard board(CGdEntityRef(player->GetCategory(), player->GetSubCategory(), player->GetID()), 1);
    CGdBuilding* main = Barracks(player->GetID());
    CGdBuilding* silverHut = Barracks(player->GetID());
    // One kind of building serves both roles, because the survey goes by the type registered with
    // the player.
    player->AddBuilding(main->GetID(), AiRaceMainBuildingType(1));
    player->AddBuilding(silverHut->GetID(), AiResourceBuildingType(4, 1));
    // From x = 10 the heaps lie 15, 40, 49 and 65 away: the main building reaches the first three,
    // the silver building only the first.
    Heap(kAiSilverHeap, 4, 25.0f, 30);  // near both: counted once
    Heap(kAiStoneHeap, 1, 50.0f, 40);   // near the main building only
    Heap(kAiLenyaHeap, 5, 59.0f, 70);
    Heap(kAiSilverHeap, 4, 75.0f, 80);  // too far
    board.Update();
    EXPECT_EQ(board.BaseResourceCounts, (CAiBlackboard::IntMap{{1, 1}, {4, 1}, {5, 1}}));
    EXPECT_EQ(board.BaseResourceAmounts, (CAiBlackboard::IntMap{{1, 40}, {4, 30}, {5, 70}}));

    // Race 5 ranks no Lenya; only the silver building counts, within its own radius.
    CAiBlackboard undead(board.GetClan(), 5);
    // Without the main building, the stone at distance 40 drops out and the silver at 15 remains.
    player->RemoveBuilding(main->GetID(), AiRaceMainBuildingType(1));
    player->AddBuilding(silverHut->GetID(), AiResourceBuildingType(4, 5));
    undead.Update();
    EXPECT_EQ(undead.BaseResourceCounts, (CAiBlackboard::IntMap{{4, 1}}));
}

TEST_F(AiBlackboardBaseTest, ScanKeepsAnExistingRecordAndNeedsALiveBuilding) {
    CGdPlayer* player = RichPlayer();
    CAiBlackboard board(CGdEntityRef(player->GetCategory(), player->GetSubCategory(), player->GetID()), 1);
    EXPECT_EQ(board.ScanResourcesNearBuilding(999), 0);
    EXPECT_TRUE(board.ResourceBuildings.empty());
    CGdBuilding* barracks = Barracks(player->GetID());
    // Filled in beforehand to show that a scan does not overwrite a record that is already there.
    board.ResourceBuildings[barracks->GetID()].Groups = {7};
    Heap(kAiSilverHeap, 4, 12.0f, 30);
    // Not a resource building of the race: no kind of its own, so nothing is recorded.
    EXPECT_EQ(board.ScanResourcesNearBuilding(barracks->GetID()), 1);
    // The scan's result 1 reports a live building even though it added nothing; the unknown id
    // above gave 0.
    EXPECT_EQ(board.ResourceBuildings.at(barracks->GetID()).Groups, (std::vector<uint32_t>{7}));
    EXPECT_TRUE(board.ResourceBuildings.at(barracks->GetID()).Resources.empty());
}
