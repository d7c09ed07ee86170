#include <gtest/gtest.h>

#include <cmath>

#include "DrwVolumes.h"
#include "GeoAABox.h"
#include "GeoCylinder.h"
#include "GeoPlaneSet.h"
#include "GeoSphere.h"
#include "MatMatrix43.h"
#include "MatVector4.h"
#include "TestMessageBox.h"

TEST(GeoAABox, MaximumBelowMinimumIsReportedAndKept) {
    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
    const CGeoAABox ok(0, 0, 0, 0, 0, 0);  // a point box is fine
    EXPECT_TRUE(boxes.Requests().empty());
    const CGeoAABox bad(1, 0, 0, 0, 1, 1.5f);
    ASSERT_EQ(boxes.Requests().size(), 1u);
    const std::string& text = boxes.Requests()[0].text;
    EXPECT_NE(text.find("Message: CGeoAABox::CGeoAABox[2]: Maximum is smaller than minimum "
                        "(1.000000,0.000000,0.000000) - (0.000000,1.000000,1.500000)"),
              std::string::npos)
        << text;
    EXPECT_EQ(bad.min, CMatVector3(1, 0, 0));
    EXPECT_EQ(bad.max, CMatVector3(0, 1, 1.5f));
    const CGeoAABox badZ(CMatVector3(0, 0, 2), CMatVector3(1, 1, 1));
    EXPECT_EQ(boxes.Requests().size(), 2u);
    const CGeoAABox badY(0, 0, 0, 1, -1, 1);
    ASSERT_EQ(boxes.Requests().size(), 3u);
    EXPECT_NE(boxes.Requests()[2].text.find("(0.000000,0.000000,0.000000) - (1.000000,-1.000000,1.000000)"),
              std::string::npos)
        << boxes.Requests()[2].text;
    EXPECT_EQ(badY.max, CMatVector3(1, -1, 1));
}

TEST(GeoAABox, ClassifyIsStrictAboutContainment) {
    const CGeoAABox a(0, 0, 0, 10, 10, 10);
    struct Case {
        CGeoAABox b;
        int expected;
    } cases[] = {
        {a, 1},                                // itself: containment is strict
        {{1, 1, 1, 9, 9, 9}, 0},               // strictly inside
        {{0, 1, 1, 9, 9, 9}, 1},               // touching the inside of one face
        {{10, 0, 0, 20, 10, 10}, 1},           // sharing only a face
        {{10.5f, 0, 0, 20, 10, 10}, 2},        // apart on x
        {{1, 1, -5, 9, 9, -0.001f}, 2},        // apart on z
        {{5, 5, 5, 15, 15, 15}, 1},            // overlapping
        {{-1, -1, -1, 11, 11, 11}, 1},         // containing a
    };
    for (const auto& c : cases) EXPECT_EQ(a.Classify(c.b), c.expected) << c.b.min.x << " " << c.b.max.x;
}

TEST(GeoAABox, GrowCornersAndTransform) {
    CGeoAABox box(0, 0, 0, 1, 2, 3);
    box.AddPoint({-1, 5, 1});
    EXPECT_EQ(box, CGeoAABox(-1, 0, 0, 1, 5, 3));
    box.Add(CGeoAABox(0, -2, 0, 4, 0, 0.5f));
    EXPECT_EQ(box, CGeoAABox(-1, -2, 0, 4, 5, 3));
    EXPECT_EQ(box.GetCenter(), CMatVector3(1.5f, 1.5f, 1.5f));

    const auto c = CGeoAABox(1, 2, 3, 4, 5, 6).GetCorners();
    const CMatVector3 expected[8] = {{1, 2, 3}, {1, 5, 3}, {4, 5, 3}, {4, 2, 3},
                                     {1, 2, 6}, {1, 5, 6}, {4, 5, 6}, {4, 2, 6}};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(c[size_t(i)], expected[i]) << i;

    CMatMatrix43 turn;  // a quarter turn about y: x → −z, z → x
    turn.SetRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    turn.t = {10, 0, 0};
    const CGeoAABox moved = CGeoAABox(1, 2, 3, 4, 5, 6).Transform(turn);
    EXPECT_EQ(moved, CGeoAABox(13, 2, -4, 16, 5, -1));

    const CGeoSphere s(CGeoAABox(0, 0, 0, 2, 4, 4));
    EXPECT_EQ(s.centre, CMatVector3(1, 2, 2));
    EXPECT_EQ(s.radius, 3.0f);
    EXPECT_EQ(CGeoSphere().radius, 1.0f);

    // The cube [−1, 1]³ mapped onto the box.
    const CMatMatrix43 f = CMatMatrix43::FromBox(CGeoAABox(1, 2, 3, 4, 5, 6), CMatMatrix43());
    EXPECT_EQ(f.TransformPoint({1, 1, 1}), CMatVector3(4, 5, 6));
    EXPECT_EQ(f.TransformPoint({-1, -1, -1}), CMatVector3(1, 2, 3));
}

// The bounds of the eight corners, each transformed on its own.
CGeoAABox GeoShapesCornerBounds(const CGeoAABox& box, const CMatMatrix43& t) {
    const auto corners = box.GetCorners();
    CGeoAABox r;
    r.min = r.max = t.TransformPoint(corners[0]);
    for (size_t i = 1; i < 8; ++i) r.AddPoint(t.TransformPoint(corners[i]));
    return r;
}

TEST(GeoAABox, TransformGivesExactlyTheBoundsOfTheTransformedCorners) {
    CMatMatrix43 turned;
    turned.RotateAxis({0.3f, 1.0f, -0.7f}, 0.9f);
    turned.t = {1e3f, -0.1f, 7.3f};
    CMatMatrix43 mirrored;  // scaled, mirrored in x, sheared
    mirrored.SetRows({-2.5f, 0.1f, 0.0f}, {0.3f, 1.7f, -0.2f}, {0.0f, 0.4f, 0.33f});
    mirrored.t = {-3.1f, 2.0f, 1e-3f};
    CMatMatrix43 tiny;
    tiny.RotateAxis({1.0f, 0.0f, 0.0f}, 2.2f);
    tiny.t = {1e7f, 1e-7f, -1e5f};
    const CMatMatrix43 transforms[] = {CMatMatrix43(), turned, mirrored, tiny};
    const CGeoAABox boxes[] = {CGeoAABox(), CGeoAABox(-1, -2, -3, 1, 2, 3),
                               CGeoAABox(0.1f, 0.2f, 0.3f, 0.1f, 0.2f, 0.3f),
                               CGeoAABox(-1e4f, 3.3f, -0.7f, -1e3f, 9.9f, 1e5f)};
    for (size_t ti = 0; ti < std::size(transforms); ++ti) {
        for (size_t bi = 0; bi < std::size(boxes); ++bi) {
            // Exact: the spatial tree and the culling compare these boxes with ==.
            EXPECT_EQ(boxes[bi].Transform(transforms[ti]), GeoShapesCornerBounds(boxes[bi], transforms[ti]))
                << "transform " << ti << ", box " << bi;
        }
    }
}

TEST(DrwVolumes, EachKindsSphereIsThatOfItsOwnBox) {
    const CGeoAABox a(0, 0, 0, 2, 2, 2), b(-4, 0, 0, 0, 1, 1), c(1, 1, 1, 9, 9, 9);
    CDrwVolumes v;
    v.SetBBox(CDrwVolumes::Draw, a);
    v.SetBBox(CDrwVolumes::Position, a);
    v.SetBBox(CDrwVolumes::Draw, b);  // the two kinds part
    EXPECT_EQ(v.GetBSphere(CDrwVolumes::Draw), CGeoSphere(b));
    EXPECT_EQ(v.GetBSphere(CDrwVolumes::Position), CGeoSphere(a));
    v.SetBBox(CDrwVolumes::Light, b);
    EXPECT_EQ(v.GetBSphere(CDrwVolumes::Light), CGeoSphere(b));

    // Merged kinds that held one box, and one that held another, each get the sphere of their grown box.
    CDrwVolumes grow;
    grow.SetBBox(CDrwVolumes::Draw, c);
    grow.SetBBox(CDrwVolumes::Light, c);
    v.Merge(grow);
    EXPECT_EQ(v.GetBBox(CDrwVolumes::Draw), CGeoAABox(-4, 0, 0, 9, 9, 9));
    EXPECT_EQ(v.GetBSphere(CDrwVolumes::Draw), CGeoSphere(v.GetBBox(CDrwVolumes::Draw)));
    EXPECT_EQ(v.GetBSphere(CDrwVolumes::Light), CGeoSphere(v.GetBBox(CDrwVolumes::Light)));
    EXPECT_EQ(v.GetBSphere(CDrwVolumes::Position), CGeoSphere(a));
}

TEST(GeoIntersection, SphereAgainstBox) {
    // 0 when the sphere covers the box on every axis, 2 when it stays off one side, else 1.
    const CGeoAABox b(0, 0, 0, 10, 10, 10);
    struct Case {
        CGeoSphere s;
        int expected;
    } cases[] = {
        {{6, {5, 5, 5}}, 0},     {{30, {-2, 5, 5}}, 0},  {{20, {-2, 5, 5}}, 0},  {{11, {-2, 5, 5}}, 1},
        {{1, {5, 5, 5}}, 1},     {{2.5f, {-2, 5, 5}}, 1}, {{1, {5, 5, 10}}, 1},  {{6, {5, 5, 0}}, 1},
        {{1, {-2, 5, 5}}, 2},    {{1, {5, 12, 5}}, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CGeoIntersection(c.s, b), c.expected) << c.s.radius << " " << c.s.centre.x << "," << c.s.centre.z;
}

TEST(GeoIntersection, CylinderAgainstCylinder) {
    struct Case {
        CGeoCylinder a, b;
        int expected;
    } cases[] = {
        {{0, 0, 0, 1, 5}, {10, 0, 0, 1, 5}, 2},     // apart
        {{0, 0, 0, 1, 5}, {1.5f, 0, 0, 1, 5}, 1},   // overlapping
        {{0, 0, 0, 1, 5}, {0, 6, 0, 1, 5}, 2},      // a's top below b's base
        {{0, 1, 0, 1, 3}, {0, 0, 0, 3, 5}, 0},      // a within b...
        {{0, 0, 0, 3, 5}, {0, 1, 0, 1, 3}, 0},      // ...and b within a
        {{0, 0, 0, 1, 5}, {0, 0, 0, 3, 5}, 1},      // equal tops: not strictly within
        // Same axis, bases 3 apart: the base distance includes the height difference.
        {{0, 0, 0, 1, 10}, {0, 3, 0, 1, 10}, 2},
        {{0, 0, 0, 2, 10}, {0, 3, 0, 2, 10}, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(CGeoIntersection(c.a, c.b), c.expected) << c.b.x << "," << c.b.y;
}

TEST(GeoIntersection, CylinderAgainstBox) {
    const CGeoAABox b(0, 0, 0, 2, 2, 2);
    struct Case {
        CGeoCylinder c;
        int expected;
    } cases[] = {
        {{1, -1, 1, 2, 5}, 0},     // spans the box, circle holds the bottom corners
        {{1, -1, 1, 1.2f, 5}, 1},  // circle misses the corners
        {{1, 0.5f, 1, 2, 5}, 1},   // does not span vertically
        {{1, 2.5f, 1, 2, 5}, 2},   // base above max y
        {{1, -5, 1, 2, 5}, 2},     // top at min y
        {{-2, 0, 1, 2, 5}, 2},     // x + r at min x
        {{4.5f, 0, 1, 2, 5}, 2},   // x − r above max x
        {{1, 0, 4, 2, 5}, 1},      // z − r equal to max z is not above it
        {{1, 0, -2, 2, 5}, 2},     // z + r at min z
    };
    for (const auto& c : cases) EXPECT_EQ(CGeoIntersection(c.c, b), c.expected) << c.c.x << "," << c.c.y << "," << c.c.z;
}

TEST(GeoIntersection, PlaneAgainstBoxBySignCodeAndByCorners) {
    const CMatVector4 up(0, 1, 0, 0);  // y ≥ 0 in front
    const CMatVector4 slanted = CMatVector4(1, 1, 0, -1).GetNormalizedPlane();
    struct Case {
        CMatVector4 plane;
        CGeoAABox box;
        int expected;
    } cases[] = {
        {up, {0, 1, 0, 1, 2, 1}, 0},   {up, {0, -2, 0, 1, -1, 1}, 2},  {up, {0, -1, 0, 1, 1, 1}, 1},
        {up, {0, -1, 0, 1, 0, 1}, 1},  // farthest corner on the plane: 1, not 2
        {up, {0, 0, 0, 1, 1, 1}, 1},   // nearest corner on the plane: not in front
        {slanted, {2, 2, 0, 3, 3, 1}, 0}, {slanted, {-3, -3, 0, -2, -2, 1}, 2}, {slanted, {0, 0, 0, 1, 1, 1}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CGeoIntersection(c.plane, c.plane.GetSignCode(), c.box), c.expected) << c.box.min.y;
        const int byCorners = CGeoIntersection(c.plane, c.box);
        // By corners a corner on the plane is not behind: the box on the plane counts as inside.
        EXPECT_EQ(byCorners, c.box == CGeoAABox(0, 0, 0, 1, 1, 1) && c.plane == up ? 0 : c.expected) << c.box.min.y;
    }
    // A wrong sign code picks the wrong corners.
    EXPECT_EQ(CGeoIntersection(up, 0, CGeoAABox(0, -1, 0, 1, 1, 1)), 2);
}

TEST(GeoPlaneSet, SkipsDisabledPlanesAndUsesTheBoxSupport) {
    CGeoPlaneSet set;
    set.planes = {{1, {1, 0, 0}, 0.0f}, {1, {0, 0, -1}, -10.0f}, {0, {0, 1, 0}, 100.0f}};  // 0 ≤ x, z ≤ 10
    struct Case {
        CGeoAABox box;
        int expected;
    } cases[] = {
        {{1, 0, 1, 2, 1, 2}, 0}, {{-1, 0, 1, 2, 1, 2}, 1}, {{-3, 0, 1, -1, 1, 2}, 2},
        {{1, 0, 9, 2, 1, 11}, 1}, {{1, 0, 11, 2, 1, 12}, 2}, {{0, 0, 0, 1, 1, 10}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(set.Classify(c.box), c.expected) << c.box.min.x << " " << c.box.min.z;
        EXPECT_EQ(CGeoIntersection(set, c.box), c.expected);
    }
    set.planes[2].enabled = 1;  // y ≥ 100 now excludes everything
    EXPECT_EQ(set.Classify(CGeoAABox(1, 0, 1, 2, 1, 2)), 2);
}

TEST(DrwVolumes, MergeGrowsCopiesOrLeavesKinds) {
    CDrwVolumes none, a;
    const CDrwVolumes before = a;
    CDrwVolumes flat;
    flat.SetBBox(CDrwVolumes::Position, CGeoAABox(0, 0, 0, 2, 2, 1));
    EXPECT_TRUE(flat.IsSet(CDrwVolumes::Position));
    EXPECT_EQ(flat.GetBSphere(CDrwVolumes::Position).centre, CMatVector3(1, 1, 0.5f));
    EXPECT_EQ(flat.GetBSphere(CDrwVolumes::Position).radius, 1.5f);
    a.Merge(none);
    a.SetBBox(CDrwVolumes::Draw, CGeoAABox(0, 0, 0, 2, 2, 2));
    CDrwVolumes copy = a;
    copy.Merge(none);  // a set without flags changes nothing
    EXPECT_EQ(copy.GetBBox(CDrwVolumes::Draw), a.GetBBox(CDrwVolumes::Draw));
    EXPECT_FALSE(copy.IsSet(CDrwVolumes::Light));

    CDrwVolumes b;
    b.SetBBox(CDrwVolumes::Draw, CGeoAABox(-2, 0, 0, 0, 1, 1));
    b.SetBBox(CDrwVolumes::Position, CGeoAABox(5, 5, 5, 5, 5, 5));
    a.Add(b);
    EXPECT_EQ(a.GetBBox(CDrwVolumes::Draw), CGeoAABox(-2, 0, 0, 2, 2, 2));
    EXPECT_EQ(a.GetBSphere(CDrwVolumes::Draw), CGeoSphere(CGeoAABox(-2, 0, 0, 2, 2, 2)));
    EXPECT_TRUE(a.IsSet(CDrwVolumes::Position));
    EXPECT_EQ(a.GetBSphere(CDrwVolumes::Position).radius, 0.0f);
    EXPECT_FALSE(a.IsSet(CDrwVolumes::Light));
    a.Clear();
    EXPECT_FALSE(a.IsSet(CDrwVolumes::Draw));
    EXPECT_FALSE(before.IsSet(CDrwVolumes::Draw));
}

TEST(DrwVolumes, AskingForAnUnsetKindNamesTheOperation) {
    TestMessageBoxRecorder boxes(os::MessageBoxAnswer::Ignore);
    CDrwVolumes v;
    v.SetBBox(CDrwVolumes::Light, CGeoAABox(1, 1, 1, 2, 2, 2));
    EXPECT_EQ(v.GetBBox(CDrwVolumes::Light), CGeoAABox(1, 1, 1, 2, 2, 2));
    EXPECT_TRUE(boxes.Requests().empty());
    EXPECT_EQ(v.GetBBox(CDrwVolumes::Draw), CGeoAABox());
    EXPECT_EQ(v.GetBSphere(CDrwVolumes::Position).radius, 0.0f);
    EXPECT_EQ(v.GetBBox(static_cast<CDrwVolumes::EType>(9)), CGeoAABox());
    ASSERT_EQ(boxes.Requests().size(), 3u);
    EXPECT_NE(boxes.Requests()[0].text.find("CDrwVolumes::GetBBox"), std::string::npos);
    EXPECT_NE(boxes.Requests()[1].text.find("CDrwVolumes::GetBSphere"), std::string::npos);
}
