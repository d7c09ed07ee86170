/*
 * Checks how a player's counts, goods, buildings, upgrades, limits and levels change. The player
 * tests describe a start state in a TestPlayerRecord, let a PlayerWorld read a player from it and
 * then call the player's methods. What the player needs to know of its surroundings comes from
 * tables in that world: building flags and provided upgrades in world.buildings, main buildings
 * and resource goods in world.ai. A table has to be filled before the call that depends on it.
 * Several tests carry state from step to step, so their rows and statements cannot be reordered
 * freely.
 */
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "GdPlayerRules.h"
#include "GdPlayerTestKit.h"
#include "GtAttack.h"
#include "ResSharedFields.h"
#include "ResUnitID.h"
#include "TestResDatabaseFixture.h"

namespace {
// Together with a finished flag in world.buildings this separates the two conditions: the building
// counts as finished, yet it is not alive.
class DeadBuilding : public TagTestEntity {
public:
    DeadBuilding() : TagTestEntity(CATEGORY_BUILDING) {}
    bool IsAlive() const override { return false; }
};

// The world lives as long as one test, so players read for several table rows share it. That is
// why such tests count record.id upwards instead of reusing one id.
class PlayerEconomy : public testing::Test {
protected:
    CGdPlayer& Player(const TestPlayerRecord& record = {}) { return *world.ReadPlayer(record); }
    // A registered building with the given flags (1 finished, 2 RTS).
    uint32_t Building(uint32_t flags) {
        const uint32_t id = world.NewEntity(CGdEntity::CATEGORY_BUILDING)->GetID();
        // The flags are stored under the entity's id, so the entity has to be created first.
        world.buildings.flags[id] = flags;
        return id;
    }
    // Builds the requirements by writing them as a blob and loading that, since Load is how the
    // object gets its content. The types are building types, of which one is enough; the ids are
    // building upgrades, which are needed together. The stream reads from the writer's buffer, so
    // w must outlive the Load call.
    CResRequirements Requirements(std::vector<uint16_t> types, std::vector<uint16_t> ids) {
        FmtBlobWriter w;
        FmtRequirements{std::move(types), std::move(ids)}.Write(w);
        CBaseMemoryStreamInput in(w.Data().data(), uint32_t(w.Data().size()), false);
        CResRequirements requirements;
        requirements.Load(in);
        return requirements;
    }

    PlayerWorld world;
};
}  // namespace

TEST_F(PlayerEconomy, CountsWrapWhenAddedAndClampWhenTakenAway) {
    TestPlayerRecord record;
    record.warriorCount = 3;
    record.workerCount = 65535;
    record.warriorLimit = 40;
    record.specialUnitCount = 2;
    CGdPlayer& p = Player(record);
    struct Case {
        const char* name;
        std::function<void()> change;
        std::function<uint16_t()> value;
        uint16_t expected;
    };
    // The rows work on one player in order, and several start from what an earlier row left. The
    // third row adds 3 to the 0 workers left by the first and takes 5, which clamps to 0. The
    // limit goes 40, 40, 25, 25.
    const Case cases[] = {
        {"65535 + 1", [&] { p.AddWorkerCount(1); }, [&] { return p.GetWorkerCount(); }, 0},
        {"3 - 5", [&] { p.DecWarriorCount(5); }, [&] { return p.GetWarriorCount(); }, 0},
        {"worker 3 - 5", [&] { p.AddWorkerCount(3), p.DecWorkerCount(5); }, [&] { return p.GetWorkerCount(); }, 0},
        {"limit - 0", [&] { p.DecWarriorLimit(0); }, [&] { return p.GetWarriorLimit(); }, 40},
        {"limit - 15", [&] { p.DecWarriorLimit(15); }, [&] { return p.GetWarriorLimit(); }, 25},
        {"limit + 0", [&] { p.AddWarriorLimit(0); }, [&] { return p.GetWarriorLimit(); }, 25},
        {"queue + 7 - 2", [&] { p.AddWarriorCountQueue(7), p.DecWarriorCountQueue(2); },
         [&] { return p.GetWarriorCountQueue(); }, 5},
        {"worker queue - 1", [&] { p.DecWorkerCountQueue(1); }, [&] { return p.GetWorkerCountQueue(); }, 0},
        {"special + 1", [&] { p.AddSpecialUnitCount(1); }, [&] { return p.GetSpecialUnitCount(); }, 3},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(c.value(), c.expected) << c.name;
    }
    // The last row raised the special units from 2 to 3, which reaches the cap. Taking 9 from 3
    // then clamps to 0 instead of wrapping to 65530, which would leave the cap reached.
    EXPECT_TRUE(p.IsSpecialUnitCapReached());
    p.DecSpecialUnitCount(9);
    EXPECT_EQ(p.GetSpecialUnitCount(), 0);
    EXPECT_FALSE(p.IsSpecialUnitCapReached());
}

TEST_F(PlayerEconomy, GoodsAreTakenAndAddedOnlyWhenHeld) {
    TestPlayerRecord record;
    // Each entry is good id, amount and status. Good 4 has status 2, the bonus bit.
    record.goods = {{1, 10, 0}, {2, 11, 0}, {3, 0xFFFFFFFF, 0}, {4, 7, 2}};
    CGdPlayer& p = Player(record);
    // TakeGood returns what is left, not what was taken. Here 10 - 10 leaves 0, and the entry
    // stays in the list with amount 0.
    EXPECT_EQ(p.TakeGood(1, 10, 0, 0), 0u);
    EXPECT_EQ(p.GetGoods().at(1).Amount, 0u);
    EXPECT_EQ(p.TakeGood(2, 10, 5, 6), 1u);
    EXPECT_EQ(p.GetGoods().at(2).Amount, 1u);
    // 0xFFFFFFFF + 2 wraps to 1 in 32 bits: adding has no upper clamp.
    EXPECT_EQ(p.AddGood(3, 2), 1u);  // wraps
    // For a good without an entry both calls return 0, and neither creates one. SetGood is what
    // brings a new good in, as good 9 shows further down.
    EXPECT_EQ(p.TakeGood(9, 1, 0, 0), 0u);
    EXPECT_EQ(p.AddGood(9, 5), 0u);
    EXPECT_EQ(p.GetGoods().count(9), 0u);

    // Setting keeps the bonus bit of a good held and brings a new good in without it.
    p.SetGood(4, 20);
    p.SetGood(9, 5);
    EXPECT_EQ(p.GetGoods().at(4).Status, 2);
    EXPECT_EQ(p.GetGoods().at(9).Status, 0);
    EXPECT_EQ(p.AddGood(9, 5), 10u);
    // The record keeps good ids in one byte: 300 would be read back as 44.
    p.SetGood(300, 1);
    EXPECT_EQ(p.GetGoods().count(300), 0u);

    // The bonus adds a fifth, rounded down.
    EXPECT_EQ(p.ApplyGoodBonus(4, 7), 8u);
    EXPECT_EQ(p.ApplyGoodBonus(4, 4), 4u);
    // Good 9 is held without the bonus bit and good 8 is not held at all. Both return the amount
    // unchanged.
    EXPECT_EQ(p.ApplyGoodBonus(9, 7), 7u);
    EXPECT_EQ(p.ApplyGoodBonus(8, 7), 7u);
}

// The effective limit of a human player is the smaller of the record's warrior limit and the
// population cap. For a computer player, type 2, the cap is not applied and the bound is 100
// instead.
TEST_F(PlayerEconomy, EffectiveWarriorLimitFollowsThePopulationCap) {
    // Fraction 3 has building type 50 as its main building. The records below use the same two
    // numbers, otherwise no row would find a main building.
    world.ai.mainBuilding[3] = 50;
    struct Case {
        const char* name;
        uint8_t type;
        uint16_t limit;
        bool mainBuilding;
        std::vector<uint32_t> upgrades;
        uint16_t cap;
        uint16_t expected;
    };
    // With a main building the cap is 30 with none of the upgrades 28, 30 and 32, 50 with one, 70
    // with two and 80 with three, so the third adds only 10. Upgrades 11 and 29 add nothing.
    // Without the main building the cap stays at 30 even with the three upgrades done.
    const Case cases[] = {
        {"two cap upgrades", 1, 200, true, {28, 30, 11}, 70, 70},
        {"no main building", 1, 200, false, {28, 30, 32}, 30, 30},
        {"none done", 1, 200, true, {29}, 30, 30},
        {"one done", 1, 200, true, {32}, 50, 50},
        {"all three", 1, 200, true, {28, 30, 32}, 80, 80},
        {"limit below the cap", 1, 60, true, {28, 30, 32}, 80, 60},
        {"computer player", 2, 200, false, {}, 30, 100},
        {"computer below 100", 2, 90, false, {}, 30, 90},
    };
    uint32_t id = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPlayerRecord record;
        record.id = id++;
        record.type = c.type;
        record.fraction = 3;
        record.warriorLimit = c.limit;
        record.upgrades = c.upgrades;
        if (c.mainBuilding) record.buildings = {{50, {}}};
        if (c.mainBuilding) record.buildings[0].second = {7};  // a building not finished counts too
        CGdPlayer& p = Player(record);
        EXPECT_EQ(p.GetPopulationCap(), c.cap);
        EXPECT_EQ(p.GetEffectiveWarriorLimit(), c.expected);
    }
}

// A computer player is used so that the limit of 30 applies directly; a human without a main
// building would be held by the population cap. 20 units and 7 queued make 27, so 3 more fit and 4
// do not.
TEST_F(PlayerEconomy, FreeUnitSlotsCountUnitsAndQueue) {
    TestPlayerRecord record;
    record.type = 2;
    record.warriorLimit = 30;
    record.warriorCount = 20;
    record.warriorQueue = 7;
    CGdPlayer& p = Player(record);
    EXPECT_TRUE(p.HasFreeUnitSlots(3));
    EXPECT_FALSE(p.HasFreeUnitSlots(4));
    p.AddWarriorCount(65535);  // wraps to 19: the sum is not taken in 16 bits
    // 19 units and 7 queued make 26, and 4 more reach exactly 30, which is still allowed.
    EXPECT_TRUE(p.HasFreeUnitSlots(4));
}

// The multiplier goes by workers plus queued workers and rises at 20, 40 and 50. The pairs 15 + 5
// and 10 + 40 reach a step only if the queue is counted. The expected values are exact in a float,
// so comparing with EXPECT_EQ works.
TEST_F(PlayerEconomy, WorkerCostMultiplierGrowsWithWorkers) {
    struct Case {
        uint16_t workers, queued;
        float expected;
    };
    const Case cases[] = {{19, 0, 1.0f}, {15, 5, 1.5f}, {39, 0, 1.5f}, {40, 0, 2.0f},
                          {49, 0, 2.0f}, {50, 0, 2.5f}, {10, 40, 2.5f}};
    uint32_t id = 100;
    for (const Case& c : cases) {
        TestPlayerRecord record;
        record.id = id++;
        record.workerCount = c.workers;
        record.workerQueue = c.queued;
        EXPECT_EQ(Player(record).GetUnitCountMultiplier(), c.expected) << c.workers << " + " << c.queued;
    }
}

TEST_F(PlayerEconomy, GoodBonusFollowsFinishedLivingResourceBuildings) {
    // The key is building type and fraction, the value the good: type 60 gives good 4 for fraction
    // 3. The record's fraction must match.
    world.ai.resourceGood[{60, 3}] = 4;
    TestPlayerRecord record;
    record.fraction = 3;
    record.goods = {{4, 100, 0}};
    CGdPlayer& p = Player(record);
    const uint32_t unfinished = Building(IGdPlayerBuildings::BUILDING_RTS);
    auto* dead = world.Add(new DeadBuilding());
    // Flag 1 marks it finished, so being dead is the only thing that keeps it from giving the
    // bonus.
    world.buildings.flags[dead->GetID()] = 1;
    const uint32_t finished = Building(1);

    p.AddBuilding(unfinished, 60);
    p.AddBuilding(dead->GetID(), 60);
    EXPECT_EQ(p.ApplyGoodBonus(4, 7), 7u);
    // The first living and finished building of the type sets the bonus bit of good 4. When it is
    // removed the bit goes again, although the unfinished and the dead one are still listed.
    p.AddBuilding(finished, 60);
    EXPECT_EQ(p.GetGoods().at(4).Status, 2);
    EXPECT_EQ(p.ApplyGoodBonus(4, 7), 8u);
    p.RemoveBuilding(finished, 60);
    EXPECT_EQ(p.ApplyGoodBonus(4, 7), 7u);

    // A good the player does not hold is not brought in.
    world.ai.resourceGood[{61, 3}] = 5;
    p.AddBuilding(Building(1), 61);
    EXPECT_EQ(p.GetGoods().count(5), 0u);
}

TEST_F(PlayerEconomy, BuildingListKeepsEmptyTypes) {
    TestPlayerRecord record;
    record.buildings = {{17, {40}}};
    CGdPlayer& p = Player(record);
    // Asking for a building under a type without an entry answers false but leaves an empty entry
    // behind. So this call must come before the two checks below: types 17 and 77 make the count
    // of 2.
    EXPECT_FALSE(p.HasBuilding(9, 77));
    EXPECT_TRUE(p.HasBuildingType(77));
    EXPECT_EQ(p.GetBuildingTypeCount(), 2u);
    p.AddBuilding(41, 17);
    p.AddBuilding(5, 20);
    p.RemoveBuilding(40, 17);
    // Removing the last building of a type keeps its entry with an empty set. Only type 30, which
    // was never entered, has no set at all.
    p.RemoveBuilding(5, 20);
    p.RemoveBuilding(99, 30);  // no entry: none is made
    EXPECT_TRUE(p.HasBuilding(41, 17));
    EXPECT_EQ(p.GetBuildingSet(30), nullptr);
    std::set<uint32_t> all, ofType;
    p.GetAllBuildings(all);
    p.GetBuildingsOfType(ofType, 77);
    EXPECT_EQ(all, std::set<uint32_t>{41});
    EXPECT_TRUE(ofType.empty());

    // The empty entries are saved with count 0.
    record.buildings = {{17, {41}}, {20, {}}, {77, {}}};
    // Compares the saved player with a record of the three types 17, 20 and 77. An entry dropped
    // for being empty would change the result.
    EXPECT_EQ(Saved(p, 2), record.Write(9));
}

// The building types are alternatives and the upgrades are all required; an empty list counts as
// met. A type with an unfinished building fails just like a type without an entry.
TEST_F(PlayerEconomy, RequiredBuildingsNeedOneFinishedTypeAndEveryUpgrade) {
    TestPlayerRecord record;
    record.upgrades = {28, 30};
    CGdPlayer& p = Player(record);
    p.AddBuilding(Building(0), 1);  // A: not finished
    p.AddBuilding(Building(1), 2);  // B: finished
    struct Case {
        const char* name;
        std::vector<uint16_t> types, ids;
        bool expected;
    };
    const Case cases[] = {
        {"only B finished", {1, 2}, {}, true},         {"only A listed", {1}, {}, false},
        {"type without entry", {3}, {}, false},        {"upgrades done", {}, {28, 30}, true},
        {"one upgrade missing", {2}, {28, 29}, false}, {"neither list", {}, {}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.HasRequiredBuildings(Requirements(c.types, c.ids)), c.expected) << c.name;
}

TEST_F(PlayerEconomy, LosingTheLastRtsBuildingOfATypeCancelsOrders) {
    CGdPlayer& p = Player();
    const uint32_t producer = Building(1);
    // The first two share type 9 and carry both flags. The third is finished but lacks the RTS
    // flag, so losing it cancels nothing even though it is the last of type 12.
    const uint32_t first = Building(1 | 2), second = Building(1 | 2), npc = Building(1);
    p.AddBuilding(producer, 5);
    p.AddBuilding(first, 9);
    p.AddBuilding(second, 9);
    p.AddBuilding(npc, 12);

    p.RemoveBuilding(first, 9);  // the second still stands
    p.RemoveBuilding(npc, 12);   // not an RTS building
    p.RemoveBuilding(first, 9);  // no longer held
    EXPECT_TRUE(world.buildings.log.empty());
    p.RemoveBuilding(second, 9);
    // The lost building is out of the list: only the producer is asked.
    EXPECT_EQ(world.buildings.log, std::vector<std::string>{"building " + std::to_string(producer) + " 9"});
}

// An upgrade is given up only when no other building of the player provides it. The building
// passed in does not count as a provider of its own upgrade, as the second removal shows.
TEST_F(PlayerEconomy, BuildingUpgradeStaysWhileAnotherBuildingProvidesIt) {
    TestPlayerRecord record;
    record.upgrades = {28};
    CGdPlayer& p = Player(record);
    const uint32_t a = Building(1), b = Building(1);
    p.AddBuilding(a, 5);
    p.AddBuilding(b, 6);
    world.buildings.provides = {{a, 28}, {b, 28}};

    p.RemoveBuildingUpgrade(28, a);
    EXPECT_TRUE(p.IsBuildingUpgradeDone(28));
    EXPECT_TRUE(world.buildings.log.empty());

    world.buildings.provides = {{a, 28}};
    p.RemoveBuildingUpgrade(28, a);
    EXPECT_FALSE(p.IsBuildingUpgradeDone(28));
    // Both buildings are asked to drop orders that depend on upgrade 28, including the one through
    // which it was lost.
    EXPECT_EQ(world.buildings.log, (std::vector<std::string>{"upgrade " + std::to_string(a) + " 28",
                                                             "upgrade " + std::to_string(b) + " 28"}));
    world.buildings.log.clear();
    // Removing an upgrade that is no longer done asks nobody. Adding one twice leaves a single
    // entry.
    p.RemoveBuildingUpgrade(28, a);
    p.AddBuildingUpgrade(29);
    p.AddBuildingUpgrade(29);
    EXPECT_TRUE(world.buildings.log.empty());
    EXPECT_EQ(p.GetBuildingUpgradeList(), std::set<uint32_t>{29});
}

TEST_F(PlayerEconomy, LevelsComeFromTheAvatarLevel) {
    struct Case {
        uint16_t level, scaled, unit;
    };
    // The scaled level lies near nine tenths of the level and the unit level near six tenths, but
    // neither is simply cut or rounded: 12 gives 11 from 10.8, while 4 gives 3 from 3.6. The row
    // with 65535 would show an intermediate product cut to 16 bits.
    const Case cases[] = {{0, 0, 0}, {1, 1, 1}, {4, 3, 3}, {10, 9, 6}, {12, 11, 7}, {65535, 58981, 39321}};
    uint32_t id = 100;
    for (const Case& c : cases) {
        TestPlayerRecord record;
        record.id = id++;
        record.rpgLevel = c.level;
        CGdPlayer& p = Player(record);
        EXPECT_EQ(p.GetScaledLevel(), c.scaled) << c.level;
        EXPECT_EQ(p.GetUnitLevel(), c.unit) << c.level;
        EXPECT_EQ(p.GetTitanLevel(), c.level);
    }
    // A map player has no RPG data: every level is 0.
    CGdPlayer* map = world.ReadMapPlayer();
    EXPECT_EQ(map->GetScaledLevel(), 0);
    EXPECT_EQ(map->GetUnitLevel(), 0);
    EXPECT_EQ(map->GetTitanLevel(), 0);
}

TEST(GdPlayerRules, UnitTypesAndRangedWeapons) {
    std::set<uint32_t> workers, titans;
    // Collecting the types that match, instead of asking for the expected ones, makes a wrongly
    // added type fail as well as a missing one.
    for (uint32_t type = 0; type < 300; ++type) {
        if (IsSpecialUnitType(type)) workers.insert(type);
        if (IsProductionSpecialUnitType(CResUnitID(type, 2))) titans.insert(type);
        // The check by unit id must agree with the check by plain type number.
        EXPECT_EQ(IsSpecialUnitTypeOf(CResUnitID(type, 2)), IsSpecialUnitType(type));
    }
    EXPECT_EQ(workers, (std::set<uint32_t>{69, 82, 83, 125, 126, 158, 188}));
    EXPECT_EQ(titans, (std::set<uint32_t>{80, 95, 107, 177, 194}));
    std::set<int> ranged;
    // Covers each value a weapon type byte can hold.
    for (int weapon = 0; weapon < 256; ++weapon) {
        CGtAttack attack;
        attack.SetWeaponType(uint8_t(weapon));
        if (IsCombatModeRanged(attack)) ranged.insert(weapon);
    }
    EXPECT_EQ(ranged, (std::set<int>{3, 4, 10}));
}

namespace {
// Unit upgrades need resource tables on top of a player world: which upgrades form a pair and
// which unit type replaces which is not part of the player record.
class PlayerUnitUpgrades : public ResDatabaseTest {
protected:
    void SetUp() override {
        ResDatabaseTest::SetUp();
        GameData("base", PlayerUpgradeTables());
        Db();
    }
    PlayerWorld world;
};
}  // namespace

// Upgrades 30 and 31 are a pair for unit type 8: 30 turns it into 18 and 31 into 28. In the record
// the second number is the done state, so 30 starts out finished.
TEST_F(PlayerUnitUpgrades, FinishingThePairedUpgradeReplacesTheMapping) {
    TestPlayerRecord record;
    record.unitUpgrades = {{30, 1}};
    CGdPlayer& p = *world.ReadPlayer(record);
    EXPECT_EQ(p.GetUpgradedUnitType(8), 18u);

    // Adding only starts the upgrade, with done state 0. Finishing it sets 1, drops its partner 30
    // and moves the mapping from 18 to 28.
    p.AddUnitUpgrade(31);
    EXPECT_EQ(p.GetUnitUpgradeDone(31), 0u);
    p.FinishUnitUpgrade(31);
    EXPECT_FALSE(p.IsUnitUpgradeKnown(30));
    EXPECT_EQ(p.GetUnitUpgradeDone(31), 1u);
    EXPECT_EQ(p.GetUpgradedUnitType(8), 28u);
    EXPECT_EQ(p.GetUpgradedUnitType(5), 5u);
    // The origin map is the reverse of the replacement map, and the entry for 18 must go together
    // with the old mapping.
    EXPECT_EQ(p.GetUnitTypeOrigin(), (std::map<uint32_t, uint32_t>{{28, 8}}));

    // Finishing an upgrade not started only removes its partner.
    p.FinishUnitUpgrade(30);
    EXPECT_TRUE(p.GetUnitUpgradeList().empty());
    EXPECT_TRUE(p.GetUnitTypeReplacement().empty());
    EXPECT_TRUE(p.GetUnitTypeOrigin().empty());

    // A started upgrade leaves no mapping behind.
    p.AddUnitUpgrade(30);
    p.RemoveUnitUpgrade(30);
    EXPECT_FALSE(p.IsUnitUpgradeKnown(30));
    EXPECT_TRUE(Messages().empty());
}
