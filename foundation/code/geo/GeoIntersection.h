#pragma once

#include <cstdint>

struct CGeoAABox;
struct CGeoCylinder;
struct CGeoSphere;
struct CMatVector4;
class CGeoPlaneSet;

// The answer of one containment test: 0 inside, 1 intersecting, 2 outside. Its constructors perform the
// tests of the shape pairs; the other shapes' own tests (CGeoAABox::Classify, CGeoFrustum::ClassifyBox, ...)
// return one too.
struct CGeoIntersection {
    enum EResult : int32_t { Inside = 0, Intersecting = 1, Outside = 2 };

    int32_t result = Inside;

    CGeoIntersection() = default;
    explicit CGeoIntersection(int32_t r) : result(r) {}

    // Vertical cylinders. The base distance includes the height difference of the bases.
    CGeoIntersection(const CGeoCylinder& a, const CGeoCylinder& b);
    // 0 when the box's bottom corners lie within the circle and the cylinder spans the box vertically.
    CGeoIntersection(const CGeoCylinder& c, const CGeoAABox& b);
    // Per axis against the box's interval; 0 when the sphere covers all three.
    CGeoIntersection(const CGeoSphere& s, const CGeoAABox& b);
    // The plane against the box's farthest and nearest corners picked by the plane's sign code (0 to 7).
    CGeoIntersection(const CMatVector4& plane, int signCode, const CGeoAABox& b);
    // The plane against all eight corners: 2 all behind, 0 none behind, else 1.
    CGeoIntersection(const CMatVector4& plane, const CGeoAABox& b);
    // CGeoPlaneSet::Classify.
    CGeoIntersection(const CGeoPlaneSet& set, const CGeoAABox& b);

    operator int32_t() const { return result; }
};
