/*
 * Keeps the link list of a rectangle and the member list of a sector. A link goes one way, so a
 * caller joining two rectangles calls AddNeighbour on both. Sector membership rests on a slot
 * number stored in the rectangle, which Add and Remove keep in step with the list; neither touches
 * the rectangle's sector pointer.
 */
#include "PathRect.h"

#include <algorithm>

namespace {
// Never reset: sector numbers only need to differ between live sectors.
uint32_t g_NextSectorNumber = 0;
}  // namespace

void CPathRect::AddNeighbour(CPathRect* other) {
    SPathRectLink* const end = m_Links + m_LinkCount;
    const auto same = [other](const SPathRectLink& link) { return link.rect == other; };
    if (std::find_if(m_Links, end, same) != end) return;
    if (m_LinkCount == m_LinkCapacity) {
        // Inline room for 9 links grows to 18, then 36, capped at what the 16-bit capacity can
        // hold. Growth moves the array, so spans from GetLinks go stale.
        const uint32_t capacity = std::min<uint32_t>(uint32_t(m_LinkCapacity) * 2, 0xFFFFu);
        SPathRectLink* grown = new SPathRectLink[capacity];
        std::copy(m_Links, end, grown);
        if (m_Links != m_Inline) delete[] m_Links;
        m_Links = grown;
        m_LinkCapacity = uint16_t(capacity);
    }
    m_Links[m_LinkCount++] =
        SPathRectLink{other, uint16_t((int32_t(other->x0) + int32_t(other->x1)) / 2),
                      uint16_t((int32_t(other->y0) + int32_t(other->y1)) / 2), other->m_Class};
}

void CPathRect::RemoveNeighbour(CPathRect* other) {
    SPathRectLink* const end = m_Links + m_LinkCount;
    const auto same = [other](const SPathRectLink& link) { return link.rect == other; };
    SPathRectLink* it = std::find_if(m_Links, end, same);
    if (it == end) return;
    std::copy(it + 1, end, it);  // the order of the rest is kept: searches list links in it
    --m_LinkCount;
}

CPathSector::CPathSector() : m_Number(g_NextSectorNumber++) {}

void CPathSector::Add(CPathRect* rect) {
    rect->sectorSlot = uint32_t(m_Members.size());
    m_Members.push_back(rect);
}

void CPathSector::Remove(CPathRect* rect) {
    const uint32_t slot = rect->sectorSlot;
    if (slot >= m_Members.size() || m_Members[slot] != rect) return;
    // The last member fills the gap, so no other slot number changes.
    m_Members[slot] = m_Members.back();
    m_Members[slot]->sectorSlot = slot;
    m_Members.pop_back();
}

std::vector<CPathRect*> CPathSector::GetMembersInOrder() const {
    std::vector<CPathRect*> members = m_Members;
    std::sort(members.begin(), members.end(), SPathRectByCreation());
    return members;
}
