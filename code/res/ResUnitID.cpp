/*
 * Streams a unit key as number, then kind.
 */
#include "ResUnitID.h"

#include "BaseStream.h"

void CResUnitID::Load(CBaseStreamInput& in) {
    // Locals keep the old key intact if the stream throws midway.
    uint32_t number = 0, kind = 0;
    in >> number >> kind;
    m_Number = number;
    m_Kind = kind;
}

void CResUnitID::Save(CBaseStreamOutput& out) const { out << m_Number << m_Kind; }
