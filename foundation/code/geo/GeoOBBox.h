#pragma once

#include <array>
#include <cstdint>

#include "GeoIntersection.h"
#include "MatMatrix43.h"

struct CGeoRay;

// Result of CGeoOBBox::IntersectSegment: entry and exit fractions along the segment are entry / denominator
// and exit / denominator.
struct CGeoOBBoxSegmentHit {
    int32_t hit = 0;
    float entry = 0.0f;
    float exit = 0.0f;
    float denominator = 0.0f;
};

// Contact interval of CGeoOBBox::Sweep, as numerator and denominator pairs (denominators ≥ 0).
struct CGeoOBBoxSweep {
    float entry = 0.0f;
    float exit = 0.0f;
    float entryDenominator = 0.0f;
    float exitDenominator = 0.0f;
};

// Oriented box: the three rows of the transform are the half-axes (unit axis times half extent, expected to
// be mutually perpendicular) and the translation is the centre. Plain value type.
// Corner k = c ± r0 ± r1 ± r2 with + for bit 0, 1, 2 of k set (corner 0 = c − r0 − r1 − r2).
struct CGeoOBBox {
    CMatMatrix43 axes;

    static CGeoOBBox FromAABox(const CGeoAABox& b);
    CMatVector3 GetCenter() const { return axes.t; }
    std::array<CMatVector3, 8> GetCorners() const;

    // Separating-axis tests over the 15 axes (rows of this, rows of b, their cross products).
    // True when no separating axis exists.
    bool Overlaps(const CGeoOBBox& b) const;
    // b against this: 2 separated, 0 contained on every axis, else 1.
    CGeoIntersection Classify(const CGeoOBBox& b) const;
    CGeoIntersection Classify(const CGeoAABox& b) const;
    // The segment from origin to origin + direction. Entry, exit and denominator (the extent along the
    // segment) are filled as soon as the segment's own axis does not separate, even when a later axis does.
    CGeoOBBoxSegmentHit IntersectSegment(const CGeoRay& segment) const;
    // Whether b, moving by d, meets this; on success the interval of contact (fractions of d) goes to out.
    // Axes almost perpendicular to d (|axis·d| ≤ 0.001) are not tested, so for d ≈ 0 the answer is true with
    // the unbounded interval: test a box at rest with Overlaps.
    bool Sweep(const CGeoOBBox& b, const CMatVector3& d, CGeoOBBoxSweep& out) const;
};
