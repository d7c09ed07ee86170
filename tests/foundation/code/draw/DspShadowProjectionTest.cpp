/*
 * Computes shadow fits and tests their matrices on actual points, instead of comparing against
 * stored matrices. Cameras and projections come from ShadowTestCameras.h, DspFitShadowProjection
 * turns them into an SDspShadowFit, and ExpectFitsTheMap rebuilds the ten fit points from that
 * result and sends them through the texture matrix. Other cases call the lower-level helpers
 * directly, with inputs small enough to work out by hand. The random loops use fixed seeds and
 * count how often the branch of interest was taken, so they cannot pass without reaching it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "DspShadowProjection.h"
#include "MatMatrix43.h"
#include "MatVector4.h"
#include "ShadowTestCameras.h"

// The light-space fit of the shadow map against the geometric promises it makes.
namespace {
// Takes the point as a row vector with w = 1, so outputs come from the matrix columns; the texture
// matrix is laid out the other way and needs TexCoords.
CMatVector4 Apply(const CMatVector3& p, const CMatMatrix44& m) { return m.Transform(CMatVector4(p, 1.0f)); }
// The texture matrix holds one row of coefficients per output.
CMatVector4 TexCoords(const CMatVector3& p, const CMatMatrix44& t) {
    float o[4];
    for (int r = 0; r < 4; ++r) o[r] = t.m[r][0] * p.x + t.m[r][1] * p.y + t.m[r][2] * p.z + t.m[r][3];
    return {o[0], o[1], o[2], o[3]};
}

// Texture coordinates of every fit point inside the inner texels, depth row = (z + 3) / 32.
void ExpectFitsTheMap(const CMatMatrix43& cam, const CMatMatrix44& proj, const SDspShadowFit& fit, float n, float h) {
    CMatVector3 pts[10];
    float n2 = 0, f2 = 0;
    // The points are rebuilt with fit.far, not the requested far distance, because the fit may
    // have pulled it in and covers the view only up to there.
    DspShadowFitPoints(cam, proj, n, fit.far, h, pts, n2, f2);
    const CMatMatrix44 t = DspShadowTextureMatrix(fit.light);
    for (int i = 0; i < 10; ++i) {
        const CMatVector4 q = TexCoords(pts[i], t);
        // The bounds apply after the divide by w, which need not be 1 once a fit is warped.
        EXPECT_GE(q.x / q.w, 1.0f / 1024 - 1e-4f) << i;
        EXPECT_LE(q.x / q.w, 1023.0f / 1024 + 1e-4f) << i;
        EXPECT_GE(q.y / q.w, 1.0f / 1024 - 1e-4f) << i;
        EXPECT_LE(q.y / q.w, 1023.0f / 1024 + 1e-4f) << i;
        const CMatVector4 l = Apply(pts[i], fit.light);
        // Depth is compared before any divide: light z = -1 becomes 2/32 = 0.0625 and z = 1
        // becomes 4/32 = 0.125.
        EXPECT_NEAR(q.z, (l.z + 3.0f) / 32.0f, 1e-5f) << i;
    }
}
}  // namespace

TEST(DspShadowProjection, FitToUnitCubeFillsTheCube) {
    const CMatVector3 pts[10] = {{0, 0, 0}, {4, 1, 2}, {-3, 2, 7}, {1, -5, 3}, {2, 2, 2},
                                 {0, 9, -1}, {1, 1, 1}, {-2, 0, 4}, {3, 3, 3}, {0, 0, 5}};
    const CMatMatrix44 m = DspFitPointsToUnitCube(CMatMatrix44(), pts);
    // Both start beyond the opposite side of the cube, so the first point replaces them.
    CMatVector3 lo(9, 9, 9), hi(-9, -9, -9);
    for (const CMatVector3& p : pts) {
        const CMatVector4 q = Apply(p, m);
        lo = {std::min(lo.x, q.x), std::min(lo.y, q.y), std::min(lo.z, q.z)};
        hi = {std::max(hi.x, q.x), std::max(hi.y, q.y), std::max(hi.z, q.z)};
    }
    // Both ends must be reached on each axis, so the fit is tight and not merely enclosing: input
    // x runs from -3 to 4, and those two points land on -1 and 1.
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(lo[a], -1.0f, 1e-5f) << a;
        EXPECT_NEAR(hi[a], 1.0f, 1e-5f) << a;
    }
}

TEST(DspShadowProjection, CameraLookingDownGetsTheUniformFit) {
    const CMatMatrix43 cam = ShadowTestCamera({10, 300, 20}, {0.1f, -1, 0.05f});
    const CMatMatrix44 proj = ShadowTestProjection(1, 800);
    // The view is about 6 degrees off straight down; such a fit keeps the whole far distance and
    // does not warp.
    const SDspShadowFit fit = DspFitShadowProjection(cam, proj, CMatVector3(0.3f, 0.8f, 0.2f).GetNormalized(), 1, 800, 0);
    EXPECT_TRUE(fit.uniform);
    EXPECT_TRUE(fit.valid);
    EXPECT_EQ(fit.far, 800.0f);
    EXPECT_EQ(fit.warp, 1.0f);
    // A positive determinant means the light matrix does not mirror, so triangle winding survives
    // it.
    EXPECT_GT(fit.light.GetDeterminant(), 0.0f);
    ExpectFitsTheMap(cam, proj, fit, 1, 0);
}

TEST(DspShadowProjection, GroundRaysBoundTheDepthRange) {
    // Level camera 100 above ground at h = 0, lower ray slope −1/1.7: meets the ground at depth 170.
    const CMatMatrix43 cam = ShadowTestCamera({0, 100, 0}, {0, 0, 1});
    CMatVector3 pts[10];
    float n2 = 0, f2 = 0;
    DspShadowFitPoints(cam, ShadowTestProjection(1, 1000), 1, 1000, 0, pts, n2, f2);
    EXPECT_NEAR(n2, 170.0f, 1e-3f);
    EXPECT_EQ(f2, 1000.0f);  // the upper ray never meets the ground
    EXPECT_NEAR(pts[4].y, 0.0f, 1e-3f);
    // Left alone, the lower ray would be at 100 - 1000 / 1.7, about -488, by this depth.
    EXPECT_NEAR(pts[8].y, 0.0f, 1e-3f);  // raised to y = 0 at the far depth
    EXPECT_NEAR(pts[8].z, 1000.0f, 1e-3f);
}

TEST(DspShadowProjection, RandomCamerasAndLightsFitTheMap) {
    std::mt19937 rng(45);
    std::uniform_real_distribution<float> u(-1, 1);
    int warped = 0;
    for (int round = 0; round < 100; ++round) {
        // The eye stays at least 60 above the ground height of -10 and looks downwards, which is
        // the setting in which each fit is required to be valid.
        const CMatMatrix43 cam = ShadowTestCamera({u(rng) * 100, 50 + std::fabs(u(rng)) * 200, u(rng) * 100},
                                        {u(rng), -0.1f - std::fabs(u(rng)), u(rng)});
        const float n = 1.0f, f = 200 + std::fabs(u(rng)) * 800;
        const CMatMatrix44 proj = ShadowTestProjection(n, f);
        const CMatVector3 light = CMatVector3(u(rng), 0.2f + std::fabs(u(rng)), u(rng)).GetNormalized();
        const SDspShadowFit fit = DspFitShadowProjection(cam, proj, light, n, f, -10);
        ASSERT_TRUE(fit.valid) << round;
        EXPECT_GE(fit.warp, 1.0f) << round;
        EXPECT_LE(fit.warp, 4.0f) << round;
        EXPECT_GT(fit.far, n) << round;
        EXPECT_LE(fit.far, f) << round;
        warped += fit.uniform ? 0 : 1;
        ExpectFitsTheMap(cam, proj, fit, n, -10);
    }
    // Without this the loop would also pass if each round fell back to the uniform fit.
    EXPECT_GT(warped, 20);
}

TEST(DspShadowProjection, NoWarpLeavesTheFirstFit) {
    // With e = 1 the warp is the identity and the refit finds nothing to change: M = M0 (y possibly mirrored
    // for the handedness).
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1, 1);
    int unwarped = 0;
    for (int round = 0; round < 5000 && unwarped < 10; ++round) {
        const CMatMatrix43 cam = ShadowTestCamera({0, 20 + std::fabs(u(rng)) * 200, 0},
                                                  {u(rng), -0.05f - std::fabs(u(rng)) * 0.6f, u(rng)});
        const float f = 100 + std::fabs(u(rng)) * 900;
        const CMatVector3 light = CMatVector3(u(rng), 0.1f + std::fabs(u(rng)), u(rng)).GetNormalized();
        const SDspShadowFit fit = DspFitShadowProjection(cam, ShadowTestProjection(1, f), light, 1, f, 0);
        // A uniform fit can report a warp of 1 too, so the flag has to be tested as well.
        if (fit.uniform || fit.warp != 1.0f) continue;
        ++unwarped;
        // The tolerance follows the largest entry, because the size of the entries depends on the
        // scene.
        float scale = 0.0f;
        for (const auto& row : fit.unwarped.m)
            for (float v : row) scale = std::max(scale, std::fabs(v));
        // Mirroring y flips the whole of column 1, so the sign of one entry tells what to expect
        // in all four rows.
        const float sign = (fit.light.m[0][1] > 0) == (fit.unwarped.m[0][1] > 0) ? 1.0f : -1.0f;
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(fit.light.m[r][c], fit.unwarped.m[r][c] * (c == 1 ? sign : 1.0f), 1e-4f * scale)
                    << round << " " << r << "," << c;
    }
    EXPECT_GE(unwarped, 10);
}

TEST(DspShadowProjection, FarShorteningStopsBeforeTheNearDistance) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-1, 1);
    int shortened = 0;
    for (int round = 0; round < 2000; ++round) {
        const CMatMatrix43 cam = ShadowTestCamera({0, 5 + std::fabs(u(rng)) * 300, 0}, {u(rng), -std::fabs(u(rng)) * 0.7f, u(rng)});
        // With n = 10, odd rounds put the far distance between 10.1 and 12.1, even rounds between
        // 11 and 2011.
        const float n = 1.0f + std::fabs(u(rng)) * 50;
        // Every other case has a far distance close to the near one, where shortening soon hits the limit.
        const float f = round % 2 ? n * (1.01f + std::fabs(u(rng)) * 0.2f) : n + 1 + std::fabs(u(rng)) * 2000;
        // The light may even come from below here, so only the far distance is checked, not
        // fit.valid.
        const CMatVector3 light = CMatVector3(u(rng), u(rng), u(rng)).GetNormalized();
        const SDspShadowFit fit = DspFitShadowProjection(cam, ShadowTestProjection(n, f), light, n, f, 0);
        EXPECT_GT(fit.far, n) << round;
        EXPECT_LE(fit.far, f) << round;
        shortened += fit.far < f ? 1 : 0;
    }
    EXPECT_GT(shortened, 20);
}

TEST(DspShadowProjection, LightAlongTheVerticalUsesTheSideAxis) {
    const CMatMatrix43 cam = ShadowTestCamera({0, 100, 0}, {0, -0.3f, 1});
    // This light is parallel to the y axis, so a cross product of the two is zero and cannot
    // supply a second axis.
    const SDspShadowFit fit = DspFitShadowProjection(cam, ShadowTestProjection(1, 500), {0, 1, 0}, 1, 500, 0);
    EXPECT_TRUE(fit.valid);
    ExpectFitsTheMap(cam, ShadowTestProjection(1, 500), fit, 1, 0);
}

TEST(DspShadowProjection, ViewProjectionMirrorsYAndPutsDepthNearOne) {
    CMatMatrix44 m;  // identity light space
    const CMatMatrix44 pr = DspShadowViewProjection(m);
    for (float z : {-1.0f, 0.0f, 1.0f}) {
        const CMatVector4 q = pr.Transform(CMatVector4(0.5f, 0.25f, z, 1));
        EXPECT_EQ(q.x, 0.5f);
        EXPECT_EQ(q.y, -0.25f);
        // z = -1 gives 30/32 = 0.9375 and z = 1 gives 1, so the cube takes the last sixteenth of
        // the depth range.
        EXPECT_NEAR(q.z / q.w, (z + 31.0f) / 32.0f, 1e-7f);
    }
    const CMatMatrix44 t = DspShadowTextureMatrix(m);
    // x = -1 lands on the low edge and y = 1 on the high one: unlike the view projection, the
    // texture matrix does not mirror y.
    const CMatVector4 corner = TexCoords(CMatVector3(-1, 1, 0), t);
    EXPECT_NEAR(corner.x / corner.w, 1.0f / 1024, 1e-7f);
    EXPECT_NEAR(corner.y / corner.w, 1023.0f / 1024, 1e-7f);
}
