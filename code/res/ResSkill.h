#pragma once

#include <cstdint>
#include <string>

#include "ResLocaStrings.h"
#include "ResSharedFields.h"
#include "ResSpellManager.h"

class CBaseStreamInput;

// A skill record: what it requires, the bonuses it gives and the abilities and spells it teaches.
class CResSkill : public CResLocaStringsSkill {
public:
    CResSkill() = default;
    // Reads a version-3 record. Throws std::runtime_error
    // "CResSkill::CResSkill: wrong file version! (Version: N)\n" for another version, the spell list's
    // errors and the stream's error on truncated data.
    explicit CResSkill(CBaseStreamInput& in);

    uint32_t GetID() const { return m_ID; }
    uint32_t GetRequiredSkill() const { return m_RequiredSkill; }
    uint16_t GetBonus1() const { return m_Bonus1; }
    uint16_t GetBonus2() const { return m_Bonus2; }
    uint16_t GetBonus3() const { return m_Bonus3; }
    uint16_t GetSkillsRequired() const { return m_SkillsRequired; }
    const std::string& GetString1() const { return m_String1; }
    const std::string& GetString2() const { return m_String2; }
    const CResAbilityList& GetAbilities() const { return m_Abilities; }
    const CResSpellManager& GetSpellManager() const { return m_Spells; }

private:
    uint32_t m_ID = 0;
    uint32_t m_RequiredSkill = 0;
    uint16_t m_Bonus1 = 0;
    uint16_t m_Bonus2 = 0;
    uint16_t m_Bonus3 = 0;
    uint16_t m_SkillsRequired = 0;
    std::string m_String1;
    std::string m_String2;
    CResAbilityList m_Abilities;
    CResSpellManager m_Spells;
};
