/*
 * Checks a view frustum built by default, from eye and target, and from a replaced projection: its
 * corners, its planes and the measures derived from them. Classification answers 0 for inside, 1
 * for crossing or touching a plane and 2 for outside. The default clip box gives exact values,
 * while perspective results are compared within a tolerance. Corners 0 to 3 belong to the near
 * plane and 4 to 7 to the far one.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "GeoAABox.h"
#include "GeoFrustum.h"
#include "GeoOBBox.h"

namespace {
void ExpectNear(const CMatVector3& a, const CMatVector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}
}  // namespace

TEST(GeoFrustum, IdentityIsTheOrthographicClipBox) {
    const CGeoFrustum f;
    const CMatVector3 corners[8] = {{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0},
                                    {-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}};
    CMatVector3 out[8];
    f.GetCorners(out);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(out[i], corners[i]) << i;
    const CMatVector4 planes[6] = {{0, 0, 1, 0}, {0, 0, -1, 1}, {-1, 0, 0, 1}, {1, 0, 0, 1}, {0, -1, 0, 1}, {0, 1, 0, 1}};
    // The code has bit 4 for x, 2 for y and 1 for z, set when the normal's component is not
    // negative. (0, 0, −1) gives 6 and (−1, 0, 0) gives 3, while zeros count as positive.
    const int codes[6] = {7, 6, 3, 7, 5, 7};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(f.GetPlane(i), planes[i]) << i;
        EXPECT_EQ(f.GetSignCode(i), codes[i]) << i;
    }
    EXPECT_TRUE(f.IsOrthographic());
    EXPECT_EQ(f.GetAngle(), 0.0f);
    EXPECT_EQ(f.GetAspect(), 1.0f);
    // Parallel edges meet in no eye point, so the centre of the box stands in. Near and far are
    // measured from there, which makes both 0.5.
    EXPECT_EQ(f.GetPoint(), CMatVector3(0, 0, 0.5f));
    EXPECT_EQ(f.GetNear(), 0.5f);
    EXPECT_EQ(f.GetFar(), 0.5f);
    EXPECT_EQ(f.GetViewDirection(), CMatVector3(0, 0, 1));
    EXPECT_EQ(f.GetUpDirection(), CMatVector3(0, 1, 0));
    EXPECT_EQ(f.GetRightDirection(), CMatVector3(1, 0, 0));
}

TEST(GeoFrustum, ClassifyBoxAgainstTheSixPlanes) {
    const CGeoFrustum f;
    // Touching a plane gives 1 from either side, so a box must be strictly inside all six planes
    // to get 0. CGeoConvexBody differs here and calls a box that touches from inside Inside.
    struct Case {
        CGeoAABox box;
        int expected;
    } cases[] = {
        {{-0.5f, -0.5f, 0.2f, 0.5f, 0.5f, 0.8f}, 0},
        {{-0.5f, -0.5f, -1, 0.5f, 0.5f, 0}, 1},  // farthest corner on the near plane: 1, not 2
        {{-0.5f, -0.5f, -1, 0.5f, 0.5f, -0.1f}, 2},
        {{0.5f, -0.5f, 0.2f, 1.5f, 0.5f, 0.8f}, 1},
        {{1.1f, -0.5f, 0.2f, 1.5f, 0.5f, 0.8f}, 2},
        {{-0.5f, 1.0f, 0.2f, 0.5f, 2.0f, 0.8f}, 1},
        {{-2, -2, -2, 2, 2, 2}, 1},
        {{-1, -1, 0, 1, 1, 1}, 1},  // the frustum itself: every plane touches
    };
    for (const auto& c : cases) EXPECT_EQ(f.ClassifyBox(c.box), c.expected) << c.box.min.x << "," << c.box.min.z;

    struct OCase {
        CGeoOBBox box;
        int expected;
    } ocases[] = {
        {CGeoOBBox::FromAABox({-0.2f, -0.2f, 0.3f, 0.2f, 0.2f, 0.7f}), 0},
        {CGeoOBBox::FromAABox({0.8f, -0.2f, 0.3f, 1.2f, 0.2f, 0.7f}), 1},
        {CGeoOBBox::FromAABox({1.2f, -0.2f, 0.3f, 1.6f, 0.2f, 0.7f}), 2},
        {CGeoOBBox::FromAABox({-0.2f, -0.2f, 1.3f, 0.2f, 0.2f, 1.7f}), 2},
    };
    for (const auto& c : ocases) EXPECT_EQ(f.ClassifyOBBox(c.box), c.expected) << c.box.axes.t.x;
}

TEST(GeoFrustum, PerspectiveFromEyeAndTarget) {
    const CMatVector3 eye(1, 2, 3);
    // The target sets just the direction: it is 7 units ahead, yet near and far stay 0.5 and 100
    // from the eye.
    const CGeoFrustum f(0.5f, 100.0f, eye, {1, 2, 10}, {0, 1, 0}, 1.2f, 1.5f);
    EXPECT_FALSE(f.IsOrthographic());
    ExpectNear(f.GetPoint(), eye);
    EXPECT_NEAR(f.GetNear(), 0.5f, 1e-4f);
    // The tolerance is wider than for the near distance, as rounding weighs more on a far plane
    // 200 times as distant.
    EXPECT_NEAR(f.GetFar(), 100.0f, 1e-2f);
    EXPECT_NEAR(f.GetAngle(), 1.2f, 1e-4f);
    EXPECT_NEAR(f.GetAspect(), 1.5f, 1e-4f);
    ExpectNear(f.GetViewDirection(), {0, 0, 1});
    ExpectNear(f.GetUpDirection(), {0, 1, 0});
    ExpectNear(f.GetRightDirection(), {1, 0, 0});
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(f.GetPlane(i).GetVector3().Length(), 1.0f, 1e-5f);

    // The eye is at z = 3, so the near plane lies at 3.5 and the far one at 103. The box from 2 to
    // 4 crosses the first and the one from 90 to 110 the second.
    struct Case {
        CGeoAABox box;
        int expected;
    } cases[] = {
        {{0, 1, 12, 2, 3, 14}, 0},         {{0, 1, -5, 2, 3, -1}, 2},     {{0, 1, 2, 2, 3, 4}, 1},
        {{0, 1, 150, 2, 3, 160}, 2},       {{0, 1, 90, 2, 3, 110}, 1},    {{40, 1, 10, 42, 3, 12}, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(f.ClassifyBox(c.box), c.expected) << c.box.min.x << "," << c.box.min.z;

    const CGeoFrustum turned(1, 50, {0, 0, 0}, {3, 0, 3}, {0, 1, 0}, 0.9f, 1.0f);
    ExpectNear(turned.GetViewDirection(), CMatVector3(1, 0, 1).GetNormalized());
    // Right is up × view: (0, 1, 0) × (1, 0, 1) = (1, 0, −1). Swapping the operands would mirror
    // it.
    ExpectNear(turned.GetRightDirection(), CMatVector3(1, 0, -1).GetNormalized());
    EXPECT_EQ(turned.ClassifyBox({9, -1, 9, 11, 1, 11}), 0);
    EXPECT_EQ(turned.ClassifyBox({-11, -1, -11, -9, 1, -9}), 2);
}

TEST(GeoFrustum, AdjustProjectionMovesOnlyTheFarPlane) {
    CGeoFrustum f(0.5f, 100.0f, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, 1.0f);
    // Corner 2 is on the near plane and corner 6 is its partner on the far plane, so the first
    // must stay put while the second moves to z = 40.
    const CMatVector3 nearCorner = f.GetCorner(2);
    f.AdjustProjection(40.0f);
    EXPECT_NEAR(f.GetFar(), 40.0f, 1e-3f);
    EXPECT_NEAR(f.GetNear(), 0.5f, 1e-5f);
    ExpectNear(f.GetCorner(2), nearCorner, 1e-5f);
    EXPECT_NEAR(f.GetCorner(6).z, 40.0f, 1e-3f);
    EXPECT_EQ(f.ClassifyBox({-1, -1, 45, 1, 1, 50}), 2);
    EXPECT_EQ(f.ClassifyBox({-1, -1, 30, 1, 1, 35}), 0);
    // Same as building it with that far distance.
    const CGeoFrustum g(0.5f, 40.0f, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f, 1.0f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(f.GetMatrix().m[r][c], g.GetMatrix().m[r][c], 1e-5f);

    // Replacing a perspective matrix by the default one must derive everything anew, so that no
    // distance, eye point or plane of the old projection remains.
    f.SetProjection(CMatMatrix44());
    const CGeoFrustum identity;
    EXPECT_EQ(f.GetFar(), identity.GetFar());
    EXPECT_EQ(f.GetPoint(), identity.GetPoint());
    EXPECT_EQ(f.GetPlane(CGeoFrustum::Far), identity.GetPlane(CGeoFrustum::Far));
}
