/*
 * Checks how the resource database is loaded from its root folders. Binary records are built in
 * memory, written into a root's GameData.cff or language file, sometimes with XML tables beside
 * them, and loaded through Db(); then the tables and captured message boxes are compared. Roots
 * are read in turn, a root's records before its texts, so a later root can replace earlier
 * records, and texts find only records already present. A test that changes files after a load has
 * to destroy the instance first, since the loaded database outlives the Db() call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "BaseSingleton.h"
#include "BaseStreamException.h"
#include "FmtChunkFile.h"
#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "FsFileSystem.h"
#include "OsPath.h"
#include "ResMain.h"
#include "TestMessageBox.h"
#include "TestResDatabase.h"
#include "TestResDatabaseFixture.h"
#include "TestTempDir.h"

namespace {
std::string Misc(uint32_t id) {
    FmtItemMisc misc;
    misc.id = id;
    return FmtBlob(misc);
}

std::string GenericBase(uint32_t id) {
    FmtItemGenericBase base;
    base.id = id;
    return FmtBlob(base);
}

// The version is a parameter because one test stores a record of version 2, which the reader keeps
// under an empty key.
std::string TextRecord(uint8_t version, const std::string& tag, const std::u16string& text) {
    FmtTextRecord record;
    record.version = version;
    record.tag = tag;
    record.text = text;
    return FmtBlob(record);
}

// Health and editor name serve as markers: they tell which root's record ended up in the table.
std::string RtsUnit(uint32_t number, uint16_t health, const std::string& editorName = "") {
    FmtUnitBase base;
    base.number = number;
    base.kind = 2;
    base.health = health;
    base.editorName = editorName;
    return FmtBlob(base, FmtUnitRTSPart{});
}

// Each pair is an upgrade id and its health bonus. Upgrades are written inside the building's own
// record, so they reach the upgrade table by way of the building that holds them.
std::string RtsBuilding(uint16_t id, const std::vector<std::pair<uint16_t, uint16_t>>& upgrades = {}) {
    FmtBuildingBase base;
    base.id = id;
    FmtBuildingRTSPart part;
    for (const auto& [upgradeId, healthBonus] : upgrades) {
        FmtBuildingUpgrade u;
        u.id = upgradeId;
        u.healthBonus = healthBonus;
        part.upgrades.push_back(u);
    }
    return FmtBlob(base, part);
}

// Two records with the same building and unit become each other's partner, as 20 and 21 do for
// unit 5 in the last test; a single one is reported by the load.
std::string UnitUpgrade(uint16_t id, uint16_t building, uint32_t unit) {
    FmtUnitUpgrade u;
    u.id = id;
    u.building = building;
    u.unit = unit;
    return FmtBlob(u);
}

// One record in every table of "GameData.cff", each with id `id` (the race: id & 0xFF).
std::vector<FmtResChunk> EveryTable(uint32_t id) {
    // Some keys are narrower than `id`: a building takes its low 16 bits and the race its low 8. A
    // small id such as 7 therefore gives the same key throughout.
    FmtBuildingBase npcBuilding;
    npcBuilding.id = uint16_t(id);
    FmtUnitBase npc, hero, avatar;
    npc.number = hero.number = avatar.number = id;
    npc.kind = 1;
    hero.kind = 3;
    avatar.kind = 4;
    FmtItemSet set;
    set.id = id;
    // The set lists the equipment item written with the same id, so the load finds and marks it
    // instead of raising a box.
    set.items = {id};
    FmtQuest quest;
    quest.id = id;
    quest.tag = "q" + std::to_string(id);
    FmtItemGenericBase base;
    base.id = id;
    FmtItemGenericPrefix prefix;
    prefix.id = id;
    FmtItemGenericSuffix suffix;
    suffix.id = id;
    FmtItemEquipment equipment;
    equipment.id = id;
    FmtSkillRecord skill;
    skill.id = id;
    FmtSpellRecord spell;
    spell.id = id;
    FmtAbilityRecord ability;
    ability.id = id;
    FmtHeadRecord head;
    head.id = id;
    FmtPlayerTemplate playerTemplate;
    playerTemplate.id = id;
    FmtRace race;
    race.id = uint8_t(id);
    FmtObject object;
    object.id = id;
    FmtResource resource;
    resource.id = id;
    FmtFortyByteRecord forty;
    forty.key = id;
    // The second argument is the chunk version. A chunk whose version the loader does not expect
    // is skipped, so these numbers have to match it table by table. The unit upgrades come as a
    // pair, id and id + 1, because a lone one would be reported.
    return {
        ResChunk(9038, 1, {FmtBlob(ability)}),
        ResChunk(9007, 2, {FmtBlob(npcBuilding) + std::string(1, '\x01')}),
        ResChunk(9008, 4, {RtsBuilding(uint16_t(id), {{uint16_t(id), 0}})}),
        ResChunk(9033, 1, {FmtBlob(FmtItemGenericClass{id, 0, 1})}),
        ResChunk(9013, 1, {FmtBlob(head)}),
        ResChunk(9001, 4, {FmtBlob(equipment)}),
        ResChunk(9030, 4, {FmtBlob(base)}),
        ResChunk(9031, 1, {FmtBlob(prefix)}),
        ResChunk(9032, 1, {FmtBlob(suffix)}),
        ResChunk(9034, 1, {Misc(id)}),
        ResChunk(9056, 1, {FmtBlob(set)}),
        ResChunk(9014, 2, {FmtBlob(object)}),
        ResChunk(9029, 1, {FmtBlob(playerTemplate)}),
        ResChunk(9025, 1, {FmtBlob(quest)}),
        ResChunk(9004, 1, {FmtBlob(race)}),
        ResChunk(9015, 2, {FmtBlob(resource)}),
        ResChunk(9027, 2, {FmtBlob(skill)}),
        ResChunk(9002, 2, {FmtBlob(spell)}),
        ResChunk(9026, 1, {FmtBlob(forty)}),
        ResChunk(9028, 2, {FmtBlob(avatar, FmtUnitAvatarPart{})}),
        ResChunk(9049, 1, {FmtBlob(hero, FmtUnitHeroPart{})}),
        ResChunk(9005, 1, {FmtBlob(npc, FmtUnitNPCPart{})}),
        ResChunk(9006, 1, {RtsUnit(id, 1)}),
        ResChunk(9054, 1, {UnitUpgrade(uint16_t(id), uint16_t(id), 1), UnitUpgrade(uint16_t(id + 1), uint16_t(id), 1)}),
        ResChunk(9020, 1, {FmtBlob(FmtSixteenBitValue{uint16_t(id)})}),
        ResChunk(9012, 2, {FmtBlob(FmtXPEntry{uint16_t(id), 1000})}),
    };
}

// Widens char by char, which is right for plain ASCII table names only.
std::u16string Name(const char* table) { return u"name " + std::u16string(table, table + std::char_traits<char>::length(table)); }
std::u16string Description(const char* table) { return u"desc " + std::u16string(table, table + std::char_traits<char>::length(table)); }

// A description-and-name entry naming record `id` with texts that tell the table.
std::string Texts(uint32_t id, const char* table) { return FmtResTextEntry(id, {Description(table), Name(table)}); }

// Extends the shared fixture with a writer for language files and a load that hands back the text
// of its failure.
class ResMainTest : public ResDatabaseTest {
protected:
    // The language becomes the file name, which is how a selected language finds its texts.
    void Language(const std::string& root, const std::vector<FmtResChunk>& chunks,
                  const std::string& language = "english") {
        Write(root + "/data/" + language + ".cff", FmtResWriteFile(chunks));
    }
    // Runs a load that should fail and returns its text. The catch is by reference so that the
    // dynamic type survives for the casts: the error is a std::runtime_error that also derives
    // from std::nested_exception, which holds the reader's error.
    std::string LoadError() {
        try {
            Db();
        } catch (const std::runtime_error& e) {
            // Not the reader's own kind of error: that one is kept as the nested cause.
            EXPECT_EQ(dynamic_cast<const CCnkException*>(&e), nullptr);
            EXPECT_EQ(dynamic_cast<const CBaseStreamException*>(&e), nullptr);
            EXPECT_NE(dynamic_cast<const std::nested_exception*>(&e), nullptr);
            return e.what();
        }
        // Reached when the load succeeds. None of the expected texts occurs in it, so the caller's
        // search then fails.
        return "no error";
    }
};
}  // namespace

TEST_F(ResMainTest, OnlyTheBaseRootFillsEveryTableAndNamesKeepTheirDefaults) {
    GameData("base", EveryTable(7));
    const CResMain& db = Db();
    EXPECT_EQ(db.GetAbilities().size(), 1u);
    EXPECT_EQ(db.GetBuildingsNPC().size(), 1u);
    EXPECT_EQ(db.GetBuildingsRTS().size(), 1u);
    EXPECT_EQ(db.GetBuildingUpgrades().count(7), 1u);
    EXPECT_EQ(db.GetItemGenericClasses().count(7), 1u);
    EXPECT_EQ(db.GetHeads().count(7), 1u);
    // Item set 7 lists item 7, and the load wrote the set's id into the item.
    EXPECT_EQ(db.GetItemsEquipment().at(7).GetItemSet(), 7u);
    // The bit tells which root a record came from: 1 for base here, 8 for mod in a later test.
    EXPECT_EQ(db.GetItemsGenericBase().at(7).GetRootBit(), 1);
    EXPECT_EQ(db.GetItemsGenericPrefix().at(7).GetRootBit(), 1);
    EXPECT_EQ(db.GetItemsGenericSuffix().at(7).GetRootBit(), 1);
    EXPECT_EQ(db.GetItemsMisc().count(7), 1u);
    EXPECT_EQ(db.GetItemSets().count(7), 1u);
    EXPECT_EQ(db.GetObjects().count(7), 1u);
    EXPECT_EQ(db.GetPlayerTemplates().count(7), 1u);
    EXPECT_EQ(db.GetQuests().count(7), 1u);
    // EveryTable writes the tag as q7; tags are kept in upper case.
    EXPECT_EQ(db.GetQuestTags().at("Q7"), 7u);
    EXPECT_EQ(db.GetRaces().count(7), 1u);
    EXPECT_EQ(db.GetResources().count(7), 1u);
    EXPECT_EQ(db.GetSkills().count(7), 1u);
    EXPECT_EQ(db.GetSpells().count(7), 1u);
    EXPECT_EQ(db.GetFortyByteRecords().count(7), 1u);
    EXPECT_EQ(db.GetUnitsAvatar().count(7), 1u);
    EXPECT_EQ(db.GetUnitsHero().count(7), 1u);
    EXPECT_EQ(db.GetUnitsNPC().count(7), 1u);
    EXPECT_EQ(db.GetUnitsRTS().count(7), 1u);
    EXPECT_EQ(db.GetUnitUpgrades().size(), 2u);
    // Upgrades 7 and 8 share building 7 and unit 1, so they are partners and both appear in the
    // building's list.
    EXPECT_EQ(db.GetUnitUpgrades().at(7).GetPartner(), 8u);
    EXPECT_EQ(db.GetBuildingsRTS().at(7).GetUnitUpgrades(), (std::vector<uint32_t>{7, 8}));
    EXPECT_EQ(db.GetSixteenBitValues().at(7), 7);
    EXPECT_EQ(db.GetXPTable().at(7), CResXPEntry(7, 1000));

    // No language file anywhere: the defaults.
    EXPECT_EQ(db.GetUnitsRTS().at(7).GetName(), u"no string");
    EXPECT_EQ(db.GetUnitsRTS().at(7).GetDescription(), u"no description");
    EXPECT_EQ(db.GetSkills().at(7).GetInGameItemType(), u"no InGameItemType");
    EXPECT_EQ(db.GetItemsEquipment().at(7).GetName(), u"no string");
    EXPECT_TRUE(db.GetNamedTexts().empty());
    // Nothing to report: the set's item exists and the unit upgrades form a pair.
    EXPECT_TRUE(boxes.Requests().empty());
}

TEST_F(ResMainTest, EveryLanguageChunkReachesItsTableInUtf16) {
    GameData("base", EveryTable(7));
    FmtResChunk namedB = ResChunk(9050, 1, {TextRecord(1, "b_tag", u"B \u00fc")});
    // U+1F5E1 lies above 0xFFFF and takes two units in UTF-16, so the text comes back intact only
    // if the surrogate pair is kept.
    FmtResChunk namedA = ResChunk(9003, 1, {TextRecord(1, "a_tag", u"A \U0001F5E1")});
    // These two kinds have extra bytes between id and text, so they are built by hand. In the base
    // entry 3 and 4 come back as its two selectors; in the prefix entry 1 and 2 form the key of
    // the text and 9 is stored beside it.
    FmtBlobWriter base, prefix;
    base.U32(7).U8(3).U8(4).WStr(u"Axe \u00e9");
    prefix.U32(7).U8(1).U8(2).U8(9).WStr(u"Sharp");
    Language("base", {
                         ResChunk(9018, 1, {Texts(7, "ability")}),
                         ResChunk(9035, 1, {Texts(7, "npc building")}),
                         ResChunk(9036, 1, {Texts(7, "rts building")}),
                         ResChunk(9037, 1, {Texts(7, "building upgrade")}),
                         namedB,
                         ResChunk(9039, 1, {Texts(7, "equipment")}),
                         ResChunk(9051, 1, {base.Data()}),
                         ResChunk(9052, 1, {prefix.Data()}),
                         ResChunk(9053, 1, {Texts(7, "suffix")}),
                         ResChunk(9040, 1, {Texts(7, "misc")}),
                         ResChunk(9057, 1, {Texts(7, "set")}),
                         ResChunk(9041, 1, {Texts(7, "object")}),
                         ResChunk(9048, 1, {FmtResTextEntry(7, {u"one", u"two", u"three"})}),
                         ResChunk(9042, 1, {Texts(7, "resource")}),
                         ResChunk(9043, 2, {FmtResTextEntry(7, {u"skill desc", u"skill name", u"Rune"})}),
                         ResChunk(9044, 1, {Texts(7, "spell")}),
                         ResChunk(9045, 1, {Texts(7, "hero")}),
                         ResChunk(9046, 1, {Texts(7, "npc unit")}),
                         ResChunk(9047, 1, {Texts(7, "rts unit")}),
                         ResChunk(9055, 1, {Texts(7, "unit upgrade")}),
                         namedA,
                     });
    const CResMain& db = Db();
    struct Case {
        const char* table;
        // A reference to the common base type lets records of different classes share one loop
        // without being copied. It stays valid as long as the database does.
        const CResLocaStrings& record;
    };
    const Case cases[] = {
        {"ability", db.GetAbilities().at(7)},           {"npc building", db.GetBuildingsNPC().at(7)},
        {"rts building", db.GetBuildingsRTS().at(7)},   {"building upgrade", db.GetBuildingUpgrades().at(7)},
        {"equipment", db.GetItemsEquipment().at(7)},    {"suffix", db.GetItemsGenericSuffix().at(7)},
        {"misc", db.GetItemsMisc().at(7)},              {"set", db.GetItemSets().at(7)},
        {"object", db.GetObjects().at(7)},              {"resource", db.GetResources().at(7)},
        {"spell", db.GetSpells().at(7)},                {"hero", db.GetUnitsHero().at(7)},
        {"npc unit", db.GetUnitsNPC().at(7)},           {"rts unit", db.GetUnitsRTS().at(7)},
        {"unit upgrade", db.GetUnitUpgrades().at(7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(c.record.GetName(), Name(c.table));
        EXPECT_EQ(c.record.GetDescription(), Description(c.table));
    }
    // The unit upgrade chunk names record 7 alone, so its partner 8 keeps the default name.
    EXPECT_EQ(db.GetUnitUpgrades().at(8).GetName(), u"no string");
    // Texts are stored description first and name second; a skill has a third one, the item type.
    const CResSkill& skill = db.GetSkills().at(7);
    EXPECT_EQ(skill.GetName(), u"skill name");
    EXPECT_EQ(skill.GetDescription(), u"skill desc");
    EXPECT_EQ(skill.GetInGameItemType(), u"Rune");
    const CResItemGenericBase& genericBase = db.GetItemsGenericBase().at(7);
    EXPECT_EQ(genericBase.GetName(), u"Axe \u00e9");
    EXPECT_EQ(genericBase.GetTextSelector1(), 3u);
    EXPECT_EQ(genericBase.GetTextSelector2(), 4u);
    EXPECT_EQ(db.GetItemsGenericPrefix().at(7).GetTexts().at({1, 2}), std::make_pair(std::u16string(u"Sharp"), 9u));
    const CResQuest& quest = db.GetQuests().at(7);
    // Joining the three texts checks their order as well as their content.
    EXPECT_EQ(quest.GetText1() + quest.GetText2() + quest.GetText3(), u"onetwothree");
    // Chunk 9003 fills this table and chunk 9050 the B table. Both keep their tags in upper case.
    EXPECT_EQ(db.GetNamedTexts().at("A_TAG").GetText(), u"A \U0001F5E1");
    EXPECT_EQ(db.GetNamedTextsB().at("B_TAG").GetText(), u"B \u00fc");
}

TEST_F(ResMainTest, ALaterRootReplacesARecordWholeWithItsOwnTexts) {
    // Unit 5 and generic base 9 occur in both roots, unit 6 in base alone.
    GameData("base", {ResChunk(9006, 1, {RtsUnit(5, 100, "base five"), RtsUnit(6, 60, "six")}),
                      ResChunk(9030, 4, {GenericBase(9)})});
    Language("base", {ResChunk(9047, 1, {Texts(5, "base five"), Texts(6, "six")})});
    GameData("mod", {ResChunk(9006, 1, {RtsUnit(5, 200, "mod five")}), ResChunk(9030, 4, {GenericBase(9)})});

    const CResMain& db = Db();
    const CResUnitRTS& five = db.GetUnitsRTS().at(5);
    EXPECT_EQ(five.GetHealth(), 200);
    EXPECT_EQ(five.GetEditorName(), "mod five");
    EXPECT_EQ(five.GetName(), u"no string");  // the base texts went with the base record
    // A record that mod does not mention keeps its base data and its texts.
    EXPECT_EQ(db.GetUnitsRTS().at(6).GetName(), Name("six"));
    // The bit is that of the replacing root, not base and mod combined, which would be 1 + 8 = 9.
    EXPECT_EQ(db.GetItemsGenericBase().at(9).GetRootBit(), 8);

    // Without this, Db() would go on with the database already loaded. From here on `db` and
    // `five` refer to destroyed objects and must not be used.
    CResMain::DestroyTheInstance();
    Language("mod", {ResChunk(9047, 1, {FmtResTextEntry(5, {u"d", u"F\u00fcnf \U0001F40E"})})});
    EXPECT_EQ(Db().GetUnitsRTS().at(5).GetName(), u"F\u00fcnf \U0001F40E");
}

TEST_F(ResMainTest, AChunkOfAnotherVersionIsSkippedWithoutAWord) {
    GameData("base", {ResChunk(9008, 4, {RtsBuilding(10)}), ResChunk(9006, 1, {RtsUnit(1, 10)})});
    // Both chunks are in one file. The building chunk has version 3 and is passed over, so
    // building 11 does not appear, while the unit chunk after it is still read.
    GameData("addon1", {ResChunk(9008, 3, {RtsBuilding(10), RtsBuilding(11)}), ResChunk(9006, 1, {RtsUnit(2, 20)})});
    const CResMain& db = Db();
    EXPECT_EQ(db.GetBuildingsRTS().size(), 1u);
    EXPECT_EQ(db.GetBuildingsRTS().count(10), 1u);
    EXPECT_EQ(db.GetUnitsRTS().size(), 2u);
    EXPECT_TRUE(boxes.Requests().empty());
}

// Whatever fails in whichever root, the caller of GetInstance sees the reader's text as a plain runtime
// error and no database is left behind.
TEST_F(ResMainTest, AReadErrorInAnyRootEndsTheLoadWithTheReadersText) {
    FmtBlobWriter truncatedLanguage;
    truncatedLanguage.U32(5).U32(100);  // an entry whose description runs past the chunk
    FmtQuest quest2;
    quest2.id = 2;
    // A copy of quest 2 with another version. It stands first in its chunk, so the load fails
    // although a good record follows.
    FmtQuest quest3 = quest2;
    quest3.version = 3;
    FmtUnitBase unit;
    unit.number = 4;
    // Written behind the good unit 3, so the failure comes in the middle of a chunk; the record
    // read before it does not keep the load alive.
    FmtUnitRTSPart badPart;
    badPart.version = 2;
    struct Case {
        std::string file;
        std::string bytes;
        std::string text;
    };
    // In the last case addon2 has a language file but no GameData.cff, and the error shows that
    // the language file is read all the same. For the file that is no chunk file, the expected
    // text is taken from the exception class, so it follows any rewording there.
    const std::vector<Case> cases = {
        {"addon2/data/GameData.cff", FmtResWriteFile({ResChunk(9006, 1, {RtsUnit(3, 1), FmtBlob(unit, badPart)})}),
         "CResUnitRTS::CResUnitRTS: wrong file version! (Version: 2)\n"},
        {"addon1/data/GameData.cff", FmtResWriteFile({ResChunk(9025, 1, {FmtBlob(quest3), FmtBlob(quest2)})}),
         "CResQuest::CResQuest: unhandled version (Version: 3)"},
        {"mod/data/GameData.cff", "not a chunk file at all", CCnkException(2, "", "").what()},
        {"addon2/data/english.cff", FmtResWriteFile({ResChunk(9047, 1, {truncatedLanguage.Data()})}),
         "Could not read all data!"},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.file);
        // Each case gets its own folder, or the broken file of an earlier one would end the later
        // loads too.
        const std::string folder = "case" + std::to_string(i) + "/";
        // This base root loads without error, so records are already stored when the bad file is
        // met.
        Write(folder + "base/data/GameData.cff", FmtResWriteFile({ResChunk(9006, 1, {RtsUnit(1, 10)})}));
        Write(folder + c.file, c.bytes);
        // Has to be alive while LoadError runs, because Db() looks for its roots below this
        // folder.
        TestScopedHome inFolder(dir / folder);
        // Taken before the load: an equal count afterwards shows that the half-built database has
        // not stayed registered.
        const size_t singletons = CBaseSingleton::GetRegistry().size();
        const std::string text = LoadError();
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_FALSE(CResMain::HasInstance());
        EXPECT_EQ(CBaseSingleton::GetRegistry().size(), singletons);
    }
}

TEST_F(ResMainTest, ADamagedChunkKeepsItsTextAndItsCause) {
    GameData("base", {ResChunk(9006, 1, {RtsUnit(1, 10)})});
    // The second root's unit chunk inflates to fewer bytes than its header promises.
    FmtCnkChunk damaged;
    damaged.id = 9006;
    damaged.version = 1;
    damaged.payload = RtsUnit(2, 10);
    damaged.compressed = true;
    damaged.unpackedSize = uint32_t(damaged.payload.size() + 100);
    Write("addon1/data/GameData.cff", FmtCnkWriteFile({}, {damaged}));
    try {
        Db();
        FAIL() << "loaded";
    } catch (const std::runtime_error& e) {
        // Keeps this value if nothing is nested, and the comparison with the outer text then
        // fails.
        std::string cause = "no cause";
        try {
            // Throws the nested error if there is one and otherwise does nothing, so the cause is
            // examined in the inner handler.
            std::rethrow_if_nested(e);
        } catch (const CCnkException& inner) {
            cause = inner.what();
            EXPECT_EQ(inner.GetCode(), 3);
        }
        // The outer error repeats the cause's plain text, which names neither the file nor the
        // code. Those come out through BaseDescribeException.
        EXPECT_EQ(std::string(e.what()), cause);
        EXPECT_EQ(std::string(e.what()), "Chunk file exception");
        EXPECT_EQ(BaseDescribeException(e), "addon1/data/GameData.cff: Error unzipping chunk (code 3)");
    }
    EXPECT_FALSE(CResMain::HasInstance());
}

TEST_F(ResMainTest, LanguageTextsReachOnlyRecordsThatAlreadyExist) {
    GameData("base", {ResChunk(9006, 1, {RtsUnit(5, 1)})});
    // The text for unit 7 is read with the base root, before addon1 brings that unit. It is
    // dropped rather than held back, so unit 7 ends up with the default name.
    Language("base", {ResChunk(9047, 1, {Texts(7, "seven"), Texts(5, "five")})});
    GameData("addon1", {ResChunk(9006, 1, {RtsUnit(7, 1)})});
    const CResMain& db = Db();
    EXPECT_EQ(db.GetUnitsRTS().size(), 2u);
    EXPECT_EQ(db.GetUnitsRTS().at(5).GetName(), Name("five"));
    EXPECT_EQ(db.GetUnitsRTS().at(7).GetName(), u"no string");
}

TEST_F(ResMainTest, LanguageTextsFindTheirRecordsWhateverOrderTheTableWasFilledIn) {
    // One language chunk (gaps, unknown ids, a step back to name a record again) against tables filled in
    // key order, out of order, appended to by a later root, and with a later root's records in between or
    // replacing one.
    struct Layout {
        // In each layout `base` and `addon` together give the same six ids, so one set of
        // expectations fits them all.
        const char* name;
        std::vector<uint32_t> base, addon;
    };
    const Layout layouts[] = {
        {"ascending", {2, 3, 5, 8, 9, 11}, {}},
        {"out of order", {9, 2, 11, 5, 3, 8}, {}},
        {"appended by a later root", {2, 3, 5}, {8, 9, 11}},
        {"a later root in between", {2, 5, 9, 11}, {3, 8}},
        {"a later root replacing one", {2, 3, 5, 8, 9, 11}, {5}},
    };
    // Ids 1, 4 and 12 have no unit and must not disturb the entries after them. Id 3 comes a
    // second time after 9, and 8 follows it; a search that only moved forward through sorted
    // records would miss both.
    const std::vector<std::pair<uint32_t, std::u16string>> entries = {
        {1, u"one"},  {2, u"two"},         {3, u"three"}, {4, u"four"},    {5, u"five"},
        {9, u"nine"}, {3, u"three again"}, {8, u"eight"}, {11, u"eleven"}, {12, u"twelve"}};
    std::vector<std::string> language;
    for (const auto& [id, name] : entries) language.push_back(FmtResTextEntry(id, {u"d", name}));
    const std::map<uint32_t, std::u16string> expected = {{2, u"two"},   {3, u"three again"}, {5, u"five"},
                                                         {8, u"eight"}, {9, u"nine"},        {11, u"eleven"}};
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // The instance has to be gone before Db() will read the files rewritten for this layout.
        CResMain::DestroyTheInstance();
        const auto units = [](const std::vector<uint32_t>& ids) {
            std::vector<std::string> records;
            for (uint32_t id : ids) records.push_back(RtsUnit(id, 1));
            return records;
        };
        GameData("base", {ResChunk(9006, 1, units(layout.base))});
        // Written even when the list is empty, so that the addon records of the previous layout
        // are overwritten.
        GameData("addon1", {ResChunk(9006, 1, units(layout.addon))});
        // The texts belong to the later root, so the units of both roots are in the table when
        // they are read.
        Language("addon1", {ResChunk(9047, 1, language)});
        const auto& table = Db().GetUnitsRTS();
        // Texts with unknown ids add no records, and a replaced unit is not counted twice: the
        // size is six in each layout.
        ASSERT_EQ(table.size(), expected.size());
        for (const auto& [id, name] : expected) EXPECT_EQ(table.at(id).GetName(), name) << id;
    }
}

TEST_F(ResMainTest, NamedTextsAKeepTheLastAndNamedTextsBTheFirstDefinition) {
    // Neither root has a GameData.cff here; language files are read without one.
    Language("base", {ResChunk(9050, 1, {TextRecord(1, "Gate", u"b first")}),
                      ResChunk(9003, 1, {TextRecord(1, "Portal_North", u"a first")})});
    // A text record of another version is kept under the empty key and reads nothing more.
    Language("addon1", {ResChunk(9050, 1, {TextRecord(1, "GATE", u"b second")}),
                        ResChunk(9003, 1, {TextRecord(1, "portal_north", u"a second"),
                                        TextRecord(2, "", u"")})});
    const CResMain& db = Db();
    // Gate and GATE fold to one key. This table ignores the second root's text, whereas the A
    // table below takes the later one.
    EXPECT_EQ(db.GetNamedTextsB().at("GATE").GetText(), u"b first");
    // The two are PORTAL_NORTH and the empty key left by the version 2 record.
    ASSERT_EQ(db.GetNamedTexts().size(), 2u);
    EXPECT_EQ(db.GetNamedTexts().at("PORTAL_NORTH").GetText(), u"a second");
    EXPECT_EQ(db.GetNamedTexts().at("").GetText(), u"");
}

TEST_F(ResMainTest, TheSelectedLanguageNamesTheLanguageFile) {
    struct Case {
        const char* xml;  // null: no selection file
        std::string language;
    };
    // The last usable name wins, be it from a Language or a Voice element: german, then french,
    // gives french. An empty or missing name, a different element and a commented one do not
    // count. A name with path separators and a tag cut off before its end both lead to english.
    const Case cases[] = {
        {nullptr, "english"},
        {"<Settings><Language name=\"german\"/><Language name=\"\"/></Settings>", "german"},
        {"<Language name=\"german\"/><!-- <x name=\"y\"/> --><Voice name=\"french\"/>", "french"},
        {"<Settings><Other name=\"polish\"/><Language/></Settings>", "english"},
        {"<Language name=\"..\\..\\secret\"/>", "english"},
        {"<Language name=\"german\"", "english"},
    };
    GameData("base", {ResChunk(9006, 1, {RtsUnit(5, 1)})});
    // Three files for the same unit, each naming it after its language, so the unit's name tells
    // which file was read.
    for (const char* language : {"english", "german", "french"})
        Language("base", {ResChunk(9047, 1, {Texts(5, language)})}, language);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        CResMain::DestroyTheInstance();
        // Clears the selection of the previous case, so a null `xml` really means no file. For
        // remove, a file that is not there is no error.
        std::filesystem::remove(dir / "base/sound/speech/language.xml");
        if (c.xml) Write("base/sound/speech/language.xml", c.xml);
        EXPECT_EQ(Db().GetLanguage(), c.language);
        EXPECT_EQ(Db().GetUnitsRTS().at(5).GetName(), Name(c.language.c_str()));
    }
}

TEST_F(ResMainTest, BaseValuesFillJobDurationsAndWalkSpeedsAcrossRoots) {
    // Job 2 has no duration and gets no entry, job 5 is inside an XML comment, and job 3 shows
    // that a negative value is kept.
    Write("base/data/GdBaseValues.xml",
          "<GdBaseValues><JobData>"
          "<Job id=\"1\" duration=\"100\"/><!-- <Job id=\"5\" duration=\"5\"/> --><Job id=\"2\"/>"
          "<Job id=\"3\" duration=\"-300\"/></JobData>"
          "<WalkSpeeds><WalkType name=\"Normal\" speedwalk=\"1.5\" speedrun=\"3\" acceleration=\"0.5\"/>"
          "<WalkType name=\"crawl\" speedwalk=\"9\"/><WalkType name=\"SLOW\" speedrun=\"2\"/>"
          "<WalkType speedrun=\"99\"/></WalkSpeeds></GdBaseValues>");
    // No "GameData.cff" in this root: its tuning file counts all the same.
    Write("mod/data/GdBaseValues.xml",
          "<GdBaseValues><JobData><Job id=\"1\" duration=\"111\"/></JobData>"
          "<WalkSpeeds><WalkType name=\"VeryFast\" acceleration=\"4\"/><WalkType name=\"titan\" speedwalk=\"0.5\"/>"
          "<WalkType name=\"fast\" speedrun=\"6\"/></WalkSpeeds></GdBaseValues>");
    const CResMain& db = Db();
    // The later root's 111 replaces base's 100 for job 1.
    EXPECT_EQ(db.GetJobDurations(), (CResMain::TTable<uint32_t, int32_t>{{1, 111}, {3, -300}}));
    using W = CResMain::SWalkSpeed;
    // A missing attribute keeps the value of the element read before it, across files too.
    EXPECT_EQ(db.GetWalkSpeeds(), (CResMain::TTable<uint32_t, W>{{66, W{1.5f, 3.0f, 0.5f}},
                                                                 {42, W{9.0f, 2.0f, 0.5f}},
                                                                 {45, W{9.0f, 2.0f, 4.0f}},
                                                                 {46, W{0.5f, 2.0f, 4.0f}},
                                                                 {44, W{0.5f, 6.0f, 4.0f}}}));
}

TEST_F(ResMainTest, ProjectileStartPositionsKeepTheFirstDefinition) {
    // A GameData.cff without chunks is enough to make a root's positions count.
    const std::string empty = FmtResWriteFile({});
    Write("base/data/GameData.cff", empty);
    // Attributes carry over between elements. The second has no race, type, x or y, so it becomes
    // key 1, 2, 1 at 1, 2, 9. The third repeats the first key and is not stored, but its sevens
    // carry on: the element with race 300 sets x to 4 and ends at 4, 7, 7. The element named other
    // has no effect.
    Write("base/data/projectileStartPositions.xml",
          "<projectileStartPositionsTable>"
          "<position race=\"1\" type=\"2\" isFemale=\"0\" x=\"1\" y=\"2\" z=\"3\"/>"
          "<position isFemale=\"1\" z=\"9\"/>"
          "<position race=\"1\" type=\"2\" isFemale=\"0\" x=\"7\" y=\"7\" z=\"7\"/>"
          "<other race=\"6\"/>"
          "<position race=\"300\" type=\"1\" isFemale=\"0\" x=\"4\"/>"
          "</projectileStartPositionsTable>");
    Write("addon1/data/GameData.cff", empty);
    Write("addon1/data/projectileStartPositions.xml",
          "<projectileStartPositionsTable><position race=\"1\" type=\"200\" isFemale=\"-1\" y=\"8\"/>"
          "<position race=\"1\" type=\"2\" isFemale=\"0\" x=\"5\" y=\"5\" z=\"5\"/></projectileStartPositionsTable>");
    // Without "GameData.cff" a root's positions are not read.
    Write("addon2/data/projectileStartPositions.xml",
          "<projectileStartPositionsTable><position race=\"9\" type=\"9\" isFemale=\"0\"/></projectileStartPositionsTable>");
    using K = CResMain::SProjectileKey;
    const auto& table = Db().GetProjectileStartPositions();
    // Copied in table order, so comparing by index also checks how keys sort: by race, then type,
    // then isFemale.
    std::vector<std::pair<K, CMatVector3>> got(table.begin(), table.end());
    const std::vector<std::pair<K, CMatVector3>> want = {
        {K{1, 2, 0}, CMatVector3{1, 2, 3}},
        {K{1, 2, 1}, CMatVector3{1, 2, 9}},
        {K{1, 200, -1}, CMatVector3{0, 8, 0}},  // each file starts from zero
        {K{44, 1, 0}, CMatVector3{4, 7, 7}},    // race 300 kept as a byte
    };
    // Fatal, because the loop below indexes `got` by the size of `want`.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_TRUE(got[i].first == want[i].first) << i;
        EXPECT_EQ(got[i].second.x, want[i].second.x) << i;
        EXPECT_EQ(got[i].second.y, want[i].second.y) << i;
        EXPECT_EQ(got[i].second.z, want[i].second.z) << i;
    }
}

TEST_F(ResMainTest, ProjectileStartPositionsAreNamedByTheRootAloneWithoutThePrefix) {
    // Two position files compete: the one below other/ has race 2, the one in base/data race 1.
    // The key found at the end tells which path was used.
    Write("other/base/data/GameData.cff", FmtResWriteFile({ResChunk(9006, 1, {RtsUnit(5, 1)})}));
    Write("other/base/data/projectileStartPositions.xml",
          "<projectileStartPositionsTable><position race=\"2\" x=\"2\"/></projectileStartPositionsTable>");
    Write("base/data/projectileStartPositions.xml",
          "<projectileStartPositionsTable><position race=\"1\" x=\"1\"/></projectileStartPositionsTable>");
    // Not const, because Load is called on it again with another prefix.
    CResMain& db = Db();  // nothing below "./" has a "GameData.cff"
    EXPECT_TRUE(db.GetProjectileStartPositions().empty());
    db.Load("other/");
    // Unit 5 exists below other/ alone, so the prefix does apply to GameData.cff.
    EXPECT_EQ(db.GetUnitsRTS().count(5), 1u);
    ASSERT_EQ(db.GetProjectileStartPositions().size(), 1u);
    // Race 1 comes from base/data. The prefix decides whether positions are read, through
    // GameData.cff, but is not part of their own path.
    EXPECT_EQ(db.GetProjectileStartPositions().begin()->first.race, 1);
}

TEST_F(ResMainTest, ItemSetsMarkTheirItemsAndReportMissingOnes) {
    FmtItemEquipment a, b;
    a.id = 100;
    b.id = 101;
    FmtItemSet set;
    set.id = 5;
    // Item 999 stands first and does not exist. The load reports it and goes on with the items
    // behind it, as the mark on 101 shows.
    set.items = {999, 101, 100};
    GameData("base", {ResChunk(9001, 4, {FmtBlob(a), FmtBlob(b)}), ResChunk(9056, 1, {FmtBlob(set)})});
    // Brings item 100 again but no item set, so nothing marks the new record.
    GameData("mod", {ResChunk(9001, 4, {FmtBlob(a)})});
    const CResMain& db = Db();
    EXPECT_EQ(db.GetItemsEquipment().at(100).GetItemSet(), 0u);  // replaced by the mod's own record
    EXPECT_EQ(db.GetItemsEquipment().at(101).GetItemSet(), 5u);
    // A single box: reading the second root does not report the missing item again.
    ASSERT_EQ(boxes.Requests().size(), 1u);
    EXPECT_NE(boxes.Requests()[0].text.find(".\\ResMain.cpp\n[1402]"), std::string::npos);
    EXPECT_NE(boxes.Requests()[0].text.find("CResMain::LoadItemSets: item not found (ItemSet: 5 / Item: 999)"),
              std::string::npos);
}

TEST_F(ResMainTest, QuestTagsPointAtTheLastQuestReadWithThem) {
    FmtQuest one, two, again;
    one.id = 1;
    one.tag = "alpha";
    two.id = 2;
    two.tag = "Beta";
    // A second quest 1 with a new tag. It replaces the record, but the tag table keeps its old
    // entry: ALPHA still leads to quest 1, whose own tag is now GAMMA.
    again.id = 1;
    again.tag = "gamma";
    GameData("base", {ResChunk(9025, 1, {FmtBlob(one), FmtBlob(two)})});
    GameData("addon1", {ResChunk(9025, 1, {FmtBlob(again)})});
    const CResMain& db = Db();
    EXPECT_EQ(db.GetQuestTags(),
              (CResMain::TTable<std::string, uint32_t>{{"ALPHA", 1}, {"BETA", 2}, {"GAMMA", 1}}));
    EXPECT_EQ(db.GetQuests().at(1).GetTag(), "GAMMA");
}

TEST_F(ResMainTest, UpgradesAreCollectedLinkedAndFollowTheirBuildingAcrossRoots) {
    // Upgrade 3 occurs in building 10 with bonus 30, in building 11 with 99 and again in mod with
    // 55. Unit upgrade 22 names building 99, which does not exist; its record is kept all the
    // same.
    GameData("base", {ResChunk(9008, 4, {RtsBuilding(10, {{3, 30}, {4, 40}}), RtsBuilding(11, {{3, 99}})}),
                      ResChunk(9054, 1, {UnitUpgrade(21, 10, 5), UnitUpgrade(20, 10, 5), UnitUpgrade(22, 99, 6)})});
    GameData("mod", {ResChunk(9008, 4, {RtsBuilding(10, {{3, 55}})}), ResChunk(9054, 1, {UnitUpgrade(23, 10, 7)})});
    const CResMain& db = Db();
    // The first upgrade collected under an id stays: the lowest building of the earliest root.
    EXPECT_EQ(db.GetBuildingUpgrades().at(3).GetHealthBonus(), 30);
    EXPECT_EQ(db.GetBuildingUpgrades().at(4).GetHealthBonus(), 40);
    EXPECT_EQ(db.GetBuildingUpgrades().size(), 2u);
    // The replaced building keeps only what its new root appended.
    EXPECT_EQ(db.GetBuildingsRTS().at(10).GetUnitUpgrades(), (std::vector<uint32_t>{23}));
    // No unit upgrade names building 11, so its list stays empty.
    EXPECT_EQ(db.GetBuildingsRTS().at(11).GetUnitUpgrades(), (std::vector<uint32_t>{}));
    // The link is set on both sides, although 21 comes before 20 in the chunk.
    EXPECT_EQ(db.GetUnitUpgrades().at(20).GetPartner(), 21u);
    EXPECT_EQ(db.GetUnitUpgrades().at(21).GetPartner(), 20u);
    // A lone upgrade is left with partner 0, and its unit is reported below.
    EXPECT_EQ(db.GetUnitUpgrades().at(22).GetPartner(), 0u);
    // Units without a pair are reported by every run: unit 6 after both roots, unit 7 after the mod.
    std::vector<std::string> messages;
    // Cuts off what precedes the message, so the comparison does not depend on it. If the marker
    // were absent, substr would throw std::out_of_range and the test would fail.
    for (const auto& box : boxes.Requests()) messages.push_back(box.text.substr(box.text.find("Message: ")));
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Message: CResMain::CreateUnitUpgradeLinks: no valid pair for unit (UnitRTS: 6)",
                            "Message: CResMain::CreateUnitUpgradeLinks: no valid pair for unit (UnitRTS: 6)",
                            "Message: CResMain::CreateUnitUpgradeLinks: no valid pair for unit (UnitRTS: 7)",
                        }));
}
