/*
 * Reads a versioned, counted list of attacks from a stream and appends them, each parsed by
 * CGtAttack::Load.
 */
#include "ResAttackManager.h"

#include "BaseStream.h"
#include "ResVersionError.h"

void CResAttackManager::Load(CBaseStreamInput& in) {
    in >> m_Version;
    if (m_Version != 1) ResThrowVersionError("CResAttackManager::Load: unhandled version (Version: ", m_Version, false);
    uint32_t count = 0;
    in >> count;
    // An attack takes at least 33 bytes (version 1 without damage).
    BaseRequireBytes(in, count, 33);
    // Sized from the current length because Load appends to attacks already held.
    m_Attacks.reserve(m_Attacks.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        CGtAttack attack;
        attack.Load(in);
        m_Attacks.push_back(std::move(attack));
    }
}
