/*
 * Walks the chunks of a save game in byte order and lists the values found there, each with a rule
 * for how a load treats it. SaveGameFields makes one CMapFieldReader per chunk, SaveGameChunk
 * picks the layout by chunk id, and the record functions call one another in stream order. A read
 * moves the reader on and returns the value, so counts and type ids steer what is read next; the
 * order of the calls is the file format. A type without a layout, or bytes left over, ends in
 * Fail. SaveGameWalkFields and SaveGameFieldTable work on the finished list without the fields
 * marked asMap.
 */
#include "TestSaveGameFields.h"

#include <map>
#include <set>
#include <stdexcept>

#include "TestFieldLayout.h"

namespace {

using namespace field_layout;

// --- pieces every record uses ---

// A record version its reader does not check: read as any, saved as the version this program writes.
SMapFieldRule Unchecked() {
    return Derived("not checked: saved as the version written");
}

// An event in the every-step list (step 4294967295) of a class that arms none there would be armed again a
// step ahead at every step: it is due in the next step instead.
SMapFieldRule OwnEventStep() {
    // The upper bound lies one below 4294967295, so the every-step marker is the single 32-bit
    // value outside the range. The bounds are doubles, which hold both numbers exactly.
    return Replaced(0, 4294967294.0, "any but 4294967295 (every step, where this class arms nothing)",
                    "the next step", "impossible event replaced");
}

// A trigger record: the scheduled events of the object that writes it (`everyStep`: of a class that arms
// events in the every-step list).
void TriggerRecord(CMapFieldReader& r, bool everyStep = true) {
    // The record is a version byte, a 16-bit count and five bytes per event, so three events take
    // 1 + 2 + 15 = 18 bytes. No level is set here: the fields are listed under the caller's level,
    // which stays in force afterwards.
    r.U8("events version", Version({1}, "CGdTriggerManager::TriggerLoad: wrong file version!"));
    const uint16_t count = r.U16("event count", Count());
    for (uint16_t i = 0; i < count; ++i) {
        // A class that may use the every-step list can hold the step 4294967295 like any other, so
        // its rule is Any; for the rest that one value gets a replacement.
        r.U32("event step", everyStep ? Any() : OwnEventStep());
        r.U8("event key");
    }
}

// An entity is named by three 32-bit words in this order. The prefix keeps several references in
// one record apart, as "LastAttacker id" and "entity id" in the hate aspect.
void EntityRef(CMapFieldReader& r, const std::string& name) {
    r.U32(name + " category");
    r.U32(name + " sub-category");
    r.U32(name + " id");
}

// An entity and a point on the ground, 12 + 8 = 20 bytes. Both are saved whether the target is an
// entity or a place, so there is no case to choose.
void Target(CMapFieldReader& r, const std::string& name) {
    EntityRef(r, name);
    r.F32(name + " x");
    r.F32(name + " y");
}

// The number comes before the kind. FigureRecord reads its own pair without this helper because
// those two words need a look-up rule that a plain unit id does not have.
void UnitId(CMapFieldReader& r, const std::string& name) {
    r.U32(name + " number");
    r.U32(name + " kind");
}

// Sets no level of its own: the four values belong to whatever slot or reward is being read, and
// take 14 bytes there.
void GenericItem(CMapFieldReader& r) {
    r.U32("generic id");
    r.U32("generic prefix");
    r.U32("generic suffix");
    r.U16("generic level");
}

void ItemSlot(CMapFieldReader& r) {
    // Level names the part that the following fields are listed under, and it stays until the next
    // call. This function leaves it at CResItemSlot, so a caller that reads on has to set its own
    // again, as InventoryBase does for each slot.
    r.Level("CResItemSlot");
    r.U8("version", Version({1}, "CResItemSlot::Load: unhandled version!"));
    r.U8("type");
    r.U32("item");
    GenericItem(r);
    r.U16("count");
}

// Three separate generators are saved in this form, for the game, the RPG data and the quests. The
// level is passed in so that their equally named fields can be told apart.
void Random(CMapFieldReader& r, const std::string& level) {
    r.Level(level);
    r.U16("Random1");
    r.U16("Random2");
    r.U16("Random3");
}

// An attack as its record saves it (version 2; version 1 lacks the rod spell).
void Attack(CMapFieldReader& r) {
    r.Level("CGtAttack");
    // The rule accepts both versions, but the walk does not branch on the byte: the rod members
    // are read in either case, so the bytes have to be in the version 2 layout.
    r.U8("version", Version({1, 2}, "CGtAttack::Load: unhandled version"));
    // Rounding means that a saved 1260 comes back as 1300. Near the top, rounding up would pass
    // 4294967295, which is the wrap to 0 that the rule speaks of.
    r.U32("FightDuration",
          Made(Any(), "made: the nearest multiple of 100 (unsigned, so the largest wrap to 0)"));
    r.U8("WeaponType");
    r.U8("SubType");
    r.F32("Range 0");
    r.F32("Range 1");
    r.U32("ProcSpell");
    r.U16("ProcChance");
    r.F32("ProcSpellPowerFactor");
    r.U32("RodSpell");
    r.F32("RodSpellPower");
    r.U32("RightHanded");
    // The level is still CGtAttack when the damage list ends. Callers with more to read after an
    // attack must set theirs again, as CombatAspect and the arrow's record do.
    const uint32_t count = r.U32("damage count", Count());
    for (uint32_t i = 0; i < count; ++i) {
        r.U8("damage type");
        r.F32("damage amount 1");
        r.F32("damage amount 2");
    }
}

// --- aspects ---

void AspectHead(CMapFieldReader& r, const std::string& level) {
    // The part that comes first in an aspect's record. The caller's class name serves both as the
    // level and as the test for every-step events below, so changing the string at a call changes
    // the rule for the event steps too.
    r.Level(level);
    r.U8("aspect version", Version({1}, "CGdAspect::CGdAspect: save, unhandled version!"));
    TriggerRecord(r, level == "CGdAspectTravelStone" || level == "CGdAspectUnitProductionRTS");
}

// Reads the head under the derived aspect's name, then the shared attribute values under the
// base's name. Health, mana and armour class call it first and go on with their own version byte.
void AttributesBase(CMapFieldReader& r, const std::string& level) {
    AspectHead(r, level);
    r.Level("CGdAspectAttributesBase");
    r.U8("version", Version({1, 2}, ""));
    // Current is held at the maximum its parts give.
    r.F32("Current",
          Made(Replaced(-1e9, 1e9, "finite, |v| <= 1e9", "the parts' sum", "impossible value replaced"),
               "made: at most the maximum (the parts' sum, at least 0)"));
    // With Base 100, Equip 20 and Buff -50 the maximum is 70, so a saved Current of 90 is read as
    // 70. A changed part can therefore move Current as well, and each part names it as a value
    // that may change alongside. Parts that add up to less than 0 give a maximum of 0.
    for (const char* part : {"Base", "Equip", "Buff"})
        r.F32(part, Replaced(-1e9, 1e9, "finite, |v| <= 1e9", "0", "impossible value replaced", {"Current"}));
    r.U32("SwitchOffRegenCount",
          Derived("read as 0: the effects that switched regeneration off are not saved"));
    // Puts the derived aspect's level back, so that the version byte its case reads next is not
    // listed as the base's.
    r.Level(level);
}

// The combat aspect embeds a whole attack between its own members. What follows the attack, from
// the best target to the blocked list, is still the aspect's and has to be read in this order.
void CombatAspect(CMapFieldReader& r) {
    AspectHead(r, "CGdAspectCombat");
    r.U8("version", Version({1, 2, 3, 4}, ""));
    r.I32("Trigger");
    r.I32("TriggerActive");
    r.U32("SwitchOffCount");
    r.U32("AttributeFlags");
    r.U32("StateFlags");
    r.I32("BestTargetSet");
    r.I32("BestAttackSet");
    r.I32("ManualAttack");
    r.I32("On");
    // The value belongs to the class and not to one aspect, so what this record holds survives a
    // load just when no later combat aspect is read after it.
    r.U32("TurnOffAll", Derived("shared by every combat aspect: the last one read gives it"));
    r.F32("BestCombat Rank");
    r.U32("BestCombat Spell");
    Attack(r);
    // The attack left its own level in force; without this line the two targets and the lists
    // would be listed under CGtAttack.
    r.Level("CGdAspectCombat");
    Target(r, "BestCombat target");
    Target(r, "UserTarget");
    r.I32("UserForceAttack");
    uint32_t count = r.U32("sensed count", Count());
    for (uint32_t i = 0; i < count; ++i) {
        // The id is marked as the key of its entry and the step as the value that hangs on it. The
        // blocked entries below are not keyed: they name their entity by three words.
        r.U32("sensed id", Keyed(Any(), true, false));
        r.U32("sensed step", Keyed(Any(), false, false));
    }
    count = r.U32("blocked count", Count());
    for (uint32_t i = 0; i < count; ++i) {
        EntityRef(r, "blocked");
        r.U32("blocked step");
    }
}

void SaveAspect(CMapFieldReader& r, uint16_t type) {
    // The type word was read by EntityLevel, so each case starts at the aspect's first byte.
    // Aspects are saved without a length, and one with an unlisted type cannot be passed over: the
    // place of everything after it would be unknown, so it fails.
    switch (type) {
        case 0:
            AspectHead(r, "CGdAspectClanMember");
            r.U8("version",
                 Version({1}, "CGdAspectClanMember::CGdAspectClanMember: save, unhandled version!"));
            r.U32("GroupID");
            r.U8("Activity");
            return;
        // Both aspects save a version and one text, so they share the case; just the level
        // differs, and with it the name the fields are listed under.
        case 1:   // NPC tag
        case 13:  // player kit
            AspectHead(r, type == 1 ? "CGdAspectNPCTag" : "CGdAspectPlayerKit");
            r.U8("version", Version({1}, "wrong version!"));
            r.Text("tag");
            return;
        case 3:
            AspectHead(r, "CGdAspectLever");
            r.U8("version", Version({1}, "CGdAspectLever::CGdAspectLever: unhandled version!"));
            r.U8("lever type");
            r.U32("enabled");
            r.U32("switch state");
            return;
        case 5:
            CombatAspect(r);
            return;
        case 7: {
            AspectHead(r, "CGdAspectHate");
            r.U8("version", Version({1}, ""));
            // The hate list is an object inside the aspect with a version of its own. Its level
            // covers the entries, and the aspect's level is set again below for the last attacker.
            r.Level("CGdHateList");
            r.U8("version", Version({1}, ""));
            const uint32_t count = r.U32("entry count", Count());
            for (uint32_t i = 0; i < count; ++i) {
                r.U32("hate value");
                EntityRef(r, "entity");
            }
            r.Level("CGdAspectHate");
            EntityRef(r, "LastAttacker");
            return;
        }
        case 8:
            AttributesBase(r, "CGdAspectHealth");
            r.U8("version", Version({1}, "CGdAspectHealth::CGdAspectHealth"));
            return;
        case 9:
            AttributesBase(r, "CGdAspectMana");
            r.U8("version", Version({1, 2}, "CGdAspectMana::CGdAspectMana"));
            // Mana is the one attribute aspect here with a member after its version byte; health
            // and armour class end at that byte.
            r.F32("ReservedPet", Replaced(-1e9, 1e9, "finite, |v| <= 1e9", "0", "impossible value replaced"));
            return;
        case 10:
            AttributesBase(r, "CGdAspectArmorClass");
            r.U8("version", Version({1}, "CGdAspectArmorClass::CGdAspectArmorClass"));
            return;
        case 11: {
            // The owner makes its collision aspect anew: the record, its base part alone, is passed over.
            r.Level("CGdAspectCollision");
            r.U8("aspect version", Derived("passed over: saved as the version written"));
            // The event list is spelled out here because TriggerRecord gives this byte a checked
            // version, while the record of this aspect is passed over whatever the byte says. The
            // count and the five bytes per event have the same form.
            r.U8("events version", Derived("passed over: saved as the version written"));
            const uint16_t count = r.U16("event count", Count());
            for (uint16_t i = 0; i < count; ++i) {
                r.U32("event step", OwnEventStep());
                r.U8("event key");
            }
            return;
        }
        case 15:
            AspectHead(r, "CGdAspectAttackable");
            r.U8("version", Version({1}, ""));
            r.U32("Attacker");
            return;
        case 20: {
            AspectHead(r, "CGdAspectSpellMemory");
            r.U8("version", Version({1}, ""));
            // Each remembered spell takes 16 bytes. The spell id is the key, and the power and the
            // two steps are values that belong to it.
            const uint16_t count = r.U16("spell count", Count());
            for (uint16_t i = 0; i < count; ++i) {
                r.U32("spell id", Keyed(Any(), true, false));
                r.F32("spell power", Keyed(Any(), false, false));
                r.U32("spell start step", Keyed(Any(), false, false));
                r.U32("spell end step", Keyed(Any(), false, false));
            }
            return;
        }
        case 22:
            AspectHead(r, "CGdAspectPortal");
            r.U8("version", Version({1, 2}, "CGdAspectPortal"));
            r.U32("disable counter");
            r.Text("target map");
            r.Text("target point");
            r.Text("UI string");
            return;
        case 23:
            AspectHead(r, "CGdAspectTravelStone");
            r.U8("version", Version({1}, "CGdAspectTravelStone"));
            r.I32("claimed");
            r.Text("target map");
            r.Text("UI tag");
            r.Text("UI tag header");
            return;
        default:
            r.Fail("aspect type " + std::to_string(type) + " has no save-game layout here");
    }
}

// --- entities ---

// Only the value the world's size gives lies in the range.
SMapFieldRule WorldExtent(SMapFieldRule rule) {
    // The rules passed in have a range of 0 to 0, as the extent that fits differs from map to map.
    // With this flag the fitting value comes from the size: a side of 256 cells gives 256 x 1.4 =
    // 358.4.
    rule.matches = true;
    return rule;
}

// CGdEntity's save-game record: the id, abilities, spell links, events and aspects.
void EntityLevel(CMapFieldReader& r, const std::string& record) {
    // Read by EntityRecord at the start of a record, but by SpellRecord after the spell id. The
    // record name does more than label fields: it decides on the sub-category's rule, on the
    // listener links and on the every-step events, so it has to match the names in EntityRecord
    // and SpellRecord exactly.
    r.Level("CGdEntity");
    r.U32("category", Kind("the record's category", "read as that kind's record, or refused"));
    // A projectile's sub-category is its kind, which picks the class that reads it.
    r.U32("sub-category", record == "CGdProjectileArrow"
                              ? Kind("a projectile kind", "read as that kind's record, or refused")
                              : Derived("not kept: saved as the entity's class gives it"));
    r.U8("version", Version({2}, "CGdEntity::CGdEntity: savegame: wrong file version!"));
    // Saved in the order of the ids: another id may move the record among those of its kind.
    // A figure's listener links name it by the place its record is saved in.
    std::vector<std::string> reordered = {record + " / "};
    if (record == "CGdFigure") reordered.push_back("listener link / ");
    // Along names the fields that may change when this one does. An entry ending in " / " is the
    // front part of a field's path, and so stands for a whole record or level.
    r.U32("id", Along(Shown("any; a chunk's records are saved in the order of their ids"), reordered));
    // A count of 0 goes straight on to the spell links. With any ability present the walk reads
    // its type for the message and ends, since the length of what follows is not known here.
    const uint16_t abilities = r.U16("ability count", Count());
    for (uint16_t i = 0; i < abilities; ++i) {
        r.Level("CGdEntity");
        const uint16_t type = r.U16("ability type", Kind("an ability type", "read as that ability's record"));
        r.Fail("ability type " + std::to_string(type) + " has no save-game layout here");
    }
    r.Level("CGdEntity");
    // Three words per link, 12 bytes, read under the CGdEntity level set just above.
    const uint16_t links = r.U16("spell link count", Count());
    for (uint16_t i = 0; i < links; ++i) {
        r.U32("spell link id");
        r.U32("spell link order value");
        r.U32("spell link type");
    }
    // Only spells and projectiles run every step.
    TriggerRecord(r, record == "CGdSpellBase" || record == "CGdProjectileArrow");
    const uint16_t aspects = r.U16("aspect count", Count());
    for (uint16_t i = 0; i < aspects; ++i) {
        // SaveAspect leaves the level at the aspect it read, so it is set back in each pass before
        // the next type word.
        r.Level("CGdEntity");
        const uint16_t type =
            r.U16("aspect type", Kind("an aspect type", "read as that aspect's record, or refused"));
        SaveAspect(r, type);
    }
}

// A zone's shape, an area's radius and a figure's unit and size make the entity's box: what makes it changes
// the box alongside.
const std::vector<std::string> kSaveEntityBox = {"BoundingBox minimum x", "BoundingBox minimum y",
                                                 "BoundingBox minimum z", "BoundingBox maximum x",
                                                 "BoundingBox maximum y", "BoundingBox maximum z"};

// Where the arrow in flight ends: its target figure's position.
const std::string kArrowEnd = "CGdProjectileArrow / CGdProjectileBase / EndPosition";

// The world's grids a water's area is made in (its cells' flags, level and id).
const std::vector<std::string> kSaveWaterArea = {"CGdWorld / CGdWorld grids / ", "CGdWorld / CGdWaterRegistry / "};

// What a building's place and turn make at a load: the check of its work places (moved onto the path grid,
// the outer ones found anew around its blocking) and the grass cleared under it.
const std::vector<std::string> kSaveBuildingGround = {"CGdBuilding / CGdEntityPosition / ",
                                                      "CGdWorld / CGdGrass / "};

// The part shared by entities that have a place in the world. The layout is the same for each
// category; the category just picks the rules, which say what a load works out anew and which
// other values move with the position. The rules are built up first and the reads follow at the
// end.
void PositionedLevel(CMapFieldReader& r, uint32_t category) {
    r.Level("CGdEntityPositioned");
    r.U8("version", Version({2, 3, 4, 5, 6, 7}, "CGdEntity::CGdEntityPositioned: savegame: wrong version!"));
    const std::vector<std::string> vis = {"VisPosition x", "VisPosition y", "VisPosition z"};
    std::vector<std::string> ground = vis;
    ground.push_back("WorldPosition y");
    // The arrow in flight follows where its target, a figure, stands.
    if (category == 1) ground.push_back(kArrowEnd);
    // Three base rules: x also serves for z, y is the height and v is for the shown position. The
    // branches below wrap them with Along and Made, which add to a rule, so several branches can
    // build on the same one.
    SMapFieldRule x = Placement("-1000 (off every map)"), y = Placement("0"), v = Placement("the position's");
    if (category == 1 || category == 3 || category == 5) {
        // Figures and objects stand on the ground and show where they stand.
        x = Along(x, ground);
        // Objects also save a height delta, which a load may change to suit the ground under them;
        // a figure has no such member. Moving an object can therefore change its delta too, as
        // ObjectRecord shows.
        if (category != 1) x = Along(x, {"height delta"});
        y = Made(y, category == 1 ? "made: the ground's height" : "made: the ground's height and the height delta");
        v = Made(v, "made: the position");
    }
    // A water's area, flooded from where it stands, is written into the world's grids.
    if (category == 13) x = Along(x, kSaveWaterArea);
    // A building stands on the ground and shows where it stands; where it stands and how it turns, its
    // blocking, its work places and the grass cleared under it follow.
    SMapFieldRule angle = Placement("0");
    // A building differs from figures and objects in that its turn matters as well: its blocking,
    // work places and cleared grass follow from the angle, so both the position and the angle name
    // kSaveBuildingGround.
    if (category == 2) {
        x = Along(x, kSaveBuildingGround);
        x = Along(x, {"VisPosition x", "VisPosition y", "VisPosition z", "WorldPosition y"});
        y = Made(y, "made: the ground's height");
        v = Made(v, "made: the position");
        angle = Along(angle, kSaveBuildingGround);
    }
    // X and z share one rule because both are coordinates on the ground: moving along either
    // changes the ground's height, and with it the y and the shown position. Y has its own rule,
    // since the ground decides it for figures, objects and buildings.
    r.F32("WorldPosition x", x);
    r.F32("WorldPosition y", y);
    r.F32("WorldPosition z", x);
    for (const std::string& member : vis) r.F32(member, v);
    r.Vector("Angle", angle);
    // The entity sets its box anew from its kind's size (a figure's from its unit's radius and its own size),
    // a zone from its shape, an area from its radius, a building from its model.
    const SMapFieldRule box =
        category == 1                    ? Derived("made anew from the unit's radius and the figure's size")
        : category == 3 || category == 5 ? Derived("made anew from the entity's size")
        : category == 17 || category == 18 || category == 22 ? Derived("made anew from the zone's shape")
        : category == 20 || category == 21                   ? Derived("made anew from the area's radius")
        : category == 2                                      ? Derived("made anew from the building's model")
                                                             : Any();
    // Both corners get the same rule. For a category that is not listed above, such as water (13),
    // an arrow (15) or a portal point (19), the box is taken as saved.
    r.Vector("BoundingBox minimum", box);
    r.Vector("BoundingBox maximum", box);
    r.U8("Flags", Along(Any(), {"Angle x", "Angle y", "Angle z"}));
}

// The type is read first and kept, as the version and the events come between it and the part that
// depends on it. Jobs have no length either, so an unlisted type ends the walk.
void JobRecord(CMapFieldReader& r) {
    r.Level("CGdJob");
    const uint8_t type = r.U8("type", Kind("a job type", "read as that job's record, or refused"));
    r.U8("version", Version({1}, "CGdJob::CGdJob: savefile: wrong version!"));
    TriggerRecord(r, type == 2);  // the go-to job runs every step
    switch (type) {
        case 1:
            r.Level("CGdJobIdle");
            r.U8("version", Unchecked());
            return;
        default:
            r.Fail("job type " + std::to_string(type) + " has no save-game layout here");
    }
}

void JobChainRecord(CMapFieldReader& r) {
    r.Level("CGdJobChain");
    // Chosen here but not used until the switch at the end: the chain's common members, its jobs
    // and the path follower all lie before the part that the type decides on.
    const uint8_t type = r.U8("type", Kind("a job chain type", "read as that chain's record, or refused"));
    r.U8("version", Version({1}, "CGdJobChain::CGdJobChain: Savegame: unhandled version!"));
    r.U16("Flags");
    r.I32("CancelJobChain");
    r.U32("InterruptStep");
    const uint16_t jobs = r.U16("job count", Count());
    for (uint16_t i = 0; i < jobs; ++i) JobRecord(r);
    r.Level("CGdJobChain");
    // The byte says whether a path follower's record comes next. Just 0 can be read on from;
    // anything else would put unread bytes in front of the chain's own part.
    if (r.U8("path follower", Count()) != 0) r.Fail("a path follower has no save-game layout here");
    switch (type) {
        case 1:
            r.Level("CGdJobChainIdle");
            r.U8("version", Unchecked());
            return;
        default:
            r.Fail("job chain type " + std::to_string(type) + " has no save-game layout here");
    }
}

// Follows PositionedLevel in a figure's record. The plain members come first, then the attack
// manager with its attacks, and last the job manager with its chains of jobs, none of which has a
// marker in front: the counts alone say where one ends.
void FigureRecord(CMapFieldReader& r) {
    r.Level("CGdFigure");
    r.U8("version", Version({3, 4, 6}, "CGdFigure::CGdFigure: savegame: unhandled version"));
    r.F32("BasePoint x");
    r.F32("BasePoint y");
    // Bit 0x1 stands the figure on the second height field, 7 above it.
    r.U32("Flags", Along(Any(), {"WorldPosition y", "VisPosition y", kArrowEnd}));
    r.U8("Race");
    r.U8("Team");
    r.U16("Level");
    r.U32("BaseLevelSet");
    r.U16("BaseLevel");
    r.U32("Owner");
    r.U32("Converted");
    // The two words together name the unit record. The unit's radius goes into the entity's box,
    // so another number or kind changes the box, just as the figure's own Size does.
    for (const char* member : {"UnitID number", "UnitID kind"})
        r.U32(member, Along(Lookup("a unit record of its kind in the database"), kSaveEntityBox));
    r.U8("Task");
    for (const char* speed : {"WalkSpeedCurrent", "WalkSpeedLastStep", "WalkSpeedModifier", "WalkSpeedRun",
                              "WalkSpeedWalk", "Acceleration", "RotationSpeed"})
        r.F32(speed);
    r.U8("Good");
    r.F32("Scaling");
    r.F32("Size", Replaced(0, 1e9, "finite, 0 to 1e9", "0", "impossible size replaced", kSaveEntityBox));
    r.U8("AnimType");
    r.U8("RadiusType");
    r.U8("CurrentRadiusType");
    const uint16_t incoming = r.U16("incoming spell count", Count());
    for (uint16_t i = 0; i < incoming; ++i) {
        r.U32("incoming spell figure");
        r.U32("incoming spell id");
    }
    r.Level("CGdFigureAttackManager");
    const uint16_t attacks = r.U16("attack count", Count());
    // Whole attack records in a row, each with its version and damage list, so their lengths
    // differ and the walk has to read one to find the next.
    for (uint16_t i = 0; i < attacks; ++i) Attack(r);
    r.Level("CGdJobManager");
    r.U8("version", Version({1}, "CGdJobManager::Load: wrong version!"));
    const uint16_t chains = r.U16("chain count", Count());
    for (uint16_t i = 0; i < chains; ++i) JobChainRecord(r);
}

// Read for plain objects and for resource objects alike; the latter have a further part, which
// EntityRecord reads after this one.
void ObjectRecord(CMapFieldReader& r) {
    r.Level("CGdObject");
    r.U8("version", Version({2}, "CGdObject::CGdObject: savefile: wrong version!"));
    // The object's box is its kind's size.
    r.U32("type", Along(Lookup("an object record of the database"),
                        {"BoundingBox minimum x", "BoundingBox minimum y", "BoundingBox minimum z",
                         "BoundingBox maximum x", "BoundingBox maximum y", "BoundingBox maximum z"}));
    // With the ground at 3 and a delta of -5 the object would stand at -2, so the delta becomes -3
    // and the object stands at 0. With a delta of -2 it stands at 1 and nothing changes. The
    // object's world and shown heights follow the delta.
    r.F32("height delta",
          Along(Made(Replaced(-1e9, 1e9, "finite, |v| <= 1e9", "0", "impossible height delta or scale replaced"),
               "where the ground and the delta stand below 0: minus the ground's height"), {"WorldPosition y", "VisPosition y"}));
    // The lower bound is above 0, so a scale of 0 is replaced by 1 just like one of 250 or a value
    // that is not finite.
    r.F32("scale", Replaced(0.001, 100, "finite, 0.001 to 100", "1", "impossible height delta or scale replaced"));
}

// --- RPG data ---

void InventoryBase(CMapFieldReader& r, const std::string& level) {
    // Equipment and backpack are saved in the same form, and the level tells them apart. A slot
    // takes 24 bytes: two for its number and 22 for the item in it.
    r.Level(level);
    r.U8("version", Version({1}, "CRPGInventoryBase::Load"));
    r.U8("type");
    const uint16_t count = r.U16("slot count", Count());
    for (uint16_t i = 0; i < count; ++i) {
        r.Level(level);
        r.U16("slot", Kind("a slot of the inventory", "another: the item goes to a free slot, or is dropped"));
        ItemSlot(r);
    }
    // Ends on the caller's level, even for an inventory without items, so that the equipment's
    // version byte is listed under CRPGEquipment.
    r.Level(level);
}

// A 16-bit count and six bytes per entry, with the slot as the key. The spell book, the spell
// memory and the recast steps all use it; the first argument names the entries.
void SlotValues(CMapFieldReader& r, const std::string& what) {
    const uint16_t count = r.U16(what + " count", Count());
    for (uint16_t i = 0; i < count; ++i) {
        r.U16(what + " slot", Keyed(Any(), true, false));
        r.U32(what + " value", Keyed(Any(), false, false));
    }
}

// The part that the avatar and the heroes have in common. The caller sets its level again and
// reads what the avatar or hero adds, starting with another version byte.
void RpgFigure(CMapFieldReader& r, const std::string& level) {
    r.Level(level);
    r.Level("CRPGFigureBase");
    r.U8("version", Version({1, 2, 3}, "CRPGFigureBase::Load"));
    r.U32("Template");
    r.U16("AC");
    r.U16("Health");
    r.U16("Mana");
    r.U16("Level");
    r.U16("Head");
    r.U16("SkillPointsLeft");
    r.U32("Female");
    r.U32("DefensiveMode");
    r.U32("OffensiveMode");
    r.WideText("Name");
    r.U32("AttachedEntity");
    InventoryBase(r, "CRPGEquipment");
    r.U8("equipment version", Version({1}, "CRPGEquipment::Load"));
    r.Level("CRPGSkillManager");
    r.U8("version", Version({1, 2}, "CRPGSkillManager::Load"));
    r.U32("TopSkillListed");
    const uint16_t skills = r.U16("skill count", Count());
    for (uint16_t i = 0; i < skills; ++i) r.U32("skill");
    r.Level("CRPGSpellBook");
    r.U8("version", Version({1}, "CRPGSpellBase::Load: wrong version!"));
    SlotValues(r, "spell");
    r.Level("CRPGSpellMemory");
    r.U8("version", Version({1}, "CRPGSpellBase::Load: wrong version!"));
    SlotValues(r, "spell");
    // The spell memory has two versions: one for the slots it shares in form with the spell book,
    // and this one for the recast steps, a second list with a count of its own.
    r.U8("steps version", Version({1}, "CRPGSpellMemory::Load: wrong version!"));
    SlotValues(r, "recast step");
}

// The script variables and time stamps (of the RPG data and of the script host).
void ScriptData(CMapFieldReader& r) {
    r.Level("CRPGScriptData");
    // Here 0 is the accepted version, so a record that starts with a zero byte is in order.
    r.U8("version", Version({0}, "CRPGScriptData::Load: wrong version!"));
    const uint16_t variables = r.U16("variable count", Count());
    for (uint16_t i = 0; i < variables; ++i) {
        r.Level("CRPGScriptVariable");
        r.U8("version", Unchecked());
        r.Text("name");
        r.U8("type");
        // Both the text and the number are saved whatever the type byte says, so the length of a
        // variable depends on its two texts and not on its type.
        r.Text("string value");
        r.U32("integer value");
    }
    r.Level("CRPGScriptData");
    const uint16_t stamps = r.U16("time stamp count", Count());
    for (uint16_t i = 0; i < stamps; ++i) {
        r.Text("time stamp name");
        r.U32("time stamp time");
        r.U32("time stamp enabled");
    }
}

// The last part of PlayerBase, so both a player and a clan carry it. It runs from the party's
// money through avatar, heroes, inventory, quests and script variables to the travel stones; the
// parts follow each other without markers, and one read too many or too few shifts everything
// after it.
void RpgData(CMapFieldReader& r) {
    r.Level("CRPGData");
    r.U8("version", Version({1, 2, 3, 4, 5, 6}, "CRPGData::Load"));
    r.U8("Flags");
    r.U32("CP");
    r.U32("Coins");
    // The flag says whether the next word counts as a target, so changing it can change the saved
    // target as well.
    r.U32("FollowTargetSet", Along(Any(), {"FollowTarget"}));
    r.U32("FollowTarget");
    r.U32("SurianWithAvatar");
    RpgFigure(r, "CRPGAvatar");
    r.Level("CRPGAvatar");
    r.U8("version", Version({1, 2}, "CRPGAvatar::Load"));
    r.U8("3rdPersonAttackMode");
    r.U32("XP");
    // The hero count belongs to the RPG data and not to the avatar that was just read, so the
    // level goes back before it.
    r.Level("CRPGData");
    const uint16_t heroes = r.U16("hero count", Count());
    for (uint16_t i = 0; i < heroes; ++i) {
        RpgFigure(r, "CRPGHero");
        r.Level("CRPGHero");
        r.U8("version", Version({2, 3, 4}, "CRPGHero::Load"));
        r.U16("Position");
        r.U32("AutoSkill");
        r.U32("AutoSpellMemory");
        r.U32("Companion");
        r.U8("Race");
        r.Text("NPCTag");
    }
    r.Level("CRPGInventory");
    r.U8("version", Version({1, 2}, ""));
    r.Level("CRPGBuildingPlan");
    r.U8("version", Version({1, 2}, "CRPGBuildingPlan::Load: wrong version!"));
    // Five lists in a fixed order. Their number is not saved, just the count at the head of each,
    // so an empty list still takes two bytes.
    for (int list = 0; list < 5; ++list) {
        const uint16_t count = r.U16("plan count", Count());
        for (uint16_t i = 0; i < count; ++i) {
            r.U32("plan building");
            r.U32("plan upgrade");
        }
    }
    r.Level("CRPGUnitUpgrade");
    r.U8("version", Version({1}, "CRPGUnitUpgrade::Load: wrong version!"));
    // Four lists in the same manner, but with one word per entry where a building plan has two.
    for (int list = 0; list < 4; ++list) {
        const uint16_t count = r.U16("upgrade count", Count());
        for (uint16_t i = 0; i < count; ++i) r.U32("upgrade");
    }
    InventoryBase(r, "CRPGInventory backpack");
    r.Level("CRPGQuest");
    r.U8("version", Version({1, 2}, "CRPGQuest::Load"));
    const uint16_t quests = r.U16("quest count", Count());
    for (uint16_t i = 0; i < quests; ++i) {
        r.Level("CRPGQuest");
        r.U32("quest id");
        r.U8("state");
        // Rewards and objectives are lists inside the quest's entry, each behind its own count. A
        // quest with neither still has both counts and takes 4 + 1 + 2 + 2 = 9 bytes.
        const uint16_t rewards = r.U16("reward count", Count());
        for (uint16_t k = 0; k < rewards; ++k) {
            r.U8("reward type");
            r.U32("reward item");
            GenericItem(r);
            r.U16("reward count");
        }
        const uint16_t objectives = r.U16("objective count", Count());
        for (uint16_t k = 0; k < objectives; ++k) {
            UnitId(r, "objective unit");
            r.U16("objective required");
            r.U16("objective current");
        }
    }
    // The quests' generator is saved right after them, ahead of the script variables; the
    // generator of the RPG data itself closes the whole record.
    Random(r, "CRPGQuest random");
    ScriptData(r);
    r.Level("CRPGTravelStoneList");
    r.U8("version", Version({1, 2}, "CRPGTravelStoneList::Load"));
    const uint16_t stones = r.U16("stone count", Count());
    for (uint16_t i = 0; i < stones; ++i) {
        r.Text("map name");
        r.Text("target map");
        r.Text("UI tag header");
        r.Text("UI tag");
        r.U32("claim step");
    }
    Random(r, "CRPGData random");
}

// The common part of a human player (category 7) and a computer player's clan (category 11).
// EntityRecord reads the part of the derived class after it.
void PlayerBase(CMapFieldReader& r) {
    r.Level("CGdPlayerBase");
    r.U8("version", Version({7, 8, 9}, "CGdPlayerBase::CGdPlayerBase: savegame: wrong version!"));
    r.U32("Started");
    r.U32("GlobalPlayer");
    r.U8("Type");
    r.U8("State");
    const uint16_t goods = r.U16("good count", Count());
    // Seven bytes per good: the good is the key, the amount and the status are its values.
    for (uint16_t i = 0; i < goods; ++i) {
        r.U8("good", Keyed(Any(), true, false));
        r.U32("good amount", Keyed(Any(), false, false));
        r.U8("good status", Keyed(Any(), false, false));
    }
    // Eight slots with four words each, 128 bytes, present whether or not a slot is filled, which
    // is why no count comes first.
    for (const char* slot : {"avatar", "hero 0", "hero 1", "hero 2", "hero 3", "hero 4", "hero 5", "hero 6"}) {
        r.U32(std::string(slot) + " figure");
        r.U32(std::string(slot) + " death step");
        r.U32(std::string(slot) + " previous death step");
        r.U32(std::string(slot) + " resurrect step");
    }
    for (const char* count : {"WarriorCount", "WorkerCount", "SpecialUnitCount", "WarriorCountQueue",
                              "WorkerCountQueue", "WarriorLimit", "WorkerLimit"})
        r.U16(count);
    r.U8("Flags");
    r.U8("Team");
    r.U8("TeamPosition");
    r.U8("Color");
    r.U8("Fraction");
    r.U32("TitanActive");
    r.U32("GameOver");
    r.U32("GameWon");
    r.U32("PartyFollow");
    // A list of lists: each building type has its own count and then one word per building, so
    // types without buildings still take four bytes.
    const uint16_t types = r.U16("building type count", Count());
    for (uint16_t i = 0; i < types; ++i) {
        r.U16("building type");
        const uint16_t count = r.U16("building count", Count());
        for (uint16_t k = 0; k < count; ++k) r.U32("building");
    }
    const uint16_t upgrades = r.U16("building upgrade count", Count());
    for (uint16_t i = 0; i < upgrades; ++i) r.U32("building upgrade");
    const uint16_t unitUpgrades = r.U16("unit upgrade count", Count());
    for (uint16_t i = 0; i < unitUpgrades; ++i) {
        r.U32("unit upgrade");
        r.U32("unit upgrade done");
    }
    RpgData(r);
}

void ClanRecord(CMapFieldReader& r) {
    r.Level("CAiClan");
    r.U8("version", Version({4}, ""));
    // Six optional parts, each behind a 32-bit word that is 0 when the part is absent. A part that
    // is present would follow its word at once, so the walk cannot go on to the next word and
    // fails, naming the part.
    for (const char* part : {"construction chief", "military chief", "personality", "blackboard",
                             "friendly influence map", "hostile influence map"}) {
        if (r.U32(part, Count()) != 0) r.Fail(std::string("a clan's ") + part + " has no save-game layout here");
    }
    r.Text("name");
    r.F32("HomeX");
    r.F32("HomeZ");
    r.I32("SpreadCounter");
    r.I32("ActivationState");
}

// A transform as a building's lists save it: three rotation rows, then the translation.
void SavedTransform(CMapFieldReader& r, const std::string& name, const SMapFieldRule& rule = Any()) {
    // Four vectors of three floats, 48 bytes. Vector lists its members with " x", " y" and " z"
    // behind the name, so the second row's first value is "base row 1 x". The rule goes to all
    // twelve.
    for (int row = 0; row < 3; ++row) r.Vector(name + " row " + std::to_string(row), rule);
    r.Vector(name + " translation", rule);
}

// The building's own part of its save-game record, with its work places and its aim points.
void BuildingRecord(CMapFieldReader& r) {
    r.Level("CGdBuilding");
    r.U8("version", Version({1}, "CGdBuilding::CGdBuilding: save game: wrong version!"));
    r.U32("Owner");
    // The record gives the building its model, whose collision aspect the load makes anew: a building of a
    // type the database lacks has none, and saves without it.
    auto record = [](const std::string& range) {
        SMapFieldRule rule = Kind(range, "one the database lacks reported by the look-up; the building has no "
                                         "model, and no collision aspect");
        rule.lookup = true;
        rule.expect = "illegal";
        return rule;
    };
    // Type and Flags share a rule because they name the record together: bit 0x2 of Flags decides
    // whether Type is looked up among the RTS or the NPC buildings. Changing either one can lead
    // to a record that the database lacks.
    r.U16("Type", record("a building record of the database (in the table Flags picks)"));
    r.U8("Team");
    r.U8("Race");
    r.U8("Flags", record("bit 0x1 built, 0x2 an RTS building (its record from the RTS table, else the NPC "
                         "table), 0x4 flatten, 0x8 decal disabled"));
    r.U16("Level");
    r.Level("CGdEntityPositionList");
    r.U8("version", Version({1}, "CGdEntityPositionList::Load: wrong file version!"));
    SavedTransform(r, "base");
    // A place is its own small record: the entity that holds it, its size and the counts of those
    // on their way, then three transforms, for radius types 1 to 3.
    const uint32_t places = r.U32("position count", Count());
    for (uint32_t i = 0; i < places; ++i) {
        r.Level("CGdEntityPosition");
        r.U32("Entity");
        r.F32("Radius");
        r.U8("RadiusType");
        r.U16("IncomingEnemy");
        r.U16("IncomingSelf");
        // The load's check of the places moves one of radius type 1 onto the path grid and finds those of types
        // 2 and 3 anew from it.
        const std::vector<std::string> outer = {"radius type 2 translation x", "radius type 2 translation y",
                                                "radius type 2 translation z", "radius type 3 translation x",
                                                "radius type 3 translation y", "radius type 3 translation z"};
        // The first transform is spelled out and does not go through SavedTransform, since its
        // translation needs another rule than its rows: moving this point moves the translations
        // of radius types 2 and 3.
        for (int row = 0; row < 3; ++row) r.Vector("radius type 1 row " + std::to_string(row));
        r.Vector("radius type 1 translation",
                 Along(Made(Any(), "the load's check may move it onto the path grid"), outer));
        for (int kind = 2; kind <= 3; ++kind) SavedTransform(r, "radius type " + std::to_string(kind));
    }
    r.Level("CGdEntityPositionListRanged");
    // This second list has no version byte. It starts with a base transform of its own and then
    // holds one transform per aim point, without the entity and radius members of the work places.
    SavedTransform(r, "base");
    const uint32_t aims = r.U32("aim point count", Count());
    for (uint32_t i = 0; i < aims; ++i) SavedTransform(r, "aim point");
}

// A computer player's group with its activity.
void AiGroupRecord(CMapFieldReader& r) {
    r.Level("CAiGroup");
    r.U8("version", Version({1, 3}, "CAiGroup::CAiGroup: savegame: wrong version!"));
    EntityRef(r, "clan");
    r.U32("Size Group");
    // Kept for the switch below. The activity's record lies inside the group's: the group's
    // remaining members, from the figure count on, come after it.
    const uint32_t kind = r.U32("activity type", Kind("an activity kind, 1 to 16; another: no activity",
                                                     "read as that activity's record"));
    r.Level("CAiActivity");
    r.U8("version", Kind("1; another reads nothing more", "read as other records"));
    // The group saves it as the kind to read the record by.
    SMapFieldRule type = Replaced(0, 0, "the activity type the group read it by", "that type",
                                  "impossible activity type replaced");
    // As in WorldExtent, the range of 0 to 0 stands for no fixed value: what fits is the kind read
    // just before. In a group with activity type 3, a Type of 3 fits and any other becomes 3.
    type.matches = true;
    r.I32("Type", type);
    EntityRef(r, "clan");
    r.F32("GotoTarget x");
    r.F32("GotoTarget y");
    r.U32("Starttime");
    // The kind decides how many bytes the activity has, so a kind without a case here ends the
    // walk before the group's own members are reached.
    switch (kind) {
        case 3:
            r.Level("CAiActivityGatherRessource");
            r.U8("version", Kind("4; 1 to 3 read older records, another nothing more", "read as other records"));
            r.I32("Resource type");
            r.F32("Startposition x");
            r.F32("Startposition y");
            r.U32("Id Resource used");
            r.U32("Id Building used");
            r.U32("Id Resource found");
            break;
        default:
            r.Fail("activity kind " + std::to_string(kind) + " has no save-game layout here");
    }
    r.Level("CAiGroup");
    const uint32_t figures = r.U32("figure count", Count());
    for (uint32_t i = 0; i < figures; ++i) r.U32("figure");
    r.I32("Group Type");
    r.I32("persistent");
    r.I32("Lock Change");
    r.U8("Biggest Radius Type");
    r.I32("Has only flying");
}

void SpellRecord(CMapFieldReader& r) {
    r.Begin("CGdSpellBase");
    r.Level("CGdSpellBase");
    // The spell id stands in front of the entity part, unlike in other entity records, which begin
    // with their category. It is kept for the switch at the end, where the part of the spell's own
    // class is read.
    const uint32_t spell = r.U32("spell id", Kind("a spell id", "read as that spell's record, or refused"));
    EntityLevel(r, "CGdSpellBase");
    r.Level("CGdSpellBase");
    r.U8("version", Version({1, 2}, ""));
    r.U32("Source");
    r.U8("SourceTeam");
    Target(r, "Target");
    // An ended spell is deleted at the end of the step that reads it.
    r.U32("Flags", Shown("bit 0: ended, gone after the step; bit 1: events scheduled; the rest unused"));
    r.F32("SpellPower");
    switch (spell) {
        case 349:
            r.Level("CGdSpellWillPower");
            r.U8("version", Version({1}, ""));
            return;
        default:
            r.Fail("spell " + std::to_string(spell) + " has no save-game layout here");
    }
}

void EntityRecord(CMapFieldReader& r) {
    // Looks at the word without moving on: the category picks the record's name, and EntityLevel
    // then reads the same word again as the record's first field.
    const uint32_t category = r.PeekU32();
    static const std::map<uint32_t, const char*> kNames = {
        {1, "CGdFigure"},          {2, "CGdBuilding"},           {3, "CGdObject"},
        {4, "CGdScriptGroup"},     {5, "CGdObjectResource"},      {6, "CGdEntityImpostor"},
        {7, "CGdPlayer"},          {8, "CGdWorld"},              {10, "CGdPlayerKit"},
        {11, "CAiClan"},           {13, "CGdWater"},             {15, "CGdProjectileArrow"},
        {17, "CGdEntityAtmoZone"}, {18, "CGdEntityMusicZone"},   {19, "CGdPortalPoint"},
        {20, "CGdEntityAreaDefense"}, {21, "CGdEntityAreaNoBuild"}, {22, "CGdEntityScriptZone"},
        {14, "CAiGroup"}};
    const auto name = kNames.find(category);
    // The lines below use the entry that was found, so the walk relies on Fail not returning when
    // there is none.
    if (name == kNames.end()) r.Fail("category " + std::to_string(category) + " has no save-game layout here");
    r.Begin(name->second);
    EntityLevel(r, name->second);
    switch (category) {
        case 1:
            PositionedLevel(r, category);
            FigureRecord(r);
            return;
        case 2:
            PositionedLevel(r, category);
            BuildingRecord(r);
            return;
        // A resource (5) is an object (3) with a further part, so both go through the same two
        // calls and the extra members are read last.
        case 3:
        case 5:
            PositionedLevel(r, category);
            ObjectRecord(r);
            if (category == 5) {
                r.Level("CGdObjectResource");
                r.U8("version", Version({1}, "CGdObjectResource::CGdObjectResource: savefile: wrong version!"));
                r.U16("AmountCurrent");
                r.U16("AmountMax");
                r.U8("Good");
                r.U16("Incoming");
                const uint16_t count = r.U16("worker count", Count());
                for (uint16_t i = 0; i < count; ++i) r.U32("worker", Keyed(Any(), true, false));
            }
            return;
        case 4: {
            r.Level("CGdScriptGroup");
            r.U8("version", Version({1}, "CGdScriptGroup::CGdScriptGroup: unhandled version!"));
            const uint16_t count = r.U16("member count", Count());
            for (uint16_t i = 0; i < count; ++i) r.Text("member");
            return;
        }
        case 6:
            r.Level("CGdEntityImpostor");
            r.U8("version", Version({1, 2}, "CGdEntityImpostor::CGdEntityImpostor: unhandled version!"));
            r.Text("name");
            r.Vector("translation");
            for (int row = 0; row < 3; ++row) r.Vector("rotation row " + std::to_string(row));
            r.F32("fog distance");
            r.U8("slices");
            r.U8("active");
            return;
        case 7:
            PlayerBase(r);
            r.Level("CGdPlayer");
            r.U8("version", Version({1}, "CGdPlayer::CGdPlayer: savegame: wrong version!"));
            r.I32("WASDDesync");
            return;
        case 8:
            r.Level("CGdWorld");
            r.U8("version", Version({4, 5}, "CGdWorld::CGdWorld:: cant handle savegame-version"));
            r.Text("map file");
            r.U16("size x", Matches("the size of every grid, a power of two up to 4096", ""));
            r.U16("size y", Matches("the size of every grid, a power of two up to 4096", ""));
            r.F32("extent x", WorldExtent(Replaced(0, 0, "the world's extent (its size in cells x 1.4)", "the world's extent",
                                      "world extent other than its size's replaced")));
            r.F32("extent z", WorldExtent(Replaced(0, 0, "the world's extent (its size in cells x 1.4)", "the world's extent",
                                      "world extent other than its size's replaced")));
            r.Text("music loop");
            r.Text("music opener");
            r.U32("music waits for cut-scene");
            // The textures and grids are laid out as in a map and read by the function that maps
            // use. The fields in between are marked as map fields; the mark has to be taken off
            // again, or the fields read later from this chunk would carry it too.
            r.AsMap(true);
            WorldTexturesAndGrids(r);
            r.AsMap(false);
            return;
        case 10: {
            r.Level("CGdPlayerKit");
            r.U8("version", Version({1}, "CGdPlayerKit::CGdPlayerKit: savegame: wrong version!"));
            const uint8_t count = r.U8("good count", Count());
            for (uint8_t i = 0; i < count; ++i) {
                r.U8("good type");
                r.U16("good amount");
            }
            r.U32("active");
            return;
        }
        case 11:
            // A clan is a player base followed by its own members, in the same way as category 7
            // is a player base followed by CGdPlayer's.
            PlayerBase(r);
            ClanRecord(r);
            return;
        case 14:
            AiGroupRecord(r);
            return;
        case 13:
            PositionedLevel(r, category);
            r.Level("CGdWater");
            // The accepted versions are 1 to 5, either plain or with bit 0x80 set, such as 0x85
            // for 5. Other values with that bit, such as 0x80 alone, are not among them.
            r.U8("version", Version({1, 2, 3, 4, 5, 0x81, 0x82, 0x83, 0x84, 0x85},
                                    "CGdWater::CGdWater: mapfile: wrong version!"));
            r.F32("level", Replaced(-1e9, 1e9, "finite, |v| <= 1e9", "-1e9 (dry, under any ground)",
                                    "impossible level replaced", kSaveWaterArea));
            r.U8("type");
            r.Text("colour parameters");
            r.Text("lava parameters");
            r.Text("wave parameters");
            // The id is written into the grid cells that the water covers, so another id changes
            // those cells, as another level does.
            r.U16("water id", Along(Any(), kSaveWaterArea));
            return;
        case 15: {
            PositionedLevel(r, category);
            r.Level("CGdProjectileBase");
            r.U8("version", Version({1, 2, 3}, ""));
            r.U32("Source");
            r.U8("SourceTeam");
            Target(r, "Target");
            // The step flies the arrow from these (its end follows the target): it may land and hit.
            auto flight = [](const std::string& becomes) {
                // The start, the end, the eye height and the last position share this range and
                // differ in what replaces a value outside it. Speed is left out and has a rule of
                // its own, which takes any value.
                return Replaced(-1e9, 1e9, "finite, |v| <= 1e9; the step flies the arrow by it", becomes,
                                "impossible flight replaced");
            };
            r.F32("Speed", Shown("any; the step flies the arrow by it"));
            r.Vector("StartPosition", flight("the arrow's position"));
            r.Vector("EndPosition", flight("the arrow's position"));
            r.F32("TargetEyeHeight", flight("0"));
            r.Level("CGdProjectileArrow");
            r.U8("version", Version({1}, ""));
            Attack(r);
            // The arrow's own part is split by the attack record, so its level has to be set a
            // second time before the last position.
            r.Level("CGdProjectileArrow");
            r.Vector("LastLinearPosition", flight("the flight's start"));
            return;
        }
        case 17:
            PositionedLevel(r, category);
            r.Level("CGdEntityAtmoZone");
            r.U8("version", Version({1, 2}, ""));
            ZoneShape(r, kSaveEntityBox);
            r.Text("day sound");
            r.Text("night sound");
            r.F32("daytime start");
            r.F32("daytime end");
            return;
        case 18:
            PositionedLevel(r, category);
            r.Level("CGdEntityMusicZone");
            r.U8("version", Version({1, 2, 3}, ""));
            ZoneShape(r, kSaveEntityBox);
            r.F32("time start");
            r.F32("time end");
            r.F32("probability");
            // Two sets of four texts, eight in all, in the order "set 0 opener" to "set 1
            // alternative loop".
            for (int set = 0; set < 2; ++set)
                for (const char* text : {"opener", "loop", "alternative opener", "alternative loop"})
                    r.Text(std::string("set ") + std::to_string(set) + " " + text);
            return;
        case 19:
            PositionedLevel(r, category);
            r.Level("CGdPortalPoint");
            r.U8("version", Version({1}, ""));
            r.Text("name");
            return;
        case 20:
            PositionedLevel(r, category);
            r.Level("CGdEntityAreaDefense");
            r.U8("version",
                 Version({1, 2}, "CGdEntityAreaDefense::CGdEntityAreaDefense: savefile: wrong version!"));
            r.F32("radius",
                  ExtentRadius("0", "impossible radius replaced", kSaveEntityBox));
            r.Text("name");
            r.U32("troupsize");
            r.I32("tower");
            r.I32("priority");
            return;
        case 21:
            PositionedLevel(r, category);
            r.Level("CGdEntityAreaNoBuild");
            r.U8("version",
                 Version({1}, "CGdEntityAreaNoBuild::CGdEntityAreaNoBuild: savefile: wrong version!"));
            r.F32("radius",
                  ExtentRadius("0", "impossible radius replaced", kSaveEntityBox));
            return;
        case 22:
            PositionedLevel(r, category);
            r.Level("CGdEntityScriptZone");
            r.U8("version", Version({1}, ""));
            ZoneShape(r, kSaveEntityBox);
            return;
        default:
            r.Fail("category " + std::to_string(category));
    }
}

// --- the script host ---

void ScriptConditionBase(CMapFieldReader& r) {
    // The values that a condition saves ahead of its own part. It is the first part of both forms,
    // plain and delayed.
    r.Level("CScriptCondition");
    r.U8("version", Kind("1; 0 reads the older record", "read as that record; any other as 1"));
    r.I32("Value");
    r.I32("Mode");
    r.I32("PreviousValue");
}

// A delayed condition has the common base and then an interval and a counter. Conditions built on
// it must call this function and not ScriptConditionBase, or the walk falls nine bytes short.
void ScriptDelayed(CMapFieldReader& r) {
    ScriptConditionBase(r);
    r.Level("CScriptDelayedCondition");
    r.U8("version", Unchecked());
    r.U32("UpdateInterval");
    r.U32("UpdateCounter");
}

// A condition behind its type id (and, for a bare one, the marker before it).
void ScriptCondition(CMapFieldReader& r) {
    r.Level("CScriptCondition");
    const uint32_t first = r.U32("type id", Kind("a condition type, or a bare condition's marker",
                                                "read as that condition's record, or refused"));
    // The two highest values are markers, not types: 0xFFFFFFFF stands before a bare condition and
    // 0xFFFFFFFE before a bare delayed one. The real type id comes in the next word, and the
    // record ends after the base part.
    if (first == 0xFFFFFFFFu || first == 0xFFFFFFFEu) {
        r.U32("bare type id");
        if (first == 0xFFFFFFFFu)
            ScriptConditionBase(r);
        else
            ScriptDelayed(r);
        return;
    }
    switch (first) {
        case 8:
            ScriptConditionBase(r);
            r.Level("CScriptConditionValue");
            r.U8("version", Unchecked());
            r.Text("name");
            r.I32("CompareValue");
            r.Text("second name");
            r.U8("Comparison");
            r.Text("player tag");
            r.Text("second player tag");
            return;
        case 5:
            ScriptConditionBase(r);
            r.Level("CScriptConditionNOT");
            r.U8("version", Unchecked());
            // A negation holds another condition with its own type id, so the function calls
            // itself. The nesting is as deep as the file makes it and ends at a condition that
            // holds none.
            ScriptCondition(r);
            return;
        case 59:
            ScriptConditionBase(r);
            r.Level("CScriptConditionTagExists");
            r.U8("version", Unchecked());
            r.Text("tag");
            return;
        case 31:
            ScriptConditionBase(r);
            r.Level("CScriptConditionDialogStarted");
            r.U8("version", Unchecked());
            r.Text("player tag");
            r.Text("dialog tag");
            return;
        case 2:
            // This condition is built on the delayed form, so its record has the interval and the
            // counter before the range and the centre.
            ScriptDelayed(r);
            r.Level("CScriptConditionAnyFigureInCircleRange");
            r.U8("version", Unchecked());
            r.F32("Range");
            r.F32("centre x");
            r.F32("centre y");
            return;
        default:
            break;
    }
    r.Fail("condition type " + std::to_string(first) + " has no save-game layout here");
}

void ScriptAction(CMapFieldReader& r) {
    r.Level("CScriptAction");
    const uint32_t first = r.U32("type id", Kind("an action type, or a bare action's marker",
                                                "read as that action's record, or refused"));
    const bool bare = first == 0xFFFFFFFFu;
    // For a bare action the word after the marker is the type; otherwise the first word already
    // was it. Both forms then have the version and the state machine's id.
    const uint32_t type = bare ? r.U32("bare type id") : first;
    r.U8("version", Unchecked());
    r.U32("StateMachineId");
    // A bare action ends here. Its type has no say in the layout, so it is not checked against the
    // cases below.
    if (bare) return;
    switch (type) {
        case 0:
            r.Level("CScriptActionValueModify");
            r.U8("version", Unchecked());
            r.Text("player");
            r.Text("name");
            r.I32("Value");
            r.U8("Operator");
            return;
        default:
            r.Fail("action type " + std::to_string(type) + " has no save-game layout here");
    }
}

// The script host is one record that fills its chunk: variables, the visual timer, unit
// information, then the state machines with their states, transitions, actions and conditions,
// each list nested behind its own count.
void ScriptChunk(CMapFieldReader& r) {
    r.Begin("script host");
    r.Level("CScriptMain");
    r.U8("version", Version({0, 1, 2}, "CScriptMain::Load: wrong version!"));
    r.Text("platform script");
    r.U32("version major", Derived("not kept: saved as this program's"));
    r.U32("version minor", Derived("not kept: saved as this program's"));
    ScriptData(r);
    r.Level("CScriptMain");
    r.Text("visual timer name");
    r.U32("visual timer time");
    r.U32("visual timer enabled", Derived("the step ends a timer whose time has come"));
    r.U32("VisualTimerEnd");
    r.U32("VisualTimerSeconds");
    const uint16_t units = r.U16("unit information count", Count());
    for (uint16_t i = 0; i < units; ++i) {
        r.Level("CScriptMain unit information");
        r.Text("tag");
        r.U8("version", Unchecked());
        r.U32("Player");
        r.Text("PlayerKit");
        r.U32("Level");
        r.F32("Angle");
        UnitId(r, "Unit");
        // The loot count is a single byte, unlike the 16-bit counts around it, and each entry
        // takes 15 bytes.
        const uint8_t loot = r.U8("loot count", Count());
        for (uint8_t k = 0; k < loot; ++k) {
            r.U8("loot kind");
            r.U32("loot key 1");
            r.U32("loot key 2");
            r.U16("loot count");
            r.U32("loot last");
        }
    }
    r.Level("CScriptMain");
    // The flag changes how many state machines a load reads, but the walk below goes by the count
    // alone, so it expects the flag to be 0.
    r.U32("PatchFlag", Kind("0, or any other: one state machine fewer is read", "read as other records or refused"));
    const uint16_t machines = r.U16("machine count", Count());
    for (uint16_t m = 0; m < machines; ++m) {
        r.Level("CScriptStateMachine");
        r.U8("version", Unchecked());
        r.U32("Id");
        r.Text("name");
        const uint16_t states = r.U16("state count", Count());
        for (uint16_t s = 0; s < states; ++s) {
            r.Level("CScriptState");
            r.U8("version", Unchecked());
            r.Text("name");
            r.U32("MachineId");
            r.U32("Id", Kind("an id no other state of the machine has", "another's: one of the two is dropped"));
            r.I32("LogFlag");
            const uint16_t transitions = r.U16("transition count", Count());
            for (uint16_t t = 0; t < transitions; ++t) {
                r.Level("CScriptTransition");
                r.U8("version", Unchecked());
                r.Text("name");
                r.U32("Id");
                r.U32("TargetStateId");
                r.U32("MachineId");
                r.I32("SelfTransition");
                const uint16_t actions = r.U16("action count", Count());
                for (uint16_t a = 0; a < actions; ++a) ScriptAction(r);
                // The actions and conditions leave their own levels behind, so the transition's
                // level is set again both here and after the conditions, for the names and flags
                // that are still the transition's.
                r.Level("CScriptTransition");
                const uint16_t conditions = r.U16("condition count", Count());
                for (uint16_t c = 0; c < conditions; ++c) ScriptCondition(r);
                r.Level("CScriptTransition");
                r.Text("log name");
                r.I32("log flag");
            }
        }
        r.Level("CScriptStateMachine");
        r.U32("CurrentStateId", Derived("another than a state of the machine's: saved as none (0)"));
        r.I32("LogFlag");
    }
    r.Level("CScriptMain");
    r.U32("NextStateMachineId");
    // The script host may have events in the every-step list, so the default is used and step
    // 4294967295 is kept.
    TriggerRecord(r);
}

// --- the chunks of the game data ---

void SaveGameChunk(CMapFieldReader& r, const FmtCnkReadChunk& chunk) {
    // Some chunks hold one record and others a row of them without a count. The latter loop until
    // the payload is used up, so a record read at the wrong length shifts the start of the next
    // one.
    switch (chunk.id) {
        case 9009:
            r.Begin("player");
            // The payload is listed as one run of bytes, since no reader gives it a layout. Its
            // size comes from the chunk, so nothing is left over whatever it holds.
            r.Bytes("player chunk (read by nothing)", chunk.payload.size());
            return;
        case 1023:
            r.Begin("step clock");
            r.Level("CGdTriggerManager");
            r.U32("step");
            return;
        case 900:
            r.Begin("random generator");
            Random(r, "CGtRandom");
            r.Level("CGdRandomGenerator");
            r.U8("Difficulty");
            r.U8("GameMode");
            r.U32("OptionA");
            r.U8("OptionB");
            r.U32("ValueD");
            r.U8("OptionC");
            r.U8("ModeFactor");
            return;
        case 1017:
            r.Begin("next free id");
            r.Level("CGdIdAdministration");
            r.U32("next id");
            return;
        case 1019: {
            r.Begin("weather schedule");
            r.Level("CGdWeatherManager");
            r.U8("version", Version({1}, "CGdWeatherManager::CGdWeatherManager: save, unhandled version!"));
            r.U32("Locked");
            r.U32("TransitionStart");
            r.U32("TransitionEnd");
            r.Text("current weather");
            r.Text("previous weather");
            const uint16_t count = r.U16("entry count", Count());
            for (uint16_t i = 0; i < count; ++i) {
                r.Text("weather file");
                r.U8("probability");
            }
            TriggerRecord(r);
            return;
        }
        case 4000:
            ScriptChunk(r);
            return;
        case 3000: {
            r.Begin("clan AI configuration");
            r.Level("CAiDataStore");
            SMapFieldRule layout = Version({1}, "");
            // A layout number other than 1 is not refused: the chunk is then kept unedited, which
            // is what these two lines change in the usual version rule.
            layout.outside = EMapFieldAnswer::Kept;
            layout.answer = "another: the chunk kept as read, unedited";
            r.U8("layout", layout);
            r.I32("ActiveFlag");
            r.AsMap(true);
            AiClanConfigurations(r);
            r.AsMap(false);
            return;
        }
        case 2000: {
            // The ids the lists and sinks announce as they are read, in that order; each link names two.
            const SMapFieldRule id =
                Kind("the id a list or sink announced",
                     "another links other lists and sinks: one none announced reported and its link dropped, "
                     "one of another interface refused naming the link, one that fits attached as saved (it "
                     "leaves every list with its sink)");
            r.Begin("listener ids");
            // The chunk is a plain row of 32-bit ids. Their order matters, as an id is matched to
            // the list or sink that announced itself at the same place during the load.
            r.Level("CGdListenerLoadSaveLoad");
            while (!r.AtEnd()) r.U32("listener id", id);
            return;
        }
        case 2001: {
            const SMapFieldRule id =
                Kind("an id a list (source) or sink announced",
                     "one none announced reported and the link dropped; one of another interface refused "
                     "naming the link; one that fits attached as saved (it leaves every list with its sink)");
            while (!r.AtEnd()) {
                r.Begin("listener link");
                // Begin opens a new record for each link, so the two ids and descriptions of one
                // link stay together under a record of their own.
                r.Level("CGdListenerLoadSaveLoad");
                r.Text("source description");
                r.U32("source id", id);
                r.Text("sink description");
                r.U32("sink id", id);
            }
            return;
        }
        case 1002:
            while (!r.AtEnd()) SpellRecord(r);
            return;
        default:
            // Entity chunks are 1000 to 1024, less those with a case above: 1002, 1017, 1019 and
            // 1023. The chunk id does not decide the layout; each record's category word does, and
            // EntityRecord reads it afresh for every record.
            if (chunk.id < 1000 || chunk.id > 1024) r.Fail("no save-game chunk");
            while (!r.AtEnd()) EntityRecord(r);
    }
}

}  // namespace

std::vector<SMapField> SaveGameFields(const FmtCnkFile& file) {
    std::vector<SMapField> fields;
    // Shared by the readers of all chunks rather than made anew for each, so what it counts
    // carries on when a kind of record turns up in more than one chunk.
    std::map<std::string, int> instances;
    for (size_t index = 0; index < file.chunks.size(); ++index) {
        const FmtCnkReadChunk& chunk = file.chunks[index];
        // The chunks a map holds as they are.
        if (chunk.id == 9000 || chunk.id == 9010 || chunk.id == 1014) {
            // MapFields takes a whole file, so the chunk is wrapped in one of its own under the
            // same header.
            FmtCnkFile one;
            one.header = file.header;
            one.chunks = {chunk};
            for (SMapField field : MapFields(one)) {
                // In the wrapped file the chunk is the first and only one, so its fields come back
                // with that place; the index in the save game has to be put in here.
                field.chunkIndex = index;
                field.asMap = true;
                fields.push_back(std::move(field));
            }
            continue;
        }
        CMapFieldReader r(chunk, index, fields, instances);
        SaveGameChunk(r, chunk);
        // A layout must use up its payload exactly. This catches a layout that is too short for
        // the chunk and would otherwise drop its last values unnoticed.
        if (!r.AtEnd()) r.Fail("bytes left over");
    }
    return fields;
}

std::vector<SMapField> SaveGameWalkFields(const std::vector<SMapField>& fields) {
    // Map fields are filtered out on a copy, in the order they had; the caller's list stays whole
    // for those who need the map part too.
    std::vector<SMapField> own;
    for (const SMapField& field : fields)
        if (!field.asMap) own.push_back(field);
    return MapWalkFields(own);
}

std::string SaveGameFieldTable(const std::vector<SMapField>& fields) {
    // Uses the same filter as SaveGameWalkFields, so the table is made from the same set of fields
    // that the walk starts from.
    std::vector<SMapField> own;
    for (const SMapField& field : fields)
        if (!field.asMap) own.push_back(field);
    return MapFieldTable(own);
}
