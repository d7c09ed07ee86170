#include "GtAttack.h"

#include "BaseStream.h"
#include "ResVersionError.h"

void CGtAttack::Load(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2) ResThrowVersionError("CGtAttack::Load: unhandled version (Version: ", version, false);

    CGtAttack read;
    in >> read.m_FightDuration >> read.m_WeaponType >> read.m_Byte2 >> read.m_Range[0] >> read.m_Range[1] >>
        read.m_ProcSpell >> read.m_ProcChance >> read.m_ProcSpellPowerFactor;
    if (version == 2) in >> read.m_RodSpell >> read.m_RodSpellPower;
    in >> read.m_RightHanded;
    uint32_t count = 0;
    in >> count;
    BaseRequireBytes(in, count, 9);
    read.m_Damage.resize(count);
    for (SDamage& damage : read.m_Damage) {
        uint8_t type = 0;
        in >> type >> damage.amount1 >> damage.amount2;
        damage.type = type;
    }
    if (version == 2) read.m_FightDuration = RoundToHundred(read.m_FightDuration);
    *this = std::move(read);
}
