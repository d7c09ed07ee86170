/*
 * Plain structs hold the fields of database records, and their Write methods append those fields
 * to a shared blob writer. A caller fills the parts, then passes them to FmtBlob in record order
 * or calls Write itself. Vectors need no separate count, since it is taken from their size when
 * written. The defaults give a valid-looking small part with empty lists, so a caller sets just
 * the fields it cares about.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FmtBlobWriter.h"

// Record blobs of the game database, written from the record layouts field by field, independent of the
// program's readers. Every struct holds one record part in stream order and writes exactly that part; a
// derived record is its base part's blob followed by its own.

struct FmtModelEntry {
    uint32_t word = 0;
    uint8_t kind = 1;
    uint8_t flags = 0;
    std::string name;
    std::string secondName;
};
// Writes a 32-bit count, then the entries; units, buildings, building upgrades and heads share
// this form.
void FmtWriteModelList(FmtBlobWriter& w, const std::vector<FmtModelEntry>& entries);

// The kind is one byte and the amount two, so larger amounts must not be assigned.
struct FmtCost {
    uint8_t kind = 0;
    uint16_t amount = 0;
};
void FmtWriteCosts(FmtBlobWriter& w, const std::vector<FmtCost>& costs);

// Two id lists in one part, each with a 16-bit count, so neither may exceed 65535 ids.
struct FmtRequirements {
    std::vector<uint16_t> buildings;
    std::vector<uint16_t> ids;
    void Write(FmtBlobWriter& w) const;
};

// The bare list form, with no version byte in front.
void FmtWriteIdList(FmtBlobWriter& w, const std::vector<uint32_t>& ids);
// (ability id, dropped word) pairs.
void FmtWriteAbilities(FmtBlobWriter& w, const std::vector<std::pair<uint32_t, uint32_t>>& abilities);

// The slot and level are 16 bits wide in the file and the four fields between them 32 bits, so the
// widths here must stay as they are.
struct FmtStartItem {
    uint16_t slot = 0;
    uint32_t item = 0;
    uint32_t genericId = 0, prefix = 0, suffix = 0;
    uint16_t level = 0;
};
void FmtWriteStartItems(FmtBlobWriter& w, const std::vector<FmtStartItem>& items);

// Three 32-bit words, 12 bytes per entry in the file.
struct FmtSpellEntry {
    uint32_t spell = 0, word2 = 0, word3 = 0;
};
// Starts with a version byte before the count, which sets it apart from the plain lists; an empty
// one still takes 5 bytes.
struct FmtSpellList {
    uint8_t version = 1;
    std::vector<FmtSpellEntry> entries;
    void Write(FmtBlobWriter& w) const;
};

// One type byte and two floats, 9 bytes in the file although the struct in memory is usually
// larger.
struct FmtDamage {
    uint8_t type = 0;
    float amount1 = 0.0f, amount2 = 0.0f;
};
// One attack with its damage entries. The default version 2 includes the rod fields; with any
// other version their values are ignored.
struct FmtAttack {
    uint8_t version = 2;
    uint32_t fightDuration = 0;
    uint8_t weaponType = 0, byte2 = 0;
    float range0 = 0.0f, range1 = 0.0f;
    uint32_t procSpell = 0;
    uint16_t procChance = 0;
    float procFactor = 0.0f;
    uint32_t rodSpell = 0;  // version 2 only
    float rodPower = 0.0f;  // version 2 only
    uint32_t rightHanded = 0;
    std::vector<FmtDamage> damage;
    void Write(FmtBlobWriter& w) const;
};
// Nested in the RTS and NPC parts, which both write it after their projectile values.
struct FmtAttackList {
    uint8_t version = 1;
    std::vector<FmtAttack> attacks;
    void Write(FmtBlobWriter& w) const;
};

// The common part of a unit, to be followed by the RTS, NPC, hero or avatar parts that the record
// calls for. Each of those has its own version byte.
struct FmtUnitBase {
    uint32_t number = 0, kind = 2;
    uint8_t version = 1;
    uint16_t health = 0, mana = 0, armour = 0;
    float scale = 0.0f;
    uint8_t race = 0, flags = 0;
    uint16_t height = 0;
    uint8_t sizeClass = 0;
    uint16_t angle = 0;
    uint32_t word = 0;
    std::string animationSet, soundSet, editorName, string4, editorGroup, editorSubgroup, string7;
    // Declared in writing order: models, then spells, then abilities.
    std::vector<FmtModelEntry> models;
    FmtSpellList spells;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    void Write(FmtBlobWriter& w) const;
};

// Adds production data to a unit: time, costs and requirements, along with its attacks.
struct FmtUnitRTSPart {
    uint8_t version = 1;
    uint8_t slotWeight = 0;
    uint32_t productionTime = 0;
    uint8_t faction = 0;
    float projectile[3] = {0.0f, 0.0f, 0.0f};
    uint8_t byte1 = 0, byte2 = 0;
    FmtAttackList attacks;
    std::vector<FmtCost> costs;
    FmtRequirements requirements;
    void Write(FmtBlobWriter& w) const;
};

// Has the projectile values and attacks of the RTS part without the production fields.
struct FmtUnitNPCPart {
    uint8_t version = 1;
    float projectile[3] = {0.0f, 0.0f, 0.0f};
    FmtAttackList attacks;
    void Write(FmtBlobWriter& w) const;
};

struct FmtPetSpell {
    uint32_t key = 0, spell = 0, value = 0;
};
// Carries the start items, a key map and pet spells, three lists with a 32-bit count each. The
// version is written but selects no fields, so lowering it does not shorten the part.
struct FmtUnitHeroPart {
    uint8_t version = 4;
    uint16_t head = 0;
    uint8_t skillPoints = 0;
    uint32_t companion = 0;
    std::string npcTag;
    std::u16string name;
    std::vector<FmtStartItem> startItems;
    struct KeyEntry {
        uint32_t key = 0, a = 0, b = 0;
    };
    // Kept as a vector, so entries are written in the order given and duplicate keys are not
    // merged.
    std::vector<KeyEntry> keyMap;
    std::vector<FmtPetSpell> petSpells;
    void Write(FmtBlobWriter& w) const;
};

// Shares the start item form with the hero part, then adds an id list and a versioned spell list.
struct FmtUnitAvatarPart {
    uint8_t version = 2;
    uint16_t word1 = 0, avatarWord = 0;
    uint8_t byte = 0;
    uint32_t word3 = 0;
    std::u16string text;
    std::vector<FmtStartItem> startItems;
    std::vector<uint32_t> ids;
    FmtSpellList secondSpells;
    void Write(FmtBlobWriter& w) const;
};

// Describes the step from one unit to another and holds its own requirements and two separate cost
// lists.
struct FmtUnitUpgrade {
    uint8_t version = 1;
    uint16_t id = 0, building = 0;
    uint32_t word1 = 0, unit = 0, targetUnit = 0;
    uint8_t byte1 = 0, byte2 = 0;
    std::string string1, string2, editorName;
    FmtRequirements requirements;
    std::vector<FmtCost> costs, costsWithPartner;
    void Write(FmtBlobWriter& w) const;
};

// The common part of a building, which FmtBuildingRTSPart can follow in the same blob.
struct FmtBuildingBase {
    uint8_t version = 6;
    uint16_t id = 0;
    uint8_t entityByte = 0;
    uint16_t health = 0, armour = 0, word1 = 0;
    uint32_t word2 = 0;
    float healthBarScale = 0.0f, selectionRadius = 0.0f;
    uint8_t byte1 = 0;
    std::string editorName, string2, editorGroup, editorSubgroup;
    FmtSpellList spells;
    std::vector<FmtModelEntry> models;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    void Write(FmtBlobWriter& w) const;
};

// Not a record by itself in the RTS part: it is written inside the upgrade list, version byte
// included.
struct FmtBuildingUpgrade {
    uint8_t version = 1;
    uint16_t id = 0, healthBonus = 0, armourBonus = 0;
    uint32_t word1 = 0;
    uint16_t warriorLimit = 0;
    uint8_t byte1 = 0, byte2 = 0;
    std::string string1, string2, string3;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    FmtRequirements requirements;
    std::vector<FmtCost> costs;
    // Both lists use the same entry form and are written one after the other, models first.
    std::vector<FmtModelEntry> models, workModels;
    FmtSpellList spells;
    void Write(FmtBlobWriter& w) const;
};

// Holds the upgrades whole, so their nested lists are all written before this part's own
// requirements.
struct FmtBuildingRTSPart {
    uint8_t version = 1;
    uint8_t faction = 0;
    uint32_t buildTotal = 0;
    uint8_t byte1 = 0, byte2 = 0;
    uint16_t warriorLimit = 0;
    std::string string;
    std::vector<FmtBuildingUpgrade> upgrades;
    FmtRequirements requirements;
    std::vector<FmtCost> costs;
    std::vector<uint32_t> producibleUnits;
    void Write(FmtBlobWriter& w) const;
};

// A spell with three variable lists after its fixed fields: parameters, effects and ids, in that
// order.
struct FmtSpellRecord {
    uint8_t version = 5;
    uint32_t id = 0;
    uint8_t targetSide = 0, flags1 = 0, flags2 = 0, byte2 = 0;
    uint32_t orderValue = 0;
    uint8_t byte3 = 0;
    uint32_t word2 = 0;
    uint8_t byte4 = 0;
    std::string string;
    struct Parameter {
        uint32_t kind = 0, value = 0, mode = 0;
    };
    std::vector<Parameter> parameters;
    // Each pair is a one-byte index and a name, so indexes stop at 255.
    std::vector<std::pair<uint8_t, std::string>> effects;
    std::vector<uint32_t> ids;
    void Write(FmtBlobWriter& w) const;
};

// The skill bonuses and skillsRequired are 16-bit values, while the ids before them are 32-bit.
struct FmtSkillRecord {
    uint8_t version = 3;
    uint32_t id = 0, requiredSkill = 0;
    uint16_t bonus1 = 0, bonus2 = 0, bonus3 = 0, skillsRequired = 0;
    std::string string1, string2;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    FmtSpellList spells;
    void Write(FmtBlobWriter& w) const;
};

// The version decides whether the byte is present, so set both together.
struct FmtAbilityRecord {
    uint8_t version = 2;
    uint32_t id = 0;
    uint8_t byte = 0;  // version 2 only
    std::string string1, string2;
    void Write(FmtBlobWriter& w) const;
};

// As with abilities, the version controls one optional byte; the model list closes the record.
struct FmtHeadRecord {
    uint8_t version = 2;
    uint32_t id = 0;
    uint8_t kind = 0;  // version 2 only
    uint32_t word1 = 0, word2 = 0;
    std::string string;
    std::vector<FmtModelEntry> models;
    void Write(FmtBlobWriter& w) const;
};

// The blob of any of the above (or of several parts written one after the other).
template <typename... Parts>
std::string FmtBlob(const Parts&... parts) {
    // One writer serves all parts, and the comma fold runs left to right, so the argument order is
    // the byte order: FmtBlob(base, rts) puts the base part first.
    FmtBlobWriter w;
    (parts.Write(w), ...);
    return w.Data();
}
