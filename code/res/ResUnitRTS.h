#pragma once

#include <cstdint>

#include "MatVector3.h"
#include "ResAttackManager.h"
#include "ResSharedFields.h"
#include "ResUnitBase.h"

// The unit type that the numbers 1 to 9 stand for (the computer player passes the player's race):
// 1 → 69, 2 → 83, 3 → 82, 5 → 125, 6 → 126, 8 → 158, 9 → 188, any other → 0.
uint32_t GetSpecialUnitType(uint32_t number);

// A unit that players produce.
class CResUnitRTS : public CResUnitBase {
public:
    CResUnitRTS() = default;
    // Reads the base part, then the version-1 RTS part. Throws std::runtime_error
    // "CResUnitRTS::CResUnitRTS: wrong file version! (Version: N)\n" for another version of this part.
    explicit CResUnitRTS(CBaseStreamInput& in);

    uint8_t GetSlotWeight() const { return m_SlotWeight; }
    uint32_t GetProductionTime() const { return m_ProductionTime; }
    const CMatVector3& GetProjectileStart() const { return m_ProjectileStart; }
    uint8_t GetByte1() const { return m_Byte1; }
    uint8_t GetByte2() const { return m_Byte2; }
    const CResAttackManager& GetAttacks() const { return m_Attacks; }
    const CResCostList& GetCosts() const { return m_Costs; }
    const CResRequirements& GetRequirements() const { return m_Requirements; }

private:
    uint8_t m_SlotWeight = 0;
    uint32_t m_ProductionTime = 0;
    CMatVector3 m_ProjectileStart;
    uint8_t m_Byte1 = 0;
    uint8_t m_Byte2 = 0;
    CResAttackManager m_Attacks;
    CResCostList m_Costs;
    CResRequirements m_Requirements;
};
