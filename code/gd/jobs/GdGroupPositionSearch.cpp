/*
 * Tries candidate points from the centre outwards and returns the first free one per call. Ring
 * and step counters persist between calls, separately for walkers and flyers, so a call goes on
 * after the last candidate of its kind. Next stores the member's kind, size class and radius
 * before testing, and IsFree relies on these values.
 */
#include "GdGroupPositionSearch.h"

#include <algorithm>
#include <cmath>

#include "GdEntityQuery.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathManager.h"
#include "GdWorld.h"
#include "ResUnitBase.h"

CGdGroupPositionSearch::CGdGroupPositionSearch(const CMatVector2& centre, const CPathSector* sector,
                                               const CMatVector2& distance, uint8_t sizeClass,
                                               const std::vector<uint32_t>& memberIds, bool anySector)
    : m_SizeClass(sizeClass),
      m_Radius(UnitSizeToRadius(sizeClass)),
      m_FlyingRadius(UnitSizeToRadius(3)),
      m_Sector(sector),
      m_Centre(centre),
      m_AnySector(anySector) {
    // The ring count is fixed here and stays the same when Next changes m_Radius. A maximum of 20
    // with a radius of 0.5 gives 40 rings.
    m_MaxRing = std::floor(distance.y / m_Radius);
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    for (uint32_t id : memberIds) {
        if (admin.GetEntity(id)) m_Ignored.push_back(id);
    }
}

CMatVector2 CGdGroupPositionSearch::Next(bool flying, uint8_t sizeClass) {
    m_Flying = flying;
    m_SizeClass = sizeClass;
    m_Radius = UnitSizeToRadius(sizeClass);
    bool& first = flying ? m_FlyFirst : m_WalkFirst;
    if (first) {
        // Cleared before the test, so a centre refused to a large member is not offered to a
        // smaller one later.
        first = false;
        if (IsFree(m_Centre)) return m_Centre;
    }
    return flying ? WalkRings(m_FlyRing, m_FlyStep, m_FlyingRadius) : WalkRings(m_WalkRing, m_WalkStep, m_Radius);
}

CMatVector2 CGdGroupPositionSearch::WalkRings(float& ring, float& step, float radius) {
    while (ring <= m_MaxRing) {
        const float r = 2.0f * radius * ring + 0.5f;
        // The angle shrinks as rings grow, which keeps neighbours apart at similar distances. Ring
        // 2 has atan(0.5), about 26.6 degrees, hence 13.55 steps and 14 candidates, 0 to 13. Rings
        // start at 1, so the division is defined.
        const float angle = std::atan(1.0f / ring);
        const float steps = 6.2831855f / angle;
        while (step <= steps) {
            const float a = angle * step;
            const CMatVector2 candidate(m_Centre.x + r * std::cos(a), m_Centre.y + r * std::sin(a));
            // Advanced before the test, so a point handed out is not offered to the next member.
            step += 1.0f;
            if (IsFree(candidate)) return candidate;
        }
        step = 0.0f;
        ring += 1.0f;
    }
    return CMatVector2(0.0f, 0.0f);
}

bool CGdGroupPositionSearch::IsFree(const CMatVector2& point) const {
    const CGdWorld* world = CGdIdAdministration::GetInstance().GetWorld();
    if (!world || !world->IsInsideWorldMargin(point.x, point.y)) return false;
    if (!m_Flying) {
        const CGdPathManager& paths = CGdPathManager::GetInstance();
        const CPathSector* sector = paths.GetSectorAt(point);
        // Walkers must stay in the group's sector, or with m_AnySector in any sector at all;
        // flyers skip the path map entirely.
        if (m_AnySector ? sector == nullptr : sector != m_Sector) return false;
        if (paths.GetLLPCellValue(point) < m_SizeClass) return false;
    }
    CGdEntityQuery query(point, m_Radius, uint64_t(1) << CGdEntity::CATEGORY_FIGURE);
    while (CGdEntityPositioned* entity = query.Next()) {
        const auto* other = dynamic_cast<const CGdFigure*>(entity);
        if (!other) continue;
        // Members make way for each other: passed over, the rest still count.
        if (std::find(m_Ignored.begin(), m_Ignored.end(), other->GetID()) != m_Ignored.end()) continue;
        // A flyer is blocked only by other flyers, whereas a walker is blocked by both kinds.
        if (m_Flying && !(other->GetFigureFlags() & CGdFigure::FLAG_SECOND_HEIGHT_FIELD)) continue;
        const CMatVector3& at = other->GetWorldPosition();
        const float dx = at.x - point.x;
        const float dz = at.z - point.y;
        // Touching is allowed: radii of 0.5 and 0.5 at a distance of exactly 1 leave the point
        // free.
        if (std::sqrt(dx * dx + dz * dz) < other->GetCollisionRadius() + m_Radius) return false;
    }
    return true;
}
