// "GameData.cff" and "english.cff" of the base and addon1 roots: a few records in every table, named in
// English, whose model lists name the sample meshes.
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "FmtResDatabase.h"
#include "FmtResRecords.h"
#include "FmtResTableRecords.h"
#include "SampleData.h"

namespace {
// Model paths are written without a file extension. One constant can feed several tables: kPost is
// the model of the equipment, the generic sword, three objects and two resources, so changing it
// changes all of them.
const char* const kHouse = "base/gfx/objects/sample_house";
const char* const kPost = "base/gfx/objects/sample_post";
const char* const kHouseAnimation = "base/gfx/objects/sample_house_idle";
const char* const kHouseSite = "base/gfx/objects/sample_house_site";
const char* const kHouseChimney = "base/gfx/objects/sample_house_chimney";
const char* const kHouseWalls = "base/gfx/objects/sample_house_walls";
const char* const kHouseTower = "base/gfx/objects/sample_house_tower";
const char* const kBrazier = "base/gfx/objects/sample_brazier";
// The slots of the house's model parts an upgrade adds or replaces.
constexpr uint32_t kChimneySlot = 1, kWallsSlot = 2;
const char* const kPortal = "base/gfx/dummy_mesh_portal";

// Widens char by char without decoding, so it is right for ASCII only: a UTF-8 letter of two bytes
// would become two wrong UTF-16 units. Texts with other letters have to be given as u"" literals.
std::u16string Wide(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// Description then name, the order of most text chunks.
std::string Texts(uint32_t id, const std::string& name) {
    // Both strings come from the one name: Texts(300, "Sample set") gives "Sample set: a sample
    // record of the editor's data root." and then "Sample set". Entries with three strings, as in
    // chunks 9048 and 9043, call FmtResTextEntry themselves.
    return FmtResTextEntry(id, {Wide(name + ": a sample record of the editor's data root."), Wide(name)});
}

// Each entry is one record already turned into bytes, so nothing here checks that the bytes suit
// the chunk id and version; the caller has to pair them correctly. The list is taken by value and
// moved on, which spares a second copy.
FmtResChunk Chunk(uint16_t id, uint16_t version, std::vector<std::string> entries) {
    return FmtResChunk{id, version, std::move(entries), false};
}

// Gives a list of a single entry of model kind 1. It is returned as a vector so that callers can
// append further entries, as Building does for its parts and BaseGameData for the brazier's fire.
std::vector<FmtModelEntry> Model(const char* name, const std::string& animation = "") {
    return {FmtModelEntry{0, 1, 0, name, animation}};
}

// A tree of the root: model kind 13 names the tree file without its ".spt".
std::vector<FmtModelEntry> TreeModel(size_t tree) {
    // The index is not checked, so it must lie within sample::kTreeNames; the callers pass 0 to 2.
    return {FmtModelEntry{0, 13, 0, std::string(sample::kTreeFolder) + sample::kTreeNames[tree], ""}};
}

// The second damage figure is one and a half times the first: 10 gives 10 and 15, 6 gives 6 and 9.
// RTS units, the generic sword and the wolf share this one attack and differ in damage alone.
FmtAttackList MeleeAttack(float damage) {
    FmtAttack attack;
    attack.fightDuration = 1200;
    attack.range0 = 0.0f;
    attack.range1 = 2.0f;
    attack.damage = {FmtDamage{0, damage, damage * 1.5f}};
    FmtAttackList list;
    list.attacks = {attack};
    return list;
}

// Filled by position in braces, so the field order matters. A short list such as {1, 100, "Sample
// worker"} leaves figure and body at the worker's, while the avatar and the hero name both because
// their body is a separate model from their figure.
struct SUnit {
    uint32_t number;
    uint16_t health;
    const char* editorName;
    const char* figure = sample::kWorkerFigure;  // the animation set
    const char* body = sample::kWorkerFigure;    // the skinned model
};

// The base part of a unit of any kind (1 NPC, 2 RTS, 3 hero, 4 avatar).
FmtUnitBase Unit(const SUnit& unit, uint32_t kind, uint8_t race) {
    // The kind has to agree with the part the caller serialises after this base and with the chunk
    // it goes into: 1 with FmtUnitNPCPart in 9005, 2 with FmtUnitRTSPart in 9006, 3 with
    // FmtUnitHeroPart in 9049, 4 with FmtUnitAvatarPart in 9028.
    FmtUnitBase base;
    base.number = unit.number;
    base.kind = kind;
    base.health = unit.health;
    base.scale = 1.0f;
    base.race = race;
    base.height = 180;
    base.sizeClass = 1;
    base.editorName = unit.editorName;
    base.editorGroup = "Sample";
    base.editorSubgroup = "Units";
    // A unit's body is its kind-5 model; its figure's name is the animation set's (and its animations' stem).
    base.models = {FmtModelEntry{0, 5, 0, unit.body, ""}};
    base.animationSet = unit.figure;
    return base;
}

// Health, name and armour vary by call; abilities, attack, costs and requirements are fixed here.
// The addon's replacement unit is built by this function too, so a change here reaches both roots.
std::string RtsUnit(const SUnit& unit, uint16_t armour) {
    FmtUnitBase base = Unit(unit, 2, 1);
    base.armour = armour;
    base.abilities = {{1, 0}};
    FmtUnitRTSPart rts;
    rts.productionTime = 10000;
    rts.faction = 1;
    rts.attacks = MeleeAttack(10.0f);
    rts.costs = {FmtCost{1, 40}, FmtCost{2, 10}};
    // 60 is the id RtsBuilding gives the sample house, which in turn lists units 1 and 2 as
    // producible. UnitUpgrade and the house's text in chunk 9036 use the same number, so they have
    // to change together.
    rts.requirements.buildings = {60};
    // The base comes first and the kind's own part second, joined into one record; the other units
    // and the RTS building keep the same order.
    return FmtBlob(base, rts);
}

// The base part of a building: the house model with its animation.
FmtBuildingBase Building(uint16_t id, uint16_t health, uint16_t armour, const char* editorName) {
    // Shared by the ruin and the house, so the ruin also carries the chimney, scaffolding,
    // lanterns and smoke, although it has no upgrades that would use the chimney's slot.
    FmtBuildingBase base;
    base.id = id;
    base.health = health;
    base.armour = armour;
    base.healthBarScale = 1.0f;
    base.selectionRadius = 4.5f;
    base.editorName = editorName;
    base.editorGroup = "Sample";
    base.editorSubgroup = "Buildings";
    // The door's animation on the main model, a chimney in a slot the second upgrade replaces, the
    // scaffolding it rises in, lanterns at its night-light places and smoke at its effect place.
    base.models = Model(kHouse, kHouseAnimation);
    base.models.push_back(FmtModelEntry{kChimneySlot, 4, 0, kHouseChimney, ""});
    base.models.push_back(FmtModelEntry{0, 3, 0, kHouseSite, ""});
    base.models.push_back(FmtModelEntry{0, 42, 0, sample::kNightLightEffect, ""});
    base.models.push_back(FmtModelEntry{0, 51, 0, sample::kChimneyEffect, ""});
    return base;
}

std::string NpcBuilding() {
    return FmtBlob(Building(50, 800, 20, "Sample ruin")) + std::string(1, '\x01');  // the NPC part: its version byte
}

std::string RtsBuilding() {
    FmtBuildingBase base = Building(60, 1500, 40, "Sample house");
    base.abilities = {{3, 0}};
    FmtBuildingRTSPart rts;
    rts.faction = 1;
    rts.buildTotal = 30000;
    rts.warriorLimit = 10;
    rts.costs = {FmtCost{1, 200}, FmtCost{3, 50}};
    rts.producibleUnits = {1, 2};
    // The figures grow with the distance from 60: upgrade 61 gives 100 health, a warrior limit of
    // 15 and a cost of 100, and 62 gives 200, 20 and 200. The limit starts from the house's own
    // 10.
    for (uint16_t id : {61, 62}) {
        FmtBuildingUpgrade upgrade;
        upgrade.id = id;
        upgrade.healthBonus = uint16_t(100 * (id - 60));
        upgrade.armourBonus = 5;
        upgrade.warriorLimit = uint16_t(10 + 5 * (id - 60));
        upgrade.costs = {FmtCost{1, uint16_t(100 * (id - 60))}};
        // The other branch requires upgrade 61, so it must be reached by 62 alone. With any value
        // but 61 in kEffectUpgrade, upgrade 61 would end up requiring itself.
        if (id == sample::kEffectUpgrade) {
            // Stone plinth sliding up out of the ground; its effect sparkles while it is built.
            upgrade.models = {FmtModelEntry{kWallsSlot, 4, 0, kHouseWalls, ""},
                              FmtModelEntry{0, 4, 0, sample::kUpgradeEffect, ""}};
        } else {
            // The tower fades in where the chimney fades out.
            upgrade.models = {FmtModelEntry{kChimneySlot, 4, 1, kHouseTower, ""}};
            // Lists the chimney again under the slot Building gave it. The base model, the tower
            // and this entry have to share kChimneySlot, since the slot is what ties a replacement
            // to the part it replaces.
            upgrade.workModels = {FmtModelEntry{kChimneySlot, 4, 1, kHouseChimney, ""}};
            upgrade.requirements.ids = {61};
        }
        rts.upgrades.push_back(upgrade);
    }
    return FmtBlob(base, rts);
}

// The house, 60, is the building for each of these upgrades. Records 70 and 71 name unit 2 as both
// unit and target, and their texts stand in chunk 9055 under the same ids.
std::string UnitUpgrade(uint16_t id, uint32_t unit, uint32_t target) {
    FmtUnitUpgrade upgrade;
    upgrade.id = id;
    upgrade.building = 60;
    upgrade.unit = unit;
    upgrade.targetUnit = target;
    upgrade.editorName = "Sample unit upgrade " + std::to_string(id);
    upgrade.costs = {FmtCost{1, 75}};
    return FmtBlob(upgrade);
}

// Ids count within their own table, which is why ability, skill, quest, race and spell can all
// have a record 1. References between tables are plain numbers that nothing here verifies, so an
// id that changes must be changed wherever it is used, BaseTexts included.
std::vector<FmtResChunk> BaseGameData() {
    std::vector<FmtResChunk> chunks;

    std::vector<std::string> abilities;
    // Ability 1 is used by the RTS units and 3 by the house; all three have texts in chunk 9038's
    // counterpart, 9018.
    for (uint32_t id : {1, 2, 3}) {
        FmtAbilityRecord ability;
        ability.id = id;
        ability.string1 = "ability_" + std::to_string(id);
        abilities.push_back(FmtBlob(ability));
    }
    chunks.push_back(Chunk(9038, 1, abilities));
    chunks.push_back(Chunk(9007, 2, {NpcBuilding()}));
    chunks.push_back(Chunk(9008, 4, {RtsBuilding()}));
    chunks.push_back(Chunk(9033, 1, {FmtBlob(FmtItemGenericClass{1, 0, 1})}));

    FmtHeadRecord head;
    // The hero's part further down picks its head by this id.
    head.id = 1;
    // The head record names the hero's animation set and its head, skinned on the body's skeleton.
    head.string = sample::kHeroFigure;
    head.models = {FmtModelEntry{0, 6, 0, sample::kHeroHead, ""}};
    chunks.push_back(Chunk(9013, 1, {FmtBlob(head)}));

    std::vector<std::string> equipment;
    for (uint32_t id : {100, 101}) {
        FmtItemEquipment item;
        item.id = id;
        // Derived from the id: 100 becomes type 1 and 101 type 2. An id below 100 would not give a
        // usable type, as the result is cut to eight bits.
        item.itemType = uint8_t(id - 99);
        item.level = 1;
        item.value1 = 20;
        item.editorName = "Sample equipment " + std::to_string(id);
        item.editorGroup = "Sample";
        item.models = Model(kPost);
        equipment.push_back(FmtBlob(item));
    }
    chunks.push_back(Chunk(9001, 4, equipment));

    FmtItemGenericBase genericBase;
    genericBase.id = 120;
    genericBase.itemClass = 1;
    genericBase.startLevel = 1;
    genericBase.weight = 10;
    genericBase.editorName = "Sample generic sword";
    genericBase.attacks = MeleeAttack(8.0f);
    genericBase.models = Model(kPost);
    chunks.push_back(Chunk(9030, 4, {FmtBlob(genericBase)}));
    FmtItemGenericPrefix prefix;
    prefix.id = 130;
    prefix.stat1Bonus = 1.0f;
    prefix.weight = 10;
    prefix.editorName = "Sample prefix";
    prefix.kinds = {1};
    chunks.push_back(Chunk(9031, 1, {FmtBlob(prefix)}));
    FmtItemGenericSuffix suffix;
    suffix.id = 140;
    suffix.quality = 1.0f;
    suffix.weight = 10;
    suffix.editorName = "Sample suffix";
    suffix.kinds = {1};
    chunks.push_back(Chunk(9032, 1, {FmtBlob(suffix)}));

    FmtItemMisc misc;
    misc.id = 110;
    misc.miscKind = 1;
    misc.value1 = 5;
    misc.editorName = "Sample potion";
    chunks.push_back(Chunk(9034, 1, {FmtBlob(misc)}));

    FmtItemSet set;
    set.id = 300;
    set.bonuses[0] = {2, 10};
    // These are the two equipment records made above, so renumbering that loop means changing this
    // list.
    set.items = {100, 101};
    chunks.push_back(Chunk(9056, 1, {FmtBlob(set)}));

    std::vector<std::string> objects;
    // Rows that leave out the last value get flags 0. Each row has a text under the same id in
    // chunk 9041, so a new row wants one there as well.
    const struct {
        uint32_t id;
        const char* editorName;
        const char* model;
        uint8_t flags = 0;  // 0x1 a lever, 0x4 a portal
    } objectList[] = {{400, "Sample post", kPost},
                      {401, "Sample waterfall", kPost},
                      {402, "Sample shed", kHouse},
                      {sample::kBrazierObject, "Sample brazier", kBrazier},
                      {sample::kLeverObject, "Sample lever", kPost, 0x1},
                      {sample::kPortalObject, "Sample portal", kPortal, 0x4}};
    for (const auto& o : objectList) {
        FmtObject object;
        object.id = o.id;
        object.flags = o.flags;
        object.editorName = o.editorName;
        object.editorGroup = "Sample";
        object.editorSubgroup = "Objects";
        object.models = Model(o.model);
        // The brazier's fire: an extra model that is an effect file burns from placement on.
        if (o.id == sample::kBrazierObject)
            object.models.push_back(FmtModelEntry{0, 4, 0, sample::kBrazierEffect, ""});
        objects.push_back(FmtBlob(object));
    }
    const char* const treeNames[] = {"Sample pine", "Sample broadleaf", "Sample bush"};
    // The loop runs over the editor names here, but TreeModel reads sample::kTreeNames with the
    // same index, so both arrays need the same order and the second at least as many entries. Ids
    // run on from kTreeObject, and BaseTexts repeats the offsets 0, 1 and 2.
    for (size_t tree = 0; tree < std::size(treeNames); ++tree) {
        FmtObject object;
        object.id = sample::kTreeObject + uint32_t(tree);
        object.editorName = treeNames[tree];
        object.editorGroup = "Sample";
        object.editorSubgroup = "Trees";
        object.models = TreeModel(tree);
        objects.push_back(FmtBlob(object));
    }
    chunks.push_back(Chunk(9014, 2, objects));

    FmtPlayerTemplate playerTemplate;
    playerTemplate.id = 1;
    playerTemplate.name = "sample_template";
    chunks.push_back(Chunk(9029, 1, {FmtBlob(playerTemplate)}));

    FmtQuest quest;
    quest.id = 1;
    quest.experience = 100;
    quest.coins = 10;
    quest.tag = "q_sample";
    chunks.push_back(Chunk(9025, 1, {FmtBlob(quest)}));

    std::vector<std::string> races;
    for (uint8_t id : {1, 2}) {
        FmtRace race;
        race.id = id;
        races.push_back(FmtBlob(race));
    }
    chunks.push_back(Chunk(9004, 1, races));

    std::vector<std::string> resources;
    for (uint32_t id : {500, 501}) {
        FmtResource resource;
        resource.id = id;
        // 500 becomes kind 1, stone, and 501 kind 2, timber.
        resource.kind = uint8_t(id - 499);
        resource.amount = 1000;
        resource.height = 2.0f;
        resource.radius = 1.0f;
        resource.editorName = id == 500 ? "Sample stone" : "Sample timber";
        resource.editorGroup = "Sample";
        resource.models = Model(kPost);
        resources.push_back(FmtBlob(resource));
    }
    // A second source of timber: it has kind 2 like record 501 but takes the model of the first
    // tree, the one the pine object uses, and is 8 high instead of 2.
    FmtResource timberTree;
    timberTree.id = sample::kTreeResource;
    timberTree.kind = 2;
    timberTree.amount = 500;
    timberTree.height = 8.0f;
    timberTree.radius = 1.0f;
    timberTree.editorName = "Sample timber pine";
    timberTree.editorGroup = "Sample";
    timberTree.models = TreeModel(0);
    resources.push_back(FmtBlob(timberTree));
    chunks.push_back(Chunk(9015, 2, resources));

    FmtSkillRecord skill;
    skill.id = 1;
    skill.string1 = "sample_skill";
    chunks.push_back(Chunk(9027, 2, {FmtBlob(skill)}));

    std::vector<std::string> spells;
    for (uint32_t id : {1, 2}) {
        FmtSpellRecord spell;
        spell.id = id;
        spell.string = "sample_spell_" + std::to_string(id);
        // The middle value scales with the id: 10 for spell 1 and 20 for spell 2.
        spell.parameters = {{1, 10 * id, 0}};
        if (id == sample::kEffectSpell)
            spell.effects = {{uint8_t(sample::kEffectSpellSlot), sample::kSpellEffect}};
        spells.push_back(FmtBlob(spell));
    }
    chunks.push_back(Chunk(9002, 2, spells));

    FmtFortyByteRecord forty;
    forty.key = 1;
    chunks.push_back(Chunk(9026, 1, {FmtBlob(forty)}));

    chunks.push_back(
        Chunk(9028, 2,
              {FmtBlob(Unit({30, 300, "Sample avatar", sample::kHeroFigure, sample::kHeroBody}, 4, 1),
                       FmtUnitAvatarPart{})}));
    FmtUnitHeroPart heroPart;
    // Refers to the head record with id 1 in chunk 9013.
    heroPart.head = 1;
    heroPart.name = u"Sample hero";
    chunks.push_back(Chunk(
        9049, 1,
        {FmtBlob(Unit({sample::kHeroUnit, 250, "Sample hero", sample::kHeroFigure, sample::kHeroBody}, 3, 1),
                 heroPart)}));
    FmtUnitNPCPart npcPart;
    npcPart.attacks = MeleeAttack(6.0f);
    chunks.push_back(Chunk(
        9005, 1,
        {FmtBlob(
            Unit({sample::kWolfUnit, 120, "Sample wolf", sample::kWolfFigure, sample::kWolfFigure}, 1, 2),
            npcPart)}));
    chunks.push_back(Chunk(9006, 1, {RtsUnit({1, 100, "Sample worker"}, 0), RtsUnit({2, 150, "Sample archer"}, 5)}));
    chunks.push_back(Chunk(9054, 1, {UnitUpgrade(70, 2, 2), UnitUpgrade(71, 2, 2)}));
    chunks.push_back(Chunk(9020, 1, {FmtBlob(FmtSixteenBitValue{1}), FmtBlob(FmtSixteenBitValue{2})}));
    std::vector<std::string> levels;
    // Grows with the square of the level: 500 for level 1, 2000 for level 2, 12500 for level 5.
    // The cast keeps the whole product in unsigned 32-bit arithmetic, matching the field it
    // initialises.
    for (uint16_t level = 1; level <= 5; ++level) levels.push_back(FmtBlob(FmtXPEntry{level, uint32_t(level) * level * 500u}));
    chunks.push_back(Chunk(9012, 2, levels));
    return chunks;
}

// For the text tables looked up by a tag instead of a number, 9050 and 9003; the record holds one
// text and no description.
std::string NamedText(const std::string& tag, const std::string& text) {
    FmtTextRecord record;
    record.tag = tag;
    record.text = Wide(text);
    return FmtBlob(record);
}

// Entries belong to game records by id alone. The hero and the wolf are written here as 20 and 10
// while BaseGameData uses kHeroUnit and kWolfUnit, so those constants must keep these values for
// the names to match.
std::vector<FmtResChunk> BaseTexts() {
    // These two layouts are written field by field, and the order of the calls is the order of the
    // bytes. The sword has two bytes between id and name, the prefix three; the suffix in chunk
    // 9053 uses the usual Texts layout.
    FmtBlobWriter genericBase, prefix;
    genericBase.U32(120).U8(0).U8(0).WStr(u"Sword");
    prefix.U32(130).U8(0).U8(0).U8(0).WStr(u"Sharp");
    return {
        Chunk(9018, 1, {Texts(1, "Regeneration"), Texts(2, "Lifesteal"), Texts(3, "Aura")}),
        Chunk(9035, 1, {Texts(50, "Sample ruin")}),
        Chunk(9036, 1, {Texts(60, "Sample house")}),
        Chunk(9037, 1, {Texts(61, "Sturdy walls"), Texts(62, "Stone walls")}),
        Chunk(9050, 1, {NamedText("sample_greeting", "Welcome to the sample map.")}),
        Chunk(9039, 1, {Texts(100, "Sample helmet"), Texts(101, "Sample shield")}),
        Chunk(9051, 1, {genericBase.Data()}),
        Chunk(9052, 1, {prefix.Data()}),
        Chunk(9053, 1, {Texts(140, "of the Sample")}),
        Chunk(9040, 1, {Texts(110, "Sample potion")}),
        Chunk(9057, 1, {Texts(300, "Sample set")}),
        Chunk(9041, 1,
              {Texts(400, "Sample post"), Texts(401, "Sample waterfall"), Texts(402, "Sample shed"),
               Texts(sample::kBrazierObject, "Sample brazier"), Texts(sample::kTreeObject, "Sample pine"),
               Texts(sample::kTreeObject + 1, "Sample broadleaf"), Texts(sample::kTreeObject + 2, "Sample bush"),
               Texts(sample::kLeverObject, "Sample lever"), Texts(sample::kPortalObject, "Sample portal")}),
        Chunk(9048, 1, {FmtResTextEntry(1, {u"Sample quest", u"Find the sample.", u"The sample is found."})}),
        Chunk(9042, 1,
              {Texts(500, "Sample stone"), Texts(501, "Sample timber"),
               Texts(sample::kTreeResource, "Sample timber pine")}),
        Chunk(9043, 2, {FmtResTextEntry(1, {u"A sample skill.", u"Sample skill", u"Rune"})}),
        Chunk(9044, 1, {Texts(1, "Sample bolt"), Texts(2, "Sample heal")}),
        Chunk(9045, 1, {Texts(20, "Sample hero")}),
        Chunk(9046, 1, {Texts(10, "Sample wolf")}),
        Chunk(9047, 1, {Texts(1, "Sample worker"), Texts(2, "Sample archer")}),
        Chunk(9055, 1, {Texts(70, "Sharper arrows"), Texts(71, "Longer bows")}),
        Chunk(9003, 1, {NamedText("sample_title", "Korvath 2 sample data")}),
    };
}
}  // namespace

// Game data and texts are separate files in each root, joined by record ids, so both have to be
// written from matching lists.
void SampleWriteDatabase(CSampleRoot& root) {
    root.Write("base/data/GameData.cff", FmtResWriteFile(BaseGameData()));
    root.Write("base/data/english.cff", FmtResWriteFile(BaseTexts()));
    // The addon replaces one unit whole, texts included.
    root.Write("addon1/data/GameData.cff",
               FmtResWriteFile({Chunk(9006, 1, {RtsUnit({sample::kReplacedUnit, 220, "Sample veteran archer"}, 12)})}));
    // Uses the same kReplacedUnit as the game record, so that name and figures change together. To
    // stand in for the base archer that id has to be 2.
    root.Write("addon1/data/english.cff",
               FmtResWriteFile({Chunk(9047, 1, {Texts(sample::kReplacedUnit, "Sample veteran archer")})}));
}
