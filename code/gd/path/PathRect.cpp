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

void CPathSector::Renumber() {
    m_Number = g_NextSectorNumber++;
}
