#pragma once

#include "MatMatrix44.h"
#include "MatVector3.h"

struct CMatMatrix43;

// The light-space fit of the shadow map: from a camera and the direction towards the light, the matrix M
// mapping the visible ground region into [−1, 1]³ (uniform for a camera looking down steeply, else warped so
// that the near part gets more texels), the texture matrix and the shadow view's projection derived from it.
// Pure functions; GUI thread or any.

// The ten fit points of a camera (world space): the near rectangle, the lower edge at n′, the upper edge at f′,
// and the lower edge at f′ raised to the ground. `camera` maps view space to world (rows right, up, forward,
// position); n′ and f′ (the depths where the lower and upper centre rays meet height h) are returned.
void DspShadowFitPoints(const CMatMatrix43& camera, const CMatMatrix44& projection, float n, float f, float h,
                        CMatVector3 (&points)[10], float& nearGround, float& farGround);

// m followed by the scale and offset that take the ten points (p·m, no division by w) onto [−1, 1]³. No test
// for a singular fit (equal extents give non-finite values).
CMatMatrix44 DspFitPointsToUnitCube(const CMatMatrix44& m, const CMatVector3 (&points)[10]);

struct SDspShadowFit {
    CMatMatrix44 light;       // M
    CMatMatrix44 unwarped;    // M0, the fit before the warp (M for the uniform projection)
    float far = 0.0f;         // the far distance after shortening
    float farGround = 0.0f;   // f′ of the last attempt
    float warp = 1.0f;        // e, 1 for the uniform projection
    bool uniform = false;
    bool valid = false;       // M finite and not singular
};

// The fit of the camera towards the light direction d. A warp whose near group is too narrow shortens f by
// 0.95 per attempt; the shortening stops before f would reach n, keeping the last attempt. A light straight
// along y uses the side axis (1, 0, 0).
SDspShadowFit DspFitShadowProjection(const CMatMatrix43& camera, const CMatMatrix44& projection,
                                     const CMatVector3& towardsLight, float n, float f, float h);

// Rows u, v, depth, w of the texture matrix (coefficients of (x, y, z, 1)): u/w and v/w map [−1, 1] onto the
// inner 1022 texels of a 1024 map, depth = (z + 3)/32 of light space.
CMatMatrix44 DspShadowTextureMatrix(const CMatMatrix44& light);
// The shadow view's projection: y mirrored, light z in [−1, 1] to clip depth z/w in [30/32, 1].
CMatMatrix44 DspShadowViewProjection(const CMatMatrix44& light);
