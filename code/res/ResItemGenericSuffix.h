#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "GtAttack.h"
#include "ResLocaStrings.h"
#include "ResSharedFields.h"

class CBaseStreamInput;

// The suffix of a generic item: quality, the procs and damage it adds to the first attack, draw weight,
// the item classes it fits and the abilities it gives. Value type owned by the database tables.
class CResItemGenericSuffix : public CResLocaStrings {
public:
    CResItemGenericSuffix() = default;
    // Reads a version-7 record that came from the data root of `rootBit`. Throws std::runtime_error
    // "CResItemGenericSuffix::CResItemGenericSuffix: unhandled version (Version: N)" for another version,
    // the sub-lists' errors and the stream's error on truncated data.
    CResItemGenericSuffix(CBaseStreamInput& in, uint8_t rootBit);

    uint32_t GetID() const { return m_ID; }
    float GetQuality() const { return m_Quality; }
    uint32_t GetProcSpell() const { return m_ProcSpell; }
    uint16_t GetProcChance() const { return m_ProcChance; }
    float GetProcPowerPerLevel() const { return m_ProcPowerPerLevel; }
    uint32_t GetRodSpell() const { return m_RodSpell; }
    float GetRodPowerPerLevel() const { return m_RodPowerPerLevel; }
    uint16_t GetWeight() const { return m_Weight; }
    // Bit 0: never drawn at random.
    uint8_t GetFlags() const { return m_Flags; }
    const std::string& GetEditorName() const { return m_EditorName; }
    bool HasKind(uint32_t itemClass) const { return m_Kinds.count(itemClass) != 0; }
    const std::set<uint32_t>& GetKinds() const { return m_Kinds; }
    const std::vector<CGtAttack::SDamage>& GetDamage() const { return m_Damage; }
    const CResAbilityList& GetAbilities() const { return m_Abilities; }
    uint8_t GetRootBit() const { return m_RootBit; }

private:
    uint32_t m_ID = 0;
    float m_Quality = 0.0f;
    uint32_t m_ProcSpell = 0;
    uint16_t m_ProcChance = 0;
    float m_ProcPowerPerLevel = 0.0f;
    uint32_t m_RodSpell = 0;
    float m_RodPowerPerLevel = 0.0f;
    uint16_t m_Weight = 0;
    uint8_t m_Flags = 0;
    std::string m_EditorName;
    std::set<uint32_t> m_Kinds;
    std::vector<CGtAttack::SDamage> m_Damage;
    CResAbilityList m_Abilities;
    uint8_t m_RootBit = 0;
};
