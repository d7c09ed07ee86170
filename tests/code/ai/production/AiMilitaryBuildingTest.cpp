/*
 * Checks how the military contractor turns the building data into trunks, ordered chains from the
 * main building onwards, and walks them one step per decision. Buildings are first gathered in a
 * graph and then joined into trunks; after that Decide alternates with the events that report a
 * building as started, joined, finished or lost. Trunk priority, trunk state, the drawn strategy
 * and the number of possible units settle which step comes next. Further tests cover research, the
 * demons' extra rules, and the loading and rebuilding of older records. The demonic flags, the
 * random generator and the data store are shared by all contractors, so the tests set or clear
 * them with care.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AiMilitaryBuilding.h"
#include "AiPersonality.h"
#include "AiProductionTestKit.h"
#include "AiTechTree.h"
#include "AiTechTreeBranching.h"
#include "GdRandomGenerator.h"
#include "GdTeamManager.h"
#include "TestMessageBox.h"

namespace {

using MilitaryPlan = CAiBuildPlan;
using MilitaryTrunk = CAiTechTreeBranching::CAiTechTreeTrunk;
using MilitaryStep = CAiTechTreeBranching::Step;

// Adds what the military tests need to the production fixture: a contractor with trunks, a hostile
// race 3 and an exact number of possible units.
class AiMilitaryTest : public AiProductionTest {
protected:
    void TearDown() override {
        // The flags are static and would outlive the test's contractors, so one test's demons
        // could change the decisions in another.
        CAiMilitaryBuilding::Demonic() = CAiMilitaryBuilding::DemonicFlags();
        AiProductionTest::TearDown();
    }
    // A new contractor with the trunks of the clan's race, as the building production makes it.
    std::unique_ptr<CAiMilitaryBuilding> NewMilitary(const CAiClan& clan) {
        // The contractor is made after whatever the test has set up, so exclusions and hostile
        // teams must be in place before this helper is called.
        auto military = std::make_unique<CAiMilitaryBuilding>(AiProdRef(clan));
        CAiMilitaryBuilding::Graph graph;
        for (const auto& [id, record] : CResMain::GetInstance().GetBuildingsRTS()) {
            const auto type = uint16_t(id);
            // Resource and defense buildings belong to the other two contractors. Letting them
            // through would put steps into the trunks that this contractor does not order.
            if (record.GetFaction() != clan.GetFraction() || clan.GetBlackboard()->IsResourceBuilding(type) ||
                clan.GetBlackboard()->IsDefenseBuilding(type))
                continue;
            military->AddBuilding(type, record, graph);
        }
        // Runs once, after the loop. A trunk can link buildings that come in any order in the
        // database, so the graph has to be complete first.
        military->BuildTrunks(graph);
        return military;
    }
    // Teams 2 (the clans') and 5 are hostile; a human player of race 3 on team 5.
    void HostileRaceThree() {
        CGdTeamManager& teams = Admin().GetTeamManager();
        teams.AddTeam("CLANS", {2, 0, 0});
        teams.AddTeam("MEN", {5, 0, 0});
        NewPlayer(5)->SetFraction(3);
    }
    // Keeps only the ids of the steps and drops their second number, so an upgrade appears simply
    // as the next id in its trunk.
    static std::vector<std::vector<uint32_t>> TrunkIds(const CAiMilitaryBuilding& military) {
        std::vector<std::vector<uint32_t>> trunks;
        for (const MilitaryTrunk& trunk : military.GetBranchingTree()->Trunks()) {
            trunks.emplace_back();
            for (const MilitaryStep& step : trunk.Steps) trunks.back().push_back(step.Id);
        }
        return trunks;
    }
    // Sets the count exactly by clearing first. A count of 3 gives the hall's unit, 901 and 902;
    // the first is real because decisions may ask which unit a step unlocks.
    static void PossibleUnits(CAiClan& clan, size_t count) {
        clan.GetBlackboard()->PossibleUnits.clear();
        for (size_t i = 0; i < count; ++i)
            clan.GetBlackboard()->PossibleUnits[int32_t(i == 0 ? uint32_t(kAiProdHallUnit) : uint32_t(900 + i))] = {};
    }
};

std::string MilitaryDumpText(const CAiBuildingContractor& contractor) {
    CBaseStringTextOutput text;
    contractor.Dump(text);
    return text.GetText();
}

}  // namespace

TEST_F(AiMilitaryTest, StrategyIsDrawnByGameMode) {
    CAiClan* clan = NewAiProdClan();
    for (int32_t mode : {0, 1, 3}) {
        CGdRandomGenerator::GetInstance().SetGameMode(mode);
        for (uint32_t seed : {1u, 7u, 42u, 99u, 1234u}) {
            CGdRandomGenerator::GetInstance().GetRandom().Seed(seed);
            // The copy is taken after seeding and before the contractor exists, so it yields the
            // same number the constructor will draw, without moving the shared generator on.
            CGtRandom copy = CGdRandomGenerator::GetInstance().GetRandom();
            const uint16_t x = copy.Next(100);
            // In mode 3 a draw below 80 gives strategy 1 and the rest 2. Otherwise 0 to 49 give 1,
            // 50 to 74 give 3 and 75 to 99 give 2. A draw of 60 is thus strategy 1 in mode 3 but 3
            // in the other modes.
            const uint32_t expected = mode == 3 ? (x < 80 ? 1 : 2) : (x < 50 ? 1 : x < 75 ? 3 : 2);
            EXPECT_EQ(CAiMilitaryBuilding(AiProdRef(*clan)).GetStrategy(), expected) << mode << " " << x;
        }
    }
    // The generator is a singleton, so mode 3 would otherwise stay set after this test.
    CGdRandomGenerator::GetInstance().SetGameMode(1);
}

TEST_F(AiMilitaryTest, TrunksRunFromTheMainBuildingAndAHostileRaceThreeMakesTheAntiTrunkFirst) {
    CAiClan* clan = NewAiProdClan();
    // Has to come before the contractor is made, because the trunks and their priorities are
    // settled while they are being built.
    HostileRaceThree();
    std::unique_ptr<CAiMilitaryBuilding> military = NewMilitary(*clan);
    EXPECT_EQ(TrunkIds(*military), (std::vector<std::vector<uint32_t>>{{kAiProdMain, kAiProdHall, kAiProdHallUpgrade,
                                                                          kAiProdTemple},
                                                                         {kAiProdMain, kAiProdTower}}));
    const CAiTechTreeBranching& tree = *military->GetBranchingTree();
    EXPECT_EQ(tree.GetBranchEntry(kAiProdHall, 0).UnitId, kAiProdHallUnit);
    // The anti unit hangs on the hall's upgrade, not on the hall, which is why the whole trunk
    // through the hall gets the preference.
    EXPECT_EQ(tree.GetBranchEntry(kAiProdHallUpgrade, 1).UnitId, kAiProdAntiUnit);
    EXPECT_EQ(military->GetUnlocks().at({kAiProdTower, 0}), (std::vector<uint32_t>{kAiProdTowerUnit}));
    EXPECT_EQ(military->GetStrategy(), uint32_t(CAiMilitaryBuilding::STRATEGY_DEEP));
    EXPECT_EQ(clan->GetBlackboard()->TestFlag(10), 1);
    const MilitaryTrunk& anti = tree.Trunks().front();
    // Priority 0 lies below the 10 to 100 of the ordinary trunk, and the lower value stands in
    // front.
    EXPECT_EQ(anti.Priority, 0);
    EXPECT_EQ(anti.State, uint32_t(MilitaryTrunk::STATE_NEW));
    EXPECT_GE(tree.Trunks().back().Priority, 10);  // first step without a unit: 10 to 100
    EXPECT_LE(tree.Trunks().back().Priority, 100);

    // Excluded keys leave the tree (and cut their trunks) when the trunks are made.
    CAiDataStore::Instance().AddTechTreeEntry(clan->GetName(), kAiProdTower, 0);
    std::unique_ptr<CAiMilitaryBuilding> excluded = NewMilitary(*clan);
    // The second trunk loses the tower but stays in the list with the main building alone.
    EXPECT_EQ(TrunkIds(*excluded), (std::vector<std::vector<uint32_t>>{{kAiProdMain, kAiProdHall,
                                                                          kAiProdHallUpgrade, kAiProdTemple},
                                                                         {kAiProdMain}}));
    EXPECT_FALSE(excluded->GetTree()->IsActive(kAiProdTower, 0));
}

TEST_F(AiMilitaryTest, MainBuildingFirstThenTheChosenTrunkStepByStep) {
    CAiClan* clan = NewAiProdClan();
    HostileRaceThree();
    std::unique_ptr<CAiMilitaryBuilding> military = NewMilitary(*clan);
    // Without a main building the trunks are not consulted yet, so this plan comes first whatever
    // their priorities are.
    EXPECT_EQ(military->Decide(), (MilitaryPlan{2, kAiProdMain, 0, 1}));
    AiProdBuild(kAiProdMain, *clan);
    military->OnJoined(kAiProdMain, 0);

    PossibleUnits(*clan, 2);
    EXPECT_EQ(military->Decide(), (MilitaryPlan{2, kAiProdHall, 0, 1}));
    const MilitaryTrunk& anti = military->GetBranchingTree()->Trunks().front();
    // Decide changes the trunk as well as returning a plan: choosing its first open step moves it
    // from new to begun.
    EXPECT_EQ(anti.State, uint32_t(MilitaryTrunk::STATE_BEGUN));
    // From here the hall counts as in build. The next decision must then return an empty plan,
    // neither ordering a second hall nor jumping ahead to its upgrade.
    military->OnConstructionStarted(kAiProdHall, 0);
    EXPECT_EQ(military->Decide(), MilitaryPlan()) << "the hall is being built";
    CGdBuilding* hall = AiProdBuild(kAiProdHall, *clan);
    // The kit's clan (AiType 1) has a clockwork chief, which recounted the trainable units for the new hall.
    PossibleUnits(*clan, 2);
    military->OnJoined(kAiProdHall, 0);
    military->OnConstructionFinished(*hall);
    // An upgrade plan has type 3 and carries the id of the building that is to research it, where
    // a construction has 0.
    EXPECT_EQ(military->Decide(), (MilitaryPlan{3, kAiProdHallUpgrade, hall->GetID(), 1}));

    // Losing the hall reopens its trunk: a finished one is begun again under strategy 2, else it is new.
    MilitaryTrunk& trunk = military->GetBranchingTree()->Trunks().front();
    // The states are set by hand to go through the cases. The first loss turns finished into
    // begun, the second turns begun into new, and a reopened trunk stays as it is.
    trunk.State = MilitaryTrunk::STATE_FINISHED;
    military->OnBuildingLost(kAiProdHall, 0, true);
    EXPECT_EQ(trunk.State, uint32_t(MilitaryTrunk::STATE_BEGUN));
    military->OnBuildingLost(kAiProdHall, 0, true);
    EXPECT_EQ(trunk.State, uint32_t(MilitaryTrunk::STATE_NEW));
    trunk.State = MilitaryTrunk::STATE_REOPENED;
    military->OnBuildingLost(kAiProdHall, 0, true);
    EXPECT_EQ(trunk.State, uint32_t(MilitaryTrunk::STATE_REOPENED));
}

TEST_F(AiMilitaryTest, FewPossibleUnitsTakeOnlyUnitTrunksFromTheirSecondStep) {
    CAiClan* clan = NewAiProdClan();
    std::unique_ptr<CAiMilitaryBuilding> military = NewMilitary(*clan);
    // The main building is entered in the tree and also placed in the world, so the decision gets
    // past it without going through the events.
    military->GetTree()->FindEntry(kAiProdMain, 0)->Number = 1;
    AiProdBuild(kAiProdMain, *clan);
    // No trunk of priority 1 yet: nothing.
    EXPECT_EQ(military->Decide(), MilitaryPlan());
    MilitaryTrunk& tower = military->GetBranchingTree()->Trunks().back();
    // Priority 1 makes this a unit trunk. Its first step, the main building, already stands, so
    // the plan is its second step, the tower.
    tower.Priority = 1;
    EXPECT_EQ(military->Decide(), (MilitaryPlan{2, kAiProdTower, 0, 1}));
}

TEST_F(AiMilitaryTest, MoreThanThreePossibleUnitsTakeTheSpecialBuildingFirst) {
    CAiClan* clan = NewAiProdClan();
    std::unique_ptr<CAiMilitaryBuilding> military = NewMilitary(*clan);
    military->GetTree()->FindEntry(kAiProdMain, 0)->Number = 1;
    AiProdBuild(kAiProdMain, *clan);
    clan->AddBuildingUpgrade(kAiProdHallUpgrade);  // the temple's requirement
    // Equal priorities take the order of the trunks out of the comparison, leaving the number of
    // possible units as the difference between the two decisions.
    for (auto& trunk : military->GetBranchingTree()->Trunks()) trunk.Priority = 50;
    PossibleUnits(*clan, 3);
    military->SetStrategy(CAiMilitaryBuilding::STRATEGY_DEEP);
    EXPECT_EQ(military->Decide(), (MilitaryPlan{2, kAiProdHall, 0, 1}));
    PossibleUnits(*clan, 4);
    // A parameter of 60 with four possible units yields no research, as the table in the research
    // test shows, so the building plan is what comes back.
    CAiDataStore::Instance().SetClanParameter(clan->GetName(), 3, 60);  // no research with four units
    // The temple is taken although the hall before it in the trunk is still not built. With three
    // units the same trunk gave the hall.
    EXPECT_EQ(military->Decide(), (MilitaryPlan{2, kAiProdTemple, 0, 1}));
    EXPECT_EQ(military->GetBranchingTree()->Trunks().front().State, uint32_t(MilitaryTrunk::STATE_BEGUN));
}

TEST_F(AiMilitaryTest, FlatStrategyStopsAtABegunUnitStepAndMovesToTheNextTrunk) {
    CAiClan* clan = NewAiProdClan();
    std::unique_ptr<CAiMilitaryBuilding> military = NewMilitary(*clan);
    military->GetTree()->FindEntry(kAiProdMain, 0)->Number = 1;
    AiProdBuild(kAiProdMain, *clan);
    military->SetStrategy(CAiMilitaryBuilding::STRATEGY_FLAT);
    auto& trunks = military->GetBranchingTree()->Trunks();
    // The lower priority goes first, so the hall at 20 is ordered before the tower at 30.
    trunks.front().Priority = 20;
    trunks.back().Priority = 30;
    PossibleUnits(*clan, 2);
    EXPECT_EQ(military->Decide(), (MilitaryPlan{2, kAiProdHall, 0, 1}));
    military->OnJoined(kAiProdHall, 0);  // the hall unlocks a unit
    // This decision returns nothing but is not without effect: it finds the unit step done and
    // marks the trunk as stopped. Only the following call moves on to the tower.
    EXPECT_EQ(military->Decide(), MilitaryPlan());
    EXPECT_EQ(trunks.front().State, uint32_t(MilitaryTrunk::STATE_STOPPED_AT_UNIT));
    EXPECT_EQ(military->Decide(), (MilitaryPlan{2, kAiProdTower, 0, 1}));
    EXPECT_EQ(military->GetStrategy(), uint32_t(CAiMilitaryBuilding::STRATEGY_FLAT));

    // No trunk left in state 3 or 4: the strategy falls back to 2.
    for (auto& trunk : trunks) trunk.State = MilitaryTrunk::STATE_FINISHED;
    // The change of strategy happens inside this call, which still returns an empty plan. The new
    // strategy can take effect from the next decision on.
    EXPECT_EQ(military->Decide(), MilitaryPlan());
    EXPECT_EQ(military->GetStrategy(), uint32_t(CAiMilitaryBuilding::STRATEGY_DEEP));
}

TEST_F(AiMilitaryTest, ResearchWaitsForThreePossibleUnitsAndNeverLooksUpLinkZero) {
    CAiClan* clan = NewAiProdClan();
    std::unique_ptr<CAiMilitaryBuilding> military = NewMilitary(*clan);
    AiProdBuild(kAiProdMain, *clan);
    AiProdBuild(kAiProdHall, *clan);
    // The order of the rows matters. A parameter of -1 means that none is set, and since a value
    // once stored stays, those rows must come before the others. With three possible units 49
    // still allows research and 50 does not; with four, 50 does.
    const struct {
        int32_t parameter;
        size_t possible;
        uint32_t research;
    } cases[] = {
        {-1, 2, 0}, {-1, 3, 9}, {50, 3, 0}, {49, 3, 9}, {50, 4, 9},
        {60, 4, 0},  // x is 10, which neither upgrade 9 nor its link names
    };
    // Records message boxes instead of showing them. A lookup of link 0 would find no upgrade and
    // report it here.
    TestMessageBoxRecorder criticalBoxes;
    for (const auto& c : cases) {
        if (c.parameter >= 0) CAiDataStore::Instance().SetClanParameter(clan->GetName(), 3, c.parameter);
        PossibleUnits(*clan, c.possible);
        EXPECT_EQ(military->ChooseResearch(), c.research) << c.parameter << " " << c.possible;
    }
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(criticalBoxes.Requests().empty()) << criticalBoxes.Requests().front().text;

    // Excluded or done upgrades are no candidates.
    CAiDataStore::Instance().AddUnitUpgradeTechTreeEntry(clan->GetName(), 9);
    // The last row's settings still apply, 60 with four possible units. With 9 excluded the choice
    // falls on 10, and once that is finished no candidate is left and the result is 0.
    EXPECT_EQ(military->ChooseResearch(), 10u);
    clan->AddUnitUpgrade(10);
    clan->FinishUnitUpgrade(10);
    EXPECT_EQ(military->ChooseResearch(), 0u);
}

TEST_F(AiMilitaryTest, DemonicDecisionTopsUpGoodsAndKeepsItsUpgradeFlagsUntilANewContractorOrTheMapsEnd) {
    CAiClan* clan = NewAiProdClan("Demons", kAiProdDemon);
    // Both amounts start below what the demons are topped up to, so the decision has to raise
    // them: good 1 from 400 to 2000 and good 4 from 300 to 1000.
    clan->SetGood(1, 400);
    clan->SetGood(4, 300);
    std::unique_ptr<CAiMilitaryBuilding> military = NewMilitary(*clan);
    military->GetTree()->FindEntry(kAiProdDemonMain, 0)->Number = 1;
    CGdBuilding* other = AiProdBuild(kAiProdDemonOther, *clan);
    // The finished upgrade is on another building than the main one. Decide finds it there and
    // sets the flag.
    Upgrades(*other).AddFinishedUpgrade(58, *other);
    military->Decide();
    EXPECT_EQ(clan->GetGoodAmount(1), 2000u);
    EXPECT_EQ(clan->GetGoodAmount(4), 1000u);
    EXPECT_TRUE(CAiMilitaryBuilding::Demonic().L58);

    // The flag outlives the upgrade and serves every clan, until a contractor is made new.
    Upgrades(*other).RemoveUpgrade(58);
    military->Decide();
    EXPECT_TRUE(CAiMilitaryBuilding::Demonic().L58);
    // Constructing any contractor resets the shared flags, including those the older contractor
    // had set and would still be using.
    CAiMilitaryBuilding fresh(AiProdRef(*clan));
    EXPECT_FALSE(CAiMilitaryBuilding::Demonic().L58);

    // The map's end clears it as well: a loaded game's contractors are not made new.
    Upgrades(*other).AddFinishedUpgrade(58, *other);
    military->Decide();
    ASSERT_TRUE(CAiMilitaryBuilding::Demonic().L58);
    // The contractor goes before the world and the data store are cleared, so it does not outlive
    // the clan it refers to.
    military.reset();
    Admin().Clear();
    CAiDataStore::DestroyInstance();
    EXPECT_FALSE(CAiMilitaryBuilding::Demonic().L58);
}

TEST_F(AiMilitaryTest, RecordsOfVersionThreeAndTheSkippedOlderLayouts) {
    CAiClan* clan = NewAiProdClan();
    const CGdEntityRef ref = AiProdRef(*clan);
    std::unique_ptr<CAiMilitaryBuilding> military = NewMilitary(*clan);
    // Strategy 4 is not among the values the constructor draws, so finding it after loading proves
    // that it was read and not drawn anew.
    military->SetStrategy(4);
    CBaseMemoryStreamOutput out;
    military->Save(out, 2, nullptr);
    const std::string saved = AiProdBytes(out);
    // The base part comes first, version 2 with three numbers of 0, then version 3 and the
    // strategy. That makes 1 + 12 + 1 + 4 = 18 bytes.
    ASSERT_EQ(saved.substr(0, 18), FmtBlobWriter().U8(2).U32(0).U32(0).U32(0).U8(3).U32(4).Data());
    {
        CBaseMemoryStreamInput in(saved.data(), uint32_t(saved.size()), false);
        CAiMilitaryBuilding loaded(ref, in, 2, nullptr);
        EXPECT_EQ(*in.BytesLeft(), 0u);
        EXPECT_EQ(loaded.GetStrategy(), 4u);
        EXPECT_EQ(loaded.GetName(), "");
        loaded.Rebuild();  // a current record keeps its tree
        std::string expected = MilitaryDumpText(*military);
        // The name is not part of the record, so a loaded contractor has an empty one. The 14
        // characters of "Name: Military" are cut to the bare label to make the two dumps
        // comparable.
        expected.replace(expected.find("Name: Military"), 14, "Name: ");
        std::string text = MilitaryDumpText(loaded);
        EXPECT_EQ(text.substr(text.find("\n# CAiBuildingContractor #")), expected.substr(expected.find("\n# CAiBuildingContractor #")));
    }
    // Version 2 and 1 layouts are read and dropped; the contractor has no tree until it is rebuilt.
    const std::string chain = FmtBlobWriter().U32(1).U32(7).U32(0).U32(1).U32(8).U32(1).U32(5).Data();
    const std::string pairs = FmtBlobWriter().U32(1).U32(3).U32(4).Data();
    const std::string base = FmtBlobWriter().U8(2).U32(0).U32(0).U32(0).Data();
    for (const std::string& record : {base + FmtBlobWriter().U8(2).Data() + pairs + chain,
                                      base + FmtBlobWriter().U8(1).Data() + pairs + pairs + chain +
                                          FmtBlobWriter().U32(9).Data()}) {
        CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
        CAiMilitaryBuilding old(ref, in, 2, nullptr);
        // Dropped data must still be read to its last byte, or the next record in a save game
        // would start in the wrong place.
        EXPECT_EQ(*in.BytesLeft(), 0u);
        EXPECT_EQ(old.GetTree(), nullptr);
        // Between loading and the rebuild there is no tree, and a decision has to cope with that
        // by returning an empty plan.
        EXPECT_EQ(old.Decide(), MilitaryPlan());
        // After loading, both are rebuilt from the database.
        old.Rebuild();
        ASSERT_NE(old.GetBranchingTree(), nullptr);
        // The trunk ends at the upgrade. Unlike the fixture's helper, the rebuild leaves the
        // temple out here.
        EXPECT_EQ(TrunkIds(old).front(), (std::vector<uint32_t>{kAiProdMain, kAiProdHall, kAiProdHallUpgrade}));
    }
}

TEST_F(AiMilitaryTest, RebuildFromAFlatTreeCopiesKeptEntriesByKey) {
    CAiClan* clan = NewAiProdClan();
    // Three entries, each with id, parameter, rank, number and number in build after a leading
    // byte. The hall has real counts, the tower's rank of 0xFFFFFFFF makes it inactive, and 999
    // has no building in the database.
    const std::string flat = FmtBlobWriter().U8(2).U32(3)
                                 .U8(1).U32(kAiProdHall).U32(0).U32(7).U32(2).U32(1)
                                 .U8(1).U32(kAiProdTower).U32(0).U32(0xFFFFFFFF).U32(0).U32(0)
                                 .U8(1).U32(999).U32(0).U32(5).U32(1).U32(0).Data();
    // The base part in version 1 with a flat tree, followed by a military part in version 1 whose
    // lists are all empty.
    const std::string record = FmtBlobWriter().U8(1).U32(1).U32(1).U32(1).Data() + flat +
                               FmtBlobWriter().U8(1).U32(0).U32(0).U32(0).U32(0).Data();
    CBaseMemoryStreamInput in(record.data(), uint32_t(record.size()), false);
    CAiMilitaryBuilding military(AiProdRef(*clan), in, 2, nullptr);
    EXPECT_EQ(*in.BytesLeft(), 0u);
    // The flat tree has been read but has no trunks, so the branching tree stays null until the
    // rebuild replaces it.
    EXPECT_EQ(military.GetBranchingTree(), nullptr);
    military.Rebuild();
    ASSERT_NE(military.GetBranchingTree(), nullptr);
    const CAiTechTreeBranching& tree = *military.GetBranchingTree();
    const auto hall = tree.GetBranchEntry(kAiProdHall, 0);
    // Rank 7, number 2 and 1 in build come from the record, while the unit below comes from the
    // database, which a flat tree knows nothing about.
    EXPECT_EQ(hall.Rank, 7u);
    EXPECT_EQ(hall.Number, 2u);
    EXPECT_EQ(hall.InBuild, 1u);
    EXPECT_EQ(hall.UnitId, kAiProdHallUnit);
    // The inactive rank is carried over too. That is why the second trunk below ends at the main
    // building.
    EXPECT_FALSE(tree.IsActive(kAiProdTower, 0));
    EXPECT_FALSE(tree.Contains(999, 0));
    // The temple, a special building, is not allowed outside game mode 3.
    EXPECT_EQ(TrunkIds(military),
              (std::vector<std::vector<uint32_t>>{{kAiProdMain, kAiProdHall, kAiProdHallUpgrade}, {kAiProdMain}}));
}

TEST_F(AiMilitaryTest, AddEntrySplicesANewKeyBehindItsParent) {
    CAiClan* clan = NewAiProdClan();
    std::unique_ptr<CAiMilitaryBuilding> military = NewMilitary(*clan);
    // Removing the key also cuts it out of its trunk, which leaves the main building there for the
    // new entry to follow.
    military->GetTree()->RemoveEntry(kAiProdTower, 0);
    EXPECT_EQ(TrunkIds(*military).back(), (std::vector<uint32_t>{kAiProdMain}));
    military->AddEntry(kAiProdTower, 0, 3);
    EXPECT_TRUE(military->GetTree()->IsActive(kAiProdTower, 0));
    EXPECT_EQ(military->GetTree()->GetEntry(kAiProdTower, 0).Rank, 3u);
    EXPECT_EQ(TrunkIds(*military).back(), (std::vector<uint32_t>{kAiProdMain, kAiProdTower}));
    // A key with children in the database goes in front of them, and reopens a finished trunk.
    military->GetTree()->RemoveEntry(kAiProdHall, 0);
    // A trunk without the main building or the hall: the hall's parent is not in it, so only its
    // child, the upgrade, can show where the hall belongs.
    MilitaryTrunk loose;
    loose.State = MilitaryTrunk::STATE_FINISHED;
    loose.Steps = {{kAiProdHallUpgrade, 1}, {kAiProdTemple, 0}};
    military->GetBranchingTree()->Trunks().push_back(loose);
    military->AddEntry(kAiProdHall, 0, 2);
    const MilitaryTrunk& spliced = military->GetBranchingTree()->Trunks().back();
    EXPECT_EQ(TrunkIds(*military).back(), (std::vector<uint32_t>{kAiProdHall, kAiProdHallUpgrade, kAiProdTemple}));
    // The new first step is not built yet, so the trunk can no longer count as finished.
    EXPECT_EQ(spliced.State, uint32_t(MilitaryTrunk::STATE_BEGUN));
    // Resource buildings belong to another contractor; ids without a record are left out.
    military->AddEntry(kAiProdStone, 0, 1);
    military->AddEntry(4444, 0, 1);
    EXPECT_FALSE(military->GetTree()->Contains(kAiProdStone, 0));
    EXPECT_FALSE(military->GetTree()->Contains(4444, 0));
}
