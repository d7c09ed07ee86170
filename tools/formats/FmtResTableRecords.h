/*
 * Declares one plain struct for each kind of table record, with a Write that appends it to a blob.
 * A caller default-constructs a record, sets the fields that matter and calls Write, which changes
 * nothing in the record. Members are declared in the order they are written, and the scalar
 * members have their written widths, so a value that is too large is cut when it is assigned, not
 * in Write. Where a version decides on optional fields, its default is the one that includes them.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "FmtResRecords.h"

// Record blobs of the database's item, quest, race, template, object, resource and small tables, written
// field by field from the record layouts, independent of the program's readers (see FmtResRecords.h).

struct FmtItemEquipment {
    // Write compares for equality, so 2 and 4 alike leave out flags.
    uint8_t version = 3;
    uint32_t id = 0;
    uint8_t itemType = 0;
    uint16_t stat1 = 0, stat2 = 0, stat3 = 0;
    uint32_t word1 = 0;
    uint16_t level = 0;
    uint32_t word2 = 0, value1 = 0, value2 = 0;
    uint8_t flags = 0;  // version 3 only
    std::string string1, editorName, editorGroup, editorSubgroup;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    FmtAttackList attacks;
    std::vector<FmtModelEntry> models;
    std::vector<uint32_t> ids;
    void Write(FmtBlobWriter& w) const;
};

struct FmtItemMisc {
    // Only written, never tested: the same fields follow whatever the value is.
    uint8_t version = 1;
    uint32_t id = 0;
    uint8_t miscKind = 0;
    uint32_t value1 = 0, value2 = 0;
    std::string string1, editorName, editorGroup, editorSubgroup;
    void Write(FmtBlobWriter& w) const;
};

struct FmtItemGenericBase {
    uint8_t version = 7;
    uint32_t id = 0, itemClass = 0;
    uint8_t kind = 0;
    // The order is stat2, stat3, stat1, here and in the blob; a positional initialiser must follow
    // it, not the numbering.
    float stat2PerLevel = 0.0f, stat3PerLevel = 0.0f, stat1PerLevel = 0.0f;
    uint16_t startLevel = 0;
    uint32_t word2 = 0, value1Base = 0, value2Base = 0;
    uint16_t percent = 0, minLevel = 0, weight = 0;
    uint8_t flags = 0;  // version 7 only
    std::string string1, editorName, editorGroup, editorSubgroup;
    FmtAttackList attacks;
    std::vector<FmtModelEntry> models;
    std::vector<uint32_t> ids;
    void Write(FmtBlobWriter& w) const;
};

struct FmtItemGenericPrefix {
    uint8_t version = 7;
    uint32_t id = 0;
    // Unlike the per-level values of FmtItemGenericBase, these run stat1, stat2, stat3.
    float stat1Bonus = 0.0f, stat2Bonus = 0.0f, stat3Bonus = 0.0f, damageBonus = 0.0f, speedBonus = 0.0f,
          quality = 0.0f;
    uint16_t weight = 0;
    uint8_t flags = 0;
    std::string editorName;
    std::vector<uint32_t> kinds;
    void Write(FmtBlobWriter& w) const;
};

struct FmtItemGenericSuffix {
    // Changes only the first byte of the blob; flags is written for every version here, unlike in
    // FmtItemGenericBase.
    uint8_t version = 7;
    uint32_t id = 0;
    float quality = 0.0f;
    uint32_t procSpell = 0;
    // Two bytes wide here, while FmtItemSet keeps its procChance in one.
    uint16_t procChance = 0;
    float procPowerPerLevel = 0.0f;
    uint32_t rodSpell = 0;
    float rodPowerPerLevel = 0.0f;
    uint16_t weight = 0;
    uint8_t flags = 0;
    std::string editorName;
    std::vector<uint32_t> kinds;
    std::vector<FmtDamage> damage;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    void Write(FmtBlobWriter& w) const;
};

struct FmtItemGenericClass {
    // The blob starts with this field instead of a version byte and is always 4 + 1 + 1 = 6 bytes
    // long.
    uint32_t itemClass = 0;
    uint8_t byte1 = 0, weight = 0;
    void Write(FmtBlobWriter& w) const;
};

struct FmtItemSet {
    uint8_t version = 2;
    uint32_t id = 0;
    struct Bonus {
        uint8_t pieces = 0;
        uint16_t amount = 0;
    };
    // Always written in full, so a set with two bonuses, say {2, 10} and {4, 20}, leaves the third
    // slot as three zero bytes.
    std::array<Bonus, 3> bonuses = {};
    uint8_t procPieces = 0;  // version 2 only, down to procPower
    uint32_t procSpell = 0;
    // One byte, so a value above 255 does not fit.
    uint8_t procChance = 0;
    float procPower = 0.0f;
    // Write puts a u32 count before these; an entry takes 4 + 1 = 5 bytes.
    std::vector<std::pair<uint32_t, uint8_t>> abilities;  // (ability id, pieces)
    std::vector<uint32_t> items;
    void Write(FmtBlobWriter& w) const;
};

struct FmtPlayerTemplate {
    uint8_t version = 4;
    uint32_t id = 0, word = 0;
    std::string name;
    // The narrow half comes first here (u16, then u32); list3 below has u32 and then u8, so the
    // two are not interchangeable.
    std::vector<std::pair<uint16_t, uint32_t>> list1;
    std::vector<uint32_t> list2;  // version 4 only
    struct Item {
        uint8_t itemType = 0;
        // Write does not choose between item and the generic ids by itemType: all four ids go out,
        // and those left unset stay 0.
        uint32_t item = 0;
        uint32_t genericId = 0, prefix = 0, suffix = 0;
        uint16_t level = 0;
        uint8_t count = 0;
    };
    std::vector<Item> items;
    std::vector<std::pair<uint32_t, uint8_t>> list3;
    std::vector<uint32_t> list4;
    void Write(FmtBlobWriter& w) const;
};

struct FmtQuest {
    uint8_t version = 2;
    uint32_t id = 0, word1 = 0, word2 = 0;
    uint8_t byte1 = 0;
    uint32_t experience = 0, coins = 0;
    uint8_t byte2 = 0;
    std::string string, tag;
    std::vector<std::pair<uint32_t, uint16_t>> list1;
    struct Reward {
        uint32_t item = 0;
        uint16_t level = 0;
        // Written even when it is 0, so a reward always takes 4 + 2 + 4 = 10 bytes.
        uint32_t requiredId = 0;
    };
    std::vector<Reward> rewardItems;
    // Pairs of item and count, in that order.
    std::vector<std::pair<uint32_t, uint16_t>> miscRewards;
    std::vector<std::pair<std::string, std::string>> stringPairs;
    struct Unit {
        uint32_t number = 0, kind = 0;
        uint16_t value = 0;
    };
    std::vector<Unit> units;
    void Write(FmtBlobWriter& w) const;
};

struct FmtRace {
    uint8_t version = 1;
    // One byte, where the other records with an id use four, so a race id cannot exceed 255.
    uint8_t id = 0;
    // The size is part of the layout, since no count is written; changing it moves every later
    // field.
    std::array<uint8_t, 9> bytes = {};
    uint16_t word1 = 0;
    std::array<uint8_t, 4> bytes2 = {};
    uint16_t word2 = 0, word3 = 0, word4 = 0;
    uint32_t word5 = 0;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    void Write(FmtBlobWriter& w) const;
};

struct FmtXPEntry {
    // There is no version byte; the record is 2 + 4 = 6 bytes.
    uint16_t level = 0;
    uint32_t experience = 0;
    void Write(FmtBlobWriter& w) const;
};

struct FmtFortyByteRecord {
    uint32_t key = 0;
    // Together with the 4-byte key this makes the 40 bytes of the record, so the size must stay
    // 36.
    std::array<uint8_t, 36> data = {};
    void Write(FmtBlobWriter& w) const;
};

struct FmtSixteenBitValue {
    uint16_t value = 0;
    void Write(FmtBlobWriter& w) const;
};

struct FmtTextRecord {
    uint8_t version = 1;
    std::string tag;       // version 1 only
    // Held as UTF-16 units and written with WStr, while tag goes through Str.
    std::u16string text;   // version 1 only
    void Write(FmtBlobWriter& w) const;
};

struct FmtObject {
    // Does not select any fields: flags is written for every version.
    uint8_t version = 3;
    uint32_t id = 0;
    uint8_t flags = 0, byte1 = 0;
    std::string editorName, string2, editorGroup, editorSubgroup;
    std::vector<FmtModelEntry> models;
    void Write(FmtBlobWriter& w) const;
};

struct FmtResource {
    // First field of the blob, as this record has no version byte.
    uint32_t id = 0;
    uint8_t kind = 0;
    uint16_t amount = 0;
    float height = 0.0f, radius = 0.0f;
    std::string editorName, string2, editorGroup, editorSubgroup;
    std::vector<FmtModelEntry> models;
    void Write(FmtBlobWriter& w) const;
};
