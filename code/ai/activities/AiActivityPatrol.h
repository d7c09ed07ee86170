#pragma once

#include <cstdint>
#include <vector>

#include "AiActivity.h"

// Kind 15: walks the group round a route through the clan's main, population and resource buildings; the
// route is built on the first step and again on every building event of the clan. Only comes back from
// save games.
class CAiActivityPatrol : public CAiActivity {
public:
    static constexpr uint8_t kPatrolVersion = 1;

    // The base record, then version 1 (flags and the route points, appended in file order); another version
    // reads nothing more.
    explicit CAiActivityPatrol(CBaseStreamInput& in);

    void Save(CBaseStreamOutput& out) const override;
    int32_t Step(CPathRect* area, const CGdEntityRef& group) override;
    void Crc(CBaseStreamOutput& checksum) const override;
    void OnBuildingAdded(CGdBuilding* building, CPathRect* area) override { Replan(building, area); }
    void OnBuildingRemoved(CGdBuilding* building, CPathRect* area) override { Replan(building, area); }

    // The route anew from the clan's buildings: one point per building locator in the area, none closer
    // than 40 to another, each inserted before the nearest point.
    void BuildRoute(CPathRect* area);
    void Replan(CGdBuilding* building, CPathRect* area);

    const std::vector<CMatVector2>& GetRoute() const { return m_Route; }
    const CMatVector2& GetCurrentPoint() const { return m_Current; }
    bool IsReplanned() const { return m_Replanned != 0; }
    bool IsGoHome() const { return m_GoHome != 0; }

private:
    std::vector<CMatVector2> m_Route;
    CMatVector2 m_Current{0.0f, 0.0f};
    uint32_t m_Replanned = 0;
    uint32_t m_GoHome = 0;
};
