#pragma once

#include <cstdint>
#include <vector>

#include "GeoIntersection.h"
#include "MatVector3.h"

// One plane of a CGeoPlaneSet: points p with normal·p ≥ offset are inside; disabled records are skipped.
struct CGeoPlaneRecord {
    uint8_t enabled = 1;
    CMatVector3 normal;
    float offset = 0.0f;
};

// A list of planes bounding a convex region, tested against boxes.
class CGeoPlaneSet {
public:
    std::vector<CGeoPlaneRecord> planes;

    // 2 when the box lies wholly outside one enabled plane (centre·normal + support < offset, the support
    // being the box's half extent along the normal), else 1 when it reaches outside some enabled plane,
    // else 0.
    CGeoIntersection Classify(const CGeoAABox& box) const;
};
