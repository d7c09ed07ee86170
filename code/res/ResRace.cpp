/*
 * Decodes a race record whose fixed part sits at set offsets: version at 0, id at 1, nine bytes
 * from 2 to 10.
 */
#include "ResRace.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResRace::CResRace(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1) ResThrowVersionError("CResRace::CResRace: unhandled version (Version: ", version, false);
    in >> m_ID;
    for (uint8_t& byte : m_Bytes) in >> byte;
    in >> m_Word1;
    // Word 1 fills offsets 11 and 12, so these are 13 to 16.
    for (uint8_t& byte : m_Bytes2) in >> byte;
    in >> m_Word2 >> m_Word3 >> m_Word4 >> m_Word5;
    m_Abilities.Load(in);
}
