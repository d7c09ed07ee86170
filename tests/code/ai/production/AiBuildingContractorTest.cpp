/*
 * Tests the building contractors of the computer player through their defense and resource
 * variants. A tech tree of ranked entries feeds Decide, which returns a plan or an empty one; the
 * On... calls then keep the counters of tree and contractor in step as a construction starts,
 * joins, finishes or is lost. Contractors also read and write the clan's blackboard, where
 * shortages, retry times and used goods live, so what one step leaves there affects later
 * decisions. The last test pins the saved record, the checksum and the dump.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AiBuildingContractor.h"
#include "AiDefenseBuilding.h"
#include "AiProductionTestKit.h"
#include "AiResourceBuilding.h"
#include "AiTechTree.h"

namespace {

using ContractorPlan = CAiBuildPlan;
using AiContractorTest = AiProductionTest;

// Defaults to mode 2, the mode in which a contractor writes its record; mode 1 yields an empty
// string.
std::string SavedContractor(const CAiBuildingContractor& contractor, int mode = 2) {
    CBaseMemoryStreamOutput out;
    contractor.Save(out, mode, nullptr);
    return AiProdBytes(out);
}

std::string ContractorDumpText(const CAiBuildingContractor& contractor) {
    CBaseStringTextOutput text;
    contractor.Dump(text);
    return text.GetText();
}

// The contractor reads its record inside its constructor, so the bytes left are taken right after
// construction. They show how far a given version or mode was read.
template <class Contractor>
std::unique_ptr<Contractor> LoadContractor(const CGdEntityRef& clan, const std::string& bytes, uint32_t& left,
                                           int mode = 2) {
    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    auto contractor = std::make_unique<Contractor>(clan, in, mode, nullptr);
    left = uint32_t(*in.BytesLeft());
    return contractor;
}

// The static_cast is unchecked and the pointer is dereferenced, so the contractor must have a tree
// and it must be a CAiTechTree. A contractor loaded from an unknown version has none.
CAiTechTree& FlatTreeOf(CAiBuildingContractor& contractor) {
    return static_cast<CAiTechTree&>(*contractor.GetTree());
}

}  // namespace

// With 1 as first value the good is available whatever is free, even at -5. With 0 at least one
// unit must be free, so 0 and negative amounts fail, down to the lowest 32-bit integer.
TEST(AiContractorGoodsTest, AGoodIsAvailableWhenNotShortOrWhenAtLeastOneIsFree) {
    const struct {
        int32_t shortage, free;
        bool available;
    } cases[] = {
        {1, 0, true},  {1, -5, true}, {0, 1, true}, {0, 0, false},
        {0, -5, false},  // a reservation above the stock leaves nothing free
        {0, int32_t(0x80000000u), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CAiBuildingContractor::IsGoodAvailable(c.shortage, c.free), c.available)
            << c.shortage << " " << c.free;
}

TEST_F(AiContractorTest, CanPlanChecksRequirementsGoodsAndTheRetryLock) {
    CAiClan* clan = NewAiProdClan();
    CAiBlackboard& board = *clan->GetBlackboard();
    CAiResourceBuilding contractor(AiProdRef(*clan));
    EXPECT_EQ(contractor.CanPlan(kAiProdStone), CAiBuildingContractor::CAN_PLAN_REQUIREMENTS);
    // The standing main building is what the stone building requires; the answer changes with
    // nothing else touched.
    AiProdBuild(kAiProdMain, *clan);
    EXPECT_EQ(contractor.CanPlan(kAiProdStone), CAiBuildingContractor::CAN_PLAN);

    // Nothing free and no shortage noted: still available; a noted shortage makes the good lacking.
    clan->SetGood(kGold, 0);
    EXPECT_EQ(contractor.CanPlan(kAiProdStone), CAiBuildingContractor::CAN_PLAN);
    board.GoodsShortage[kGold] = {1, Now()};
    EXPECT_EQ(contractor.CanPlan(kAiProdStone), CAiBuildingContractor::CAN_PLAN_GOODS);
    // One free unit outweighs the shortage, whose note is still on the blackboard.
    clan->SetGood(kGold, 1);
    EXPECT_EQ(contractor.CanPlan(kAiProdStone), CAiBuildingContractor::CAN_PLAN);

    // The lock holds for 3000 time units after the recorded moment: at 2999 the type is refused
    // and its record stays, at 3000 it is allowed again.
    board.ConstructionRecords[kAiProdStone] = int32_t(Now() - 2999);
    EXPECT_EQ(contractor.CanPlan(kAiProdStone), CAiBuildingContractor::CAN_PLAN_TOO_RECENT);
    EXPECT_EQ(board.ConstructionRecords.count(kAiProdStone), 1u);
    board.ConstructionRecords[kAiProdStone] = int32_t(Now() - 3000);
    EXPECT_EQ(contractor.CanPlan(kAiProdStone), CAiBuildingContractor::CAN_PLAN);
    // CanPlan is more than a query: it erases the expired record itself.
    EXPECT_EQ(board.ConstructionRecords.count(kAiProdStone), 0u);
}

TEST_F(AiContractorTest, PlansNeedAnActiveEntryAndAnIdleStandingBuilding) {
    CAiClan* clan = NewAiProdClan();
    CAiDefenseBuilding contractor(AiProdRef(*clan));
    // An entry with the removed rank is still in the tree but inactive, so it gives the same empty
    // plan as a type the tree does not hold.
    contractor.GetTree()->SetEntry(kAiProdDefense, 0, CAiTechTreeData::kRemovedRank);
    EXPECT_EQ(contractor.PlanConstruction(kAiProdDefense), ContractorPlan());
    EXPECT_EQ(contractor.PlanConstruction(kAiProdMain), ContractorPlan()) << "not in the tree";
    contractor.GetTree()->SetEntry(kAiProdDefense, 0, 1);
    // A construction plan starts with 2 and has 0 as building id, since no building exists yet.
    EXPECT_EQ(contractor.PlanConstruction(kAiProdDefense), (ContractorPlan{2, kAiProdDefense, 0, 1}));

    EXPECT_EQ(contractor.PlanUpgrade(12), ContractorPlan()) << "no barracks";
    AiProdBuild(kAiProdDefense, *clan, false);
    EXPECT_EQ(contractor.PlanUpgrade(12), ContractorPlan()) << "unfinished";
    CGdBuilding* barracks = AiProdBuild(kAiProdDefense, *clan);
    // An upgrade plan starts with 3 and names the building that is to carry it out. It comes out
    // although this test sets no tree entry for 12.
    EXPECT_EQ(contractor.PlanUpgrade(12), (ContractorPlan{3, 12, barracks->GetID(), 1}));
    ASSERT_TRUE(Upgrades(*barracks).DoCmdBuildingUpgrade(12));
    EXPECT_EQ(contractor.PlanUpgrade(12), ContractorPlan()) << "researching";
    // The finished barracks can run one upgrade at a time and the other building is unfinished, so
    // no building is left for 13 either.
    EXPECT_EQ(contractor.PlanUpgrade(13), ContractorPlan()) << "busy with another upgrade";
}

// Follows four kinds of counters: Number and InBuild per tree entry, and planned, buildings and
// constructs per contractor. Starting raises Number, InBuild and planned at once; joining and
// finishing settle them later.
TEST_F(AiContractorTest, BookkeepingMovesCountersTogetherAndNeverBelowZero) {
    CAiClan* clan = NewAiProdClan();
    CAiBlackboard& board = *clan->GetBlackboard();
    CAiResourceBuilding contractor(AiProdRef(*clan));
    contractor.GetTree()->SetEntry(kAiProdStone, 0, 1);
    contractor.GetTree()->SetEntry(kAiProdPopulationUpgrade, 1, 1);

    // Keys outside the tree change nothing.
    EXPECT_EQ(contractor.OnConstructionStarted(kAiProdMain, 0), nullptr);
    EXPECT_EQ(contractor.OnJoined(kAiProdMain, 0), nullptr);
    contractor.OnBuildingLost(kAiProdMain, 0, true);
    EXPECT_EQ(contractor.GetPlanned(), 0u);
    EXPECT_EQ(contractor.GetConstructsBuilt(), 0u);

    // Dropping or losing what was never counted stays at zero.
    ASSERT_NE(contractor.OnConstructionDropped(kAiProdStone, 0), nullptr);
    contractor.OnBuildingLost(kAiProdStone, 0, false);
    EXPECT_EQ(contractor.GetNumber(kAiProdStone, 0), 0u);
    EXPECT_EQ(contractor.GetInBuild(kAiProdStone, 0), 0u);
    EXPECT_EQ(contractor.GetPlanned(), 0u);
    EXPECT_EQ(contractor.GetNumberOfBuildings(), 0u);
    EXPECT_EQ(contractor.GetConstructsBuilt(), 0u);

    // A planned construction that joins ends the attempt and books its costs.
    board.TryToBuild = 2;
    contractor.OnConstructionStarted(kAiProdStone, 0);
    EXPECT_EQ(contractor.GetPlanned(), 1u);
    CGdBuilding* stone = AiProdBuild(kAiProdStone, *clan, false);
    // Number was already raised at the start, so joining leaves it at 1 and raises the count of
    // buildings instead.
    contractor.OnJoined(kAiProdStone, 0);
    EXPECT_EQ(board.TryToBuild, 1);
    EXPECT_EQ(board.GetGoodsUsedBuilding(), (CAiBlackboard::IntMap{{int32_t(kGold), 10}}));
    EXPECT_EQ(contractor.GetNumberOfBuildings(), 1u);
    EXPECT_EQ(contractor.GetNumber(kAiProdStone, 0), 1u);
    // For a building, planned and InBuild come down here and not on joining; the saved record in
    // the last test shows both still at 1 after a join.
    contractor.OnConstructionFinished(*stone);
    EXPECT_EQ(contractor.GetInBuild(kAiProdStone, 0), 0u);
    EXPECT_EQ(contractor.GetPlanned(), 0u);

    // One that was not planned counts at once; an unplanned upgrade is no building.
    contractor.OnJoined(kAiProdStone, 0);
    contractor.OnJoined(kAiProdPopulationUpgrade, 1);
    EXPECT_EQ(contractor.GetNumber(kAiProdStone, 0), 2u);
    EXPECT_EQ(contractor.GetNumberOfBuildings(), 2u);
    // Planned stone, unplanned stone and the upgrade make 3 constructs, of which two are
    // buildings.
    EXPECT_EQ(contractor.GetConstructsBuilt(), 3u);

    // A planned upgrade that joins: planned and InBuild go down, Number stays as started.
    contractor.GetTree()->SetEntry(kAiProdPopulationUpgrade2, 1, 1);
    contractor.OnConstructionStarted(kAiProdPopulationUpgrade2, 1);
    // An upgrade needs no finishing call: the join itself settles it.
    contractor.OnJoined(kAiProdPopulationUpgrade2, 1);
    EXPECT_EQ(contractor.GetNumber(kAiProdPopulationUpgrade2, 1), 1u);
    EXPECT_EQ(contractor.GetInBuild(kAiProdPopulationUpgrade2, 1), 0u);
    EXPECT_EQ(contractor.GetPlanned(), 0u);

    // Losing a finished building keeps InBuild; an unfinished one lowers it; the type's record goes.
    contractor.OnConstructionStarted(kAiProdStone, 0);
    board.ConstructionRecords[kAiProdStone] = 5;
    contractor.OnBuildingLost(kAiProdStone, 0, true);
    EXPECT_EQ(contractor.GetInBuild(kAiProdStone, 0), 1u);
    EXPECT_EQ(board.ConstructionRecords.count(kAiProdStone), 0u);
    contractor.OnBuildingLost(kAiProdStone, 0, false);
    EXPECT_EQ(contractor.GetInBuild(kAiProdStone, 0), 0u);
    EXPECT_EQ(contractor.GetNumber(kAiProdStone, 0), 1u);
    EXPECT_EQ(contractor.GetNumberOfBuildings(), 0u);
}

// A rank above 1000000 marks an entry as held back, and opening subtracts that offset: 1000007
// becomes 7.
TEST_F(AiContractorTest, OpenEntryOpensHeldBackEntriesButNotRemovedOnes) {
    CAiClan* clan = NewAiProdClan();
    CAiDefenseBuilding contractor(AiProdRef(*clan));
    CAiTechTreeBase& tree = *contractor.GetTree();
    tree.SetEntry(kAiProdDefense, 0, 1000007);
    tree.SetEntry(12, 1, CAiTechTreeData::kRemovedRank);
    tree.SetEntry(13, 1, 1000000);
    tree.SetEntry(kAiProdMain, 0, CAiTechTreeData::kRemovedRank);
    EXPECT_EQ(contractor.OpenEntry(kAiProdStone, 0), nullptr);
    EXPECT_EQ(contractor.OpenEntry(kAiProdDefense, 0)->Rank, 7u);
    EXPECT_EQ(contractor.OpenEntry(12, 1)->Rank, CAiTechTreeData::kRemovedRank);
    // Exactly 1000000 is not treated as held back and stays; subtracting would leave rank 0.
    EXPECT_EQ(contractor.OpenEntry(13, 1)->Rank, 1000000u);
    tree.SetRank(kAiProdDefense, 0, 1000002);
    // Does for the whole tree what OpenEntry does for one key, again passing over removed entries.
    contractor.EnableAll();
    EXPECT_EQ(tree.GetEntry(kAiProdDefense, 0).Rank, 2u);
    EXPECT_FALSE(tree.IsActive(12, 1));
    EXPECT_EQ(contractor.OpenEntry(kAiProdMain, 0)->Rank, CAiTechTreeData::kRemovedRank);
    EXPECT_EQ(contractor.PlanConstruction(kAiProdMain), ContractorPlan());
}

TEST_F(AiContractorTest, DefenseUpgradesOnlyFromThreeBuildingsAndTheLastBuildingVisitedDecides) {
    CAiClan* clan = NewAiProdClan();
    CAiDefenseBuilding contractor(AiProdRef(*clan));
    CAiTechTreeBase& tree = *contractor.GetTree();
    // Rank 9 is worse than the 5 of the barracks, yet the upgrade is chosen at three buildings:
    // the count of buildings decides between the two kinds, not the rank.
    tree.SetEntry(13, 1, 9);
    tree.SetEntry(kAiProdDefense, 0, 5);
    CGdBuilding* first = nullptr;
    for (int i = 0; i < 2; ++i) {
        CGdBuilding* barracks = AiProdBuild(kAiProdDefense, *clan);
        if (!first) first = barracks;
        // Building one on the map does not tell the contractor; this call raises the counts that
        // Decide looks at.
        contractor.OnJoined(kAiProdDefense, 0);
    }
    EXPECT_EQ(contractor.Decide(), (ContractorPlan{2, kAiProdDefense, 0, 1}));
    AiProdBuild(kAiProdDefense, *clan);
    contractor.OnJoined(kAiProdDefense, 0);
    // All three barracks could take the upgrade; the plan names the one built first.
    EXPECT_EQ(contractor.Decide(), (ContractorPlan{3, 13, first->GetID(), 1}));

    // Every barracks holds the upgrade (as many upgrades as buildings): back to buildings, up to 20.
    tree.FindEntry(13, 1)->Number = 3;
    // Entry counts are set directly to reach the limit without building: at 20 nothing is planned,
    // at 19 one more is.
    tree.FindEntry(kAiProdDefense, 0)->Number = 20;
    EXPECT_EQ(contractor.Decide(), ContractorPlan());
    tree.FindEntry(kAiProdDefense, 0)->Number = 19;
    EXPECT_EQ(contractor.Decide(), (ContractorPlan{2, kAiProdDefense, 0, 1}));

    // A lower-ranked building whose plan is empty replaces the good one.
    tree.SetEntry(kAiProdMain, 0, 2);
    clan->GetBlackboard()->ConstructionRecords[kAiProdMain] = int32_t(Now());
    // The new record locks the main building's type, so its plan is empty. A barracks plan would
    // still be possible at 19, but the search does not fall back to it.
    EXPECT_EQ(contractor.Decide(), ContractorPlan());
    clan->GetBlackboard()->ConstructionRecords.clear();
    EXPECT_EQ(contractor.Decide(), (ContractorPlan{2, kAiProdMain, 0, 1}));
}

TEST_F(AiContractorTest, ResourceDecisionLooksAfterThePopulationFirst) {
    CAiClan* clan = NewAiProdClan();
    AiProdBuild(kAiProdMain, *clan);
    CAiResourceBuilding contractor(AiProdRef(*clan));
    CAiTechTreeBase& tree = *contractor.GetTree();
    tree.SetEntry(kAiProdStone, 0, 5);
    tree.SetEntry(kAiProdPopulation, 0, 1);
    tree.SetEntry(kAiProdPopulationUpgrade, 1, 1);

    // No warrior limit: a population building first, then its upgrade once one stands.
    EXPECT_EQ(contractor.Decide(), (ContractorPlan{2, kAiProdPopulation, 0, 1}));
    CGdBuilding* house = AiProdBuild(kAiProdPopulation, *clan, false);
    // The unfinished house counts as help on the way, so the decision moves on to the resource
    // buildings instead of planning a second one.
    EXPECT_EQ(contractor.Decide(), (ContractorPlan{2, kAiProdStone, 0, 1})) << "one is being built";
    house->SetFlag(CGdBuilding::FLAG_BUILT);
    EXPECT_EQ(contractor.Decide(), (ContractorPlan{3, kAiProdPopulationUpgrade, house->GetID(), 1}));

    // While any population building upgrades, nothing at all.
    ASSERT_TRUE(Upgrades(*house).DoCmdBuildingUpgrade(kAiProdPopulationUpgrade2));
    // A running upgrade stops the whole decision, even though the stone building could be planned.
    EXPECT_EQ(contractor.Decide(), ContractorPlan());

    // Warriors well below the limit: the population is left alone.
    clan->AddWarriorLimit(50);
    // The house is still upgrading, yet stone is planned again: the warrior limit is looked at
    // before the population buildings are.
    EXPECT_EQ(contractor.Decide(), (ContractorPlan{2, kAiProdStone, 0, 1}));
}

TEST_F(AiContractorTest, ResourceDecisionTakesTheSmallestWeightAndTheFirstOfEqualOnes) {
    CAiClan* clan = NewAiProdClan();
    // Room for 50 warriors keeps the population step out of the way, so weights alone decide.
    clan->AddWarriorLimit(50);
    AiProdBuild(kAiProdMain, *clan);
    const struct {
        uint16_t first;
        uint32_t firstRank;
        uint16_t second;
        uint32_t secondRank;
        uint16_t chosen;
    } cases[] = {
        {kAiProdStone, 5, kAiProdSilver, 5, kAiProdStone},
        {kAiProdSilver, 5, kAiProdStone, 5, kAiProdSilver},
        {kAiProdStone, 2, kAiProdSilver, 4, kAiProdSilver},  // the weight falls as the rank grows
    };
    for (const auto& c : cases) {
        // A fresh contractor for each case, as entries stay in the tree in the order they were set
        // and that order settles ties.
        CAiResourceBuilding contractor(AiProdRef(*clan));
        contractor.GetTree()->SetEntry(c.first, 0, c.firstRank);
        contractor.GetTree()->SetEntry(c.second, 0, c.secondRank);
        EXPECT_EQ(contractor.Decide().Id, c.chosen) << c.first << " " << c.second;
    }

    // A good noted short takes its building out; one being built is skipped.
    CAiResourceBuilding contractor(AiProdRef(*clan));
    contractor.GetTree()->SetEntry(kAiProdStone, 0, 1);
    contractor.GetTree()->SetEntry(kAiProdSilver, 0, 9);
    // Noted on the clan's blackboard, which outlives a single contractor, so it has to come after
    // the loop. Silver would win with rank 9 against 1 but drops out, leaving stone.
    clan->GetBlackboard()->GoodsShortage[4] = {1, Now()};
    EXPECT_EQ(contractor.Decide().Id, kAiProdStone);
    contractor.OnConstructionStarted(kAiProdStone, 0);
    // Stone is now in build and silver still short, so no candidate remains.
    EXPECT_EQ(contractor.Decide(), ContractorPlan());
}

TEST_F(AiContractorTest, RecordsAndDumpsOfBothContractors) {
    CAiClan* clan = NewAiProdClan();
    const CGdEntityRef ref = AiProdRef(*clan);
    CAiDefenseBuilding defense(ref);
    EXPECT_EQ(defense.GetName(), "Defense");
    EXPECT_EQ(CAiResourceBuilding(ref).GetName(), "Resource");
    defense.GetTree()->SetEntry(kAiProdDefense, 0, 4);
    defense.OnConstructionStarted(kAiProdDefense, 0);
    defense.OnJoined(kAiProdDefense, 0);
    const std::string saved = SavedContractor(defense);
    // Version byte, then buildings, planned and constructs, each 1; then the subclass's byte and
    // the tree. The tree's last five numbers are type, kind 0, rank 4 and the two counters.
    EXPECT_EQ(saved, FmtBlobWriter().U8(2).U32(1).U32(1).U32(1).U8(2).U8(2).U32(1).U8(1).U32(kAiProdDefense)
                         .U32(0).U32(4).U32(1).U32(1).Data());
    EXPECT_EQ(SavedContractor(defense, 1), "");

    // A loaded contractor has no name.
    uint32_t left = 99;
    auto loaded = LoadContractor<CAiDefenseBuilding>(ref, saved, left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(loaded->GetName(), "");
    EXPECT_EQ(loaded->GetPlanned(), 1u);
    EXPECT_EQ(loaded->GetTree()->GetEntry(kAiProdDefense, 0).InBuild, 1u);
    const std::string treeFeed =
        FmtBlobWriter().U32(1).U32(kAiProdDefense).U32(0).U32(4).U32(1).U32(1).Data();
    // The checksum covers name, counters and clan reference, then the tree's entry count and
    // entries, but none of the record's version bytes.
    const uint32_t crc = AiProdChecksumOf(FmtBlobWriter().Str("").U32(1).U32(1).U32(1).U32(ref.Category)
                                              .U32(ref.SubCategory).U32(ref.ID).Data() + treeFeed);
    const std::string text = ContractorDumpText(*loaded);
    const std::string head = "# CAiBuildingContractor #\nCrc: " + std::to_string(crc) +
                             "\n# CAiBuildingContractor #\nName: \nNumber of Buildings: 1\nPlanned: 1\n"
                             "Constructs build: 1\nClan Id: " + std::to_string(ref.ID) + " Category: 11\n"
                             "# CAiTechTree #\n";
    // Only both ends of the dump are compared; the entries printed between them are left open.
    EXPECT_EQ(text.substr(0, head.size()), head);
    const std::string tail = "# \\CAiTechTree #\n# \\CAiBuildingContractor #\n";
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);

    // Version 1 brings its own tree (the subclass's byte then reads no second one); another version reads
    // nothing more and leaves zero counters without a tree; so does any other mode.
    const std::string oldTree = FmtBlobWriter().U8(2).U32(1).U8(1).U32(kAiProdStone).U32(0).U32(3).U32(0)
                                    .U32(0).Data();
    auto old = LoadContractor<CAiResourceBuilding>(
        ref, FmtBlobWriter().U8(1).U32(2).U32(0).U32(5).Data() + oldTree + FmtBlobWriter().U8(2).Data(), left);
    EXPECT_EQ(left, 0u);
    EXPECT_EQ(old->GetConstructsBuilt(), 5u);
    EXPECT_EQ(old->GetTree()->GetEntry(kAiProdStone, 0).Rank, 3u);
    auto other = LoadContractor<CAiResourceBuilding>(ref, FmtBlobWriter().U8(3).U8(0).U32(7).Data(), left);
    EXPECT_EQ(other->GetNumberOfBuildings(), 0u);
    EXPECT_EQ(other->GetTree(), nullptr);
    // The base takes the 3 and the subclass the 0; the four bytes of the 7 stay unread.
    EXPECT_EQ(left, 4u);
    auto mapMode = LoadContractor<CAiResourceBuilding>(ref, saved, left, 1);
    EXPECT_EQ(mapMode->GetTree(), nullptr);
    EXPECT_EQ(left, uint32_t(saved.size()));

    // Without a tree the decision is empty and the record stays readable.
    EXPECT_EQ(other->Decide(), ContractorPlan());
    // Saving without a tree is allowed, but loading that record creates an empty tree, so the null
    // pointer does not survive the round trip.
    auto again = LoadContractor<CAiResourceBuilding>(ref, SavedContractor(*other), left);
    EXPECT_EQ(left, 0u);
    // Must stop the test on failure, because FlatTreeOf dereferences the pointer.
    ASSERT_NE(again->GetTree(), nullptr);
    EXPECT_TRUE(FlatTreeOf(*again).GetEntries().empty());
}
