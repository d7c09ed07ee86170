/*
 * Implements four-component arithmetic and the plane operations built on it. Planes come from a
 * normal and a point or from three points, and the distance, classification and intersection
 * functions then read the same normal and offset. GetDistance gives true lengths only for a unit
 * normal, while the sign used by Classify needs no normalisation.
 */
#include "MatVector4.h"

#include <cmath>

#include "MatScalar.h"

namespace {
// The negated comparison also returns a vector with a NaN length unchanged.
CMatVector3 PlaneNormalizedAboveEpsilon(const CMatVector3& v) {
    const double len = std::sqrt(double(v.x) * v.x + double(v.y) * v.y + double(v.z) * v.z);
    if (!(len > kMatEpsilon)) return v;
    const double inv = 1.0 / len;
    return {static_cast<float>(v.x * inv), static_cast<float>(v.y * inv), static_cast<float>(v.z * inv)};
}
}  // namespace

CMatVector4 CMatVector4::Modulate(const CMatVector4& a, const CMatVector4& b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
}

float CMatVector4::Normalize() {
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    if (length > 1.1920929e-7f) {
        const float inverse = 1.0f / length;
        x *= inverse;
        y *= inverse;
        z *= inverse;
        w *= inverse;
    }
    return length;
}

CMatVector4& CMatVector4::Divide(CMatVector4& out, float divisor) const {
    const float r = 1.0f / divisor;
    out = {x * r, y * r, z * r, w * r};
    return out;
}

void CMatVector4::SetPlane(const CMatVector3& normal, const CMatVector3& point) {
    x = normal.x;
    y = normal.y;
    z = normal.z;
    w = -normal.Dot(point);
}

CMatVector4 CMatVector4::FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2) {
    const CMatVector3 u = PlaneNormalizedAboveEpsilon(p1 - p0);
    const CMatVector3 v = PlaneNormalizedAboveEpsilon(p2 - p0);
    // Swapping p1 and p2 flips the normal. Points on one line give a cross product near zero,
    // which may stay unnormalised.
    const CMatVector3 n = PlaneNormalizedAboveEpsilon(u.Cross(v));
    return {n, -n.Dot(p0)};
}

float CMatVector4::GetDistance(const CMatVector3& p) const {
    return static_cast<float>(double(x) * p.x + double(y) * p.y + double(z) * p.z + w);
}

int CMatVector4::Classify(const CMatVector3& p) const {
    const float d = GetDistance(p);
    if (d < 0.0f) return 2;
    if (d > 0.0f) return 1;
    return 0;
}

CMatVector4 CMatVector4::GetNormalizedPlane() const {
    // The offset is scaled with the normal so that the plane stays put: (0, 2, 0, −4) becomes (0,
    // 1, 0, −2), still y = 2.
    const double inv = 1.0 / std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    return {static_cast<float>(x * inv), static_cast<float>(y * inv), static_cast<float>(z * inv),
            static_cast<float>(w * inv)};
}

CMatVector3 CMatVector4::IntersectPlanes(const CMatVector4& a, const CMatVector4& b, const CMatVector4& c) {
    const CMatVector3 na = a.GetVector3(), nb = b.GetVector3(), nc = c.GetVector3();
    const CMatVector3 bc = nb.Cross(nc), ca = nc.Cross(na), ab = na.Cross(nb);
    // The determinant is the triple product of the normals. For x = 1, y = 2, z = 3 the offsets
    // are −1, −2, −3, the determinant is 1 and the result is (1, 2, 3).
    const double inv = 1.0 / na.Dot(bc);
    auto comp = [&](float vbc, float vca, float vab) {
        return static_cast<float>((-double(a.w) * vbc - double(b.w) * vca - double(c.w) * vab) * inv);
    };
    return {comp(bc.x, ca.x, ab.x), comp(bc.y, ca.y, ab.y), comp(bc.z, ca.z, ab.z)};
}

CMatVector4& ScaleVector4(CMatVector4& out, float factor, const CMatVector4& in) {
    out = in * factor;
    return out;
}
