#include "PathRect.h"

#include <algorithm>

namespace {
// Never reset: sector numbers only need to differ between live sectors.
uint32_t g_NextSectorNumber = 0;
}  // namespace

void CPathRect::AddNeighbour(CPathRect* other) {
    if (std::find(m_Neighbours.begin(), m_Neighbours.end(), other) == m_Neighbours.end()) {
        m_Neighbours.push_back(other);
    }
}

void CPathRect::RemoveNeighbour(CPathRect* other) {
    auto it = std::find(m_Neighbours.begin(), m_Neighbours.end(), other);
    if (it != m_Neighbours.end()) m_Neighbours.erase(it);
}

CPathSector::CPathSector() : m_Number(g_NextSectorNumber++) {}

void CPathSector::Add(CPathRect* rect) {
    rect->sectorSlot = uint32_t(m_Members.size());
    m_Members.push_back(rect);
}

void CPathSector::Remove(CPathRect* rect) {
    const uint32_t slot = rect->sectorSlot;
    if (slot >= m_Members.size() || m_Members[slot] != rect) return;
    m_Members[slot] = m_Members.back();
    m_Members[slot]->sectorSlot = slot;
    m_Members.pop_back();
}

std::vector<CPathRect*> CPathSector::GetMembersInOrder() const {
    std::vector<CPathRect*> members = m_Members;
    std::sort(members.begin(), members.end(), SPathRectByCreation());
    return members;
}
