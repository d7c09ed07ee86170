/*
 * Reads the NPC part after the base unit part: its version, projectile start and attacks, in that
 * order.
 */
#include "ResUnitNPC.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResUnitNPC::CResUnitNPC(CBaseStreamInput& in) : CResUnitBase(in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1) ResThrowVersionError("CResUnitNPC::CResUnitNPC: wrong file version! (Version: ", version, true);
    in >> m_ProjectileStart.x >> m_ProjectileStart.y >> m_ProjectileStart.z;
    m_Attacks.Load(in);
}
