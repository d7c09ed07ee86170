/*
 * Reads the avatar's own part from the stream right after the base unit part.
 */
#include "ResUnitAvatar.h"

#include "BaseStream.h"
#include "ResVersionError.h"

// The base declares m_Scale, so an initialiser list here could not name it.
CResUnitAvatar::CResUnitAvatar() { m_Scale = 1.0f; }

CResUnitAvatar::CResUnitAvatar(CBaseStreamInput& in) : CResUnitBase(in) {
    uint8_t version = 0;
    in >> version;
    if (version != 2)
        ResThrowVersionError("CResUnitAvatar::CResUnitAvatar: wrong file version! (Version: ", version, true);
    in >> m_Word1 >> m_AvatarWord >> m_Byte >> m_Word3 >> m_Text;
    m_StartItems.Load(in);
    m_Ids.Load(in);
    m_SecondSpells = CResSpellManager(in);
}
