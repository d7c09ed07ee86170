/*
 * Reads the part that unit records share, in strict stream order: key, version byte, plain fields,
 * then models, spells and abilities.
 */
#include "ResUnitBase.h"

#include "BaseStream.h"
#include "ResVersionError.h"

float UnitSizeToRadius(uint8_t sizeClass) {
    switch (sizeClass) {
        case 1: return 0.6f;
        case 2: return 1.2f;
        case 3: return 1.6f;
        case 4: return 2.4f;
        case 5: return 4.0f;
        default: return 1.0f;
    }
}

// The key precedes the version byte, so it is already consumed when an unknown version throws.
CResUnitBase::CResUnitBase(CBaseStreamInput& in) : CResUnitID(in) {
    uint8_t version = 0;
    in >> version;
    // Unlike the messages of the derived parts, this one ends without a line feed.
    if (version != 1) ResThrowVersionError("CResUnitBase::CResUnitBase: wrong file version! (Version: ", version, false);
    in >> m_Health >> m_Mana >> m_Armor >> m_Scale >> m_Race >> m_Flags >> m_Height >> m_SizeClass >> m_Angle >>
        m_Word >> m_AnimationSet >> m_SoundSet >> m_EditorName >> m_String4 >> m_EditorGroup >> m_EditorSubgroup >>
        m_String7;
    m_Models.Load(in);
    m_Spells = CResSpellManager(in);
    m_Abilities.Load(in);
}
