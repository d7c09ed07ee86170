#pragma once

#include "MatVector3.h"

// Four-component float vector, also the plane type: (x, y, z) is the normal and w the offset, so a point p
// lies on the plane when x·p.x + y·p.y + z·p.z + w = 0. Plain value type.
struct CMatVector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr CMatVector4() = default;
    constexpr CMatVector4(float ax, float ay, float az, float aw) : x(ax), y(ay), z(az), w(aw) {}
    constexpr CMatVector4(const CMatVector3& v, float aw) : x(v.x), y(v.y), z(v.z), w(aw) {}
    // The plane through `point` with `normal` (not normalised).
    CMatVector4(const CMatVector3& normal, const CMatVector3& point) { SetPlane(normal, point); }

    bool operator==(const CMatVector4&) const = default;

    void Set(const CMatVector3& v, float aw) { *this = CMatVector4(v, aw); }
    CMatVector3 GetVector3() const { return {x, y, z}; }

    CMatVector4 operator-(const CMatVector4& b) const { return {x - b.x, y - b.y, z - b.z, w - b.w}; }
    CMatVector4 operator-() const { return {-x, -y, -z, -w}; }
    CMatVector4 operator+(const CMatVector4& b) const { return {x + b.x, y + b.y, z + b.z, w + b.w}; }
    CMatVector4 operator*(float s) const { return {x * s, y * s, z * s, w * s}; }

    // Component-wise product a·b.
    static CMatVector4 Modulate(const CMatVector4& a, const CMatVector4& b);
    // Divides all four components by the length when it exceeds 1.1920929e-7 (left as it is otherwise);
    // returns the length before the division.
    float Normalize();

    // Multiplies all four components by `factor` in place.
    CMatVector4& Scale(float factor) { return *this = *this * factor; }
    // out = this · (1 / divisor), the reciprocal taken once; infinities for 0 (no test). Returns out.
    CMatVector4& Divide(CMatVector4& out, float divisor) const;

    // Normal copied unchanged, w = −(normal · point).
    void SetPlane(const CMatVector3& normal, const CMatVector3& point);
    // Plane through three points: both edges from p0 and then their cross product are normalised when their
    // length exceeds the float epsilon (left as they are otherwise); w = −(n · p0).
    static CMatVector4 FromPoints(const CMatVector3& p0, const CMatVector3& p1, const CMatVector3& p2);

    // x·p.x + y·p.y + z·p.z + w.
    float GetDistance(const CMatVector3& p) const;
    // 2 behind (distance < 0), 1 in front (> 0), 0 exactly on the plane.
    int Classify(const CMatVector3& p) const;
    // All four divided by the normal's length (no test for zero).
    CMatVector4 GetNormalizedPlane() const;
    // 4·[x ≥ 0] + 2·[y ≥ 0] + [z ≥ 0]: the octant of the normal.
    int GetSignCode() const { return (x >= 0.0f ? 4 : 0) + (y >= 0.0f ? 2 : 0) + (z >= 0.0f ? 1 : 0); }
    // The point common to three planes by Cramer's rule (no test for a zero determinant).
    static CMatVector3 IntersectPlanes(const CMatVector4& a, const CMatVector4& b, const CMatVector4& c);
};

// out = factor × in, component by component; returns out.
CMatVector4& ScaleVector4(CMatVector4& out, float factor, const CMatVector4& in);
