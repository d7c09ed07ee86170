#include "GdEntityDistanceList.h"

#include <cmath>
#include <limits>

#include "GdEntityPositioned.h"
#include "GdPathManagerService.h"

CGdEntityDistanceList::CGdEntityDistanceList(const CMatVector2& origin, uint32_t usePath)
    : m_Origin(origin), m_Cursor(m_Entries.end()), m_UsePath(usePath) {}

float CGdEntityDistanceList::Distance(const CGdEntityPositioned& entity) const {
    const CMatVector3& at = entity.GetWorldPosition();
    const double dx = double(m_Origin.x) - double(at.x);
    const double dz = double(m_Origin.y) - double(at.z);
    const float straight = float(std::sqrt(dx * dx + dz * dz));
    if (m_UsePath == 0) return straight;
    const float length =
        IGdPathManager::Get().GetPathLengthRange(m_Origin.x, m_Origin.y, at.x, at.z, 0.0f, kPathRangeMax);
    // The path length is 0 when no path exists; a found path is never shorter than the straight line.
    if (length <= 0.0f && straight > 0.0f) return std::numeric_limits<float>::infinity();
    return length;
}

void CGdEntityDistanceList::Add(CGdEntityPositioned* entity) {
    // A multimap inserts behind the entries of an equal key, which keeps the order of Add among them.
    m_Entries.emplace(Distance(*entity), entity);
}

CGdEntityPositioned* CGdEntityDistanceList::Next() {
    if (m_Started == 0) {
        m_Started = 1;
        m_Cursor = m_Entries.begin();
    } else if (m_Cursor != m_Entries.end()) {
        ++m_Cursor;
    }
    return m_Cursor == m_Entries.end() ? nullptr : m_Cursor->second;
}
