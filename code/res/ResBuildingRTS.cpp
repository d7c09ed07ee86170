/*
 * Builds the two kinds of building record on the common base part: the base constructor consumes
 * its bytes first, then each class checks a version byte of its own.
 */
#include "ResBuildingRTS.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResBuildingRTS::CResBuildingRTS(CBaseStreamInput& in) : CResBuildingBase(in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1) ResThrowVersionError("CResBuildingRTS::CResBuildingRTS: unhandled version (Version: ", version, false);
    // One byte in the stream, widened to the 32-bit member.
    uint8_t faction = 0;
    in >> faction >> m_BuildTotal >> m_Byte1 >> m_Byte2 >> m_WarriorLimit >> m_String;
    m_Faction = faction;
    uint32_t count = 0;
    in >> count;
    // An upgrade takes well over 50 bytes; refuse a count the data cannot hold before reserving.
    BaseRequireBytes(in, count, 50);
    m_Upgrades.reserve(count);
    // The ID comes from the base part, already read by now; it ties the upgrade to this building.
    for (uint32_t i = 0; i < count; ++i) m_Upgrades.emplace_back(GetID(), in);
    m_Requirements.Load(in);
    m_Costs.Load(in);
    m_ProducibleUnits.Load(in);
}

CResBuildingUpgrade CResBuildingRTS::GetUpgrade(uint16_t id) const {
    for (const CResBuildingUpgrade& upgrade : m_Upgrades)
        if (upgrade.GetID() == id) return upgrade;
    // Its ID is 0; HasUpgrade tells a real record from this fallback.
    return CResBuildingUpgrade();
}

bool CResBuildingRTS::HasUpgrade(uint16_t id) const {
    for (const CResBuildingUpgrade& upgrade : m_Upgrades)
        if (upgrade.GetID() == id) return true;
    return false;
}

CResBuildingNPC::CResBuildingNPC(CBaseStreamInput& in) : CResBuildingBase(in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1) ResThrowVersionError("CResBuildingNPC::CResBuildingNPC: unhandled version (Version: ", version, false);
}
