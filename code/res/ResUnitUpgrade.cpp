/*
 * Reads one upgrade record in stream order: version, plain fields, requirements, then two cost
 * lists.
 */
#include "ResUnitUpgrade.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResUnitUpgrade::CResUnitUpgrade(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1)
        ResThrowVersionError("CResUnitUpgrade::CResUnitUpgrade: wrong file version! (Version: ", version, true);
    in >> m_ID >> m_Building >> m_Word1 >> m_Unit >> m_TargetUnit >> m_Byte1 >> m_Byte2 >> m_String1 >> m_String2 >>
        m_EditorName;
    m_Requirements.Load(in);
    m_Costs.Load(in);
    // m_Partner is not part of the stream and stays 0 until SetPartner is called.
    m_CostsWithPartner.Load(in);
}
