#pragma once

#include <cstdint>
#include <string>

#include "ResAttackManager.h"
#include "ResModelList.h"
#include "ResSharedFields.h"

class CBaseStreamInput;

// The base of a generic item: its class and kind, per-level stats, values, draw weight, attacks and models.
// A generic item's actual numbers are computed from base, prefix, suffix and level. Value type owned by the
// database tables.
class CResItemGenericBase {
public:
    CResItemGenericBase() = default;
    // Reads a record of version 6 or 7 (version 6 has no flags byte) that came from the data root of
    // `rootBit` (1, 2, 4 or 8). Throws std::runtime_error
    // "CResItemGenericBase::CResItemGenericBase: unhandled version (Version: N)" for another version, the
    // sub-lists' errors and the stream's error on truncated data.
    CResItemGenericBase(CBaseStreamInput& in, uint8_t rootBit);

    uint32_t GetID() const { return m_ID; }
    // The item class a random draw compares with the requested one.
    uint32_t GetItemClass() const { return m_ItemClass; }
    uint32_t GetKind() const { return m_Kind; }
    // Kinds 12 to 16: the armour pieces.
    bool IsArmourKind() const { return m_Kind >= 12 && m_Kind <= 16; }
    float GetStat1PerLevel() const { return m_Stat1PerLevel; }
    float GetStat2PerLevel() const { return m_Stat2PerLevel; }
    float GetStat3PerLevel() const { return m_Stat3PerLevel; }
    uint16_t GetStartLevel() const { return m_StartLevel; }
    uint32_t GetWord2() const { return m_Word2; }
    uint32_t GetValue1Base() const { return m_Value1Base; }
    uint32_t GetValue2Base() const { return m_Value2Base; }
    uint16_t GetPercent() const { return m_Percent; }
    uint16_t GetMinLevel() const { return m_MinLevel; }
    uint16_t GetWeight() const { return m_Weight; }
    // Bit 0: never drawn at random.
    uint8_t GetFlags() const { return m_Flags; }
    const std::string& GetString1() const { return m_String1; }
    const std::string& GetEditorName() const { return m_EditorName; }
    const std::string& GetEditorGroup() const { return m_EditorGroup; }
    const std::string& GetEditorSubgroup() const { return m_EditorSubgroup; }
    const CResAttackManager& GetAttacks() const { return m_Attacks; }
    const CResModelList& GetModelList() const { return m_Models; }
    const CResIdList& GetIds() const { return m_Ids; }
    uint8_t GetRootBit() const { return m_RootBit; }

    // Set by the language files: two selector bytes (widened) and the name.
    void SetTexts(uint32_t selector1, uint32_t selector2, std::u16string name);
    uint32_t GetTextSelector1() const { return m_TextSelector1; }
    uint32_t GetTextSelector2() const { return m_TextSelector2; }
    const std::u16string& GetName() const { return m_Name; }

private:
    uint32_t m_ID = 0;
    uint32_t m_ItemClass = 0;
    uint32_t m_Kind = 0;
    float m_Stat2PerLevel = 0.0f;
    float m_Stat3PerLevel = 0.0f;
    float m_Stat1PerLevel = 0.0f;
    uint16_t m_StartLevel = 0;
    uint32_t m_Word2 = 0;
    uint32_t m_Value1Base = 0;
    uint32_t m_Value2Base = 0;
    uint16_t m_Percent = 0;
    uint16_t m_MinLevel = 0;
    uint16_t m_Weight = 0;
    uint8_t m_Flags = 0;
    std::string m_String1;
    std::string m_EditorName;
    std::string m_EditorGroup;
    std::string m_EditorSubgroup;
    CResAttackManager m_Attacks;
    CResModelList m_Models;
    CResIdList m_Ids;
    uint8_t m_RootBit = 0;
    uint32_t m_TextSelector1 = 0;
    uint32_t m_TextSelector2 = 0;
    std::u16string m_Name;
};

// One entry of the weighted table of item classes from which a random generic item draws its class. Stream
// form, no version: u32 item class, a byte (kept widened), byte weight.
struct CResItemGenericClass {
    uint32_t itemClass = 0;
    uint32_t byte1 = 0;
    uint8_t weight = 0;

    CResItemGenericClass() = default;
    // Throws the stream's error on truncated data.
    explicit CResItemGenericClass(CBaseStreamInput& in);
    uint32_t GetID() const { return itemClass; }
};
