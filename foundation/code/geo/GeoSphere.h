#pragma once

#include "MatVector3.h"

struct CGeoAABox;

// Bounding sphere: radius first, then the centre. Plain value type.
struct CGeoSphere {
    float radius = 1.0f;
    CMatVector3 centre;

    CGeoSphere() = default;
    CGeoSphere(float r, const CMatVector3& c) : radius(r), centre(c) {}
    // Centre at the box's centre, radius half the box's diagonal.
    explicit CGeoSphere(const CGeoAABox& box);
    static CGeoSphere FromBox(const CGeoAABox& box) { return CGeoSphere(box); }

    bool operator==(const CGeoSphere&) const = default;
};
