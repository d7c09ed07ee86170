/*
 * Reads a resource record straight from its first field, as no version byte precedes it.
 */
#include "ResResource.h"

#include "BaseStream.h"

CResResource::CResResource(CBaseStreamInput& in) {
    uint8_t kind = 0;
    in >> m_ID >> kind >> m_Amount >> m_Height >> m_Radius >> m_EditorName >> m_String2 >> m_EditorGroup >>
        m_EditorSubgroup;
    m_Kind = kind;
    m_Models.Load(in);
}
