/*
 * Fills an object record from the stream, front to back, with the model list last.
 */
#include "ResObject.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResObject::CResObject(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 3) ResThrowVersionError("CResObject::CResObject: unhandled version (Version: ", version, false);
    // The stream holds one byte here, the member 32 bits.
    uint8_t byte1 = 0;
    in >> m_ID >> m_Flags >> byte1 >> m_EditorName >> m_String2 >> m_EditorGroup >> m_EditorSubgroup;
    m_Byte1 = byte1;
    m_Models.Load(in);
}
