/*
 * Checks how CAiUnitProduction chooses what a computer clan trains next and how it keeps that
 * choice. It reads a weighted unit list from the race's file, and Decide then writes at most one
 * order from the clan's workers, the blackboard, the possible units and a random draw. The
 * fixture's helper prepares a clan with barracks; the tests change its figures, call Decide and
 * read the order back. Figure events keep the list's counts and the pending orders up to date, and
 * all of this goes into a record whose versions are tested byte by byte. Scoring functions are
 * static and are tested on bare numbers.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "AiProductionTestKit.h"
#include "AiUnitProduction.h"
#include "GdCommands.h"
#include "GdRandomGenerator.h"

namespace {

using UnitEntry = CAiUnitProduction::Entry;
using UnitList = std::map<uint32_t, UnitEntry>;

class AiUnitProductionTest : public AiProductionTest {
protected:
    // A clan with its barracks (worker 69, warrior 100, titan 80 and more) standing, `workers` workers and
    // room for them; 4 workers are just enough when the map has no resources.
    CAiClan* UnitProductionClan(uint16_t workers = 4, uint32_t race = kAiProdRace) {
        CAiClan* clan = NewAiProdClan("Builders", race);
        // Changes the clan's counter only; the helper creates no worker figures.
        clan->AddWorkerCount(workers);
        clan->SetWorkerLimit(100);
        barracks = AiProdBuild(kAiProdDefense, *clan);
        // Must come after the barracks are built, so that the refresh takes in the units they
        // offer.
        clan->GetBlackboard()->UpdatePossibleUnits();
        return clan;
    }
    // The generator is shared, so seeding it here fixes the draw that the next Decide makes.
    static void UnitProductionSeed(uint32_t seed) {
        CGdRandomGenerator::GetInstance().GetRandom().Seed(seed);
    }
    // Draws from a copy, which leaves the shared generator where it was: the following Decide gets
    // the same number that the test has just seen.
    static uint16_t UnitProductionNextDraw() {
        CGtRandom copy = CGdRandomGenerator::GetInstance().GetRandom();
        return copy.Next(100);
    }

    // The building of the latest UnitProductionClan call, null before it. Its ID is what a unit
    // order names as its parameter.
    CGdBuilding* barracks = nullptr;
};

std::string UnitProductionBytes(const CAiUnitProduction& production) {
    CBaseMemoryStreamOutput out;
    production.Save(out, 2, nullptr);
    return AiProdBytes(out);
}

}  // namespace

// Races without a list, here 4, 7 and 0, get an empty path, while races 8 and 9 read from the
// add-ons' folders.
TEST(AiUnitProductionPathTest, EachRaceReadsItsOwnList) {
    const struct {
        uint32_t race;
        const char* path;
    } cases[] = {
        {1, "base\\data\\AI\\RealmUnits.xml"},
        {2, "base\\data\\AI\\ClanUnits.xml"},
        {3, "base\\data\\AI\\PactUnits.xml"},
        {5, "base\\data\\AI\\UndeadUnits.xml"},
        {6, "base\\data\\AI\\BeastUnits.xml"},
        {8, "addon1\\data\\AI\\ZirazodUnits.xml"},
        {9, "addon2\\data\\AI\\DemonicUnits.xml"},
        {4, ""},
        {7, ""},
        {0, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(CAiUnitProduction::UnitListPath(c.race), c.path) << c.race;
}

TEST_F(AiUnitProductionTest, TheUnitListComesFromTheFirstListElement) {
    Write(
        "base/data/AI/RealmUnits.xml",
        "<Units><Other><Unit Weight=\"9\" Id=\"301\"/></Other>\n"
        "  <Group><List>\n"
        "    <Unit Weight=\"3\" Id=\"100\"/>\n"
        "    <Unit Weight=\"0\" Id=\"101\"/>\n"  // no weight
        "    <Unit Weight=\"2\" Id=\"0\"/>\n"
        "    <Unit Weight=\"2\"/>\n"
        "    <!-- a worker of each race -->\n"
        "    <Unit Weight=\"5\" Id=\"69\"/><Unit Weight=\"5\" Id=\"82\"/><Unit Weight=\"5\" Id=\"83\"/>\n"
        "    <Unit Weight=\"5\" Id=\"125\"/><Unit Weight=\"5\" Id=\"126\"/><Unit Weight=\"5\" Id=\"158\"/>\n"
        "    <Unit Weight=\"5\" Id=\"188\"/>\n"
        "    <Unit Weight=\"4\" Id=\"300\"/>\n"
        "    <Unit Weight=\"7\" Id=\"100\"/>\n"  // a later id wins
        "  </List></Group>\n"
        "  <List><Unit Weight=\"1\" Id=\"302\"/></List>\n"
        "</Units>\n");
    CAiClan* clan = NewAiProdClan();
    // The constructor reads the race's list at once, so the file has to be written before this
    // line.
    CAiUnitProduction production(AiProdRef(*clan));
    // Only the first List counts, even nested in a Group; units in Other and in the second List
    // are ignored. Entries without weight or id and the workers are dropped, and unit 100 ends
    // with weight 7, not 3. The second number is the count of units, which starts at 0.
    EXPECT_EQ(production.GetUnitList(), (UnitList{{100, {7, 0}}, {300, {4, 0}}}));

    // A file that does not load leaves the list.
    Write("base/data/AI/RealmUnits.xml", "<Units><List>");
    // The broken file yields false, and the two entries read before stay usable.
    EXPECT_FALSE(production.LoadUnitList());
    EXPECT_EQ(production.GetUnitList().size(), 2u);

    Write("addon2/data/AI/DemonicUnits.xml", "<List><Unit Weight=\"2\" Id=\"190\"/></List>");
    CAiClan* demons = NewAiProdClan("Demons", kAiProdDemon);
    CAiUnitProduction demonic(AiProdRef(*demons));
    EXPECT_EQ(demonic.GetUnitList(), (UnitList{{190, {2, 0}}}));
}

TEST_F(AiUnitProductionTest, WorkersAreEnoughFromFourAndEvenUnlessModeTwoSparesOddCounts) {
    // Standing and queued workers are added up: 2 + 2 = 4 is enough, 3 + 2 = 5 is odd and is not,
    // and neither is 6 + 1 = 7 outside mode 2.
    const struct {
        uint16_t workers, queued;
        uint8_t mode, flag;
        bool enough;
    } cases[] = {
        {4, 0, 1, 0, true},  {3, 0, 1, 0, false}, {2, 0, 1, 0, false},
        {3, 2, 1, 0, false}, {2, 2, 1, 0, true},  {5, 0, 1, 0, false},  // odd
        {5, 0, 2, 0, true},  {5, 0, 2, 1, false},  // mode 2 spares odd counts unless its flag is 1
        {3, 0, 2, 2, false},                       // ... but not below 4
        {5, 0, 3, 2, false}, {6, 1, 0, 0, false},
    };
    for (const auto& c : cases) {
        SetGameLogic(c.mode, c.flag);
        // Each case gets a clan of its own, because the counts are added to what a clan already
        // has.
        CAiClan* clan = NewAiProdClan("Workers" + std::to_string(c.workers) + std::to_string(c.mode));
        clan->AddWorkerCount(c.workers);
        clan->AddWorkerCountQueue(c.queued);
        const CAiUnitProduction production(AiProdRef(*clan));
        EXPECT_EQ(production.HasEnoughWorkers(), c.enough)
            << c.workers << "+" << c.queued << " mode " << int(c.mode) << " flag " << int(c.flag);
    }
}

// Need 2 means many workers are wanted, 1 a few and 0 none. Each group of cases sits on both sides
// of a border, so a rounding change by one worker fails.
TEST_F(AiUnitProductionTest, WorkerNeedFollowsTheBasesResources) {
    // The Realm ranks three goods: at least 12 workers are the target.
    const struct {
        // With 20 deposits the upper bound is 20 * 4 / 3 = 26 in whole numbers: 25 workers still
        // give need 1, 26 give 0. A limit of 4 does not push the bound below the target of 12, so
        // there the need falls from 2 at 11 workers straight to 0 at 12.
        int32_t deposits;
        uint16_t limit, workers;
        uint32_t need;
    } cases[] = {
        {20, 100, 15, 2}, {20, 100, 16, 1}, {20, 100, 25, 1}, {20, 100, 26, 0},  // upper 26
        {20, 21, 21, 1},  {20, 21, 22, 0},                                       // limit 21, rounded up to 22
        {21, 100, 27, 1}, {21, 100, 28, 0},                                      // 21 * 4 / 3 = 28
        {21, 22, 21, 1},  {21, 22, 22, 0},                                       // target 21 rounds up to 22
        {0, 100, 11, 2},  {0, 100, 12, 1},  {0, 100, 15, 1},  {0, 100, 16, 0},   // target 12, upper 16
        {0, 4, 11, 2},    {0, 4, 12, 0},
    };
    CAiClan* clan = NewAiProdClan();
    // Guards the premise of the table, since its target of 12 goes with three ranked goods.
    ASSERT_EQ(clan->GetBlackboard()->GetRanksGood().size(), 3u);
    const CAiUnitProduction production(AiProdRef(*clan));
    for (const auto& c : cases) {
        // Splits the deposits over two goods, 21 into 10 and 11, so the expected need only comes
        // out if the counts are summed.
        clan->GetBlackboard()->BaseResourceCounts = {{1, c.deposits / 2}, {4, c.deposits - c.deposits / 2}};
        clan->SetWorkerLimit(c.limit);
        // The clan is reused for every case, so its count goes back to 0 before the new one is
        // added.
        clan->DecWorkerCount(clan->GetWorkerCount());
        clan->AddWorkerCount(c.workers);
        EXPECT_EQ(production.GetWorkerNeed(), c.need) << c.deposits << " " << c.limit << " " << c.workers;
    }
}

TEST_F(AiUnitProductionTest, TooFewWorkersOrderAWorkerUrgentlyOverAPendingOrder) {
    CAiClan* clan = UnitProductionClan(3);
    CAiUnitProduction production(AiProdRef(*clan));
    // An order holds its type, the unit, the producing building and a rank. This one has rank 1
    // and a made-up building 5, so the fields checked below must come from Decide.
    production.SetOrder(1, 100, 5, 1);
    production.Decide();
    EXPECT_EQ(production.GetType(), 1u);
    EXPECT_EQ(production.GetToBeBuild(), uint32_t(kWorkerUnit));
    EXPECT_EQ(production.GetParameter(), barracks->GetID());
    // An urgent worker order carries rank 2, above the pending order's 1.
    EXPECT_EQ(production.GetRank(), 2u);

    // No room for one more worker: the order is only cleared.
    clan->SetWorkerLimit(3);
    production.Decide();
    EXPECT_FALSE(production.HasOrder());
    // Clearing has to reset the other fields too, not just the unit.
    EXPECT_EQ(production.GetType() + production.GetParameter() + production.GetRank(), 0u);
}

TEST_F(AiUnitProductionTest, WorkerOrderOddsFollowTheDraw) {
    // 4 workers of a target of 12: many wanted. a = 50, 40 with several possible units and under 10
    // warriors (always here), 35 in game mode 1, 10 with blackboard flag 2.
    const struct {
        uint8_t mode;
        bool fewWorkersFlag;
        // An order is expected when the draw is below this number: with 40, a draw of 39 orders a
        // worker and a draw of 40 does not.
        uint16_t odds;
    } cases[] = {{0, false, 40}, {1, false, 35}, {1, true, 10}, {2, true, 10}};
    for (const auto& c : cases) {
        SetGameLogic(c.mode, 0);
        CAiClan* clan = UnitProductionClan();
        clan->GetBlackboard()->SetFlag(3, 0);  // no unit orders: only the worker rule writes one
        clan->GetBlackboard()->SetFlag(2, c.fewWorkersFlag ? 1 : 0);
        CAiUnitProduction production(AiProdRef(*clan));
        // Having more than one possible unit is what lowers the odds from 50 to 40, so the table
        // would not fit without it.
        ASSERT_GT(clan->GetBlackboard()->PossibleUnits.size(), 1u);
        ASSERT_EQ(production.GetWorkerNeed(), 2u);
        int ordered = 0;
        for (uint32_t seed = 1; seed <= 40; ++seed) {
            UnitProductionSeed(seed * 97);
            // Has to be read before Decide, which moves the shared generator on.
            const uint16_t x = UnitProductionNextDraw();
            // Without this, a worker order from an earlier seed could be taken for the result of
            // the current draw.
            production.ClearOrder();
            production.Decide();
            EXPECT_EQ(production.GetToBeBuild() == kWorkerUnit, x < c.odds) << int(c.mode) << " draw " << x;
            ordered += production.HasOrder();
        }
        // Makes sure that at least one of the 40 draws fell below the odds; otherwise the loop
        // would pass without having seen a worker order.
        EXPECT_GT(ordered, 0) << int(c.mode);
        // The next round creates a clan with the same tag and new barracks, so the entities of
        // this one are cleared first.
        Admin().Clear();
    }
}

// The share score is the percentage a unit should have by weight minus the percentage it has by
// count. Weight 1 of 4 with 3 of 10 units gives 25 - 30 = -5, and weight 3 of 4 gives 75 - 30 =
// 45.
TEST(AiUnitProductionScoreTest, ShareAndRoles) {
    EXPECT_FLOAT_EQ(CAiUnitProduction::ShareScore(1, 4, 3, 10), -5.0f);
    EXPECT_FLOAT_EQ(CAiUnitProduction::ShareScore(3, 4, 3, 10), 45.0f);
    EXPECT_EQ(CAiUnitProduction::ShareScore(3, 4, 0, 0), 0.0f) << "no units yet";
    EXPECT_FLOAT_EQ(CAiUnitProduction::ShareScore(1, 3, 0, 7), 100.0f / 3.0f);

    using Store = CAiDataStore;
    const float none = CAiUnitProduction::kNoScore;
    // An airborn unit gets no score unless it also has the ranged spell role, airborn is set, or
    // anti is set and it has ability 101 or 102. A match with a set flag turns 20 into 15, and
    // matching both does so only once. The value -1 has every role bit set but must be read as
    // unknown, which leaves the score alone.
    const struct {
        int32_t roles;
        bool anti, airborn;
        float score;
    } cases[] = {
        {0, false, false, 20.0f},
        {Store::ROLE_AIRBORN, false, false, none},
        {Store::ROLE_AIRBORN | Store::ROLE_RANGED_SPELL, false, false, 20.0f},
        {Store::ROLE_AIRBORN, false, true, 15.0f},
        {Store::ROLE_RANGED_SPELL, false, true, 15.0f},
        {Store::ROLE_AIRBORN | Store::ROLE_ABILITY101, true, false, 15.0f},  // anti units fly too
        {Store::ROLE_AIRBORN | Store::ROLE_ABILITY102, true, true, 15.0f},   // once only
        {Store::ROLE_AIRBORN | Store::ROLE_ABILITY102, false, false, none},
        {Store::ROLE_ABILITY101, false, false, 20.0f},
        {Store::ROLE_AIRBORN, true, false, none},
        {-1, false, false, 20.0f},  // no roles known
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(CAiUnitProduction::RoleScore(20.0f, c.roles, c.anti, c.airborn), c.score)
            << c.roles << " " << c.anti << " " << c.airborn;

    // Having exactly what is needed is enough: 50 of 50 is not lacking, 49 of 50 is. With a base
    // of 100 and 49 at hand, a need of 99 still passes and a need of 100 does not.
    const int32_t base = 100;
    EXPECT_FALSE(CAiUnitProduction::IsGoodLacking(50, 50, nullptr));
    EXPECT_TRUE(CAiUnitProduction::IsGoodLacking(50, 49, nullptr));
    EXPECT_FALSE(CAiUnitProduction::IsGoodLacking(99, 49, &base));
    EXPECT_TRUE(CAiUnitProduction::IsGoodLacking(100, 49, &base));
}

TEST_F(AiUnitProductionTest, TheLaggingUnitIsChosenAndATitanOutranksIt) {
    // A hundred workers are an even count and far above the upper bound of 16 that holds without
    // deposits, so neither worker rule can write an order.
    CAiClan* clan = UnitProductionClan(100);
    CAiBlackboard& board = *clan->GetBlackboard();
    clan->AddWarriorLimit(100);
    CAiUnitProduction production(AiProdRef(*clan));
    // Workers are plenty: no worker order whatever the draw.
    board.BaseResourceCounts.clear();
    // The barracks offer the worker, the warrior, the titan and the special unit. The warriors have their
    // share; the special unit, met for the first time, joins the list with weight 1 and lags behind.
    production.UnitList() = {{kWarriorUnit, {1, 5}}};
    // Flag 1 keeps the titan out of the choice, so that the plain units compete by share alone.
    production.SetTitanFlag(1);
    production.Decide();
    // Both weights are 1, so each unit should make up 50 percent. The warriors are 5 of 5 units
    // and score 50 - 100 = -50, the special unit scores 50 - 0 = 50.
    EXPECT_EQ(production.GetToBeBuild(), uint32_t(kSpecialUnit));
    EXPECT_EQ(production.GetRank(), 1u);
    EXPECT_EQ(production.GetParameter(), barracks->GetID());
    EXPECT_EQ(production.GetUnitList(), (UnitList{{kWarriorUnit, {1, 5}}, {kSpecialUnit, {1, 0}}}));
    // Turns the shares around: the special unit now has 20 of 25 and scores 50 - 80 = -30, the
    // warriors 50 - 20 = 30.
    production.UnitList()[kSpecialUnit].Count = 20;
    production.ClearOrder();
    production.Decide();
    EXPECT_EQ(production.GetToBeBuild(), uint32_t(kWarriorUnit));

    // Without blackboard flag 3 a plain unit is not ordered.
    board.SetFlag(3, 0);
    production.ClearOrder();
    production.Decide();
    EXPECT_FALSE(production.HasOrder());

    // A titan with its goods at hand outranks every share, with rank 2.
    production.SetTitanFlag(0);
    // Blackboard flag 3 is still 0 here, so the titan order does not depend on it.
    production.Decide();
    EXPECT_EQ(production.GetToBeBuild(), uint32_t(kTitanUnit));
    EXPECT_EQ(production.GetRank(), 2u);
    // Not while a titan is out.
    production.ClearOrder();
    // This is the clan's own mark, apart from the production's titan flag, which stays 0; either
    // of them is enough to hold the titan back.
    clan->SetTitanActive(1);
    // Plain units are allowed again, so that an order is still expected, just not for a titan.
    board.SetFlag(3, 1);
    production.Decide();
    EXPECT_NE(production.GetToBeBuild(), uint32_t(kTitanUnit));
    EXPECT_TRUE(production.HasOrder());

    // A full queue in the producing building ends the choice.
    production.ClearOrder();
    // Plenty of gold, so that filling the queue does not fail on the price.
    clan->SetGood(kGold, 100000);
    for (size_t i = 0; i < CAiUnitProduction::kQueueLimit; ++i)
        ASSERT_TRUE(Production(*barracks).ProduceUnit(CResUnitID(kWarriorUnit, 2), 0)) << i;
    production.Decide();
    EXPECT_FALSE(production.HasOrder());
}

// The events are passed in by hand. An order raises the pending number, and the figure's arrival
// turns one pending order into one counted unit: two orders and one arrival leave 1 and 1.
TEST_F(AiUnitProductionTest, FigureEventsCountUnitsAndPendingOrders) {
    CAiClan* clan = UnitProductionClan();
    CAiUnitProduction production(AiProdRef(*clan));
    production.UnitList() = {{kWarriorUnit, {2, 0}}};
    production.OnUnitOrdered(kWarriorUnit);
    production.OnUnitOrdered(kWarriorUnit);
    CGdFigure* warrior = NewFigure(kWarriorUnit, 2, clan->GetID());
    production.OnFigureAdded(*warrior);
    EXPECT_EQ(production.GetUnitList().at(kWarriorUnit).Count, 1u);
    EXPECT_EQ(production.GetPending().at(kWarriorUnit), 1u);
    // The answer is true only for the removed titan below, not for a plain unit. The second
    // removal of the same figure checks that the count stops at 0 instead of wrapping around.
    EXPECT_FALSE(production.OnFigureRemoved(*warrior));
    EXPECT_FALSE(production.OnFigureRemoved(*warrior));
    EXPECT_EQ(production.GetUnitList().at(kWarriorUnit).Count, 0u) << "never below 0";

    production.SetTitanFlag(1);
    CGdFigure* titan = NewFigure(kTitanUnit, 2, clan->GetID());
    // Losing the titan also resets the flag, which makes a titan order possible again.
    EXPECT_TRUE(production.OnFigureRemoved(*titan));
    EXPECT_EQ(production.GetTitanFlag(), 0u);
}

TEST_F(AiUnitProductionTest, RecordsOfVersionsTwoAndOne) {
    CAiClan* clan = NewAiProdClan();
    CAiUnitProduction production(AiProdRef(*clan));
    production.SetOrder(1, 100, 9, 2);
    production.UnitList() = {{100, {3, 1}}, {300, {4, 0}}};
    production.OnUnitOrdered(300);
    production.SetTitanFlag(1);
    const std::string bytes = UnitProductionBytes(production);
    // Numbers are 32 bits wide with the low byte first, so unit 300 is 2c 01 00 00. List entries
    // hold id, weight and count, pending entries id and number. The explicit lengths are needed
    // because the strings contain zero bytes, at which they would otherwise end.
    const std::string tail = std::string("\x02", 1) +                               // version
                             std::string("\x02\0\0\0", 4) +                         // list
                             std::string("\x64\0\0\0\x03\0\0\0\x01\0\0\0", 12) +    //
                             std::string("\x2c\x01\0\0\x04\0\0\0\0\0\0\0", 12) +    //
                             std::string("\x01\0\0\0\x2c\x01\0\0\x01\0\0\0", 12) +  // pending
                             std::string("\x01\0\0\0", 4);                          // titan flag
    ASSERT_EQ(bytes.size(), 17 + tail.size());
    // The order lies in the 17 bytes before the tail; it is checked by the round trip below, not
    // byte by byte.
    EXPECT_EQ(bytes.substr(17), tail);

    CBaseMemoryStreamInput in(bytes.data(), uint32_t(bytes.size()), false);
    const CAiUnitProduction loaded(AiProdRef(*clan), in, 2, nullptr);
    EXPECT_EQ(*in.BytesLeft(), 0u);
    // Saving the loaded object again must give the same bytes, which covers every field in the
    // record without naming each one.
    EXPECT_EQ(UnitProductionBytes(loaded), bytes);
    CBaseChecksum32 a, b;
    production.Crc(a);
    loaded.Crc(b);
    EXPECT_EQ(a.GetRegister(), b.GetRegister());

    // Version 1: a list of pairs first, read and dropped.
    const std::string old = bytes.substr(0, 17) + '\x01' + std::string("\x02\0\0\0", 4) +
                            std::string(16, '\x07') + tail.substr(1);
    // The dropped list is a count of 2 and two pairs of 32-bit numbers, 2 * 8 = 16 filler bytes.
    // Behind it follows the tail of version 2 without its version byte.
    CBaseMemoryStreamInput oldIn(old.data(), uint32_t(old.size()), false);
    const CAiUnitProduction fromOld(AiProdRef(*clan), oldIn, 2, nullptr);
    EXPECT_EQ(*oldIn.BytesLeft(), 0u);
    // Saving writes version 2 again, so an old record comes out equal to the new one and no filler
    // has slipped into the list.
    EXPECT_EQ(UnitProductionBytes(fromOld), bytes);

    // Another version reads nothing after its byte.
    const std::string other = bytes.substr(0, 17) + '\x03' + tail.substr(1);
    CBaseMemoryStreamInput otherIn(other.data(), uint32_t(other.size()), false);
    const CAiUnitProduction fromOther(AiProdRef(*clan), otherIn, 2, nullptr);
    // Everything behind the version byte is left, so the list is empty, but the order was read
    // from the bytes before it and still names unit 100.
    EXPECT_EQ(*otherIn.BytesLeft(), tail.size() - 1);
    EXPECT_TRUE(fromOther.GetUnitList().empty());
    EXPECT_EQ(fromOther.GetToBeBuild(), 100u);
}

TEST_F(AiUnitProductionTest, GameModeThreeSpawnsTheAvatarAtTheSpecialBuilding) {
    SetGameLogic(3, 0);
    CAiClan* clan = NewAiProdClan();
    // Four workers are just enough, so no worker order takes the place of the pending one.
    clan->AddWorkerCount(4);
    clan->SetGood(5, 1000);
    CAiUnitProduction production(AiProdRef(*clan));
    // Without the special building an order stays pending.
    production.SetOrder(1, kWarriorUnit, 7, 1);
    production.Decide();
    EXPECT_EQ(production.GetToBeBuild(), uint32_t(kWarriorUnit));

    // Placed directly and finished, so the upgrade that the temple requires plays no part here.
    const CGdBuilding* temple = AiProdBuild(kAiProdTemple, *clan);
    // Confirms that the spawn command is allowed at this building before Decide runs; if the order
    // remained afterwards, the cause would lie in the decision and not in the setup.
    ASSERT_TRUE(CGdCommands::CheckCmdSpawnAvatar(temple->GetID()));
    production.Decide();
    EXPECT_FALSE(production.HasOrder()) << "the spawn replaces the order";
}
