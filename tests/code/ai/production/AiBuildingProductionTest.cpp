/*
 * Checks how the AI's building production chooses its next order and keeps count of what the clan
 * owns. Constructing a production fills the resource and military contractors' trees from the
 * building data, Decide leaves one order in the production, and building events go on to the
 * contractor that holds the type. Plans and orders read {type, id, parameter, rank}, with type 2
 * for a construction and 3 for an upgrade. The choice between rival plans is tested apart from any
 * clan, as a table over Arbitrate. The other tests share the fixture's world and the data store,
 * where exclusions must be entered before the production is constructed.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AiBuildingProduction.h"
#include "AiPersonality.h"
#include "AiProductionTestKit.h"
#include "AiTechTree.h"
#include "AiTechTreeBranching.h"
#include "GdAspectBuildingUpgrade.h"
#include "GdRandomGenerator.h"

namespace {

using AiBuildingProductionTest = AiProductionTest;
using Arbitration = CAiBuildingProduction::SArbitration;

// Argument 2 marks a save game. With 1 the production writes nothing, as the record test below
// shows, so these bytes would come out empty.
std::string BuildingProductionBytes(const CAiProductionBase& production) {
    CBaseMemoryStreamOutput out;
    production.Save(out, 2, nullptr);
    return AiProdBytes(out);
}

std::string BuildingProductionDump(const CAiProductionBase& production) {
    CBaseStringTextOutput text;
    production.Dump(text);
    return text.GetText();
}

// A military and a defense plan, a clan with enough possible units not to hold back, no order pending.
Arbitration ArbitrationBaseline() {
    // Left untouched, this takes the defense plan: the draw of 50 reaches the threshold of 40 that
    // an offensive value of 30 gives. A row that expects the defense therefore shows that the rule
    // it names did not fire. Three possible units and four military buildings are the smallest
    // counts that do not hold the defense back.
    Arbitration a;
    a.Military = {2, kAiProdHall, 0, 1};
    a.Defense = {2, kAiProdDefense, 0, 1};
    a.PossibleUnits = 3;
    a.MilitaryCount = 4;
    a.Draw = 50;
    a.Offensive = 30;
    return a;
}

}  // namespace

TEST_F(AiBuildingProductionTest, TreesAreFilledFromTheRacesBuildingsLessTheClansExclusions) {
    CAiClan* clan = NewAiProdClan();
    CAiDataStore& store = CAiDataStore::Instance();
    // The exclusion has to be stored first, because the constructor fills the trees and the checks
    // below read them straight away.
    store.AddTechTreeEntry(clan->GetName(), kAiProdPopulation, 0);
    CAiBuildingProduction production(AiProdRef(*clan));

    CAiBuildingContractor& resource = production.GetResource();
    EXPECT_TRUE(resource.HasEntry(kAiProdStone, 0));
    EXPECT_TRUE(resource.HasEntry(kAiProdSilver, 0));
    // An excluded type takes its upgrades with it.
    EXPECT_FALSE(resource.HasEntry(kAiProdPopulation, 0));
    // Only the building with parameter 0 was excluded. Both upgrades, whose key ends in 1, must go
    // too, since no building would be left to research them.
    EXPECT_FALSE(resource.HasEntry(kAiProdPopulationUpgrade, 1));
    EXPECT_FALSE(resource.HasEntry(kAiProdPopulationUpgrade2, 1));
    // The Silver building ranks as the good ranks place Silver (resource kind 4).
    uint32_t silverRank = 0;
    // The ranks are pairs of rank and good, so the lookup runs over the values and stops at the
    // first rank that holds good 4.
    for (const auto& [rank, good] : clan->GetBlackboard()->GetRanksGood())
        if (good == 4) {
            silverRank = uint32_t(rank);
            break;
        }
    // Zero stands for "good 4 not found". Without this stop the next line could compare the entry
    // with a rank that was never looked up.
    ASSERT_NE(silverRank, 0u);
    EXPECT_EQ(resource.GetTree()->GetEntry(kAiProdSilver, 0).Rank, silverRank);

    // The rest goes to the military contractor; other races' buildings (the barracks have none) nowhere.
    CAiBuildingContractor& military = production.GetMilitary();
    for (uint32_t type : {kAiProdMain, kAiProdHall, kAiProdTower})
        EXPECT_TRUE(military.HasEntry(type, 0)) << type;
    EXPECT_TRUE(military.HasEntry(kAiProdHallUpgrade, 1));
    EXPECT_FALSE(military.HasEntry(kAiProdStone, 0));
    EXPECT_FALSE(military.HasEntry(kAiProdDemonMain, 0));
    EXPECT_FALSE(production.GetDefense().HasEntry(kAiProdDefense, 0));
    EXPECT_FALSE(production.GetMilitary().GetBranchingTree()->Trunks().empty());
    EXPECT_FALSE(production.HasOrder());

    // An excluded upgrade alone leaves its building and the other upgrade.
    CAiClan* other = NewAiProdClan("Others");
    // Exclusions are stored under the clan's name, so a second clan with its own name starts
    // without the first clan's exclusion.
    store.AddTechTreeEntry(other->GetName(), kAiProdPopulationUpgrade2, 1);
    CAiBuildingProduction second(AiProdRef(*other));
    EXPECT_TRUE(second.GetResource().HasEntry(kAiProdPopulation, 0));
    EXPECT_TRUE(second.GetResource().HasEntry(kAiProdPopulationUpgrade, 1));
    EXPECT_FALSE(second.GetResource().HasEntry(kAiProdPopulationUpgrade2, 1));
}

TEST(AiBuildingProductionArbitrationTest, EachRuleTakesItsPlan) {
    // Each row changes the baseline through a lambda without captures, which converts to a plain
    // function pointer. An id and rank of 0 mean that no plan was taken.
    const struct Row {
        const char* rule;
        void (*tweak)(Arbitration&);
        uint32_t id, rank;
    } rows[] = {
        {"population building or upgrade (no resource kind) is taken at once",
         [](Arbitration& a) {
             // ResourceKind is left as it was, which is what marks this plan as population. The
             // same upgrade with a kind set would have to pass the rules for resource buildings
             // further down.
             a.Resource = {3, kAiProdPopulationUpgrade, 77, 1};
         },
         kAiProdPopulationUpgrade, 1},
        {"... even over a pending order",
         [](Arbitration& a) {
             a.Resource = {2, kAiProdPopulation, 0, 1};
             a.Pending = true;
         },
         kAiProdPopulation, 1},
        {"a resource building the clan has none of",
         [](Arbitration& a) {
             // ResourceNumber is not set, so the clan counts as having no building of this kind.
             // That first building is wanted even while another order is pending.
             a.Resource = {2, kAiProdStone, 0, 1};
             a.ResourceKind = 1;
             a.Pending = true;
         },
         kAiProdStone, 1},
        {"a resource building already being built is dropped",
         [](Arbitration& a) {
             // The one in build answers the need, so the resource plan drops out and the choice
             // goes on to the defense, which wins with the draw of 50.
             a.Resource = {2, kAiProdStone, 0, 1};
             a.ResourceKind = 1;
             a.ResourceInBuild = 1;
         },
         kAiProdDefense, 1},
        {"few resource buildings for the workers: (2 - 1) * 2 + 4 <= 12 * 0.5",
         [](Arbitration& a) {
             // Both sides come to 6, so this row also fixes that equality is enough. With 11
             // workers the right side is 5.5 and the same plan fails.
             a.Resource = {2, kAiProdStone, 0, 1};
             a.ResourceKind = 1;
             a.ResourceNumber = 1;
             a.ResourceBuildings = 2;
             a.PopulationBuildings = 1;
             a.Workers = 12;
         },
         kAiProdStone, 1},
        {"... not with 11 workers",
         [](Arbitration& a) {
             a.Resource = {2, kAiProdStone, 0, 1};
             a.ResourceKind = 1;
             a.ResourceNumber = 1;
             a.ResourceBuildings = 2;
             a.PopulationBuildings = 1;
             a.Workers = 11;
         },
         kAiProdDefense, 1},
        {"... nor with only two possible units",
         [](Arbitration& a) {
             // A hundred workers give 50 on the right side, so the worker rule is not what stops
             // the plan. The military plan is emptied because two possible units would otherwise
             // hold the defense back and the row would end with the hall.
             a.Resource = {2, kAiProdStone, 0, 1};
             a.ResourceKind = 1;
             a.ResourceNumber = 1;
             a.Workers = 100;
             a.PossibleUnits = 2;
             a.MilitaryCount = 0;
             a.Military = {};
         },
         kAiProdDefense, 1},
        {"more population than resource buildings wraps the difference: never enough workers",
         [](Arbitration& a) {
             // The subtraction is unsigned. Taken as -1 it would give (-1) * 2 + 4 = 2, far below
             // 60000 * 0.5 = 30000, and the stone building would be chosen. The expected defense
             // plan fixes the wrapped result.
             a.Resource = {2, kAiProdStone, 0, 1};
             a.ResourceKind = 1;
             a.ResourceNumber = 1;
             a.ResourceBuildings = 0;
             a.PopulationBuildings = 1;
             a.Workers = 60000;
         },
         kAiProdDefense, 1},
        {"a pending order blocks the defense plan", [](Arbitration& a) { a.Pending = true; }, 0, 0},
        {"a pending order blocks the military plan",
         [](Arbitration& a) {
             // With the defense plan emptied, the military plan is the only one left, so an id of
             // 0 can only come from the pending order.
             a.Pending = true;
             a.Defense = {};
         },
         0, 0},
        {"zones + 10 defense buildings: the military plan",
         [](Arbitration& a) {
             // Two zones allow 2 + 10 = 12 defense buildings. The twelfth is already standing, so
             // a further one is refused although the draw of 50 would have taken it.
             a.DefenseZones = 2;
             a.DefenseBuildings = 12;
         },
         kAiProdHall, 1},
        {"one defense building short of zones + 10: the defense plan",
         [](Arbitration& a) {
             a.DefenseZones = 2;
             a.DefenseBuildings = 11;
         },
         kAiProdDefense, 1},
        {"p 30 takes the threshold 40: x 40 takes the defense", [](Arbitration& a) { a.Draw = 40; },
         kAiProdDefense, 1},
        {"p 30, x 39: the military", [](Arbitration& a) { a.Draw = 39; }, kAiProdHall, 1},
        {"p 50, x 49: the military",
         [](Arbitration& a) {
             // An offensive value of 50 gives a threshold of 50. The draw must reach it for the
             // defense, so 49 still goes to the military and 50 in the next row does not.
             a.Offensive = 50;
             a.Draw = 49;
         },
         kAiProdHall, 1},
        {"p 50, x 50: the defense",
         [](Arbitration& a) {
             a.Offensive = 50;
             a.Draw = 50;
         },
         kAiProdDefense, 1},
        {"p -1 (not configured) never takes the defense",
         [](Arbitration& a) {
             // A draw of 100 would pass any threshold up to 100, so the negative value itself has
             // to rule the defense out.
             a.Offensive = -1;
             a.Draw = 100;
         },
         kAiProdHall, 1},
        {"p -2 (no configuration) never takes the defense",
         [](Arbitration& a) {
             a.Offensive = -2;
             a.Draw = 100;
         },
         kAiProdHall, 1},
        {"p 100 never takes the defense",
         [](Arbitration& a) {
             a.Offensive = 100;
             a.Draw = 100;
         },
         kAiProdHall, 1},
        {"fewer than 3 possible units hold the defense back for the military",
         [](Arbitration& a) { a.PossibleUnits = 2; }, kAiProdHall, 1},
        {"... but not without a military plan",
         [](Arbitration& a) {
             // Holding back only makes sense when there is something to build instead. Without a
             // military plan the defense goes ahead, or the clan would order nothing.
             a.PossibleUnits = 2;
             a.Military = {};
         },
         kAiProdDefense, 1},
        {"game mode 3 holds by the military count instead",
         [](Arbitration& a) {
             // Three military buildings are one short of the four needed. PossibleUnits is 0 in
             // this row and the next, yet the next one takes the defense, so that count plays no
             // part in mode 3.
             a.GameMode = 3;
             a.PossibleUnits = 0;
             a.MilitaryCount = 3;
         },
         kAiProdHall, 1},
        {"game mode 3 with 4 military buildings takes the defense",
         [](Arbitration& a) {
             a.GameMode = 3;
             a.PossibleUnits = 0;
         },
         kAiProdDefense, 1},
        {"an upgrade of the defense is no construction for the zone rule",
         [](Arbitration& a) {
             // Fifty buildings are far over the limit of zones + 10, but the limit applies to
             // plans of type 2. This one is type 3, upgrade 12 on building 5, and adds no
             // building.
             a.Defense = {3, 12, 5, 1};
             a.DefenseBuildings = 50;
         },
         12, 1},
        {"nothing at all", [](Arbitration& a) { a.Military = a.Defense = {}; }, 0, 0},
    };
    for (const Row& row : rows) {
        // A fresh baseline for every row keeps one row's changes from reaching the next.
        Arbitration a = ArbitrationBaseline();
        row.tweak(a);
        // Arbitrate is called without a production object. The random draw comes in with the
        // struct, so each outcome is fixed.
        const CAiBuildingProduction::SChoice choice = CAiBuildingProduction::Arbitrate(a);
        EXPECT_EQ(choice.Plan.Id, row.id) << row.rule;
        EXPECT_EQ(choice.Rank, row.rank) << row.rule;
    }
}

TEST_F(AiBuildingProductionTest, AMissingMainBuildingIsOrderedUrgentlyOverAPendingOrder) {
    CAiClan* clan = NewAiProdClan();
    CAiBuildingProduction production(AiProdRef(*clan));
    // This order of rank 1 is the one that has to give way. The missing main building comes out
    // with rank 2.
    production.SetOrder(2, kAiProdTower, 0, 1);
    production.Decide();
    EXPECT_EQ(production.GetType(), 2u);
    EXPECT_EQ(production.GetToBeBuild(), uint32_t(kAiProdMain));
    EXPECT_EQ(production.GetParameter(), 0u);
    EXPECT_EQ(production.GetRank(), 2u);

    // With the main building standing the population building, which has no resource kind, also replaces a
    // pending order.
    AiProdBuild(kAiProdMain, *clan);
    // The building now stands in the world, and this call tells the contractor, whose own count
    // has to rise as well.
    production.OnJoined(kAiProdMain, 0);
    // The first decision overwrote the tower order, so it is set again to have something to
    // replace.
    production.SetOrder(2, kAiProdTower, 0, 1);
    production.Decide();
    EXPECT_EQ(production.GetToBeBuild(), uint32_t(kAiProdPopulation));
    EXPECT_EQ(production.GetRank(), 1u);
}

TEST_F(AiBuildingProductionTest, BuildingEventsReachTheContractorOfTheirType) {
    CAiClan* clan = NewAiProdClan();
    CAiBuildingProduction production(AiProdRef(*clan));
    CAiBuildingContractor& defense = production.GetDefense();
    // The constructor leaves the barracks out of the defense tree, so the test enters them itself.
    // The second number of a key is 0 for a building and 1 for an upgrade.
    defense.GetTree()->SetEntry(kAiProdDefense, 0, 1);
    for (uint32_t upgrade : {12u, 13u, 54u}) defense.GetTree()->SetEntry(upgrade, 1, 1);

    // Unfinished: the construction attempt is undone.
    production.OnConstructionStarted({2, kAiProdDefense, 0, 1});
    CGdBuilding* site = AiProdBuild(kAiProdDefense, *clan, false);
    EXPECT_EQ(defense.GetInBuild(kAiProdDefense, 0), 1u);
    EXPECT_EQ(production.GetInBuild({2, kAiProdDefense, 0, 1}), 1u);
    // The site never counted as owned. Removing it takes back the one in build and must leave the
    // number at 0 instead of counting below it.
    production.OnBuildingRemoved(*site);
    EXPECT_EQ(defense.GetInBuild(kAiProdDefense, 0), 0u);
    EXPECT_EQ(defense.GetNumber(kAiProdDefense, 0), 0u);

    // Finished with two completed upgrades and one under research: the building and the completed
    // upgrades are counted down.
    CGdBuilding* barracks = AiProdBuild(kAiProdDefense, *clan);
    CGdAspectBuildingUpgrade& upgrades = Upgrades(*barracks);
    upgrades.AddFinishedUpgrade(13, *barracks);
    upgrades.AddFinishedUpgrade(54, *barracks);
    ASSERT_TRUE(upgrades.DoCmdBuildingUpgrade(12));
    ASSERT_EQ(upgrades.GetUpgradeState(12), CGdAspectBuildingUpgrade::STATUS_RUNNING);
    production.OnBuildingAdded(*barracks);
    // The upgrade still running is counted along with the two finished ones when the building is
    // added.
    for (uint32_t upgrade : {12u, 13u, 54u}) EXPECT_EQ(defense.GetNumber(upgrade, 1), 1u) << upgrade;
    EXPECT_EQ(defense.GetNumber(kAiProdDefense, 0), 1u);
    // Upgrades are left out of this total: four entries now have a number of 1, but only one of
    // them is a building.
    EXPECT_EQ(defense.GetNumberOfBuildings(), 1u);
    production.OnBuildingRemoved(*barracks);
    EXPECT_EQ(defense.GetNumber(kAiProdDefense, 0), 0u);
    EXPECT_EQ(defense.GetNumber(13, 1), 0u);
    EXPECT_EQ(defense.GetNumber(54, 1), 0u);
    EXPECT_EQ(defense.GetNumber(12, 1), 1u) << "still under research";
    EXPECT_EQ(defense.GetNumberOfBuildings(), 0u);

    // An upgrade done is routed by its building's type.
    production.OnUpgradeDone(kAiProdPopulationUpgrade);
    // The caller passes only the upgrade's id. The production finds the building it belongs to,
    // and the count rises in the resource contractor.
    EXPECT_EQ(production.GetResource().GetNumber(kAiProdPopulationUpgrade, 1), 1u);
    EXPECT_TRUE(production.HasTreeEntry(kAiProdStone));
    EXPECT_FALSE(production.HasTreeEntry(kAiProdDemonMain));
}

TEST_F(AiBuildingProductionTest, AScriptsUpgradeGrantOpensTheEntryOfItsBuildingsContractor) {
    CAiClan* clan = NewAiProdClan();
    CAiBuildingProduction production(AiProdRef(*clan));
    CAiTechTreeData* held = production.GetResource().GetTree()->FindEntry(kAiProdPopulationUpgrade, 1);
    ASSERT_NE(held, nullptr);
    // A rank raised by this offset marks an entry as held back. Opening it takes the offset off
    // again, so the 7 comes back as the working rank.
    held->Rank = CAiTechTreeData::kHeldBackOffset + 7;
    CAiTechTreeData* opened = production.AddToTechTree(kAiProdPopulationUpgrade, 1);
    // The entry is opened in place. A second entry under the same key would return another pointer
    // and leave this one held back.
    EXPECT_EQ(opened, held);
    EXPECT_EQ(held->Rank, 7u);
    // A building type routes as before.
    CAiTechTreeData* hall = production.GetMilitary().GetTree()->FindEntry(kAiProdHall, 0);
    hall->Rank = CAiTechTreeData::kHeldBackOffset + 3;
    EXPECT_EQ(production.AddToTechTree(kAiProdHall, 0), hall);
    EXPECT_EQ(production.AddToTechTree(9999, 1), nullptr) << "an unknown upgrade";

    production.GetDefense().GetTree()->SetEntry(kAiProdDefense, 0, CAiTechTreeData::kHeldBackOffset + 3);
    // Opens held back entries without naming them, here one in the defense tree.
    production.FullTechTree();
    EXPECT_TRUE(production.GetDefense().GetTree()->IsActive(kAiProdDefense, 0));
}

TEST_F(AiBuildingProductionTest, RecordRoundTripsAndOtherVersionsLeaveTheOrderEmpty) {
    CAiClan* clan = NewAiProdClan();
    CAiBuildingProduction production(AiProdRef(*clan));
    production.SetOrder(3, 12, 77, 2);
    production.GetDefense().GetTree()->SetEntry(kAiProdDefense, 0, 1);
    // One construction under way gives the contractors' part of the record something to lose: the
    // defense's planned count of 1 is checked after each load.
    production.GetDefense().OnConstructionStarted(kAiProdDefense, 0);
    const std::string bytes = BuildingProductionBytes(production);
    ASSERT_GE(bytes.size(), 17u);
    // One version byte and four little-endian numbers make 1 + 4 * 4 = 17 bytes: type 3, id 12
    // (0x0c), parameter 77 (0x4d) and rank 2. The length is passed to the string because the text
    // contains zero bytes.
    EXPECT_EQ(bytes.substr(0, 17), std::string("\x01\x03\0\0\0\x0c\0\0\0\x4d\0\0\0\x02\0\0\0", 17));

    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    CAiBuildingProduction loaded(AiProdRef(*clan), in, 2, nullptr);
    EXPECT_EQ(*in.BytesLeft(), 0u);
    EXPECT_EQ(BuildingProductionBytes(loaded), bytes);
    EXPECT_EQ(loaded.GetDefense().GetPlanned(), 1u);
    EXPECT_EQ(loaded.GetToBeBuild(), 12u);

    // Another version of the base record: the order stays empty, the contractors follow as usual.
    const std::string other = '\x02' + bytes.substr(17);
    CBaseMemoryStreamInput otherIn(other.data(), uint32_t(other.size()), false);
    const CAiBuildingProduction unknown(AiProdRef(*clan), otherIn, 2, nullptr);
    EXPECT_EQ(*otherIn.BytesLeft(), 0u);
    EXPECT_EQ(unknown.GetType() + unknown.GetToBeBuild() + unknown.GetParameter() + unknown.GetRank(), 0u);
    EXPECT_EQ(unknown.GetDefense().GetPlanned(), 1u);

    // Outside save games nothing is read or written.
    CBaseMemoryStreamInput mapIn(bytes.data(), uint32_t(bytes.size()), false);
    const CAiBuildingProduction fromMap(AiProdRef(*clan), mapIn, 1, nullptr);
    // The whole input has to remain, since a map holds no such record and any byte taken would
    // belong to whatever follows.
    EXPECT_EQ(*mapIn.BytesLeft(), bytes.size());
    CBaseMemoryStreamOutput mapOut;
    production.Save(mapOut, 1, nullptr);
    EXPECT_EQ(mapOut.GetSize(), 0u);

    CBaseChecksum32 a;
    production.Crc(a);
    const std::string dump = BuildingProductionDump(production);
    // Searching backwards from position 0 can match only at the start, so this tests that the dump
    // begins with the same checksum that Crc computes.
    EXPECT_EQ(dump.rfind("# CAiProductionBase #\nCrc: " + std::to_string(a.GetRegister()) + "\n", 0), 0u)
        << dump;
    EXPECT_NE(
        dump.find("# CAiProductionBase #\nToBeBuild ID : 12 Rank : 2 Type : 3 Parameter : 77\nClan ID : " +
                  std::to_string(clan->GetID()) + " Category : 11\n# \\CAiProductionBase #\n"),
        std::string::npos)
        << dump;
}
