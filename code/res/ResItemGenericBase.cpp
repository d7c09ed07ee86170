/*
 * Builds a generic item's base from its stream record: the plain fields come in fixed order, then
 * the three sub-lists load themselves from the same stream. The texts arrive separately through
 * SetTexts.
 */
#include "ResItemGenericBase.h"

#include <utility>

#include "BaseStream.h"
#include "ResVersionError.h"

CResItemGenericBase::CResItemGenericBase(CBaseStreamInput& in, uint8_t rootBit) : m_RootBit(rootBit) {
    uint8_t version = 0;
    in >> version;
    if (version != 6 && version != 7)
        ResThrowVersionError("CResItemGenericBase::CResItemGenericBase: unhandled version (Version: ", version, false);
    uint8_t kind = 0;
    in >> m_ID >> m_ItemClass >> kind >> m_Stat2PerLevel >> m_Stat3PerLevel >> m_Stat1PerLevel >> m_StartLevel >>
        m_Word2 >> m_Value1Base >> m_Value2Base >> m_Percent >> m_MinLevel >> m_Weight;
    m_Kind = kind;
    // For version 6 m_Flags keeps its initial 0; reading a byte here anyway would shift the
    // strings and sub-lists after it.
    if (version == 7) in >> m_Flags;
    in >> m_String1 >> m_EditorName >> m_EditorGroup >> m_EditorSubgroup;
    m_Attacks.Load(in);
    m_Models.Load(in);
    m_Ids.Load(in);
}

void CResItemGenericBase::SetTexts(uint32_t selector1, uint32_t selector2, std::u16string name) {
    m_TextSelector1 = selector1;
    m_TextSelector2 = selector2;
    m_Name = std::move(name);
}

CResItemGenericClass::CResItemGenericClass(CBaseStreamInput& in) {
    uint8_t byte = 0;
    in >> itemClass >> byte >> weight;
    byte1 = byte;
}
