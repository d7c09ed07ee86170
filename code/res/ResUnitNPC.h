#pragma once

#include "MatVector3.h"
#include "ResAttackManager.h"
#include "ResUnitBase.h"

// A unit of the world that no player produces.
class CResUnitNPC : public CResUnitBase {
public:
    CResUnitNPC() = default;
    // Reads the base part, then the version-1 NPC part. Throws std::runtime_error
    // "CResUnitNPC::CResUnitNPC: wrong file version! (Version: N)\n" for another version of this part.
    explicit CResUnitNPC(CBaseStreamInput& in);

    const CMatVector3& GetProjectileStart() const { return m_ProjectileStart; }
    const CResAttackManager& GetAttacks() const { return m_Attacks; }

private:
    CMatVector3 m_ProjectileStart;
    CResAttackManager m_Attacks;
};
