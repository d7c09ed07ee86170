#pragma once

#include "MatMatrix43.h"
#include "MatMatrix44.h"
#include "MatVector3.h"

// Cameras for the shadow-map tests.

// At `eye` looking along `forward` with y up (left-handed: right = up × forward); straight down uses x as right.
inline CMatMatrix43 ShadowTestCamera(const CMatVector3& eye, const CMatVector3& forward) {
    const CMatVector3 z = forward.GetNormalized();
    const CMatVector3 side = CMatVector3(0, 1, 0).Cross(z);
    const CMatVector3 x = side.LengthSquared() > 1e-12f ? side.GetNormalized() : CMatVector3(1, 0, 0);
    CMatMatrix43 c;
    c.SetRows(x, z.Cross(x), z);
    c.t = eye;
    return c;
}

// A perspective projection with extents 1.3 × 1.7 and depth n..f mapped to 0..1.
inline CMatMatrix44 ShadowTestProjection(float n, float f) {
    CMatMatrix44 p;
    p.m[0][0] = 1.3f;
    p.m[1][1] = 1.7f;
    p.m[2][2] = f / (f - n);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -n * f / (f - n);
    p.m[3][3] = 0.0f;
    return p;
}
