/*
 * Holds plain structs that a test fills in and turns into the byte blobs of database records. A
 * struct's Write appends its part to the TestBlobWriter it is given, so parts written into one
 * writer lie back to back in call order. Lists that several records share, such as models, costs,
 * start items and abilities, have free TestWrite functions, while spell lists, attacks and
 * requirements are structs with a Write of their own. TestBlob joins the two steps: it makes a
 * fresh writer, writes its arguments into it and returns the bytes. Default values leave the lists
 * empty, so a test sets just the members it is about.
 */
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "TestBlobWriter.h"

// Record blobs of the game database, written from the record layouts field by field, independent of the
// program's readers. Every struct holds one record part in stream order and writes exactly that part; a
// derived record is its base part's blob followed by its own.

struct TestModelEntry {
    uint32_t word = 0;
    uint8_t kind = 1;
    uint8_t flags = 0;
    std::string name;
    std::string secondName;
};
// Takes a plain vector, as units, buildings, building upgrades and heads keep their models in one.
// A vector has no Write member, so a model list cannot be handed to TestBlob directly; write it
// into a TestBlobWriter instead.
void TestWriteModelList(TestBlobWriter& w, const std::vector<TestModelEntry>& entries);

struct TestCost {
    uint8_t kind = 0;
    uint16_t amount = 0;
};
void TestWriteCosts(TestBlobWriter& w, const std::vector<TestCost>& costs);

struct TestRequirements {
    std::vector<uint16_t> buildings;
    std::vector<uint16_t> ids;
    void Write(TestBlobWriter& w) const;
};

void TestWriteIdList(TestBlobWriter& w, const std::vector<uint32_t>& ids);
// (ability id, dropped word) pairs.
void TestWriteAbilities(TestBlobWriter& w, const std::vector<std::pair<uint32_t, uint32_t>>& abilities);

struct TestStartItem {
    uint16_t slot = 0;
    uint32_t item = 0;
    uint32_t genericId = 0, prefix = 0, suffix = 0;
    uint16_t level = 0;
};
void TestWriteStartItems(TestBlobWriter& w, const std::vector<TestStartItem>& items);

struct TestSpellEntry {
    uint32_t spell = 0, word2 = 0, word3 = 0;
};
struct TestSpellList {
    // The list's own version, separate from the version of the record that holds it: a
    // TestUnitBase carries both, and setting one leaves the other as it was.
    uint8_t version = 1;
    std::vector<TestSpellEntry> entries;
    void Write(TestBlobWriter& w) const;
};

struct TestDamage {
    uint8_t type = 0;
    float amount1 = 0.0f, amount2 = 0.0f;
};
struct TestAttack {
    // Starts at 2, the layout that has the two rod members below. With 1 the record is the shorter
    // one, and what rodSpell and rodPower hold does not reach the bytes.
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
    std::vector<TestDamage> damage;
    void Write(TestBlobWriter& w) const;
};
struct TestAttackList {
    uint8_t version = 1;
    std::vector<TestAttack> attacks;
    void Write(TestBlobWriter& w) const;
};

struct TestUnitBase {
    // The kind starts at 2, the one TestResFigureData gives its RTS unit. A base that is followed
    // by an NPC, hero or avatar part still says 2 unless the test sets it.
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
    std::vector<TestModelEntry> models;
    TestSpellList spells;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    void Write(TestBlobWriter& w) const;
};

struct TestUnitRTSPart {
    uint8_t version = 1;
    uint8_t slotWeight = 0;
    uint32_t productionTime = 0;
    uint8_t faction = 0;
    float projectile[3] = {0.0f, 0.0f, 0.0f};
    uint8_t byte1 = 0, byte2 = 0;
    // Versions nest here: the part has one, the attack list has one and each attack in it has one,
    // so a test of an older attack record must set the version on the attack itself.
    TestAttackList attacks;
    std::vector<TestCost> costs;
    TestRequirements requirements;
    void Write(TestBlobWriter& w) const;
};

struct TestUnitNPCPart {
    uint8_t version = 1;
    float projectile[3] = {0.0f, 0.0f, 0.0f};
    TestAttackList attacks;
    void Write(TestBlobWriter& w) const;
};

struct TestPetSpell {
    uint32_t key = 0, spell = 0, value = 0;
};
struct TestUnitHeroPart {
    uint8_t version = 4;
    uint16_t head = 0;
    uint8_t skillPoints = 0;
    uint32_t companion = 0;
    std::string npcTag;
    std::u16string name;
    std::vector<TestStartItem> startItems;
    struct KeyEntry {
        uint32_t key = 0, a = 0, b = 0;
    };
    std::vector<KeyEntry> keyMap;
    std::vector<TestPetSpell> petSpells;
    void Write(TestBlobWriter& w) const;
};

struct TestUnitAvatarPart {
    uint8_t version = 2;
    uint16_t word1 = 0, avatarWord = 0;
    uint8_t byte = 0;
    uint32_t word3 = 0;
    std::u16string text;
    std::vector<TestStartItem> startItems;
    std::vector<uint32_t> ids;
    TestSpellList secondSpells;
    void Write(TestBlobWriter& w) const;
};

struct TestUnitUpgrade {
    uint8_t version = 1;
    uint16_t id = 0, building = 0;
    uint32_t word1 = 0, unit = 0, targetUnit = 0;
    uint8_t byte1 = 0, byte2 = 0;
    std::string string1, string2, editorName;
    TestRequirements requirements;
    std::vector<TestCost> costs, costsWithPartner;
    void Write(TestBlobWriter& w) const;
};

struct TestBuildingBase {
    uint8_t version = 6;
    uint16_t id = 0;
    uint8_t entityByte = 0;
    uint16_t health = 0, armour = 0, word1 = 0;
    uint32_t word2 = 0;
    float healthBarScale = 0.0f, selectionRadius = 0.0f;
    uint8_t byte1 = 0;
    std::string editorName, string2, editorGroup, editorSubgroup;
    TestSpellList spells;
    std::vector<TestModelEntry> models;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    void Write(TestBlobWriter& w) const;
};

struct TestBuildingUpgrade {
    uint8_t version = 1;
    uint16_t id = 0, healthBonus = 0, armourBonus = 0;
    uint32_t word1 = 0;
    uint16_t warriorLimit = 0;
    uint8_t byte1 = 0, byte2 = 0;
    std::string string1, string2, string3;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    TestRequirements requirements;
    std::vector<TestCost> costs;
    std::vector<TestModelEntry> models, workModels;
    TestSpellList spells;
    void Write(TestBlobWriter& w) const;
};

struct TestBuildingRTSPart {
    uint8_t version = 1;
    uint8_t faction = 0;
    uint32_t buildTotal = 0;
    uint8_t byte1 = 0, byte2 = 0;
    uint16_t warriorLimit = 0;
    std::string string;
    // Upgrades are held as whole TestBuildingUpgrade values with their own versions, costs,
    // requirements, models and spells, so one RTS part can nest several levels of lists in its
    // blob.
    std::vector<TestBuildingUpgrade> upgrades;
    TestRequirements requirements;
    std::vector<TestCost> costs;
    std::vector<uint32_t> producibleUnits;
    void Write(TestBlobWriter& w) const;
};

struct TestSpellRecord {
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
    std::vector<std::pair<uint8_t, std::string>> effects;
    std::vector<uint32_t> ids;
    void Write(TestBlobWriter& w) const;
};

struct TestSkillRecord {
    uint8_t version = 3;
    uint32_t id = 0, requiredSkill = 0;
    uint16_t bonus1 = 0, bonus2 = 0, bonus3 = 0, skillsRequired = 0;
    std::string string1, string2;
    std::vector<std::pair<uint32_t, uint32_t>> abilities;
    TestSpellList spells;
    void Write(TestBlobWriter& w) const;
};

struct TestAbilityRecord {
    uint8_t version = 2;
    uint32_t id = 0;
    uint8_t byte = 0;  // version 2 only
    std::string string1, string2;
    void Write(TestBlobWriter& w) const;
};

struct TestHeadRecord {
    uint8_t version = 2;
    uint32_t id = 0;
    uint8_t kind = 0;  // version 2 only
    uint32_t word1 = 0, word2 = 0;
    std::string string;
    std::vector<TestModelEntry> models;
    void Write(TestBlobWriter& w) const;
};

// The blob of any of the above (or of several parts written one after the other).
template <typename... Parts>
std::string TestBlob(const Parts&... parts) {
    // One writer serves the whole call, and a fold over the comma operator runs from left to
    // right, so the blob holds the parts in argument order: pass the base part first, then the
    // derived one. With no arguments the fold does nothing.
    TestBlobWriter w;
    (parts.Write(w), ...);
    return w.Data();
}
