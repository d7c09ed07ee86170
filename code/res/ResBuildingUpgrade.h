/*
 * Holds one upgrade's data as filled by the stream constructor, with read-only access afterwards.
 * CResBuildingRTS keeps these by value and passes its own ID in while loading, so each record can
 * name its building without a pointer back.
 */
#pragma once

#include <cstdint>
#include <string>

#include "ResLocaStrings.h"
#include "ResModelList.h"
#include "ResSharedFields.h"
#include "ResSpellManager.h"

class CBaseStreamInput;

// An upgrade of an RTS building, stored inside that building's record.
class CResBuildingUpgrade : public CResLocaStrings {
public:
    // Leaves the numbers at 0 and the strings empty; CResBuildingRTS::GetUpgrade returns such a
    // record for an unknown ID.
    CResBuildingUpgrade() = default;
    // Reads a version-1 record owned by `building`. Throws std::runtime_error
    // "CResBuildingUpgrade::CResBuildingUpgrade: wrong file version! (Version: N)" for another version, the
    // sub-lists' errors and the stream's error on truncated data.
    CResBuildingUpgrade(uint16_t building, CBaseStreamInput& in);

    uint16_t GetID() const { return m_ID; }
    // ID of the owning building, taken from the constructor argument and not from the stream.
    uint16_t GetBuilding() const { return m_Building; }
    uint16_t GetHealthBonus() const { return m_HealthBonus; }
    uint16_t GetArmorBonus() const { return m_ArmorBonus; }
    uint32_t GetWord1() const { return m_Word1; }
    uint16_t GetWarriorLimit() const { return m_WarriorLimit; }
    uint8_t GetByte1() const { return m_Byte1; }
    uint8_t GetByte2() const { return m_Byte2; }
    const std::string& GetString1() const { return m_String1; }
    const std::string& GetString2() const { return m_String2; }
    const std::string& GetString3() const { return m_String3; }
    const CResAbilityList& GetAbilities() const { return m_Abilities; }
    const CResRequirements& GetRequirements() const { return m_Requirements; }
    const CResCostList& GetCosts() const { return m_Costs; }
    // Two separate model lists, read one after the other: this one first, then the work models.
    const CResModelList& GetModelList() const { return m_Models; }
    const CResModelList& GetWorkModelList() const { return m_WorkModels; }
    const CResSpellManager& GetSpellManager() const { return m_Spells; }

private:
    // The initial values matter for the default record, which no stream fills.
    uint16_t m_ID = 0;
    uint16_t m_HealthBonus = 0;
    uint16_t m_ArmorBonus = 0;
    uint32_t m_Word1 = 0;
    uint16_t m_WarriorLimit = 0;
    uint8_t m_Byte1 = 0;
    uint8_t m_Byte2 = 0;
    std::string m_String1;
    std::string m_String2;
    std::string m_String3;
    CResAbilityList m_Abilities;
    CResRequirements m_Requirements;
    CResCostList m_Costs;
    CResModelList m_Models;
    CResModelList m_WorkModels;
    CResSpellManager m_Spells;
    uint16_t m_Building = 0;
};
