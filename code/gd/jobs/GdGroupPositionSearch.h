#pragma once

#include <cstdint>
#include <vector>

#include "MatVector2.h"

class CPathSector;

// Hands out free points around one waypoint to the members of a group, one call per member: the waypoint
// first, then points on rings of growing radius (walking and flying members on separate ring walks), each
// tested against the world border margin, the path map and the figures standing there. The group's own
// members never block a point. Lives for one waypoint of one group command; needs a created path manager.
class CGdGroupPositionSearch {
public:
    // distance.y (the maximum) and the radius of sizeClass give the last ring; anySector lets walkers take
    // a point in any sector instead of `sector`. Member ids that name no entity are dropped.
    CGdGroupPositionSearch(const CMatVector2& centre, const CPathSector* sector, const CMatVector2& distance,
                           uint8_t sizeClass, const std::vector<uint32_t>& memberIds, bool anySector);

    // The next free point for a member of the size class; (0, 0) once the rings of its kind are used up,
    // and on every later call of that kind.
    CMatVector2 Next(bool flying, uint8_t sizeClass);
    void Clear() { m_Ignored.clear(); }

    float GetMaxRing() const { return m_MaxRing; }

private:
    bool IsFree(const CMatVector2& point) const;
    CMatVector2 WalkRings(float& ring, float& step, float radius);

    uint8_t m_SizeClass = 0;
    float m_Radius = 0.0f;
    float m_FlyingRadius = 0.0f;
    const CPathSector* m_Sector = nullptr;
    CMatVector2 m_Centre;
    bool m_Flying = false;
    std::vector<uint32_t> m_Ignored;
    float m_MaxRing = 0.0f;
    float m_WalkRing = 1.0f;
    float m_WalkStep = 0.0f;
    bool m_WalkFirst = true;
    bool m_AnySector = false;
    float m_FlyRing = 1.0f;
    float m_FlyStep = 0.0f;
    bool m_FlyFirst = true;
};
