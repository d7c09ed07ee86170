/*
 * Reads one upgrade of a building from the stream: version, plain fields, then the sub-lists in
 * stream order.
 */
#include "ResBuildingUpgrade.h"

#include "BaseStream.h"
#include "ResVersionError.h"

// The owner's ID is passed in because the record itself does not carry it.
CResBuildingUpgrade::CResBuildingUpgrade(uint16_t building, CBaseStreamInput& in) : m_Building(building) {
    uint8_t version = 0;
    in >> version;
    if (version != 1)
        ResThrowVersionError("CResBuildingUpgrade::CResBuildingUpgrade: wrong file version! (Version: ", version, false);
    in >> m_ID >> m_HealthBonus >> m_ArmorBonus >> m_Word1 >> m_WarriorLimit >> m_Byte1 >> m_Byte2 >> m_String1 >>
        m_String2 >> m_String3;
    m_Abilities.Load(in);
    m_Requirements.Load(in);
    m_Costs.Load(in);
    m_Models.Load(in);
    m_WorkModels.Load(in);
    m_Spells = CResSpellManager(in);
}
