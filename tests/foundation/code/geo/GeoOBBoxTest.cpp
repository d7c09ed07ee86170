#include <gtest/gtest.h>

#include <cmath>

#include "GeoAABox.h"
#include "GeoOBBox.h"
#include "GeoRay.h"

namespace {
// A box of the given half extents turned by `angle` about y, centred at c.
CGeoOBBox Box(const CMatVector3& c, const CMatVector3& half, float angle = 0.0f) {
    const float co = std::cos(angle), si = std::sin(angle);
    CGeoOBBox b;
    b.axes.SetRows(CMatVector3(co, 0, -si) * half.x, CMatVector3(0, 1, 0) * half.y, CMatVector3(si, 0, co) * half.z);
    b.axes.t = c;
    return b;
}
constexpr float kQuarterPi = 0.78539819f;
}  // namespace

TEST(GeoOBBox, FromAABoxAndCornerNumbering) {
    const CGeoOBBox b = CGeoOBBox::FromAABox(CGeoAABox(0, 2, 4, 2, 6, 10));
    EXPECT_EQ(b.GetCenter(), CMatVector3(1, 4, 7));
    EXPECT_EQ(b.axes.GetRow(0), CMatVector3(1, 0, 0));
    EXPECT_EQ(b.axes.GetRow(1), CMatVector3(0, 2, 0));
    EXPECT_EQ(b.axes.GetRow(2), CMatVector3(0, 0, 3));
    const auto c = b.GetCorners();
    EXPECT_EQ(c[0], CMatVector3(0, 2, 4));
    EXPECT_EQ(c[1], CMatVector3(2, 2, 4));   // bit 0: + row 0
    EXPECT_EQ(c[2], CMatVector3(0, 6, 4));   // bit 1: + row 1
    EXPECT_EQ(c[4], CMatVector3(0, 2, 10));  // bit 2: + row 2
    EXPECT_EQ(c[7], CMatVector3(2, 6, 10));
}

TEST(GeoOBBox, OverlapsAndClassifyBySeparatingAxes) {
    const CGeoOBBox a = Box({0, 0, 0}, {1, 1, 1});
    struct Case {
        CGeoOBBox b;
        bool overlaps;
        int classify;
    } cases[] = {
        {Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}), true, 0},
        {Box({0, 0, 0}, {0.5f, 0.5f, 0.5f}, kQuarterPi), true, 0},   // turned, still inside (0.5·√2 < 1)
        {Box({0, 0, 0}, {0.8f, 0.5f, 0.8f}, kQuarterPi), true, 1},   // turned corners poke out
        {Box({1.5f, 0, 0}, {1, 1, 1}), true, 1},
        {Box({2.5f, 0, 0}, {1, 1, 1}), false, 2},
        {Box({0, 3, 0}, {1, 1, 1}, 0.3f), false, 2},
        // Axis-aligned bounds would overlap, the turned box's own face axis separates.
        {Box({2.2f, 0, 2.2f}, {1, 1, 1}, kQuarterPi), false, 2},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(a.Overlaps(c.b), c.overlaps) << c.b.axes.t.x << "," << c.b.axes.t.z;
        EXPECT_EQ(a.Classify(c.b), c.classify) << c.b.axes.t.x << "," << c.b.axes.t.z;
    }
    // Itself is contained under the non-strict rule of oriented boxes (ra < u + rb fails on equality).
    EXPECT_EQ(a.Classify(a), 0);
    EXPECT_EQ(a.Classify(CGeoAABox(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f)), 0);
    EXPECT_EQ(a.Classify(CGeoAABox(0, 0, 0, 3, 3, 3)), 1);
    EXPECT_EQ(a.Classify(CGeoAABox(5, 0, 0, 6, 1, 1)), 2);
}

TEST(GeoOBBox, IntersectSegmentFillsTheExtentBeforeTheOtherAxes) {
    const CGeoOBBox box = Box({0, 0, 0}, {1, 1, 1});
    struct Case {
        CGeoRay segment;
        CGeoOBBoxSegmentHit expected;
    } cases[] = {
        // Through the box along x: the box spans fractions 1/3 to 2/3 of the segment.
        {{{-3, 0, 0}, {6, 0, 0}}, {1, 3, 6, 9}},
        {{{3, 0.5f, 0}, {-6, 0, 0}}, {1, 3, 6, 9}},
        // Passing above: the segment's own axis overlaps (values written), the y row separates.
        {{{-3, 2, 0}, {6, 0, 0}}, {0, 3, 6, 9}},
        // Ending before the box: nothing written.
        {{{-10, 0, 0}, {5, 0, 0}}, {0, 0, 0, 0}},
        // Passing the corner (1, y, 1) diagonally: only the cross axis h × y separates.
        {{{-1, 0, 3.5f}, {5, 0, -5}}, {0, 3.125f, 8.125f, 12.5f}},
    };
    for (const auto& c : cases) {
        const CGeoOBBoxSegmentHit r = box.IntersectSegment(c.segment);
        EXPECT_EQ(r.hit, c.expected.hit) << c.segment.origin.y;
        if (c.expected.denominator != 0.0f) {
            EXPECT_FLOAT_EQ(r.entry, c.expected.entry);
            EXPECT_FLOAT_EQ(r.exit, c.expected.exit);
            EXPECT_FLOAT_EQ(r.denominator, c.expected.denominator);
        }
    }
    const CGeoOBBoxSegmentHit far = box.IntersectSegment({{-10, 0, 0}, {5, 0, 0}});
    EXPECT_EQ(far.denominator, 0.0f);
    // A turned box: the entry fraction is where the segment meets the box's extent along the segment.
    const CGeoOBBox turned = Box({0, 0, 0}, {1, 1, 1}, kQuarterPi);
    const CGeoOBBoxSegmentHit t = turned.IntersectSegment({{-4, 0, 0}, {8, 0, 0}});
    EXPECT_EQ(t.hit, 1);
    EXPECT_NEAR(t.entry / t.denominator, (4 - std::sqrt(2.0f)) / 8, 1e-6f);
    EXPECT_NEAR(t.exit / t.denominator, (4 + std::sqrt(2.0f)) / 8, 1e-6f);
}

TEST(GeoOBBox, SweepGivesTheContactIntervalAlongTheMotion) {
    const CGeoOBBox a = Box({0, 0, 0}, {1, 1, 1});
    const CGeoOBBox b = Box({5, 0, 0}, {1, 1, 1});
    CGeoOBBoxSweep s;
    ASSERT_TRUE(a.Sweep(b, {-10, 0, 0}, s));  // b moves onto a: contact while 5 − 10t is within ±2
    EXPECT_FLOAT_EQ(s.entry / s.entryDenominator, 0.3f);
    EXPECT_FLOAT_EQ(s.exit / s.exitDenominator, 0.7f);
    // The interval covers the whole line of motion: moving away meets a only before the start...
    ASSERT_TRUE(a.Sweep(b, {10, 0, 0}, s));
    EXPECT_FLOAT_EQ(s.entry / s.entryDenominator, -0.7f);
    EXPECT_FLOAT_EQ(s.exit / s.exitDenominator, -0.3f);
    // ...and stopping short only after the end.
    ASSERT_TRUE(a.Sweep(b, {-2, 0, 0}, s));
    EXPECT_FLOAT_EQ(s.entry / s.entryDenominator, 1.5f);
    EXPECT_FALSE(a.Sweep(b, {-10, 0, 10}, s));   // passing beside it
    ASSERT_TRUE(a.Sweep(b, {-10, 0, 1}, s));     // grazing past still meets it
    EXPECT_LT(s.entry / s.entryDenominator, s.exit / s.exitDenominator);
    const CGeoOBBox touching = Box({1.5f, 0, 0}, {1, 1, 1});
    ASSERT_TRUE(a.Sweep(touching, {4, 0, 0}, s));  // already overlapping at t = 0
    EXPECT_LT(s.entry / s.entryDenominator, 0.0f);
    EXPECT_GT(s.exit / s.exitDenominator, 0.0f);
}
