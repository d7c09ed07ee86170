#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "GtAttack.h"
#include "RPGInventoryBase.h"
#include "RPGSpellBase.h"

// What a character brings into combat: base values, the bonuses of worn items, item sets and skills, its
// attacks and abilities.
struct SRPGCombatValues {
    uint16_t Health = 0;
    uint16_t HealthBonus = 0;
    uint16_t AC = 0;
    uint16_t ACBonus = 0;
    uint16_t Mana = 0;
    uint16_t ManaBonus = 0;
    std::vector<CGtAttack> Attacks;
    std::vector<uint32_t> Abilities;
};

// The skills a character has learned. Record: u8 version 2, u32 top-skill flag, u16 count, the u32 ids in
// ascending order (version 1 has no flag).
class CRPGSkillManager {
public:
    bool HasSkill(uint32_t skill) const { return m_Skills.count(skill) != 0; }
    void AddSkill(uint32_t skill);
    const std::set<uint32_t>& GetSkills() const { return m_Skills; }
    uint32_t GetTopSkillListed() const { return m_TopSkillListed; }

    void Save(CBaseStreamOutput& out) const;
    // Throws std::runtime_error "CRPGSkillManager::Load: wrong file version! (Version: N)\n" for a version
    // other than 1 and 2, the stream's error; nothing changes then.
    void Load(CBaseStreamInput& in);
    // u16 count and the ids.
    void Crc(CBaseStreamOutput& out) const;
    void Dump(CBaseStreamTextOutput& out) const;

private:
    uint32_t m_TopSkillListed = 0;
    std::set<uint32_t> m_Skills;
};

// The RPG values of one character, with its equipment, skills, spell book and spell memory.
// Record: u8 version 3, u32 template, u16 AC, health, mana, level, head, skill points, u32 female,
// defensive and offensive mode, the name (u32 characters, two bytes each), u32 attached entity, then the
// equipment, skill, spell-book and spell-memory records. Version 2 has no attached entity, version 1 no
// modes either.
class CRPGFigureBase {
public:
    explicit CRPGFigureBase(uint32_t equipmentKind) : m_Equipment(equipmentKind) {}
    virtual ~CRPGFigureBase() = default;

    // Base values, then worn items (ascending slots), item sets, the unarmed attack when there is no other,
    // and the known skills. The bonus fields and lists add to what `out` holds.
    virtual void GetCombatValues(SRPGCombatValues& out) const;
    virtual void Dump(CBaseStreamTextOutput& out) const;
    virtual void Crc(CBaseStreamOutput& out) const;
    // Throws std::runtime_error "CRPGFigureBase::Load: wrong file version! (Version: N)\n" for a version other
    // than 1 to 3, and the parts' errors.
    virtual void Load(CBaseStreamInput& in);
    virtual void Save(CBaseStreamOutput& out) const;
    virtual void SetLevel(uint16_t level) { m_Level = level; }

    // Not known yet, not a second top skill, enough known skills (from the first on), a skill point left and
    // its prerequisite known.
    bool CanLearnSkill(uint32_t skill) const;

    uint32_t GetTemplate() const { return m_Template; }
    void SetTemplate(uint32_t value) { m_Template = value; }
    uint16_t GetAC() const { return m_AC; }
    void SetAC(uint16_t value) { m_AC = value; }
    uint16_t GetHealth() const { return m_Health; }
    void SetHealth(uint16_t value) { m_Health = value; }
    uint16_t GetMana() const { return m_Mana; }
    void SetMana(uint16_t value) { m_Mana = value; }
    uint16_t GetLevel() const { return m_Level; }
    uint16_t GetHead() const { return m_Head; }
    void SetHead(uint16_t value) { m_Head = value; }
    uint16_t GetSkillPointsLeft() const { return m_SkillPointsLeft; }
    void SetSkillPointsLeft(uint16_t value) { m_SkillPointsLeft = value; }
    void AddSkillPoints(uint16_t n) { m_SkillPointsLeft = uint16_t(m_SkillPointsLeft + n); }
    void SubSkillPoints(uint16_t n) { m_SkillPointsLeft = uint16_t(m_SkillPointsLeft - n); }
    uint32_t GetFemale() const { return m_Female; }
    void SetFemale(uint32_t value) { m_Female = value; }
    uint32_t GetDefensiveMode() const { return m_DefensiveMode; }
    void SetDefensiveMode(uint32_t value) { m_DefensiveMode = value; }
    uint32_t GetOffensiveMode() const { return m_OffensiveMode; }
    void SetOffensiveMode(uint32_t value) { m_OffensiveMode = value; }
    const std::u16string& GetName() const { return m_Name; }
    void SetName(const std::u16string& value) { m_Name = value; }
    uint32_t GetAttachedEntity() const { return m_AttachedEntity; }
    void SetAttachedEntity(uint32_t value) { m_AttachedEntity = value; }

    CRPGEquipment& GetEquipment() { return m_Equipment; }
    const CRPGEquipment& GetEquipment() const { return m_Equipment; }
    CRPGSkillManager& GetSkills() { return m_Skills; }
    const CRPGSkillManager& GetSkills() const { return m_Skills; }
    CRPGSpellBook& GetSpellBook() { return m_SpellBook; }
    const CRPGSpellBook& GetSpellBook() const { return m_SpellBook; }
    CRPGSpellMemory& GetSpellMemory() { return m_SpellMemory; }
    const CRPGSpellMemory& GetSpellMemory() const { return m_SpellMemory; }

protected:
    void StoreLevel(uint16_t level) { m_Level = level; }
    void DumpBase(CBaseStreamTextOutput& out) const;

private:
    uint32_t m_Template = 0;
    uint16_t m_AC = 0;
    uint16_t m_Health = 0;
    uint16_t m_Mana = 0;
    uint16_t m_Level = 0;
    uint16_t m_Head = 0;
    uint16_t m_SkillPointsLeft = 0;
    uint32_t m_Female = 0;
    uint32_t m_DefensiveMode = 0;
    uint32_t m_OffensiveMode = 0;
    std::u16string m_Name;
    uint32_t m_AttachedEntity = 0;
    CRPGEquipment m_Equipment;
    CRPGSkillManager m_Skills;
    CRPGSpellBook m_SpellBook;
    CRPGSpellMemory m_SpellMemory;
};

// The player's own character (equipment kind 11), which gathers experience.
// Record: the base record, then u8 version 2, u8 attack mode, u32 XP (version 1: XP only).
class CRPGAvatar : public CRPGFigureBase {
public:
    CRPGAvatar() : CRPGFigureBase(11) {}

    void Dump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    // Throws std::runtime_error "CRPGAvatar::Load: wrong file version! (Version: N)\n" for a version other than
    // 1 and 2, and the base's errors.
    void Load(CBaseStreamInput& in) override;
    void Save(CBaseStreamOutput& out) const override;
    // The avatar's level only changes with its experience.
    void SetLevel(uint16_t) override {}
    // Stores the level; with adjustXP (and a level above 0) XP moves to the level's threshold unless it lies
    // strictly between that and the next one.
    void SetLevel(uint16_t level, uint32_t adjustXP);

    uint32_t AddXP(uint32_t n) { return m_XP += n; }
    uint32_t GetXP() const { return m_XP; }
    uint32_t Get3rdPersonAttackMode() const { return m_3rdPersonAttackMode; }
    void Set3rdPersonAttackMode(uint32_t mode) { m_3rdPersonAttackMode = mode; }

private:
    uint32_t m_3rdPersonAttackMode = 3;
    uint32_t m_XP = 0;
};

// A recruited hero at a position (0 to 6; equipment kind 12 + position).
// Record: the base record, then u8 version 4, u16 position, u32 auto skill, u32 auto spell memory, u32
// companion, u8 race, the NPC tag (version 3 has no auto spell memory, version 2 neither race).
class CRPGHero : public CRPGFigureBase {
public:
    CRPGHero() : CRPGFigureBase(12) {}
    explicit CRPGHero(uint16_t position) : CRPGFigureBase(12u + position), m_Position(position) {}

    void Dump(CBaseStreamTextOutput& out) const override;
    void Crc(CBaseStreamOutput& out) const override;
    // Throws std::runtime_error "CRPGHero::Load: wrong file version! (Version: N)\n" for a version other than
    // 2 to 4, and the base's errors.
    void Load(CBaseStreamInput& in) override;
    void Save(CBaseStreamOutput& out) const override;

    uint16_t GetPosition() const { return m_Position; }
    uint32_t GetAutoSkill() const { return m_AutoSkill; }
    void SetAutoSkill(uint32_t value) { m_AutoSkill = value; }
    uint32_t GetAutoSpellMemory() const { return m_AutoSpellMemory; }
    void SetAutoSpellMemory(uint32_t value) { m_AutoSpellMemory = value; }
    uint32_t GetCompanion() const { return m_Companion; }
    void SetCompanion(uint32_t value) { m_Companion = value; }
    uint8_t GetRace() const { return m_Race; }
    void SetRace(uint8_t value) { m_Race = value; }
    const std::string& GetNPCTag() const { return m_NPCTag; }
    void SetNPCTag(const std::string& tag) { m_NPCTag = tag; }

private:
    uint16_t m_Position = 0;
    uint32_t m_AutoSkill = 1;
    uint32_t m_AutoSpellMemory = 1;
    uint32_t m_Companion = 0;
    uint8_t m_Race = 0;
    std::string m_NPCTag;
};
