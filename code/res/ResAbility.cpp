/*
 * Reads an ability record from a stream; a version 1 record lacks the byte, which then stays 0.
 */
#include "ResAbility.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResAbility::CResAbility(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2)
        ResThrowVersionError("CResAbility::CResAbility: unhandled version (Version: ", version, false);
    in >> m_ID;
    if (version == 2) in >> m_Byte;
    in >> m_String1 >> m_String2;
}
