/*
 * Builds convex bodies from boxes, oriented boxes and frusta, then classifies volumes against
 * them, transforms them or grows them towards a point. A body is a list of polygon slots whose
 * planes point inwards, so a point is inside when normal · p ≥ distance for the active polygons.
 * Edges carry the index of the polygon on their other side, and growing relies on those links to
 * find the outline of the removed faces. ExpectConsistent therefore runs after the steps that
 * build or change the topology.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "GeoAABox.h"
#include "GeoConvexBody.h"
#include "GeoFrustum.h"
#include "MatMatrix43.h"
#include "MatVector4.h"

namespace {
CGeoConvexBody UnitCube() {
    CGeoConvexBody body;
    body.SetBox(CGeoAABox(0, 0, 0, 1, 1, 1));
    return body;
}

// Closed loops, neighbours active and holding the reversed edge.
void ExpectConsistent(const CGeoConvexBody& body) {
    const auto& polys = body.GetPolygons();
    for (size_t i = 0; i < polys.size(); ++i) {
        // Inactive entries are free slots kept for reuse, and their edges mean nothing.
        if (!polys[i].active) continue;
        const auto& edges = polys[i].edges;
        ASSERT_GE(edges.size(), 3u) << i;
        for (size_t k = 0; k < edges.size(); ++k) {
            EXPECT_EQ(edges[k].end, edges[(k + 1) % edges.size()].start) << i << " " << k;
            const int32_t n = edges[k].neighbour;
            // These are ASSERTs because the next lines index with n. A failure leaves this helper
            // only, and the calling test carries on.
            ASSERT_TRUE(n >= 0 && size_t(n) < polys.size()) << i << " " << k;
            ASSERT_TRUE(polys[size_t(n)].active) << i << " " << k;
            // The partner edge must run the opposite way and name polygon i in return. The points
            // are compared exactly, so both faces have to hold identical coordinates.
            bool reversed = false;
            for (const auto& e : polys[size_t(n)].edges)
                reversed |= e.start == edges[k].end && e.end == edges[k].start && e.neighbour == int32_t(i);
            EXPECT_TRUE(reversed) << i << " " << k;
        }
    }
}
}  // namespace

TEST(GeoConvexBody, EmptyAndDegenerateBodiesHoldEverything) {
    CGeoConvexBody empty;
    // Without planes nothing can reject a box, so whatever is tested counts as Inside.
    EXPECT_EQ(empty.GetPolygonCount(), 0u);
    EXPECT_EQ(empty.ClassifyBox(CGeoAABox(-1e6f, -1e6f, -1e6f, 1e6f, 1e6f, 1e6f)), CGeoIntersection::Inside);
    EXPECT_EQ(empty.ClassifyBox(CGeoAABox(5, 5, 5, 6, 6, 6)), CGeoIntersection::Inside);

    // Eight equal corners: every plane is (0, 0, 0), 0.
    CGeoConvexBody point;
    // With zero normals and zero distances the plane test becomes 0 ≥ 0, which holds everywhere.
    // Even a box that encloses the point is Inside and not Intersecting.
    point.SetBox(CGeoAABox(2, 2, 2, 2, 2, 2));
    EXPECT_EQ(point.GetPolygonCount(), 6u);
    EXPECT_EQ(point.ClassifyBox(CGeoAABox(-10, -10, -10, -9, -9, -9)), CGeoIntersection::Inside);
    EXPECT_EQ(point.ClassifyBox(CGeoAABox(0, 0, 0, 5, 5, 5)), CGeoIntersection::Inside);
}

TEST(GeoConvexBody, BoxFacesPlanesAndEdges) {
    const CGeoConvexBody cube = UnitCube();
    ExpectConsistent(cube);
    std::vector<CMatVector4> planes;
    cube.GetPlanes(planes);
    // Near, x = 0, x = 1, y = 1, y = 0, far; normals of length 1 here, pointing in.
    const CMatVector4 expected[6] = {{0, 0, 1, 0}, {1, 0, 0, 0}, {-1, 0, 0, 1},
                                     {0, -1, 0, 1}, {0, 1, 0, 0}, {0, 0, -1, 1}};
    // The face order matters beyond this test, since later ones address slot 0 as the near face
    // and slot 1 as x = 0. The fourth component is the negated distance: x = 1 gives −x + 1 ≥ 0
    // inside.
    ASSERT_EQ(planes.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(planes[i], expected[i]) << i;
    std::vector<CMatVector3> edges;
    cube.GetEdges(edges);
    // Six faces with four edges of two points each make 48. A cube edge is listed twice, once from
    // either face that shares it.
    EXPECT_EQ(cube.GetEdgePointCount(), 48u);
    ASSERT_EQ(edges.size(), 48u);
    EXPECT_EQ(edges[0], CMatVector3(0, 0, 0));
    EXPECT_EQ(edges[1], CMatVector3(1, 0, 0));
    EXPECT_EQ(cube.GetBoundingSphere().centre, CMatVector3(0.5f, 0.5f, 0.5f));
    EXPECT_NEAR(cube.GetBoundingSphere().radius, std::sqrt(0.75f), 1e-6f);
}

TEST(GeoConvexBody, ClassifyBoxSphereAndOrientedBox) {
    const CGeoConvexBody cube = UnitCube();
    struct Case {
        CGeoAABox box;
        int32_t expected;
    };
    // Being beyond one plane is enough for Outside, as the last box shows: it overlaps the cube in
    // y and z but ends at x = −2. A box that touches a plane from outside has a corner at distance
    // 0, which is not beyond it.
    const Case boxes[] = {
        {CGeoAABox(0.2f, 0.2f, 0.2f, 0.8f, 0.8f, 0.8f), CGeoIntersection::Inside},
        {CGeoAABox(0, 0, 0, 1, 1, 1), CGeoIntersection::Inside},          // touching from inside
        {CGeoAABox(1, 0.2f, 0.2f, 2, 0.8f, 0.8f), CGeoIntersection::Intersecting},  // touching from outside
        {CGeoAABox(0.5f, 0.5f, 0.5f, 2, 2, 2), CGeoIntersection::Intersecting},
        {CGeoAABox(1.01f, 0, 0, 2, 1, 1), CGeoIntersection::Outside},
        {CGeoAABox(-3, -3, -3, -2, 0.5f, 0.5f), CGeoIntersection::Outside},
    };
    for (const Case& c : boxes) EXPECT_EQ(cube.ClassifyBox(c.box), c.expected) << c.box.min.x << " " << c.box.max.x;

    EXPECT_EQ(cube.ClassifySphere(CGeoSphere(0.2f, {0.5f, 0.5f, 0.5f})), CGeoIntersection::Inside);
    // The centre lies 0.1 beyond x = 1 with a radius of 0.2, so the sphere reaches in. At 1.3 the
    // gap is 0.3 and it does not. The bounding spheres overlap in both cases, so the planes
    // decide.
    EXPECT_EQ(cube.ClassifySphere(CGeoSphere(0.2f, {1.1f, 0.5f, 0.5f})), CGeoIntersection::Intersecting);
    EXPECT_EQ(cube.ClassifySphere(CGeoSphere(0.2f, {1.3f, 0.5f, 0.5f})), CGeoIntersection::Outside);
    // Apart by the bounding spheres before any plane is looked at.
    EXPECT_EQ(cube.ClassifySphere(CGeoSphere(0.1f, {5, 5, 5})), CGeoIntersection::Outside);

    // A box turned 45° about z, centred inside: its reach along x is (|a0.x| + |a1.x|).
    CMatMatrix43 t;
    const float s = 0.1f * std::sqrt(0.5f);
    t.SetRows(CMatVector3(s, s, 0), CMatVector3(-s, s, 0), CMatVector3(0, 0, 0.1f));
    t.t = CMatVector3(0.5f, 0.5f, 0.5f);
    EXPECT_EQ(cube.ClassifyOrientedBox(t), CGeoIntersection::Inside);
    t.t = CMatVector3(0.95f, 0.5f, 0.5f);  // reach 0.1414 crosses x = 1
    EXPECT_EQ(cube.ClassifyOrientedBox(t), CGeoIntersection::Intersecting);
    // The near side is at 1.2 − 0.1414 = 1.0586, beyond the face.
    t.t = CMatVector3(1.2f, 0.5f, 0.5f);
    EXPECT_EQ(cube.ClassifyOrientedBox(t), CGeoIntersection::Outside);
}

TEST(GeoConvexBody, OrientedBoxAndTransformMoveTheBody) {
    CMatMatrix43 t;
    // The rows are the half axes: the first reaches 2 along y, the second 1 along x and the third
    // 3 along z. Around (10, 0, 0) the body spans x 9 to 11, y ±2 and z ±3, which is what the
    // boxes below probe.
    t.SetRows(CMatVector3(0, 2, 0), CMatVector3(-1, 0, 0), CMatVector3(0, 0, 3));  // turned about z, scaled
    t.t = CMatVector3(10, 0, 0);
    CGeoConvexBody ob;
    ob.SetOrientedBox(t);
    ExpectConsistent(ob);
    EXPECT_EQ(ob.ClassifyBox(CGeoAABox(9.5f, -1.5f, -2.5f, 10.5f, 1.5f, 2.5f)), CGeoIntersection::Inside);
    EXPECT_EQ(ob.ClassifyBox(CGeoAABox(10.5f, -1.5f, -2.5f, 11.5f, 1.5f, 2.5f)), CGeoIntersection::Intersecting);
    EXPECT_EQ(ob.ClassifyBox(CGeoAABox(11.1f, -1, -1, 12, 1, 1)), CGeoIntersection::Outside);

    // The cube moved by the same transform is the same body: every plane agrees up to scale.
    CGeoConvexBody cube;
    cube.SetBox(CGeoAABox(-1, -1, -1, 1, 1, 1));
    cube.Transform(t);
    ExpectConsistent(cube);
    std::vector<CMatVector4> a, b;
    cube.GetPlanes(a);
    ob.GetPlanes(b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        // Cross-multiplying compares the ratio of x to w without dividing, so a zero component
        // does no harm. The positive dot product then rules out planes that face opposite ways.
        EXPECT_NEAR(a[i].x * b[i].w, b[i].x * a[i].w, 1e-3f) << i;
        EXPECT_GT(a[i].x * b[i].x + a[i].y * b[i].y + a[i].z * b[i].z, 0.0f) << i;
    }
    EXPECT_NEAR(cube.GetBoundingSphere().centre.x, 10.0f, 1e-5f);
    // The half axes have lengths 2, 1 and 3, so a corner is √(4 + 1 + 9) from the centre.
    EXPECT_NEAR(cube.GetBoundingSphere().radius, std::sqrt(14.0f), 1e-4f);
}

TEST(GeoConvexBody, IncludePointInsideOrOnChangesNothing) {
    // The three points are the middle, a corner and a spot on the x = 0 face. On a plane normal ·
    // p equals the distance, and such a face does not count as seen by the point.
    for (const CMatVector3& p : {CMatVector3(0.5f, 0.5f, 0.5f), CMatVector3(1, 1, 1), CMatVector3(0, 0.3f, 0.7f)}) {
        CGeoConvexBody cube = UnitCube();
        cube.IncludePoint(p);
        EXPECT_EQ(cube.GetPolygons().size(), 6u);
        EXPECT_EQ(cube.GetPolygonCount(), 6u);
        for (const auto& poly : cube.GetPolygons()) EXPECT_EQ(poly.removed, 0);
    }
}

TEST(GeoConvexBody, CubeGrownTowardsAPointBelowItsNearFace) {
    CGeoConvexBody cube = UnitCube();
    // Only the near face sees this point. It goes, four triangles join its edges to the point, and
    // 5 + 4 = 9 polygons remain.
    const CMatVector3 p(0.5f, 0.5f, -1);
    cube.IncludePoint(p);
    ExpectConsistent(cube);
    const auto& polys = cube.GetPolygons();
    EXPECT_EQ(polys[0].removed, 1);
    for (int i = 1; i < 6; ++i) {
        EXPECT_TRUE(polys[size_t(i)].active) << i;
        EXPECT_EQ(polys[size_t(i)].edges.size(), 4u) << i;
    }
    EXPECT_EQ(cube.GetPolygonCount(), 9u);
    int triangles = 0;
    bool found = false;
    for (const auto& poly : polys) {
        if (!poly.active || poly.edges.size() != 3) continue;
        ++triangles;
        EXPECT_EQ(poly.normal.Dot(p), poly.distance);
        // A new triangle starts with the outline edge it replaces, runs to the point and then
        // back, so the point is the end of edge 1.
        EXPECT_EQ(poly.edges[1].end, p);
        if (poly.edges[0].start == CMatVector3(0, 1, 0) && poly.edges[0].end == CMatVector3(0, 0, 0)) {
            found = true;
            // The normal is the cross product of (0, −1, 0) and (0.5, 0.5, −1), left at its
            // natural length. Exact comparison works because these numbers have exact float forms.
            EXPECT_EQ(poly.normal, CMatVector3(1, 0, 0.5f));
            EXPECT_EQ(poly.distance, 0.0f);
            EXPECT_EQ(poly.edges[0].neighbour, 1);  // the x = 0 face
        }
    }
    EXPECT_EQ(triangles, 4);
    EXPECT_TRUE(found);
    // The sloped plane is x + 0.5z ≥ 0, and the corner x = 0.45, z = −0.8 gives 0.05. The next box
    // fails the opposite slope, where its best corner gives 1 − 0.9 − 0.3 = −0.2.
    EXPECT_EQ(cube.ClassifyBox(CGeoAABox(0.45f, 0.45f, -0.8f, 0.55f, 0.55f, -0.6f)), CGeoIntersection::Inside);
    EXPECT_EQ(cube.ClassifyBox(CGeoAABox(0.9f, 0.9f, -0.8f, 1, 1, -0.6f)), CGeoIntersection::Outside);
    // A second point reuses the free slots; the body stays consistent.
    cube.IncludePoint(CMatVector3(3, 0.5f, 0.5f));
    ExpectConsistent(cube);
}

TEST(GeoConvexBody, RandomFrustaGrownTowardsRandomPoints) {
    // The seed repeats the engine's sequence, but standard libraries may turn it into different
    // floats. The checks below must therefore hold for other draws as well.
    std::mt19937 rng(45);
    std::uniform_real_distribution<float> u(-1, 1);
    int grown = 0;
    for (int round = 0; round < 200; ++round) {
        const CMatVector3 eye(u(rng) * 50, u(rng) * 50, u(rng) * 50);
        const CMatVector3 target = eye + CMatVector3(u(rng), u(rng), u(rng) + 0.01f) * 30;
        const float nearD = 1 + std::fabs(u(rng)) * 5;
        const CGeoFrustum frustum(nearD, nearD + 10 + std::fabs(u(rng)) * 100, eye, target, {0, 1, 0},
                                  0.5f + std::fabs(u(rng)), 1.0f + std::fabs(u(rng)));
        CGeoConvexBody body;
        body.SetFrustum(frustum);
        ExpectConsistent(body);
        const CMatVector3 p = eye + CMatVector3(u(rng), u(rng), u(rng)) * 300;
        std::vector<uint8_t> sees;
        // Visibility has to be recorded before growing, because a removed face's slot may
        // afterwards hold a new triangle.
        for (const auto& poly : body.GetPolygons()) sees.push_back(poly.normal.Dot(p) < poly.distance);
        body.IncludePoint(p);
        ExpectConsistent(body);
        // This can miss a growth: a point that sees five faces leaves one face and four triangles,
        // 5 polygons in all.
        grown += body.GetPolygonCount() > 6 ? 1 : 0;
        const auto& polys = body.GetPolygons();
        for (size_t i = 0; i < polys.size(); ++i) {
            if (!polys[i].active) continue;
            // The normals are not unit vectors, so the tolerance scales with their length and with
            // the size of the coordinates.
            const float scale = polys[i].normal.Length() * (p.Length() + 100);
            EXPECT_GE(polys[i].normal.Dot(p) - polys[i].distance, -1e-5f * scale) << round << " " << i;
            // The frustum's corners stay inside.
            for (int c = 0; c < 8; ++c)
                EXPECT_GE(polys[i].normal.Dot(frustum.GetCorner(c)) - polys[i].distance, -1e-5f * scale)
                    << round << " " << i << " " << c;
        }
        // Faces that did not see the point must keep their slot and their four edges. The first
        // six slots are the frustum's own faces.
        for (size_t i = 0; i < 6; ++i) {
            if (sees[i]) continue;
            EXPECT_TRUE(polys[i].active && polys[i].edges.size() == 4) << round << " " << i;
        }
    }
    EXPECT_GT(grown, 150);  // most points lie outside, so the hull really grows
}

TEST(GeoConvexBody, OpenSilhouetteLeavesTheBodyUnchanged) {
    // A cube without its far face: a point on the x = 0 side gives three silhouette edges that do not close.
    const CMatVector3 corners[8] = {{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0},
                                    {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1}};
    CGeoConvexBody body;
    // Six slots are made but just faces 0 to 4 are built, so slot 5, the far face, stays inactive.
    body.SetPolygonCount(6);
    for (uint32_t i = 0; i < 5; ++i) body.BuildBoxFace(corners, i, i);
    body.UpdateBoundingSphere();
    const CGeoSphere sphere = body.GetBoundingSphere();
    body.IncludePoint(CMatVector3(-1, 0.5f, 0.5f));
    const auto& polys = body.GetPolygons();
    ASSERT_EQ(polys.size(), 6u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(polys[i].active, 1) << i;
        EXPECT_EQ(polys[i].removed, 0) << i;
    }
    // Edge 3 of the near face borders x = 0. It must still point there, so an abandoned growth may
    // not leave links half rewritten.
    EXPECT_EQ(polys[0].edges[3].neighbour, 1);
    EXPECT_EQ(body.GetBoundingSphere(), sphere);
}

TEST(GeoConvexBody, AllocatePolygonReusesFromTheBackThenGrowsByEight) {
    CGeoConvexBody body;
    // An empty body grows by eight and hands out the first new slot, while later calls take free
    // slots from the back, here 7.
    EXPECT_EQ(body.AllocatePolygon(), 0u);
    EXPECT_EQ(body.GetPolygons().size(), 8u);
    EXPECT_EQ(body.AllocatePolygon(), 7u);
    body.SetPolygonCount(3);
    // Slot 0 is still in use from the first call, so 2 and 1 are the free ones. With none left the
    // list grows from 3 to 11 and the first new slot, 3, is returned.
    EXPECT_EQ(body.AllocatePolygon(), 2u);
    EXPECT_EQ(body.AllocatePolygon(), 1u);
    EXPECT_EQ(body.AllocatePolygon(), 3u);
    EXPECT_EQ(body.GetPolygons().size(), 11u);
}
