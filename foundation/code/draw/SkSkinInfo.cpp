/*
 * Loads per-vertex skin weights by checking the version first, then reading the record count and
 * that many records in stored order as raw little-endian data.
 */
#include "SkSkinInfo.h"

#include <bit>

#include "BaseAssert.h"
#include "BaseStream.h"

static_assert(std::endian::native == std::endian::little, "raw reads of little-endian data");

CSkSkinInfo::CSkSkinInfo(CBaseStreamInput& in) {
    uint32_t version = 0;
    in >> version;
    if (version != 1) {
        AssertFailedMsg(".\\SkSkinInfo.cpp", 38, "CSkSkinInfo::CSkSkinInfo", "CSkSkinInfo: unknown file version");
        return;
    }
    uint32_t count = 0;
    in >> count;
    BaseReadArray(in, count, m_Records);
}
