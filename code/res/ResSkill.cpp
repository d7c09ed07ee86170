/*
 * Decodes a skill record; the abilities and then the spell list follow the fixed fields.
 */
#include "ResSkill.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResSkill::CResSkill(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 3) ResThrowVersionError("CResSkill::CResSkill: wrong file version! (Version: ", version, true);
    in >> m_ID >> m_RequiredSkill >> m_Bonus1 >> m_Bonus2 >> m_Bonus3 >> m_SkillsRequired >> m_String1 >> m_String2;
    m_Abilities.Load(in);
    // The spell list checks a version number of its own.
    m_Spells = CResSpellManager(in);
}
