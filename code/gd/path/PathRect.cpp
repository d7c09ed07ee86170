#include "PathRect.h"

#include <algorithm>

namespace {
// Never reset: sector numbers only need to differ between live sectors.
uint32_t g_NextSectorNumber = 0;
}  // namespace

void CPathRect::AddNeighbour(CPathRect* other) {
    const auto same = [other](const SPathRectLink& link) { return link.rect == other; };
    if (std::find_if(m_Neighbours.begin(), m_Neighbours.end(), same) != m_Neighbours.end()) return;
    m_Neighbours.push_back(SPathRectLink{other, uint16_t((int32_t(other->x0) + int32_t(other->x1)) / 2),
                                         uint16_t((int32_t(other->y0) + int32_t(other->y1)) / 2), other->m_Class});
}

void CPathRect::RemoveNeighbour(CPathRect* other) {
    const auto same = [other](const SPathRectLink& link) { return link.rect == other; };
    auto it = std::find_if(m_Neighbours.begin(), m_Neighbours.end(), same);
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
