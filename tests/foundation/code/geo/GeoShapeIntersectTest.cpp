#include <gtest/gtest.h>

#include <cmath>

#include "GeoAABox.h"
#include "GeoCylinder.h"
#include "GeoFrustum.h"
#include "GeoShapeIntersect.h"
#include "GeoSphere.h"
#include "MatVector4.h"

// Ray tests against spheres and planes, and the culling tests of boxes. The ray/box test has its table in
// the entity quad-tree tests, which use it.

TEST(GeoShapeIntersect, RayAgainstSphere) {
    const CGeoSphere sphere(1.0f, {5, 0, 0});
    struct Case {
        const char* what;
        CGeoRay ray;
        int hit;
        float parameter;  // numerator / denominator
    };
    const Case cases[] = {
        {"head on", {{0, 0, 0}, {10, 0, 0}}, 1, 0.4f},
        {"from inside: parameter 0, never 0 / 0", {{5, 0.5f, 0}, {1, 0, 0}}, 1, 0.0f},
        {"on the surface counts as inside", {{4, 0, 0}, {-1, 0, 0}}, 1, 0.0f},
        {"the nearer root may lie behind the origin", {{8, 0, 0}, {1, 0, 0}}, 1, -4.0f},
        {"missing to the side", {{0, 2, 0}, {10, 0, 0}}, 0, 0.0f},
    };
    for (const Case& c : cases) {
        const CGeoRayHit h = IntersectRaySphere(c.ray, sphere);
        EXPECT_EQ(h.hit, c.hit) << c.what;
        if (!c.hit) {
            EXPECT_EQ(h.numerator, 0.0f) << c.what;
            EXPECT_EQ(h.denominator, 0.0f) << c.what;
            continue;
        }
        ASSERT_NE(h.denominator, 0.0f) << c.what;
        EXPECT_NEAR(h.numerator / h.denominator, c.parameter, 1e-5f) << c.what;
    }
    const CGeoRayHit inside = IntersectRaySphere({{5, 0, 0}, {1, 0, 0}}, sphere);
    EXPECT_EQ(inside.numerator, 0.0f);
    EXPECT_EQ(inside.denominator, 1.0f);
}

TEST(GeoShapeIntersect, RayAgainstPlane) {
    const CMatVector4 ground(0, 1, 0, -2);  // y = 2
    struct Case {
        const char* what;
        CGeoRay ray;
        int hit;
        float numerator, denominator;
    };
    const Case cases[] = {
        {"down onto it", {{0, 6, 0}, {0, -8, 0}}, 1, -4.0f, -8.0f},
        {"away from it", {{0, 6, 0}, {0, 8, 0}}, 0, -4.0f, 8.0f},
        // Parallel: no division by zero; a hit at parameter 0 when the origin is not in front.
        {"parallel above", {{0, 6, 0}, {1, 0, 0}}, 1, 0.0f, 1.0f},
        {"parallel below", {{0, 0, 0}, {1, 0, 0}}, 0, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        const CGeoRayHit h = IntersectRayPlane(c.ray, ground);
        EXPECT_EQ(h.hit, c.hit) << c.what;
        EXPECT_FLOAT_EQ(h.numerator, c.numerator) << c.what;
        EXPECT_FLOAT_EQ(h.denominator, c.denominator) << c.what;
    }
}

TEST(GeoShapeIntersect, BoxCullingTests) {
    const CGeoAABox box(0, 0, 0, 2, 2, 2);
    // Corner selection and the sign of the plane side.
    const CMatVector4 xAbove1(1, 0, 0, -1);  // x > 1 in front
    EXPECT_EQ(ClassifyBoxCorner(box, 4, xAbove1), 1);
    EXPECT_EQ(ClassifyBoxCorner(box, 3, xAbove1), 2);
    EXPECT_EQ(ClassifyBoxCorner(CGeoAABox(1, 0, 0, 2, 1, 1), 0, xAbove1), 0);
    EXPECT_EQ(ClassifyBoxCorner(box, 8, xAbove1), 2);

    EXPECT_TRUE(IntersectBoxBox(box, CGeoAABox(2, 2, 2, 3, 3, 3)));
    EXPECT_FALSE(IntersectBoxBox(box, CGeoAABox(2.01f, 0, 0, 3, 1, 1)));

    // The per-axis sphere test accepts a sphere off the corner that misses the box.
    EXPECT_TRUE(IntersectSphereBox(CGeoSphere(1.0f, {2.9f, 2.9f, 2.9f}), box));
    EXPECT_FALSE(IntersectSphereBox(CGeoSphere(1.0f, {3.1f, 1, 1}), box));

    // Cylinder: the top touching the box's bottom or the side touching its minimum does not count.
    struct Cyl {
        CGeoCylinder c;
        bool result;
    };
    const Cyl cylinders[] = {{{1, 1, 1, 0.5f, 1}, true},  {{1, -1, 1, 0.5f, 1}, false}, {{-0.5f, 0, 1, 0.5f, 1}, false},
                             {{2.5f, 0, 1, 0.5f, 1}, true}, {{1, 2.5f, 1, 0.5f, 1}, false}};
    for (const Cyl& c : cylinders) EXPECT_EQ(IntersectCylinderBox(c.c, box), c.result) << c.c.x << " " << c.c.y;

    // Frustum: the box in front of the eye is kept, one behind is not.
    const CGeoFrustum frustum(1.0f, 100.0f, {0, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.5f, 1.0f);
    EXPECT_TRUE(IntersectFrustumBox(frustum, CGeoAABox(-1, -1, 10, 1, 1, 12)));
    EXPECT_FALSE(IntersectFrustumBox(frustum, CGeoAABox(-1, -1, -12, 1, 1, -10)));
    EXPECT_FALSE(IntersectFrustumBox(frustum, CGeoAABox(-1, -1, 200, 1, 1, 210)));
}
