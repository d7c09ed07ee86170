/*
 * Reads a tagged text, stopping after the version byte unless it is 1.
 */
#include "ResTextRecord.h"

#include "BaseStream.h"

CResTextRecord::CResTextRecord(CBaseStreamInput& in) {
    in >> m_Version;
    if (m_Version == 1) in >> m_Tag >> m_Text;
}
