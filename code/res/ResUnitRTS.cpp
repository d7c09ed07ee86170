/*
 * Reads the RTS part after the base unit part, and maps a few small numbers to unit types.
 */
#include "ResUnitRTS.h"

#include "BaseStream.h"
#include "ResVersionError.h"

// 4 and 7 have no unit type and give 0, like numbers outside 1 to 9.
uint32_t GetSpecialUnitType(uint32_t number) {
    switch (number) {
        case 1: return 69;
        case 2: return 83;
        case 3: return 82;
        case 5: return 125;
        case 6: return 126;
        case 8: return 158;
        case 9: return 188;
        default: return 0;
    }
}

CResUnitRTS::CResUnitRTS(CBaseStreamInput& in) : CResUnitBase(in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1) ResThrowVersionError("CResUnitRTS::CResUnitRTS: wrong file version! (Version: ", version, true);
    // The stream holds one byte while the base's m_Faction is 32 bits wide, so reading straight
    // into that field would consume too much.
    uint8_t faction = 0;
    in >> m_SlotWeight >> m_ProductionTime >> faction >> m_ProjectileStart.x >> m_ProjectileStart.y >>
        m_ProjectileStart.z >> m_Byte1 >> m_Byte2;
    m_Faction = faction;
    m_Attacks.Load(in);
    m_Costs.Load(in);
    m_Requirements.Load(in);
}
