/*
 * Reads a list of model entries and picks from it by kind, by the lowest flag bit or by file
 * extension. The single look-ups return the first match, so the order in the stream decides
 * between equals. The shape getters pass the name of the first entry of kind 1 to CResMeshCache,
 * which owns what they return.
 */
#include "ResModelList.h"

#include "BaseStream.h"
#include "ResMeshCache.h"

void CResModelList::Load(CBaseStreamInput& in) {
    uint32_t count = 0;
    in >> count;
    // Each entry takes at least 14 bytes: refuse a count the data cannot hold before reserving for it.
    BaseRequireBytes(in, count, 14);
    // Loading appends, so the room needed is the present size plus the new count.
    m_Entries.reserve(m_Entries.size() + count);
    for (uint32_t i = 0; i < count; ++i) {
        CResModelEntry& entry = m_Entries.emplace_back();
        try {
            in >> entry.word >> entry.kind >> entry.flags >> entry.name >> entry.secondName;
        } catch (...) {
            m_Entries.pop_back();  // a cut entry is not kept
            throw;
        }
    }
}

std::string CResModelList::GetExtension(const std::string& name) {
    const size_t slash = name.find_last_of("/\\");
    const size_t fileStart = slash == std::string::npos ? 0 : slash + 1;
    const size_t dot = name.rfind('.');
    // A dot in a folder name does not count: "a.b/unit" gives an empty string, "a/unit.drs" gives
    // ".drs".
    if (dot == std::string::npos || dot < fileStart) return {};
    return name.substr(dot);
}

// The pointer leads into the vector, so a later Load may invalidate it.
const CResModelEntry* CResModelList::FindEntry(uint8_t kind, bool flag) const {
    for (const CResModelEntry& entry : m_Entries)
        if (entry.kind == kind && ((entry.flags & 1) != 0) == flag) return &entry;
    return nullptr;
}

// The extension must include its dot and match in case.
const CResModelEntry* CResModelList::FindEntryByExtension(uint8_t kind, const std::string& extension) const {
    for (const CResModelEntry& entry : m_Entries)
        if (entry.kind == kind && GetExtension(entry.name) == extension) return &entry;
    return nullptr;
}

std::string CResModelList::GetModelName(uint8_t kind) const {
    for (const CResModelEntry& entry : m_Entries)
        if (entry.kind == kind) return entry.name;
    return {};
}

// Without an entry of kind 1 the name is empty, and the cache answers with null.
const CGeoMesh* CResModelList::GetCollisionShape() const {
    return CResMeshCache::GetInstance().GetCollisionShape(GetModelName(1));
}

const CGeoOBBTree* CResModelList::GetCollisionTree() const {
    return CResMeshCache::GetInstance().GetCollisionTree(GetModelName(1));
}

const CGeoMesh* CResModelList::GetPlacementShape() const {
    return CResMeshCache::GetInstance().GetPlacementShape(GetModelName(1));
}

CResModelList CResModelList::SelectByFlag(bool flag) const {
    CResModelList result;
    for (const CResModelEntry& entry : m_Entries)
        if (((entry.flags & 1) != 0) == flag) result.m_Entries.push_back(entry);
    return result;
}

// The result holds copies in the original order; an empty extension selects the names that have
// none.
CResModelList CResModelList::SelectByExtension(const std::string& extension) const {
    CResModelList result;
    for (const CResModelEntry& entry : m_Entries)
        if (GetExtension(entry.name) == extension) result.m_Entries.push_back(entry);
    return result;
}
