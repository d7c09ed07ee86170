/*
 * Leads a group along a list of ground points derived from the clan's buildings. Step makes the
 * route when it is empty, collects the idle figures that are away from the current point, moves
 * the point on and sends those figures there. Building events rebuild the route through Replan.
 * The route and its flags are saved, but the current point is not, so after a load it is zero and
 * the next order goes to the front of the route.
 */
#include "AiActivityPatrol.h"

#include <algorithm>
#include <set>

#include "AiClan.h"
#include "AiRaceTables.h"
#include "BaseStream.h"
#include "GdBuilding.h"
#include "GdEntityPositionList.h"
#include "GdFigure.h"
#include "GdIdAdministration.h"
#include "GdPathManagerService.h"
#include "GdPlayerServices.h"
#include "GdWorld.h"

namespace {
// Route points closer than 40 to one another merge (squared).
constexpr double kPatrolMergeSquared = 1600.0;
// A figure within 10 of the current point is there (squared).
constexpr double kPatrolArrivedSquared = 100.0;

// A resource kind of 0 means that the building gathers nothing.
bool IsPatrolBuildingType(uint16_t type, uint32_t race) {
    const IGdAiRules& rules = IGdAiRules::Get();
    return type == rules.AiRaceMainBuildingType(race) || type == AiRacePopulationBuildingType(race) ||
           rules.AiResourceKindOfBuilding(type, race) != 0;
}
}  // namespace

// Any other version leaves the route empty, and the first Step then builds one.
CAiActivityPatrol::CAiActivityPatrol(CBaseStreamInput& in) : CAiActivity(in) {
    uint8_t version = 0;
    in >> version;
    if (version != kPatrolVersion) return;
    uint32_t count = 0;
    in >> m_Replanned >> m_GoHome >> count;
    // No room is made for the count: a short record ends at the stream's error.
    for (uint32_t i = 0; i < count; ++i) {
        CMatVector2 point;
        in >> point.x >> point.y;
        m_Route.push_back(point);
    }
}

// The count goes before the points, because the constructor needs it to know how many to read.
void CAiActivityPatrol::Save(CBaseStreamOutput& out) const {
    CAiActivity::Save(out);
    out << kPatrolVersion << m_Replanned << m_GoHome << uint32_t(m_Route.size());
    for (const CMatVector2& point : m_Route) out << point.x << point.y;
}

void CAiActivityPatrol::Crc(CBaseStreamOutput& checksum) const {
    CAiActivity::Crc(checksum);
    checksum << m_Replanned << m_GoHome;
    for (const CMatVector2& point : m_Route) checksum << point.x << point.y;
}

int32_t CAiActivityPatrol::Step(CPathRect* area, const CGdEntityRef& groupRef) {
    const IAiActivityGroup* group = FindGroup(groupRef);
    if (!group) return RESULT_DONE;
    if (m_Route.empty()) {
        BuildRoute(area);
        // With no point to walk to, the go-home flag decides between sending the group home and
        // reporting failure.
        if (m_Route.empty()) return m_GoHome != 0 ? GoHome(groupRef) : RESULT_FAILED;
    }
    std::vector<uint32_t> listed;
    for (uint32_t id : group->GetFigureIds()) {
        const CGdFigure* figure = FindLiveFigure(id);
        // Figures that fight or are still walking are left alone, so an order does not interrupt
        // them.
        if (!figure || IsFighting(*figure) || !IsIdle(*figure)) continue;
        if (SquaredDistance(GroundOf(*figure), m_Current) > kPatrolArrivedSquared) listed.push_back(id);
    }
    if (listed.empty()) return RESULT_RUNNING;
    if (IsZeroPosition(m_Current) || m_Replanned != 0) {
        m_Current = m_Route.front();
    } else {
        // In a route A, B, C the point after B is C, and after C it is A again. A point no longer
        // in the route also leads to the front. The test for end comes first, as it + 1 must not
        // be formed from it.
        auto it = std::find(m_Route.begin(), m_Route.end(), m_Current);
        m_Current = it == m_Route.end() || it + 1 == m_Route.end() ? m_Route.front() : *(it + 1);
    }
    for (uint32_t id : listed) WalkTo(id, m_Current);
    return RESULT_RUNNING;
}

// The set hands out the buildings by rising id, so the order of insertion does not depend on how
// the clan lists them. Without a clan or a world the route ends up empty.
void CAiActivityPatrol::BuildRoute(CPathRect* area) {
    m_Route.clear();
    const CAiClan* clan = GetClan();
    if (!clan) return;
    std::set<uint32_t> buildings;
    clan->GetAllBuildings(buildings);
    const CGdIdAdministration& admin = CGdIdAdministration::GetInstance();
    const CGdWorld* world = admin.GetWorld();
    const uint8_t radiusType = GetRadiusType();
    for (uint32_t id : buildings) {
        const auto* building = dynamic_cast<const CGdBuilding*>(admin.GetEntity(id));
        if (!building || !building->IsAlive() || !IsPatrolBuildingType(building->GetType(), clan->GetFraction()))
            continue;
        const CGdEntityPosition locator = building->GetPositionList().FindPositionOfKind(radiusType, area);
        if (!locator.HasLocatorOfKind(radiusType)) continue;
        const CMatVector3 at = locator.GetLocatorOfKind(radiusType).t;
        const CMatVector2 point(at.x, at.z);
        if (!world || !world->IsInsideWorldMargin(point.x, point.y)) continue;
        if (IGdPathManager::Get().GetPathRect(point.x, point.y) != area) continue;
        bool merged = false;
        auto nearest = m_Route.end();
        double nearestDistance = 0.0;
        for (auto it = m_Route.begin(); it != m_Route.end(); ++it) {
            const double d2 = SquaredDistance(*it, point);
            // Strictly less: points exactly 40 apart both stay.
            if (d2 < kPatrolMergeSquared) {
                merged = true;
                break;
            }
            if (nearest == m_Route.end() || d2 < nearestDistance) {
                nearest = it;
                nearestDistance = d2;
            }
        }
        // On an empty route nearest is the end, so the point is appended. For points at 0, 200 and
        // 80 on a line the route grows as [0], [200, 0], [200, 80, 0], because 80 is nearer to 0
        // than to 200.
        if (!merged) m_Route.insert(nearest, point);
    }
}

// Should the rebuild find no point, the next Step tries again before it gives up.
void CAiActivityPatrol::Replan(CGdBuilding* /*building*/, CPathRect* area) {
    m_Route.clear();
    BuildRoute(area);
    m_Replanned = 1;
}
