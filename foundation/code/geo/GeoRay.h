#pragma once

#include <cstdint>

#include "MatVector2.h"
#include "MatVector3.h"

// The result of every ray test: the hit lies at parameter numerator / denominator along the ray.
struct CGeoRayHit {
    int32_t hit = 0;
    float numerator = 0.0f;
    float denominator = 0.0f;
};

// A ray {origin, direction}; the direction is kept as given (not normalised), so the ray is also the segment
// from origin (parameter 0) to origin + direction (parameter 1). Plain value type.
struct CGeoRay {
    CMatVector3 origin;
    CMatVector3 direction{1.0f, 0.0f, 0.0f};

    CGeoRay() = default;
    CGeoRay(const CMatVector3& o, const CMatVector3& d) : origin(o), direction(d) {}

    bool operator==(const CGeoRay&) const = default;

    // Nearest hit with parameter in [0, 1] among `triangleCount` triangles given by consecutive triples of
    // 16-bit indices into `vertices` (x, y, z floats at the start of each vertex; `stride` bytes apart, 0
    // meaning 12). With tolerance ≥ 1 the exact test runs; below 1 the ray is widened to a cone whose
    // half-angle has cos² = tolerance. Unless `twoSided`, a triangle (c0, c1, c2) is hit only from the side
    // where (c1 − c0)·((c0 − c2) × direction) > 0. No hit: {0, 1, 0}.
    // Preconditions: every index addresses a vertex of the array (the count is not known here).
    CGeoRayHit IntersectTriangles(float tolerance, const void* vertices, uint32_t stride, const uint16_t* indices,
                                  uint32_t triangleCount, bool twoSided = false) const;
};

// Ground-plane ray {origin, direction}. Plain value type.
struct CGeoRay2 {
    CMatVector2 origin;
    CMatVector2 direction{1.0f, 0.0f};

    CGeoRay2() = default;
    CGeoRay2(const CMatVector2& o, const CMatVector2& d) : origin(o), direction(d) {}
};

// Ground-plane segment: centre, unit direction, half length. Plain value type.
struct CGeoSegment2 {
    CMatVector2 centre;
    CMatVector2 direction{1.0f, 0.0f};
    float halfLength = 0.0f;

    CGeoSegment2() = default;
    CGeoSegment2(const CMatVector2& c, const CMatVector2& d, float half) : centre(c), direction(d), halfLength(half) {}

    // The segment from p to q. For p == q the half length is 0 and the direction stays (1, 0).
    static CGeoSegment2 FromPoints(const CMatVector2& p, const CMatVector2& q);
};
