/*
 * Tests a box against each enabled plane by its centre and its half extent along the normal,
 * stopping at the first plane that has the whole box outside; with no enabled plane the answer is
 * Inside.
 */
#include "GeoPlaneSet.h"

#include <cmath>

#include "GeoAABox.h"

CGeoIntersection CGeoPlaneSet::Classify(const CGeoAABox& box) const {
    const CMatVector3 c = box.GetCenter();
    const CMatVector3 h = box.GetHalfSize();
    int32_t result = CGeoIntersection::Inside;
    for (const CGeoPlaneRecord& p : planes) {
        if (!p.enabled) continue;
        const float centre = p.normal.Dot(c);
        const float support = static_cast<float>(double(std::fabs(p.normal.x)) * h.x +
                                                 double(std::fabs(p.normal.y)) * h.y +
                                                 double(std::fabs(p.normal.z)) * h.z);
        if (centre + support < p.offset) return CGeoIntersection(CGeoIntersection::Outside);
        // No return here: a later plane may still put the whole box outside.
        if (centre - support < p.offset) result = CGeoIntersection::Intersecting;
    }
    return CGeoIntersection(result);
}
