/*
 * Reads a miscellaneous item's record; its kind is a single byte in the stream, so it passes
 * through a local before being widened into m_MiscKind.
 */
#include "ResItemMisc.h"

#include "BaseStream.h"
#include "ResVersionError.h"

CResItemMisc::CResItemMisc(CBaseStreamInput& in) {
    uint8_t version = 0;
    in >> version;
    if (version != 1) ResThrowVersionError("CResItemMisc::CResItemMisc: unhandled version (Version: ", version, false);
    uint8_t kind = 0;
    in >> m_ID >> kind >> m_Value1 >> m_Value2 >> m_String1 >> m_EditorName >> m_EditorGroup >> m_EditorSubgroup;
    m_MiscKind = kind;
}
