/*
 * Sorts a pair of shapes into Inside, Intersecting or Outside, with a constructor for each pair.
 * Separation is tested first where a cheap test exists, then containment, and whatever is left
 * counts as Intersecting. Against a box or plane, Inside means the box is the contained one;
 * between two cylinders either may be.
 */
#include "GeoIntersection.h"

#include <cmath>

#include "GeoAABox.h"
#include "GeoCylinder.h"
#include "GeoPlaneSet.h"
#include "GeoSphere.h"
#include "MatVector4.h"

CGeoIntersection::CGeoIntersection(const CGeoCylinder& a, const CGeoCylinder& b) {
    const float topA = a.y + a.height, topB = b.y + b.height;
    if (topA < b.y || topB < a.y) {
        result = Outside;
        return;
    }
    // The distance between the base points, height difference included.
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y, dz = double(a.z) - b.z;
    const double dist2 = dx * dx + dy * dy + dz * dz;
    const double sumR = double(a.radius) + b.radius;
    if (dist2 > sumR * sumR) {
        result = Outside;
        return;
    }
    const float dist = static_cast<float>(std::sqrt(dist2));
    // The tops are compared strictly, so two identical cylinders come out as Intersecting, not
    // Inside.
    const bool aInB = a.y >= b.y && topA < topB && a.radius + dist < b.radius;
    const bool bInA = a.y <= b.y && topA > topB && a.radius > b.radius + dist;
    result = aInB || bInA ? Inside : Intersecting;
}

CGeoIntersection::CGeoIntersection(const CGeoCylinder& c, const CGeoAABox& b) {
    const float top = c.y + c.height;
    // The circle enters as its bounding square, so a box near a corner of that square stays
    // Intersecting though the circle misses it. The intervals are half-open: a top level with the
    // box's bottom is Outside, a base level with its top is not.
    if (c.y > b.max.y || top <= b.min.y || c.x - c.radius > b.max.x || c.x + c.radius <= b.min.x ||
        c.z - c.radius > b.max.z || c.z + c.radius <= b.min.z) {
        result = Outside;
        return;
    }
    result = Intersecting;
    if (!(c.y <= b.min.y && top >= b.max.y)) return;
    const double r2 = double(c.radius) * c.radius;
    const auto corners = b.GetCorners();
    // A disc is convex, so holding the four corners means holding the whole rectangle.
    for (int k : {0, 3, 4, 7}) {
        const CMatVector3& p = corners[size_t(k)];
        const double dx = double(p.x) - c.x, dz = double(p.z) - c.z;
        if (dx * dx + dz * dz > r2) return;
    }
    result = Inside;
}

CGeoIntersection::CGeoIntersection(const CGeoSphere& s, const CGeoAABox& b) {
    const float r = s.radius;
    int covered = 0;
    for (int i = 0; i < 3; ++i) {
        const float p = s.centre[i], lo = b.min[i], hi = b.max[i];
        // Each axis is judged alone: a sphere of radius 1 centred 0.9 beyond a unit box on all
        // three axes is 1.56 from its corner, yet counts as Intersecting.
        if ((p < lo && lo - p > r) || (p > hi && p - hi > r)) {
            result = Outside;
            return;
        }
        if ((p < lo && r > hi - p) || (p > hi && r > p - lo) || (lo < p && p < hi && r > p - lo && r > hi - p))
            ++covered;
    }
    result = covered == 3 ? Inside : Intersecting;
}

CGeoIntersection::CGeoIntersection(const CMatVector4& plane, int signCode, const CGeoAABox& b) {
    // Code 5 gives far = (max x, min y, max z) and near the opposite corner. The code must belong
    // to this plane, or the two are not the extremes along its normal.
    const CMatVector3 far((signCode & 4) ? b.max.x : b.min.x, (signCode & 2) ? b.max.y : b.min.y,
                          (signCode & 1) ? b.max.z : b.min.z);
    const CMatVector3 near((signCode & 4) ? b.min.x : b.max.x, (signCode & 2) ? b.min.y : b.max.y,
                           (signCode & 1) ? b.min.z : b.max.z);
    if (plane.Classify(far) == 2)
        result = Outside;
    else if (plane.Classify(near) == 1)
        result = Inside;
    else
        result = Intersecting;
}

CGeoIntersection::CGeoIntersection(const CMatVector4& plane, const CGeoAABox& b) {
    int behind = 0;
    for (const CMatVector3& p : b.GetCorners())
        if (plane.Classify(p) == 2) ++behind;
    result = behind == 8 ? Outside : behind == 0 ? Inside : Intersecting;
}

CGeoIntersection::CGeoIntersection(const CGeoPlaneSet& set, const CGeoAABox& b) : result(set.Classify(b)) {}
