/*
 * Reads a versioned list of spell entries and answers whether it grants a spell.
 */
#include "ResSpellManager.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResSpellManager::CResSpellManager(CBaseStreamInput& in) {
    in >> m_Version;
    if (m_Version != 1)
        ResThrowVersionError("CResSpellManager::CResSpellManager: wrong file version! (Version: ", m_Version, true);
    uint32_t count = 0;
    in >> count;
    // Checked before the resize, so a corrupt count cannot demand a huge allocation.
    BaseRequireBytes(in, count, 12);
    m_Entries.resize(count);
    for (SEntry& entry : m_Entries) in >> entry.spell >> entry.word2 >> entry.word3;
}

bool CResSpellManager::HasSpell(uint32_t spell) const {
    // An entry whose third word is 0 does not count, but a later one for the same spell still can.
    for (const SEntry& entry : m_Entries)
        if (entry.spell == spell && entry.word3 != 0) return true;
    return false;
}
