#include "ResGenericItemID.h"

#include "BaseStream.h"

void CResGenericItemID::Load(CBaseStreamInput& in) {
    CResGenericItemID read;
    in >> read.m_ID >> read.m_Prefix >> read.m_Suffix >> read.m_Level;
    *this = read;
}

void CResGenericItemID::Save(CBaseStreamOutput& out) const { out << m_ID << m_Prefix << m_Suffix << m_Level; }
