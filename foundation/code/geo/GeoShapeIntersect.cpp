/*
 * Answers whether rays, boxes, spheres, cylinders and a frustum meet, through functions that keep
 * no state. The ray tests solve for a parameter along the ray, while the volume tests look for an
 * axis or plane that separates the shapes and report overlap when they find none.
 */
#include "GeoShapeIntersect.h"

#include <cfloat>
#include <cmath>

#include "GeoAABox.h"
#include "GeoCylinder.h"
#include "GeoFrustum.h"
#include "GeoSphere.h"
#include "MatVector4.h"

CGeoRayHit IntersectRayBox(const CGeoRay& ray, const CGeoAABox& box) {
    const CMatVector3& o = ray.origin;
    const CMatVector3& d = ray.direction;
    bool aboveMin = true, belowMax = true;
    int onMin = 0;
    for (int i = 0; i < 3; ++i) {
        aboveMin = aboveMin && box.min[i] <= o[i];
        belowMax = belowMax && o[i] < box.max[i];
        if (o[i] == box.min[i]) ++onMin;
    }
    if (aboveMin) {
        bool inside = belowMax;
        // Matters for a flat box: with min (0, 0, 0), max (0, 0, 5) and o (0, 0, 3), x and y are
        // not below their maximum, so z alone decides and 3 < 5 counts as inside.
        if (!inside && onMin == 2) {
            for (int i = 0; i < 3; ++i)
                if (o[i] != box.min[i]) inside = o[i] < box.max[i];
        }
        if (inside) return CGeoRayHit{1, 0.0f, 1.0f};
    }
    bool found = false;
    double best = 0.0;
    for (int axis = 0; axis < 3; ++axis) {
        double t = 0.0;
        // The strict comparisons on d rule out a zero divisor. From x = −2 with d.x = 4, a face at
        // 0 gives t = 0.5; t has no upper limit here and may exceed 1.
        if (o[axis] < box.min[axis] && d[axis] > 0.0f) {
            t = (double(box.min[axis]) - o[axis]) / d[axis];
        } else if (o[axis] > box.max[axis] && d[axis] < 0.0f) {
            t = (double(box.max[axis]) - o[axis]) / d[axis];
        } else {
            continue;
        }
        if (!(t > 0.0)) continue;
        bool within = true;
        for (int other = 0; other < 3 && within; ++other) {
            if (other == axis) continue;
            const double p = double(o[other]) + t * d[other];
            within = p >= box.min[other] && p < box.max[other];
        }
        if (within && (!found || t < best)) {
            found = true;
            best = t;
        }
    }
    return found ? CGeoRayHit{1, float(best), 1.0f} : CGeoRayHit{0, 0.0f, 1.0f};
}

CGeoRayHit IntersectRaySphere(const CGeoRay& ray, const CGeoSphere& sphere) {
    const CMatVector3 v = ray.origin - sphere.centre;
    const float r2 = sphere.radius * sphere.radius;
    const float vv = v.Dot(v);
    if (vv <= r2) return CGeoRayHit{1, 0.0f, 1.0f};
    const float b = 2.0f * v.Dot(ray.direction);
    const float a = ray.direction.Dot(ray.direction);
    const float disc = b * b - 4.0f * a * (vv - r2);
    if (disc < 0.0f) return CGeoRayHit{0, 0.0f, 0.0f};
    // With v (−3, 0, 0), d (1, 0, 0) and radius 1, b is −6, a is 1 and disc is 4, giving 4 / 2.
    return CGeoRayHit{1, -b - std::sqrt(disc), 2.0f * a};
}

CGeoRayHit IntersectRayPlane(const CGeoRay& ray, const CMatVector4& plane) {
    const CMatVector3 n = plane.GetVector3();
    const float den = ray.direction.Dot(n);
    const float num = -plane.w - ray.origin.Dot(n);
    if (std::fabs(den) < FLT_EPSILON) return CGeoRayHit{num < FLT_EPSILON ? 1 : 0, 0.0f, 1.0f};
    // Both parts can be negative: from height 2 with d.y = −4, the plane y = 0 with its normal up
    // gives −2 / −4, a hit at 0.5.
    return CGeoRayHit{num / den > 0.0f ? 1 : 0, num, den};
}

bool IntersectBoxBox(const CGeoAABox& a, const CGeoAABox& b) {
    for (int i = 0; i < 3; ++i) {
        if (a.min[i] > b.max[i] || b.min[i] > a.max[i]) return false;
    }
    return true;
}

int ClassifyBoxCorner(const CGeoAABox& box, uint32_t selector, const CMatVector4& plane) {
    if (selector > 7) return 2;
    // Selector 5 is binary 101: max x, min y, max z.
    const CMatVector3 p((selector & 4) ? box.max.x : box.min.x, (selector & 2) ? box.max.y : box.min.y,
                        (selector & 1) ? box.max.z : box.min.z);
    const float s = plane.GetVector3().Dot(p) + plane.w;
    return s < 0.0f ? 2 : (s > 0.0f ? 1 : 0);
}

bool IntersectFrustumBox(const CGeoFrustum& frustum, const CGeoAABox& box) {
    for (int i = 0; i < 6; ++i) {
        // One corner behind a plane settles the answer, which relies on the code picking the
        // corner farthest along that plane's normal. A code outside 0 to 7 also rejects the box.
        if (ClassifyBoxCorner(box, uint32_t(frustum.GetSignCode(i)), frustum.GetPlane(i)) == 2) return false;
    }
    return true;
}

bool IntersectSphereBox(const CGeoSphere& sphere, const CGeoAABox& box) {
    for (int i = 0; i < 3; ++i) {
        if (sphere.centre[i] - sphere.radius > box.max[i] || sphere.centre[i] + sphere.radius < box.min[i])
            return false;
    }
    return true;
}

bool IntersectCylinderBox(const CGeoCylinder& c, const CGeoAABox& box) {
    // Touching is asymmetric: a base level with the box's top overlaps, a top level with the box's
    // bottom does not.
    return !(c.y > box.max.y || c.y + c.height <= box.min.y || c.x - c.radius > box.max.x ||
             c.x + c.radius <= box.min.x || c.z - c.radius > box.max.z || c.z + c.radius <= box.min.z);
}
