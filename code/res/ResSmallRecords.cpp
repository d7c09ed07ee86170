/*
 * Reads two fixed-size records field by field, with no version to check.
 */
#include "ResSmallRecords.h"

#include "BaseStream.h"

CResXPEntry::CResXPEntry(CBaseStreamInput& in) { in >> level >> experience; }

CResFortyByteRecord::CResFortyByteRecord(CBaseStreamInput& in) {
    in >> key;
    in.Read(data.data(), uint32_t(data.size()));
}
