/*
 * Tests whether a point lies in a circle or box zone, with a margin that widens the zone.
 */
#include "VisSoundZone.h"

#include <cmath>

#include "GdEntityZone.h"
#include "MatMatrix43.h"

bool VisSoundIsInZone(const CGdEntityZone& zone, const CMatVector3& point, float margin) {
    const CMatMatrix43 transform = zone.GetTransform();
    const CMatVector3& p = transform.t;
    if (zone.GetShapeKind() != CGdEntityZone::SHAPE_BOX)
        return zone.GetRadius() + margin > std::hypot(point.x - p.x, point.z - p.z);
    const CMatVector3 d = point - p;
    const CMatVector3 first = transform.GetRow(0);
    const float scale = first.LengthSquared();
    if (!(scale > 0.0f)) return false;  // a degenerate transform holds nothing
    // Dividing by the squared length undoes both the row's length and the scale: with row (2, 0,
    // 0), a point 6 away in x gives 12 / 4 = 3 local units.
    const float u = d.Dot(first) / scale;
    const float v = d.Dot(transform.GetRow(2)) / scale;
    const CGeoAABox& box = zone.GetLocalBox();
    return box.min.x - margin <= u && u <= box.max.x + margin && box.min.z - margin <= v && v <= box.max.z + margin;
}

bool VisSoundIsInZone(const CGdEntityZone& zone, float x, float z, float margin) {
    return VisSoundIsInZone(zone, CMatVector3(x, 0.0f, z), margin);
}
