#pragma once

#include <cstdint>
#include <string>

#include "ResAttackManager.h"
#include "ResLocaStrings.h"
#include "ResModelList.h"
#include "ResSharedFields.h"

class CBaseStreamInput;

// A fixed equipment item: weapon, armour, jewellery. Value type owned by the database tables; copies are
// deep.
class CResItemEquipment : public CResLocaStrings {
public:
    CResItemEquipment() = default;
    // Reads a record of version 2 or 3 (version 2 has no flags byte). Throws std::runtime_error
    // "CResItemEquipment::CResItemEquipment: unhandled version (Version: N)" for another version, the
    // sub-lists' errors and the stream's error on truncated data.
    explicit CResItemEquipment(CBaseStreamInput& in);

    uint32_t GetID() const { return m_ID; }
    uint32_t GetItemType() const { return m_ItemType; }
    uint16_t GetStat1() const { return m_Stat1; }
    uint16_t GetStat2() const { return m_Stat2; }
    uint16_t GetStat3() const { return m_Stat3; }
    uint32_t GetWord1() const { return m_Word1; }
    uint16_t GetLevel() const { return m_Level; }
    uint32_t GetWord2() const { return m_Word2; }
    uint32_t GetValue1() const { return m_Value1; }
    uint32_t GetValue2() const { return m_Value2; }
    uint8_t GetFlags() const { return m_Flags; }
    const std::string& GetString1() const { return m_String1; }
    const std::string& GetEditorName() const { return m_EditorName; }
    const std::string& GetEditorGroup() const { return m_EditorGroup; }
    const std::string& GetEditorSubgroup() const { return m_EditorSubgroup; }
    const CResAbilityList& GetAbilities() const { return m_Abilities; }
    const CResAttackManager& GetAttacks() const { return m_Attacks; }
    const CResModelList& GetModelList() const { return m_Models; }
    const CResIdList& GetIds() const { return m_Ids; }

    // The set this item belongs to; 0 until the item sets are loaded.
    uint32_t GetItemSet() const { return m_ItemSet; }
    void SetItemSet(uint32_t set) { m_ItemSet = set; }

private:
    uint32_t m_ID = 0;
    uint32_t m_ItemType = 0;
    uint16_t m_Stat1 = 0;
    uint16_t m_Stat2 = 0;
    uint16_t m_Stat3 = 0;
    uint32_t m_Word1 = 0;
    uint16_t m_Level = 0;
    uint32_t m_Word2 = 0;
    uint32_t m_Value1 = 0;
    uint32_t m_Value2 = 0;
    uint8_t m_Flags = 0;
    std::string m_String1;
    std::string m_EditorName;
    std::string m_EditorGroup;
    std::string m_EditorSubgroup;
    CResAbilityList m_Abilities;
    CResAttackManager m_Attacks;
    CResModelList m_Models;
    CResIdList m_Ids;
    uint32_t m_ItemSet = 0;
};
