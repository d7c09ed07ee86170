/*
 * Reads the hero part after the base unit part: plain fields, start items, then two counted tables
 * of three-word rows.
 */
#include "ResUnitHero.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResUnitHero::CResUnitHero(CBaseStreamInput& in) : CResUnitBase(in) {
    uint8_t version = 0;
    in >> version;
    if (version != 4) ResThrowVersionError("CResUnitHero::CResUnitHero: wrong file version! (Version: ", version, true);
    in >> m_Head >> m_SkillPoints >> m_Companion >> m_NPCTag >> m_Name;
    m_StartItems.Load(in);

    uint32_t count = 0;
    in >> count;
    // Each row is three 32-bit words, hence the 12 passed with the count.
    BaseRequireBytes(in, count, 12);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key = 0, a = 0, b = 0;
        in >> key >> a >> b;
        m_KeyMap.emplace(key, std::make_pair(a, b));  // first entry of a key stays
    }

    in >> count;
    BaseRequireBytes(in, count, 12);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t key = 0, spell = 0, value = 0;
        in >> key >> spell >> value;
        // The index operator makes the inner map on a key's first row, so rows (5, 10, 1) and (5,
        // 11, 2) end up in one map under 5.
        m_PetSpells[key].emplace(spell, value);  // first entry of a (key, spell) stays
    }
}
