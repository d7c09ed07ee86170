#pragma once

#include <cstdint>
#include <string>

#include "ResLocaStrings.h"
#include "ResSharedFields.h"

class CBaseStreamInput;

// An upgrade of one RTS unit, researched in a building.
class CResUnitUpgrade : public CResLocaStrings {
public:
    CResUnitUpgrade() = default;
    // Reads a version-1 record. Throws std::runtime_error
    // "CResUnitUpgrade::CResUnitUpgrade: wrong file version! (Version: N)\n" for another version, the
    // stream's error on truncated data.
    explicit CResUnitUpgrade(CBaseStreamInput& in);

    uint16_t GetID() const { return m_ID; }
    uint16_t GetBuilding() const { return m_Building; }
    uint32_t GetWord1() const { return m_Word1; }
    uint32_t GetUnit() const { return m_Unit; }
    uint32_t GetTargetUnit() const { return m_TargetUnit; }
    uint8_t GetByte1() const { return m_Byte1; }
    uint8_t GetByte2() const { return m_Byte2; }
    const std::string& GetString1() const { return m_String1; }
    const std::string& GetString2() const { return m_String2; }
    const std::string& GetEditorName() const { return m_EditorName; }
    const CResRequirements& GetRequirements() const { return m_Requirements; }
    const CResCostList& GetCosts() const { return m_Costs; }
    const CResCostList& GetCostsWithPartner() const { return m_CostsWithPartner; }
    // The other upgrade of the same unit; linked by the database after each data root, 0 until then.
    uint32_t GetPartner() const { return m_Partner; }
    void SetPartner(uint32_t partner) { m_Partner = partner; }

private:
    uint16_t m_ID = 0;
    uint16_t m_Building = 0;
    uint32_t m_Word1 = 0;
    uint32_t m_Unit = 0;
    uint32_t m_TargetUnit = 0;
    uint8_t m_Byte1 = 0;
    uint8_t m_Byte2 = 0;
    std::string m_String1;
    std::string m_String2;
    std::string m_EditorName;
    CResRequirements m_Requirements;
    CResCostList m_Costs;
    CResCostList m_CostsWithPartner;
    uint32_t m_Partner = 0;
};
