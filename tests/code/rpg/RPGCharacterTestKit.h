#pragma once

// A game database for the character records and the quest book: an XP table, skills, an item set of two
// weapons, equipment with stats and attacks, quests with equipment, generic and objective rewards, and
// one generic base with one affix so that generic rewards can be drawn.

#include "ResItemSlot.h"
#include "TestResDatabaseFixture.h"

constexpr uint32_t kRpgSetSword = 401;   // weapon type 1, stats 1, 2, 3; set 500
constexpr uint32_t kRpgSetShield = 402;  // weapon type 3, stats 10, 20, 30; set 500
constexpr uint32_t kRpgLoneSword = 403;  // weapon type 1, no set
constexpr uint32_t kRpgItemSet = 500;

inline FmtAttack RpgWeaponAttack(uint8_t weaponType) {
    FmtAttack attack;
    attack.fightDuration = 1000;
    attack.weaponType = weaponType;
    attack.damage = {{1, 3.0f, 5.0f}};
    return attack;
}

class RPGCharacterDatabaseTest : public ResDatabaseTest {
protected:
    void SetUp() override {
        ResDatabaseTest::SetUp();
        std::vector<std::string> levels;
        for (uint16_t level = 1; level <= 10; ++level) levels.push_back(FmtBlob(FmtXPEntry{level, level * 100u}));
        // Skill 1: bonuses 1, 2, 3 and ability 71; 2 needs two known skills; 3 needs skill 1; 4 and 5 plain.
        std::vector<std::string> skills;
        for (uint32_t id = 1; id <= 5; ++id) {
            FmtSkillRecord skill;
            skill.id = id;
            if (id == 1) {
                skill.bonus1 = 1;
                skill.bonus2 = 2;
                skill.bonus3 = 3;
                skill.abilities = {{71, 0}};
            }
            if (id == 2) skill.skillsRequired = 2;
            if (id == 3) skill.requiredSkill = 1;
            skills.push_back(FmtBlob(skill));
        }
        const auto weapon = [](uint32_t id, uint8_t weaponType, uint16_t s1, uint16_t s2, uint16_t s3) {
            FmtItemEquipment item;
            item.id = id;
            item.itemType = 5;
            item.stat1 = s1;
            item.stat2 = s2;
            item.stat3 = s3;
            item.abilities = {{id, 0}};
            item.attacks.attacks = {RpgWeaponAttack(weaponType)};
            return FmtBlob(item);
        };
        FmtItemSet set;
        set.id = kRpgItemSet;
        set.bonuses = {{{2, 100}, {2, 200}, {3, 300}}};
        set.procPieces = 2;
        set.procSpell = 88;
        set.procChance = 15;
        set.procPower = 1.5f;
        set.abilities = {{81, 2}, {82, 3}};
        set.items = {kRpgSetSword, kRpgSetShield};
        // Quest 7: sword and a generic reward, objectives on two units; quest 8: a generic reward no base can
        // give (required id 77).
        FmtQuest seven;
        seven.id = 7;
        seven.tag = "Seven";
        seven.rewardItems = {{kRpgLoneSword, 0, 0}, {0, 12, 0}};
        seven.units = {{30, 2, 3}, {31, 1, 1}};
        FmtQuest eight;
        eight.id = 8;
        eight.tag = "Eight";
        eight.rewardItems = {{0, 12, 77}};
        FmtItemGenericBase base;
        base.id = 10;
        base.itemClass = 5;
        base.weight = 1;
        FmtItemGenericPrefix prefix;
        prefix.id = 20;
        prefix.quality = 30.0f;
        prefix.weight = 1;
        prefix.kinds = {5};
        FmtItemGenericSuffix suffix;
        suffix.id = 20;
        suffix.quality = 30.0f;
        suffix.weight = 1;
        suffix.kinds = {5};
        GameData("base", {ResChunk(9012, 2, levels), ResChunk(9027, 2, skills),
                          ResChunk(9001, 4, {weapon(kRpgSetSword, 1, 1, 2, 3), weapon(kRpgSetShield, 3, 10, 20, 30),
                                             weapon(kRpgLoneSword, 1, 0, 0, 0)}),
                          ResChunk(9056, 1, {FmtBlob(set)}), ResChunk(9025, 1, {FmtBlob(seven), FmtBlob(eight)}),
                          ResChunk(9033, 1, {FmtBlob(FmtItemGenericClass{5, 0, 1})}),
                          ResChunk(9030, 4, {FmtBlob(base)}), ResChunk(9031, 1, {FmtBlob(prefix)}),
                          ResChunk(9032, 1, {FmtBlob(suffix)})});
        Db();
        boxes.Clear();
    }
};

// A figure base record of `version` (1 to 3) with template 9, the six values 1 to 6, female 1, modes 2 and 3,
// name "Ada", attached entity 44, then empty equipment of `kind`, skills, spell book and spell memory.
inline std::string RpgFigureBaseRecord(uint8_t version, uint8_t kind = 11) {
    FmtBlobWriter w;
    w.U8(version).U32(9).U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).U32(1);
    if (version >= 2) w.U32(2).U32(3);
    w.WStr(u"Ada");
    if (version == 3) w.U32(44);
    w.U8(1).U8(kind).U16(0).U8(1);  // equipment
    w.U8(2).U32(0).U16(0);          // skills
    w.U8(1).U16(0);                 // spell book
    w.U8(1).U16(0).U8(1).U16(0);    // spell memory
    return w.Data();
}

inline CResItemSlot RpgWornItem(uint32_t id) {
    return CResItemSlot(CResItemSlot::TYPE_EQUIPMENT, id, CResGenericItemID(), 1);
}
