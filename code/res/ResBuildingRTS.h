#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ResBuildingBase.h"
#include "ResBuildingUpgrade.h"
#include "ResSharedFields.h"

// A building that players construct, upgrade and produce units in.
class CResBuildingRTS : public CResBuildingBase {
public:
    CResBuildingRTS() = default;
    // Reads the base part, then the version-1 RTS part with its upgrades. Throws std::runtime_error
    // "CResBuildingRTS::CResBuildingRTS: unhandled version (Version: N)" for another version of this part,
    // the upgrades' and sub-lists' errors and the stream's error on truncated data.
    explicit CResBuildingRTS(CBaseStreamInput& in);

    uint32_t GetFaction() const { return m_Faction; }
    uint32_t GetBuildTotal() const { return m_BuildTotal; }
    uint8_t GetRTSByte1() const { return m_Byte1; }
    uint8_t GetRTSByte2() const { return m_Byte2; }
    uint16_t GetWarriorLimit() const { return m_WarriorLimit; }
    const std::string& GetString() const { return m_String; }
    const std::vector<CResBuildingUpgrade>& GetUpgrades() const { return m_Upgrades; }
    // A copy of the first upgrade with this id, or a default upgrade.
    CResBuildingUpgrade GetUpgrade(uint16_t id) const;
    // One of the building type's upgrade records carries the id.
    bool HasUpgrade(uint16_t id) const;
    const CResRequirements& GetRequirements() const { return m_Requirements; }
    const CResCostList& GetCosts() const { return m_Costs; }
    const CResIdList& GetProducibleUnits() const { return m_ProducibleUnits; }
    // Unit upgrades researched here; filled while the unit-upgrade table loads.
    const std::vector<uint32_t>& GetUnitUpgrades() const { return m_UnitUpgrades; }
    void AddUnitUpgrade(uint32_t id) { m_UnitUpgrades.push_back(id); }

private:
    uint32_t m_Faction = 0;
    uint32_t m_BuildTotal = 0;
    uint8_t m_Byte1 = 0;
    uint8_t m_Byte2 = 0;
    uint16_t m_WarriorLimit = 0;
    std::string m_String;
    std::vector<CResBuildingUpgrade> m_Upgrades;
    CResRequirements m_Requirements;
    CResCostList m_Costs;
    CResIdList m_ProducibleUnits;
    std::vector<uint32_t> m_UnitUpgrades;
};

// A building of the world.
class CResBuildingNPC : public CResBuildingBase {
public:
    CResBuildingNPC() = default;
    // Reads the base part, then the version-1 NPC part (the version byte only). Throws std::runtime_error
    // "CResBuildingNPC::CResBuildingNPC: unhandled version (Version: N)" for another version of this part.
    explicit CResBuildingNPC(CBaseStreamInput& in);
};
