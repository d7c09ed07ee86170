/*
 * Tests how the store rates units by role, files them under the role names from "AiGroups.xml",
 * and decides which buildings the AI may build. A small game database made in memory supplies the
 * race, units and spells, and the fixture loads it before each test and destroys the singletons
 * after it. Rating a unit through GetUnitRoles has a side effect: it also adds the unit to the
 * lists that GetRoleUnits returns. The last test needs no store and checks the fixed tables of the
 * races.
 */
#include <gtest/gtest.h>

#include "AiRaceTables.h"
#include "AiStoreTestKit.h"
#include "FmtResDatabase.h"
#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "GdRandomGenerator.h"
#include "ResMain.h"
#include "ResUnitID.h"
#include "TestResDatabase.h"

namespace {

FmtUnitBase RoleTestUnit(uint32_t number, uint8_t flags, std::vector<uint32_t> spells,
                         std::vector<uint32_t> abilities) {
    FmtUnitBase unit;
    unit.number = number;
    unit.health = 100;
    unit.race = 1;
    unit.flags = flags;
    // The order of the spells is kept, and it matters: units 13 and 14 below get different roles
    // from the order of theirs.
    for (uint32_t spell : spells) unit.spells.entries.push_back({spell, 0, 0});
    for (uint32_t ability : abilities) unit.abilities.emplace_back(ability, 0);
    return unit;
}

// Each pair is an attack's kind and the spell it casts, with 0 where the attack has no spell.
FmtUnitRTSPart RoleTestAttacks(std::vector<std::pair<uint8_t, uint32_t>> attacks) {
    FmtUnitRTSPart part;
    for (const auto& [kind, spell] : attacks) {
        FmtAttack attack;
        attack.weaponType = kind;
        attack.rodSpell = spell;
        part.attacks.attacks.push_back(attack);
    }
    return part;
}

FmtSpellRecord RoleTestSpell(uint32_t id, uint8_t kind) {
    FmtSpellRecord spell;
    spell.id = id;
    // The kind goes into targetSide, the field by which these tests tell ranged spells (1) from
    // others (0).
    spell.targetSide = kind;
    return spell;
}

// Units rated by the roles table; spell 50 is ranged (kind 1), the others are not.
std::string RoleTestGameData() {
    // The units made above all belong to race 1, so the database needs this record beside them.
    FmtRace race;
    race.id = 1;
    std::vector<std::string> units = {
        FmtBlob(RoleTestUnit(10, 0, {2}, {93}), FmtUnitRTSPart()),
        FmtBlob(RoleTestUnit(11, 0, {}, {}), RoleTestAttacks({{9, 50}})),
        FmtBlob(RoleTestUnit(12, 0x2, {}, {92}), RoleTestAttacks({{1, 0}, {3, 0}})),
        FmtBlob(RoleTestUnit(13, 0, {107, 117}, {}), FmtUnitRTSPart()),
        FmtBlob(RoleTestUnit(14, 0, {118, 107}, {}), FmtUnitRTSPart()),
        FmtBlob(RoleTestUnit(15, 0, {}, {}), RoleTestAttacks({{9, 199}})),
        FmtBlob(RoleTestUnit(16, 0, {}, {}), RoleTestAttacks({{4, 0}, {10, 0}, {9, 199}})),
        FmtBlob(RoleTestUnit(17, 0, {50}, {}), FmtUnitRTSPart()),
        FmtBlob(RoleTestUnit(80, 0x8, {}, {101, 102}), FmtUnitRTSPart()),
    };
    std::vector<std::string> spells;
    for (uint32_t id : {2u, 107u, 117u, 118u, 199u}) spells.push_back(FmtBlob(RoleTestSpell(id, 0)));
    // Spell 50 is the only one of kind 1, so a unit that is ranged because of it differs from unit
    // 15, whose attack has the same kind 9 but casts spell 199.
    spells.push_back(FmtBlob(RoleTestSpell(50, 1)));
    return FmtResWriteFile({FmtResChunk{9004, 1, {FmtBlob(race)}, false}, FmtResChunk{9006, 1, units, false},
                            FmtResChunk{9002, 2, spells, false}});
}

class AiDataStoreRolesTest : public AiStoreTest {
protected:
    void SetUp() override {
        AiStoreTest::SetUp();
        TestResLoadGameData(dir, RoleTestGameData());
        // Every role name but "Mage".
        Write("base/data/AI/AiGroups.xml",
              "<G><Group Name=\"All\"><E Category=\"Healer\"/><E Category=\"Catapult\"/><E Category=\"Airborn\"/>"
              "<E Category=\"Rider\"/><E Category=\"Ranged\"/></Group></G>");
    }
    void TearDown() override {
        // Both are shared by the whole process. Without this, the game data and the game mode set
        // in one test would carry over into the next.
        CResMain::DestroyTheInstance();
        CGdRandomGenerator::DestroyTheInstance();
        AiStoreTest::TearDown();
    }
    static std::vector<uint32_t> Units(const CAiDataStore& store, const char* role) {
        const std::vector<uint32_t>* units = store.GetRoleUnits(role);
        // Stands for a role that does not exist, so that a missing list cannot pass for an empty
        // one in a comparison.
        return units ? *units : std::vector<uint32_t>{0xDEAD};
    }
};

}  // namespace

TEST_F(AiDataStoreRolesTest, RoleBitsOfUnits) {
    CAiDataStore store;
    // The expected roles are bits that add up. Unit 12 gets 0x800 | 0x100 | 0x400 = 0xD00 from its
    // flag, its ability and its attack of kind 3; its attack of kind 1 adds nothing. For kinds 3
    // and 4 the answer does not depend on a unit record, as the database holds no unit 5. Other
    // kinds, and id 0, give -1.
    const struct {
        uint32_t id, kind;
        int32_t roles;
    } cases[] = {
        {10, 2, 0x1000 | 0x80 | 0x2000},  // healing spell, ability 93, a spell
        {11, 2, 0x2000 | 0x200},          // attack kind 9 with a ranged spell
        {12, 2, 0x800 | 0x100 | 0x400},   // airborne, rider, attack kind 3
        {13, 2, 0x2000},                  // 117 after 107 takes the range back
        {14, 2, 0x2000 | 0x200},          // 107 after 118
        {15, 2, 0x2000 | 0x1000},         // attack kind 9 with spell 199, not ranged
        {16, 2, 0x400 | 0x2000 | 0x1000}, // attack kinds 4 and 10
        {17, 2, 0x2000 | 0x200},          // a spell of kind 1
        {80, 2, 0x8 | 0x10 | 0x40 | 0x20},
        {5, 3, 0x4},
        {5, 4, 0x2},
        {5, 1, -1},
        {5, 0, -1},
        {0, 2, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.id << " kind " << c.kind);
        EXPECT_EQ(store.GetUnitRoles(CResUnitID(c.id, c.kind)), c.roles);
        // The second call must give the same answer as the first, including the -1 cases.
        EXPECT_EQ(store.GetUnitRoles(CResUnitID(c.id, c.kind)), c.roles);  // from the cache
    }
}

TEST_F(AiDataStoreRolesTest, UnitsAreFiledUnderTheirFirstRoleOnce) {
    CAiDataStore store;
    // Unit 12 is rated twice to show that it is not filed twice. The lists follow the order of
    // rating.
    for (uint32_t id : {10u, 11u, 12u, 13u, 14u, 15u, 12u, 80u}) store.GetUnitRoles(CResUnitID(id, 2));
    // An id of kind 3 has a role bit too, but 7 must turn up in none of the lists below.
    store.GetUnitRoles(CResUnitID(7, 3));
    // Unit 10 heals and throws: "Healer" only.
    EXPECT_EQ(Units(store, "Healer"), (std::vector<uint32_t>{10, 15}));
    // Stays empty although unit 10 carries the bit 0x80, because a healer is filed as such and
    // nowhere else.
    EXPECT_EQ(Units(store, "Catapult"), (std::vector<uint32_t>{}));
    EXPECT_EQ(Units(store, "Airborn"), (std::vector<uint32_t>{12}));
    // Unit 12 appears under "Airborn", "Rider" and "Ranged", so for some units several roles do
    // apply side by side.
    EXPECT_EQ(Units(store, "Rider"), (std::vector<uint32_t>{12}));
    EXPECT_EQ(Units(store, "Ranged"), (std::vector<uint32_t>{11, 12, 14}));
    // "AiGroups.xml" introduced no "Mage": unit 13 is filed nowhere.
    EXPECT_EQ(store.GetRoleUnits("Mage"), nullptr);
    EXPECT_EQ(store.AddUnitToRole("Mage", 13), 0);
    // The result says whether the role exists, not whether the unit was added: 11 is already in
    // the list, gets a 1, and the list stays the same.
    EXPECT_EQ(store.AddUnitToRole("Ranged", 11), 1);
    EXPECT_EQ(Units(store, "Ranged"), (std::vector<uint32_t>{11, 12, 14}));
}

TEST_F(AiDataStoreRolesTest, BuildingsTheAiMayBuild) {
    // Written before the store is made, so that 119 is on its black list when the cases run.
    Write("base/data/AI/AiBuildingBlackList.xml", "<B><E Id=\"119\"/></B>");
    CAiDataStore store;
    // The first row is refused even in mode 3. The types of the second row are refused in modes 1
    // and 2 but allowed in mode 3, while the black list holds in both modes tried. Types with no
    // rule against them are allowed, even 118 for a race it does not belong to.
    const struct {
        uint16_t type;
        uint32_t race;
        int32_t mode;
        int32_t allowed;
    } cases[] = {
        {184, 1, 1, 0}, {184, 1, 3, 0},
        {122, 1, 1, 0}, {140, 3, 1, 0}, {156, 2, 2, 0}, {185, 1, 1, 0}, {196, 8, 1, 0}, {211, 9, 1, 0},
        {122, 1, 3, 1}, {140, 3, 3, 1}, {156, 2, 3, 1}, {185, 1, 3, 1}, {196, 8, 3, 1}, {211, 9, 3, 1},
        {119, 1, 1, 0}, {119, 1, 3, 0},     // blacklisted
        {118, 1, 1, 1}, {118, 5, 1, 1},     // Realm's Lenya building; Undead have none
        {131, 1, 1, 1}, {115, 1, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " race " << c.race << " mode " << c.mode);
        // The mode is not an argument: the store reads it from this singleton at the time of the
        // call, so it has to be set before each case.
        CGdRandomGenerator::GetInstance().SetGameMode(c.mode);
        EXPECT_EQ(store.IsBuildingAllowed(c.type, c.race), c.allowed);
    }
}

TEST(AiRaceTables, ResourceBuildingsOfTheRaces) {
    // The columns belong to the resource kinds 1, 4 and 5. A 0 means that the race has no such
    // building, as for kind 5 of race 5 and for all three of races 7 and 4.
    const struct {
        uint32_t race;
        uint16_t stone, silver, lenya;
    } cases[] = {{1, 115, 116, 118}, {5, 166, 187, 0}, {9, 206, 207, 208}, {7, 0, 0, 0}, {4, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.race);
        EXPECT_EQ(AiResourceBuildingType(1, c.race), c.stone);
        EXPECT_EQ(AiResourceBuildingType(4, c.race), c.silver);
        EXPECT_EQ(AiResourceBuildingType(5, c.race), c.lenya);
        EXPECT_EQ(AiResourceBuildingType(2, c.race), 0);
        // Looks the type up the other way round. A 0 is no building, so there is nothing to look
        // up and the check is skipped.
        if (c.stone) {
            EXPECT_EQ(AiResourceKindOfBuilding(c.stone, c.race), 1u);
        }
        if (c.silver) {
            EXPECT_EQ(AiResourceKindOfBuilding(c.silver, c.race), 4u);
        }
        if (c.lenya) {
            EXPECT_EQ(AiResourceKindOfBuilding(c.lenya, c.race), 5u);
        }
    }
    // 0 means that the building yields no resource kind for that race. 131 is a building the AI
    // may build, but not a resource building.
    EXPECT_EQ(AiResourceKindOfBuilding(131, 1), 0u);
    EXPECT_EQ(AiResourceKindOfBuilding(115, 2), 0u);  // another race's Stone building
    EXPECT_EQ(AiRaceMainBuildingType(7), 189);
    EXPECT_EQ(AiRaceWorkerUnitType(8), 158u);
    // Race 7 has a main building but no worker, so a caller has to expect 0 from one table even
    // where another has an entry.
    EXPECT_EQ(AiRaceWorkerUnitType(7), 0u);
    EXPECT_EQ(AiRaceDefenseBuildingType(9), 0);
    EXPECT_TRUE(AiIsDefenseBuildingType(176));
    // The neighbouring numbers 177 and 193 show that these two checks do not accept a type just
    // above or below a listed one.
    EXPECT_FALSE(AiIsDefenseBuildingType(177));
    EXPECT_TRUE(AiIsSpecialUnit(194));
    EXPECT_FALSE(AiIsSpecialUnit(193));
}
