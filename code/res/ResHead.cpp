/*
 * Reads a head record; version 2 adds one byte that extends the mask.
 */
#include "ResHead.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResHead::CResHead(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1 && version != 2) ResThrowVersionError("CResHead::CResHead: unhandled version (Version: ", version, false);
    in >> m_ID;
    if (version == 2) {
        uint8_t kind = 0;
        in >> kind;
        // Kind 3 sets bit 2, giving mask 5; kinds outside 1 to 4 leave it at 1.
        if (kind >= 1 && kind <= 4) m_Mask = uint8_t(m_Mask | (1u << (kind - 1)));
    }
    in >> m_Word1 >> m_Word2 >> m_String;
    m_Models.Load(in);
}
