/*
 * Implements the axis-aligned box: growing, measuring, transforming and classifying it. The
 * constructors that take bounds report a reversed axis, while the other methods work per axis on
 * the stored values without checking them again.
 */
#include "GeoAABox.h"

#include <algorithm>

#include "BaseAssert.h"
#include "MatMatrix43.h"

namespace {
void CheckOrder(const CMatVector3& lo, const CMatVector3& hi) {
    // Equal bounds pass, so flat and single-point boxes are accepted.
    if (hi.x < lo.x || hi.y < lo.y || hi.z < lo.z)
        AssertFailedMsg(".\\GeoAABox.cpp", __LINE__, "CGeoAABox::CGeoAABox",
                        "CGeoAABox::CGeoAABox[2]: Maximum is smaller than minimum (%f,%f,%f) - (%f,%f,%f)",
                        double(lo.x), double(lo.y), double(lo.z), double(hi.x), double(hi.y), double(hi.z));
}
}  // namespace

CGeoAABox::CGeoAABox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ)
    : min(minX, minY, minZ), max(maxX, maxY, maxZ) {
    CheckOrder(min, max);
}

CGeoAABox::CGeoAABox(const CMatVector3& minimum, const CMatVector3& maximum) : min(minimum), max(maximum) {
    CheckOrder(min, max);
}

// The old bounds take part, so growing a default box keeps the origin inside. To bound a set of
// points, start from the first one, as CGeoMesh::GetBoundingBox does.
void CGeoAABox::Add(const CGeoAABox& b) {
    for (int i = 0; i < 3; ++i) {
        min[i] = std::min(min[i], b.min[i]);
        max[i] = std::max(max[i], b.max[i]);
    }
}

void CGeoAABox::AddPoint(const CMatVector3& p) {
    for (int i = 0; i < 3; ++i) {
        min[i] = std::min(min[i], p[i]);
        max[i] = std::max(max[i], p[i]);
    }
}

CMatVector3 CGeoAABox::GetCenter() const { return (min + max) * 0.5f; }

CMatVector3 CGeoAABox::GetHalfSize() const { return (max - min) * 0.5f; }

// CGeoConvexBody::SetBox lists its corners in this same order, which its face tables depend on.
std::array<CMatVector3, 8> CGeoAABox::GetCorners() const {
    return {CMatVector3{min.x, min.y, min.z}, {min.x, max.y, min.z}, {max.x, max.y, min.z}, {max.x, min.y, min.z},
            {min.x, min.y, max.z},            {min.x, max.y, max.z}, {max.x, max.y, max.z}, {max.x, min.y, max.z}};
}

CGeoAABox CGeoAABox::Transform(const CMatMatrix43& t) const {
    // Per output axis, each input axis adds the smaller or the larger of its two products: the sum that
    // TransformPoint rounds grows with each of its terms, so this gives exactly the bounds of the eight
    // transformed corners, without transforming them.
    CGeoAABox r;
    for (int j = 0; j < 3; ++j) {
        double lo[3], hi[3];
        for (int i = 0; i < 3; ++i) {
            // Row i of the matrix is the image of input axis i. A negative factor swaps the roles
            // of the bounds: min 1 and max 3 times -2 give -2 and -6, so lo is -6 and hi is -2.
            const double a = double(min[i]) * t.m[i][j], b = double(max[i]) * t.m[i][j];
            lo[i] = std::min(a, b);
            hi[i] = std::max(a, b);
        }
        r.min[j] = static_cast<float>(lo[0] + lo[1] + lo[2] + t.t[j]);
        r.max[j] = static_cast<float>(hi[0] + hi[1] + hi[2] + t.t[j]);
    }
    return r;
}

// With this at 0..10 on every axis, b at 11..12 on one axis is Outside, b at 10..12 only touches
// and is Intersecting, and b at 2..3 on all axes is Inside. A box equal to this one, or enclosing
// it, is Intersecting.
CGeoIntersection CGeoAABox::Classify(const CGeoAABox& b) const {
    for (int i = 0; i < 3; ++i)
        if (b.min[i] > max[i] || min[i] > b.max[i]) return CGeoIntersection(CGeoIntersection::Outside);
    for (int i = 0; i < 3; ++i)
        if (!(b.min[i] > min[i] && max[i] > b.max[i])) return CGeoIntersection(CGeoIntersection::Intersecting);
    return CGeoIntersection(CGeoIntersection::Inside);
}

// Passes half the size, not the full size, to the overload that takes a centre.
CMatMatrix43 CMatMatrix43::FromBox(const CGeoAABox& box, const CMatMatrix43& base) {
    return FromBox(box.GetCenter(), box.GetHalfSize(), base);
}
