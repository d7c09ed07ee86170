#include <gtest/gtest.h>

#include <cmath>

#include "GeoRay.h"

namespace {
// Two triangles of the plane y = 0 over [0, 2] × [0, 2], facing up (hit by rays going down), then one at
// y = −1 below them. Vertices of 16 bytes.
struct Vertex {
    float x, y, z, w;
};
const Vertex kVertices[] = {{0, 0, 0, 0}, {0, 0, 2, 0}, {2, 0, 2, 0}, {2, 0, 0, 0},
                            {0, -1, 0, 0}, {0, -1, 4, 0}, {4, -1, 4, 0}};
const uint16_t kIndices[] = {0, 1, 2, 2, 3, 0, 4, 5, 6};

CGeoRayHit Cast(const CMatVector3& o, const CMatVector3& d, float tolerance = 1.0f, bool twoSided = false,
                uint32_t count = 3) {
    return CGeoRay(o, d).IntersectTriangles(tolerance, kVertices, sizeof(Vertex), kIndices, count, twoSided);
}
}  // namespace

TEST(GeoRay, DefaultsPointAlongX) {
    EXPECT_EQ(CGeoRay().origin, CMatVector3(0, 0, 0));
    EXPECT_EQ(CGeoRay().direction, CMatVector3(1, 0, 0));
    EXPECT_EQ(CGeoRay2().origin, CMatVector2(0, 0));
    EXPECT_EQ(CGeoRay2().direction, CMatVector2(1, 0));
    const CGeoSegment2 s;
    EXPECT_EQ(s.direction, CMatVector2(1, 0));
    EXPECT_EQ(s.halfLength, 0.0f);
}

TEST(GeoRay, SegmentFromTwoPoints) {
    struct Case {
        CMatVector2 p, q, centre, direction;
        float half;
    } cases[] = {
        {{0, 0}, {4, 0}, {2, 0}, {1, 0}, 2},
        {{1, 1}, {1, -3}, {1, -1}, {0, -1}, 2},
        {{-1, -1}, {2, 3}, {0.5f, 1}, {0.6f, 0.8f}, 2.5f},
        {{3, 3}, {3, 3}, {3, 3}, {1, 0}, 0},  // equal points: no length, the default direction
    };
    for (const auto& c : cases) {
        const CGeoSegment2 s = CGeoSegment2::FromPoints(c.p, c.q);
        EXPECT_EQ(s.centre, c.centre);
        EXPECT_FLOAT_EQ(s.direction.x, c.direction.x);
        EXPECT_FLOAT_EQ(s.direction.y, c.direction.y);
        EXPECT_FLOAT_EQ(s.halfLength, c.half);
    }
}

TEST(GeoRay, ExactTriangleTestTakesTheNearestHitOnTheSegment) {
    struct Case {
        CMatVector3 o, d;
        int hit;
        float t;  // numerator / denominator of a hit
    } cases[] = {
        {{0.5f, 3, 1.5f}, {0, -4, 0}, 1, 0.75f},    // first triangle
        {{1.5f, 3, 0.5f}, {0, -4, 0}, 1, 0.75f},    // second triangle
        {{2.5f, 3, 3.5f}, {0, -4, 0}, 1, 1.0f},     // past the upper pair: the lower triangle at t = 1
        {{2.5f, 3, 3.5f}, {0, -3.9f, 0}, 0, 0},     // the segment ends just above it
        {{0.5f, 3, 1.5f}, {0, -8, 0}, 1, 0.375f},   // both layers below: the nearer wins
        {{0.5f, -3, 1.5f}, {0, 8, 0}, 0, 0},        // from below: back faces
        {{0.5f, 3, 1.5f}, {0, 4, 0}, 0, 0},         // pointing away
        {{5, 3, 1}, {0, -8, 0}, 0, 0},              // beside everything
        {{-0.5f, 1, 1.5f}, {2, -2, 0}, 1, 0.5f},    // slanted
    };
    for (const auto& c : cases) {
        const CGeoRayHit r = Cast(c.o, c.d);
        EXPECT_EQ(r.hit, c.hit) << c.o.x << "," << c.o.y << "," << c.o.z;
        if (c.hit) {
            EXPECT_FLOAT_EQ(r.numerator / r.denominator, c.t);
            EXPECT_GT(r.denominator, 0.0f);
        } else {
            EXPECT_EQ(r.numerator, 1.0f);
            EXPECT_EQ(r.denominator, 0.0f);
        }
    }
}

TEST(GeoRay, TwoSidedStrideAndCount) {
    const CGeoRayHit below = Cast({0.5f, -3, 1.5f}, {0, 8, 0}, 1.0f, true);
    ASSERT_EQ(below.hit, 1);
    EXPECT_FLOAT_EQ(below.numerator / below.denominator, 0.25f);  // the lower layer, met first from below
    const CGeoRayHit upperOnly = Cast({0.5f, 3, 1.5f}, {0, -8, 0}, 1.0f, false, 2);
    EXPECT_FLOAT_EQ(upperOnly.numerator / upperOnly.denominator, 0.375f);
    EXPECT_EQ(Cast({2.5f, 3, 3.5f}, {0, -8, 0}, 1.0f, false, 2).hit, 0);  // the lower triangle is not counted

    const float packed[] = {0, 0, 0, 0, 0, 2, 2, 0, 2};  // stride 0 means 12 bytes
    const uint16_t idx[] = {0, 1, 2};
    const CGeoRayHit r = CGeoRay({0.5f, 1, 1.5f}, {0, -2, 0}).IntersectTriangles(1.0f, packed, 0, idx, 1);
    EXPECT_EQ(r.hit, 1);
    EXPECT_FLOAT_EQ(r.numerator / r.denominator, 0.5f);
}

TEST(GeoRay, ConeToleranceCatchesNearMisses) {
    // Just beyond the edge z = 2 of the upper pair (0.95° off it): a miss for the exact test.
    const CMatVector3 o(1, 3, 2.05f), d(0, -4, 0);
    EXPECT_EQ(Cast(o, d, 1.0f, false, 2).hit, 0);
    const CGeoRayHit cone = Cast(o, d, 0.99f, false, 2);  // half-angle about 5.7°
    ASSERT_EQ(cone.hit, 1);
    EXPECT_FLOAT_EQ(cone.numerator / cone.denominator, 0.75f);
    // A narrow cone (0.18°) still misses, and triangles behind the origin are skipped.
    EXPECT_EQ(Cast(o, d, 0.99999f, false, 2).hit, 0);
    EXPECT_EQ(Cast({1, -3, 1}, {0, -4, 0}, 0.5f, false, 2).hit, 0);
    // A triangle wholly inside the cone counts at its farthest corner.
    const CGeoRayHit wide = Cast({1, 3, 1}, {0, -4, 0}, 0.1f, false, 2);
    ASSERT_EQ(wide.hit, 1);
    EXPECT_FLOAT_EQ(wide.numerator / wide.denominator, 0.75f);
}
