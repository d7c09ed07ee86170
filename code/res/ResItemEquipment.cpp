/*
 * Reads an equipment item in stream order: plain fields, texts, then abilities, attacks, models
 * and IDs. The item set is not in the record and stays 0 until SetItemSet.
 */
#include "ResItemEquipment.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResItemEquipment::CResItemEquipment(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 2 && version != 3)
        ResThrowVersionError("CResItemEquipment::CResItemEquipment: unhandled version (Version: ", version, false);
    uint8_t itemType = 0;
    in >> m_ID >> itemType >> m_Stat1 >> m_Stat2 >> m_Stat3 >> m_Word1 >> m_Level >> m_Word2 >> m_Value1 >> m_Value2;
    m_ItemType = itemType;
    // Version 2 leaves the flags at 0.
    if (version == 3) in >> m_Flags;
    in >> m_String1 >> m_EditorName >> m_EditorGroup >> m_EditorSubgroup;
    m_Abilities.Load(in);
    m_Attacks.Load(in);
    m_Models.Load(in);
    m_Ids.Load(in);
}
