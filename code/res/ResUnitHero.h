#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "ResSharedFields.h"
#include "ResUnitBase.h"

// A hero: head, start equipment and what a summoned pet of it gets.
class CResUnitHero : public CResUnitBase {
public:
    CResUnitHero() = default;
    // Reads the base part, then the version-4 hero part. Throws std::runtime_error
    // "CResUnitHero::CResUnitHero: wrong file version! (Version: N)\n" for another version of this part.
    // Repeated keys (and repeated key and spell pairs) keep their first entry.
    explicit CResUnitHero(CBaseStreamInput& in);

    uint16_t GetHead() const { return m_Head; }
    uint8_t GetSkillPoints() const { return m_SkillPoints; }
    bool IsCompanion() const { return m_Companion != 0; }
    uint32_t GetCompanion() const { return m_Companion; }
    const std::string& GetNPCTag() const { return m_NPCTag; }
    // The hero's own name from the record (hides the localised name of the base).
    const std::u16string& GetName() const { return m_Name; }
    const CResStartItemList& GetStartItems() const { return m_StartItems; }
    const std::map<uint32_t, std::pair<uint32_t, uint32_t>>& GetKeyMap() const { return m_KeyMap; }
    // Key → (spell id → value).
    const std::map<uint32_t, std::map<uint32_t, uint32_t>>& GetPetSpells() const { return m_PetSpells; }

private:
    uint16_t m_Head = 0;
    uint8_t m_SkillPoints = 0;
    uint32_t m_Companion = 0;
    std::string m_NPCTag;
    std::u16string m_Name;
    CResStartItemList m_StartItems;
    std::map<uint32_t, std::pair<uint32_t, uint32_t>> m_KeyMap;
    std::map<uint32_t, std::map<uint32_t, uint32_t>> m_PetSpells;
};
