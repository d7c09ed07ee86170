/*
 * Checks the lookup side of the resource database: what a getter returns for a stored key, and
 * what it reports and returns for a missing one. The tests write small data files through the
 * fixture, call Db(), and then compare the returned records and the message boxes captured in
 * `boxes`. Files have to be written before Db(), because the load reads them. The helpers at the
 * top turn a few fields into the bytes of a single record, ready to go into a chunk.
 */
#include <functional>

#include "ResDatabaseFixture.h"

namespace {
class ResLookupTest : public ResDatabaseTest {};

// An entry starts with the spell id; its third word decides whether the skill counts in a lookup
// by spell.
std::string Skill(uint32_t id, std::vector<FmtSpellEntry> spells) {
    FmtSkillRecord skill;
    skill.id = id;
    skill.spells.entries = std::move(spells);
    return FmtBlob(skill);
}

std::string Quest(uint32_t id, const std::string& tag) {
    FmtQuest quest;
    quest.id = id;
    quest.tag = tag;
    return FmtBlob(quest);
}

std::string RtsUnit(uint32_t number, uint16_t health) {
    FmtUnitBase base;
    base.number = number;
    base.health = health;
    return FmtBlob(base, FmtUnitRTSPart{});
}
}  // namespace

// Each getter reports a missing key with its own source line and text, formatted with the key as its table
// keys it, and then hands out a default record of its kind instead of a dangling reference.
TEST_F(ResLookupTest, EveryGetterReportsAMissingKeyWithItsOwnTextAndReturnsADefaultRecord) {
    const CResMain& db = Db();  // no data at all
    const int race = 300;       // the race key is a byte
    struct Case {
        // Held as a callable so that building the table runs no getter; the call happens in the
        // loop, after the boxes are cleared.
        std::function<void()> call;
        int line;
        std::string message;
    };
    const std::vector<Case> cases = {
        {[&] { db.BuildingGetNPC(11); }, 77, "CResMain::BuildingGetNPC: illegal request (Building: 11)"},
        {[&] { db.BuildingGetRTS(12); }, 89, "CResMain::BuildingGetRTS: illegal request (Building: 12)"},
        {[&] { db.BuildingUpgradeGet(13); }, 101, "CResMain::BuildingUpgradeGet: illegal request (ID: 13)"},
        {[&] { db.HeadGet(14); }, 448, "CResMain::HeadGet: illegal request (Item: 14)"},
        {[&] { db.ItemEquipmentGet(15); }, 460, "CResMain::ItemEquipmentGet: illegal request (Item: 15)"},
        {[&] { db.ItemGenericBaseGet(16); }, 477, "CResMain::ItemGenericBaseGet: illegal request (Item: 16)"},
        {[&] { db.ItemGenericPrefixGet(17); }, 713,
         "CResMain::ItemGenericPrefixGet: illegal request (Item: 17)"},
        {[&] { db.ItemGenericSuffixGet(18); }, 784,
         "CResMain::ItemGenericSuffixGet: illegal request (Item: 18)"},
        {[&] { db.ItemMiscGet(19); }, 850, "CResMain::ItemMiscGet: illegal request (Item: 19)"},
        {[&] { db.ItemSetGet(20); }, 867, "CResMain::ItemSetGet: illegal request (Item: 20)"},
        {[&] { db.ObjectGet(21); }, 885, "CResMain::ObjectGet: illegal request (Object: 21)"},
        {[&] { db.QuestGet(22u); }, 924, "CResMain::QuestGet: illegal request (Quest: 22)"},
        {[&] { db.QuestGet(std::string("Find_me")); }, 931,
         "CResMain::QuestGet:[Tag] illegal request (QuestTag: FIND_ME)"},
        {[&] { db.RaceGet(uint8_t(race)); }, 955, "CResMain::RaceGet: illegal request (Race: 44)"},
        {[&] { db.ResourceGet(23); }, 1009, "CResMain::ResourceGet: illegal request (Object: 23)"},
        {[&] { db.SkillGet(24); }, 1021, "CResMain::SkillGet: illegal request (Skill: 24)"},
        {[&] { db.SpellGet(25); }, 1048, "CResMain::SpellGet: illegal request (Spell: 25)"},
        {[&] { db.UnitGetAvatar(26); }, 1107, "CResMain::UnitGetAvatar: illegal unit request (Unit: 26)"},
        {[&] { db.UnitGetHero(27); }, 1114, "CResMain::UnitGetHero: illegal unit request (Unit: 27)"},
        {[&] { db.UnitGetNPC(28); }, 1123, "CResMain::UnitGetNPC: illegal unit request (Unit: 28)"},
        {[&] { db.UnitGetRTS(0); }, 1143, "CResMain::UnitGetRTS: illegal unit request (Unit: 0)"},
        {[&] { db.UnitUpgradeGet(4294967295u); }, 1158,
         "CResMain::UnitUpgradeGet: illegal unit request (Upgrade: 4294967295)"},
        {[&] { db.XPTableGet(65535); }, 1193, "CResMain::XPTableGet: illegal request (XPTable: 65535)"},
        {[&] { db.XPTableGetMaxLevel(); }, 1199, "CResMain::XPTableGetMaxLevel: size == 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        // Boxes of the previous case must go, or the count of one below would fail from the second
        // case on.
        boxes.Clear();
        c.call();
        // A fatal check, because the next line reads element 0; if it fails, the test ends here
        // and later cases do not run.
        ASSERT_EQ(boxes.Requests().size(), 1u);
        const std::string& text = boxes.Requests()[0].text;
        EXPECT_NE(text.find(".\\ResMain.cpp\n[" + std::to_string(c.line) + "]\n"), std::string::npos) << text;
        EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
    }

    // What the caller goes on with: a default record, the same one each time.
    const CResUnitRTS& unit = db.UnitGetRTS(5);
    // Two different missing keys, 5 and 6, give the same address: the default is a shared object,
    // not one made per call.
    EXPECT_EQ(&unit, &db.UnitGetRTS(6));
    EXPECT_EQ(unit.GetHealth(), 0);
    EXPECT_EQ(unit.GetName(), u"no string");
    EXPECT_EQ(db.XPTableGetMaxLevel(), CResXPEntry());
    EXPECT_EQ(db.QuestGet(std::string("none")).GetID(), 0u);
}

TEST_F(ResLookupTest, GettersAndPresenceTestsFindTheStoredRecords) {
    std::vector<std::string> levels;
    // Stored from level 50 down to 1, so taking the last entry read as the highest level would
    // give 1. Level n carries n * 100: 700 for 7, 5000 for 50.
    for (uint16_t level = 50; level >= 1; --level)
        levels.push_back(FmtBlob(FmtXPEntry{level, level * 100u}));
    FmtRace race;
    race.id = 44;
    FmtItemGenericBase base;
    base.id = 3;
    FmtItemGenericSuffix suffix;
    suffix.id = 4;
    FmtUnitBase npc;
    npc.number = 9;
    npc.kind = 1;
    FmtUnitUpgrade upgrade;
    upgrade.id = 30;
    upgrade.unit = 8;
    GameData("base",
             {ResChunk(9004, 1, {FmtBlob(race)}), ResChunk(9030, 4, {FmtBlob(base)}),
              ResChunk(9032, 1, {FmtBlob(suffix)}), ResChunk(9025, 1, {Quest(2, "Dragon_Slayer")}),
              ResChunk(9005, 1, {FmtBlob(npc, FmtUnitNPCPart{})}), ResChunk(9006, 1, {RtsUnit(8, 250)}),
              ResChunk(9054, 1, {FmtBlob(upgrade)}), ResChunk(9012, 2, levels)});
    const CResMain& db = Db();
    boxes.Clear();  // the lone unit upgrade is reported by the load

    EXPECT_EQ(db.UnitGetRTS(8).GetHealth(), 250);
    // The getter hands out the stored record itself, so its address matches the one in the table.
    EXPECT_EQ(&db.UnitGetRTS(8), &db.GetUnitsRTS().at(8));
    const int bigRace = 300;
    // The byte cast turns 300 into 300 - 256 = 44, the id of the stored race.
    EXPECT_EQ(db.RaceGet(uint8_t(bigRace)).GetID(), 44);
    EXPECT_EQ(db.XPTableGet(7), CResXPEntry(7, 700));
    EXPECT_EQ(db.XPTableGetMaxLevel(), CResXPEntry(50, 5000));
    // Tags are kept in upper case and the argument is folded likewise, so a lower-case spelling
    // finds the quest written as Dragon_Slayer.
    EXPECT_EQ(db.QuestGet(std::string("dragon_slayer")).GetID(), 2u);
    EXPECT_EQ(db.QuestGet(2u).GetTag(), "DRAGON_SLAYER");
    EXPECT_TRUE(boxes.Requests().empty());

    struct Presence {
        const char* what;
        bool answer;
        bool expected;
    };
    // The keys cross over: 3 is a generic base but no suffix, 4 the reverse; 9 is an NPC but no
    // RTS unit, 8 the reverse. A presence test that looked in the neighbouring table would answer
    // wrongly.
    const Presence presence[] = {
        {"base 3", db.ItemGenericBaseExists(3), true},
        {"base 4", db.ItemGenericBaseExists(4), false},
        {"suffix 4", db.ItemGenericSuffixExists(4), true},
        {"suffix 3", db.ItemGenericSuffixExists(3), false},
        {"npc 9", db.UnitNPCExists(9), true},
        {"npc 8", db.UnitNPCExists(8), false},
        {"rts 8", db.UnitRTSExists(8), true},
        {"rts 9", db.UnitRTSExists(9), false},
        {"upgrade 30", db.UnitUpgradeExists(30), true},
        {"upgrade 31", db.UnitUpgradeExists(31), false},
        {"xp 50", db.XPTableExists(50), true},
        {"xp 51", db.XPTableExists(51), false},
        {"tag lower", db.QuestTagExists("dragon_slayer"), true},
        {"tag other", db.QuestTagExists("dragon"), false},
    };
    for (const Presence& p : presence) EXPECT_EQ(p.answer, p.expected) << p.what;
    // Unlike the getters, the presence tests answer false for a missing key without raising a box.
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(ResLookupTest, SkillBySpellTakesTheLowestSkillThatTeachesTheSpell) {
    GameData("base",
             {ResChunk(9027, 2,
                       {Skill(3, {{9, 5, 0}}), Skill(8, {{9, 0, 2}}), Skill(5, {{4, 0, 1}, {9, 0, 1}})})});
    const CResMain& db = Db();
    // Skill 8 precedes skill 5 in the chunk, yet 5 wins: the lowest id counts, not the first
    // record read.
    EXPECT_EQ(db.SkillGetBySpell(9), 5u);  // skill 3 lists it with a zero third word
    EXPECT_EQ(db.SkillGetBySpell(4), 5u);
    // No skill teaches spell 10. The answer is 0 and no box is raised, so a caller has to treat 0
    // as none.
    EXPECT_EQ(db.SkillGetBySpell(10), 0u);
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(ResLookupTest, WalkSpeedsAndJobDurationsFallBackToTheirDefaults) {
    Write("base/data/GdBaseValues.xml",
          "<GdBaseValues><JobData><Job id=\"1\" duration=\"250\"/></JobData>"
          "<WalkSpeeds><WalkType name=\"normal\" speedwalk=\"1.5\" speedrun=\"3\" acceleration=\"0.5\"/>"
          "</WalkSpeeds></GdBaseValues>");
    const CResMain& db = Db();
    // Filled with values that match neither the file nor the defaults, so the checks show which
    // fields a call has written.
    CResMain::SWalkSpeed speed{9.0f, 9.0f, 7.0f};
    db.WalkSpeedGet(43, speed);
    EXPECT_EQ(speed, (CResMain::SWalkSpeed{2.0f, 2.0f, 7.0f}));  // the acceleration is left alone
    // The walk type named normal is stored under key 66, so this call overwrites all three fields,
    // acceleration included.
    db.WalkSpeedGet(66, speed);
    EXPECT_EQ(speed, (CResMain::SWalkSpeed{1.5f, 3.0f, 0.5f}));
    EXPECT_EQ(db.JobDurationGet(1), 250);
    EXPECT_EQ(db.JobDurationGet(65537), 250);  // only the low 16 bits count
    // Job 2 has no entry and yields 0 without a box, so it looks the same as a job whose duration
    // is 0.
    EXPECT_EQ(db.JobDurationGet(2), 0);
    EXPECT_TRUE(boxes.Requests().empty());
}
