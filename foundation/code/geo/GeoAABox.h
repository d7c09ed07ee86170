#pragma once

#include <array>

#include "GeoIntersection.h"
#include "MatVector3.h"

struct CMatMatrix43;

// Axis-aligned box: min x, y, z then max x, y, z. Plain value type; the default value is the zero box.
// Corners (GetCorners): 0 (min x, min y, min z), 1 (min x, max y, min z), 2 (max x, max y, min z),
// 3 (max x, min y, min z), 4 to 7 the same at max z; 0, 3, 4 and 7 form the bottom face.
struct CGeoAABox {
    CMatVector3 min;
    CMatVector3 max;

    CGeoAABox() = default;
    // Both report a critical error when a maximum is smaller than its minimum (and keep the values as passed).
    CGeoAABox(float minX, float minY, float minZ, float maxX, float maxY, float maxZ);
    CGeoAABox(const CMatVector3& minimum, const CMatVector3& maximum);

    bool operator==(const CGeoAABox&) const = default;

    // Grows this to contain b, or p, per axis.
    void Add(const CGeoAABox& b);
    void AddPoint(const CMatVector3& p);

    CMatVector3 GetCenter() const;
    CMatVector3 GetHalfSize() const;
    std::array<CMatVector3, 8> GetCorners() const;
    // The box bounding the eight corners transformed by p·m + t.
    CGeoAABox Transform(const CMatMatrix43& t) const;
    // b against this: 2 apart on some axis, 0 strictly inside on all three, else 1 (touching gives 1).
    CGeoIntersection Classify(const CGeoAABox& b) const;
};
