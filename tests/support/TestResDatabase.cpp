/*
 * Builds game databases for tests as chunk files under base/data and, for the small one, loads it.
 * Records are filled in as Fmt structures, turned into bytes by FmtBlob, grouped into chunks and
 * joined by FmtResWriteFile. TestResFigureData makes a file of one race and one unit, whose text
 * goes to TestResLoadGameData; the large database is only written, and loading it is left to the
 * caller. Both writers drop the resolved paths after writing, so that the next load looks the
 * files up afresh.
 */
#include "TestResDatabase.h"

#include <string>
#include <vector>

#include "FsFileSystem.h"
#include "OsPath.h"
#include "ResMain.h"
#include "TestTempDir.h"

// The unit carries the same race id as the race record, so the two belong together in one file.
TestResFigureData::TestResFigureData(uint8_t raceId, uint32_t unitNumber) {
    race.id = raceId;
    unit.number = unitNumber;
    unit.kind = 2;
    unit.health = 100;
    unit.race = raceId;
}

// The race and the unit come first, one record to a chunk; the chunks in `more` follow in their
// own order.
std::string TestResFigureData::File() const {
    std::vector<FmtResChunk> chunks = {FmtResChunk{9004, 1, {FmtBlob(race)}, false},
                                       FmtResChunk{9006, 1, {FmtBlob(unit, part)}, false}};
    chunks.insert(chunks.end(), more.begin(), more.end());
    return FmtResWriteFile(chunks);
}

// The old database has to go first, or GetInstance at the end would hand it back instead of making
// one after the new file is written.
void TestResLoadGameData(const TestTempDir& dir, const std::string& gameData) {
    CResMain::DestroyTheInstance();
    CFsFileSystem::GetInstance();
    dir.WriteFile("base/data/GameData.cff", gameData);
    os::ForgetResolvedPaths();
    CResMain::GetInstance();
}

namespace {
// The paths carry the index, so records of different index name different files, while a unit and
// a building of the same index share theirs: 7 gives meshes/model_7 and fx/effect_7.xml.
std::vector<FmtModelEntry> Models(uint32_t i) {
    return {{0, 1, 0, "meshes/model_" + std::to_string(i), ""}, {0, 2, 1, "fx/effect_" + std::to_string(i) + ".xml", "anim"}};
}

FmtAttackList Attacks() {
    FmtAttack attack;
    attack.fightDuration = 1500;
    attack.damage = {{1, 10.0f, 20.0f}, {3, 5.0f, 7.0f}};
    FmtAttackList list;
    list.attacks = {attack};
    return list;
}

// Takes the entries by value, so a caller that passes a named list keeps it and can use it for
// further tables.
FmtResChunk Table(uint16_t id, uint16_t version, std::vector<std::string> entries) {
    return FmtResChunk{id, version, std::move(entries), true};
}

}  // namespace

// Returns the number of records in GameData.cff, without the language entries. Fourteen lists get
// one record per index, heroes one per six and experience at most 100: a count of 120 gives 14 *
// 120 + 20 + 100 = 1800.
uint32_t TestResWriteShippedSizeDatabase(const TestTempDir& dir, uint32_t count) {
    std::vector<std::string> rts, npc, hero, buildings, equipment, bases, prefixes, suffixes, misc, spells, skills,
        abilities, objects, resources, quests, xp;
    std::vector<std::string> names;  // description-and-name entries, one per record id
    for (uint32_t i = 1; i <= count; ++i) {
        FmtUnitBase unit;
        unit.number = i;
        // Fits 16 bits up to index 65435; the next one wraps to 0.
        unit.health = uint16_t(100 + i);
        unit.editorName = "unit " + std::to_string(i);
        unit.editorGroup = "group";
        unit.models = Models(i);
        unit.spells.entries = {{i, 1, 1}, {i + 1, 0, 1}};
        unit.abilities = {{i, 0}, {i + 7, 0}};
        FmtUnitRTSPart rtsPart;
        rtsPart.attacks = Attacks();
        rtsPart.costs = {{1, 50}, {2, 20}};
        rtsPart.requirements = {{1, 2}, {3}};
        rts.push_back(FmtBlob(unit, rtsPart));
        // The RTS record is already in bytes here, so the same unit can be changed and reused: the
        // NPC and hero records keep its number, models and spells and differ in kind and part.
        unit.kind = 1;
        FmtUnitNPCPart npcPart;
        npcPart.attacks = Attacks();
        npc.push_back(FmtBlob(unit, npcPart));
        if (i % 6 == 0) {
            unit.kind = 3;
            FmtUnitHeroPart heroPart;
            heroPart.name = u"Hero";
            heroPart.startItems = {{1, i, 0, 0, 0, 0}};
            hero.push_back(FmtBlob(unit, heroPart));
        }

        FmtBuildingBase building;
        // Ids are 16 bits wide here, so a count above 65536 would repeat them.
        building.id = uint16_t(i);
        building.editorName = "building " + std::to_string(i);
        building.models = Models(i);
        FmtBuildingRTSPart buildingPart;
        FmtBuildingUpgrade upgrade;
        upgrade.id = uint16_t(i);
        upgrade.models = Models(i);
        buildingPart.upgrades = {upgrade};
        // The last building also names unit count + 1, which has no record.
        buildingPart.producibleUnits = {i, i + 1};
        buildings.push_back(FmtBlob(building, buildingPart));

        FmtItemEquipment item;
        item.id = i;
        item.editorName = "item " + std::to_string(i);
        item.attacks = Attacks();
        item.models = Models(i);
        item.ids = {1, 2};
        equipment.push_back(FmtBlob(item));

        FmtItemGenericBase base;
        base.id = i;
        // Cycles through 0 to 19, so index 20 is back at 0.
        base.itemClass = i % 20;
        base.attacks = Attacks();
        base.models = Models(i);
        bases.push_back(FmtBlob(base));
        FmtItemGenericPrefix prefix;
        prefix.id = i;
        prefix.kinds = {1, 2, 3};
        prefixes.push_back(FmtBlob(prefix));
        FmtItemGenericSuffix suffix;
        suffix.id = i;
        suffix.kinds = {1, 2};
        suffix.damage = {{1, 2.0f, 3.0f}};
        suffixes.push_back(FmtBlob(suffix));
        FmtItemMisc item2;
        item2.id = i;
        item2.editorName = "misc";
        misc.push_back(FmtBlob(item2));

        FmtSpellRecord spell;
        spell.id = i;
        spell.parameters = {{1, 10, 0}, {2, 20, 1}};
        spell.effects = {{0, "fx/spell.xml"}};
        spells.push_back(FmtBlob(spell));
        FmtSkillRecord skill;
        skill.id = i;
        skill.spells.entries = {{i, 0, 1}};
        skills.push_back(FmtBlob(skill));
        FmtAbilityRecord ability;
        ability.id = i;
        ability.string1 = "ability";
        abilities.push_back(FmtBlob(ability));

        FmtObject object;
        object.id = i;
        object.editorName = "object";
        object.models = Models(i);
        objects.push_back(FmtBlob(object));
        FmtResource resource;
        resource.id = i;
        resource.models = Models(i);
        resources.push_back(FmtBlob(resource));
        FmtQuest quest;
        quest.id = i;
        quest.tag = "quest_" + std::to_string(i);
        quest.rewardItems = {{i, 0, 0}};
        quests.push_back(FmtBlob(quest));
        // The experience table stops at 100 entries however large the count; the last holds 100
        // and 100000.
        if (i <= 100) xp.push_back(FmtBlob(FmtXPEntry{uint16_t(i), i * 1000}));

        // The escapes put letters beyond ASCII into the name whatever encoding the source is read
        // in.
        names.push_back(FmtResTextEntry(i, {u"A description of some length for record " + std::u16string(8, u'x'),
                                            u"Name \u00e4\u00f6\u00fc"}));
    }
    const uint32_t records = uint32_t(rts.size() + npc.size() + hero.size() + buildings.size() + equipment.size() + bases.size() +
                       prefixes.size() + suffixes.size() + misc.size() + spells.size() + skills.size() +
                       abilities.size() + objects.size() + resources.size() + quests.size() + xp.size());

    // A table is written even when its list is empty, as the hero table is for a count below 6.
    dir.WriteFile("base/data/GameData.cff",
                  FmtResWriteFile({Table(9038, 1, abilities), Table(9008, 4, buildings), Table(9001, 4, equipment),
                                   Table(9030, 4, bases), Table(9031, 1, prefixes), Table(9032, 1, suffixes),
                                   Table(9034, 1, misc), Table(9014, 2, objects), Table(9025, 1, quests),
                                   Table(9015, 2, resources), Table(9027, 2, skills), Table(9002, 2, spells),
                                   Table(9049, 1, hero), Table(9005, 1, npc), Table(9006, 1, rts),
                                   Table(9012, 2, xp)}));
    std::vector<FmtResChunk> language;
    // Each language table gets its own copy of the same entries, so a record id finds a text in
    // whichever of them it is looked up.
    for (uint16_t id : {9018, 9036, 9037, 9039, 9053, 9040, 9041, 9042, 9044, 9045, 9046, 9047})
        language.push_back(Table(id, 1, names));
    dir.WriteFile("base/data/english.cff", FmtResWriteFile(language));
    os::ForgetResolvedPaths();
    return records;
}
