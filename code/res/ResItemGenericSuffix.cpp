/*
 * Reads a generic item's suffix record: plain fields, the item classes it fits, a counted list of
 * damage entries and last the abilities.
 */
#include "ResItemGenericSuffix.h"

#include "BaseStream.h"
#include "ResSharedFields.h"
#include "ResVersionError.h"

CResItemGenericSuffix::CResItemGenericSuffix(CBaseStreamInput& in, uint8_t rootBit) : m_RootBit(rootBit) {
    uint8_t version = 0;
    in >> version;
    if (version != 7)
        ResThrowVersionError("CResItemGenericSuffix::CResItemGenericSuffix: unhandled version (Version: ", version,
                             false);
    in >> m_ID >> m_Quality >> m_ProcSpell >> m_ProcChance >> m_ProcPowerPerLevel >> m_RodSpell >>
        m_RodPowerPerLevel >> m_Weight >> m_Flags >> m_EditorName;
    ResLoadIdSet(in, m_Kinds);
    uint32_t count = 0;
    in >> count;
    // The count comes from the file, so it is checked against the stream at 9 bytes an entry (3
    // entries need 27) before reserve trusts it with memory.
    BaseRequireBytes(in, count, 9);
    m_Damage.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t type = 0;
        CGtAttack::SDamage damage;
        in >> type >> damage.amount1 >> damage.amount2;
        damage.type = type;
        m_Damage.push_back(damage);
    }
    m_Abilities.Load(in);
}
