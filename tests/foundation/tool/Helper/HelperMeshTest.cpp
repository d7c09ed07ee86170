/*
 * Checks the donut, box and sphere helper meshes and the three-axis spline handle built on the
 * sphere. Vertices and indices are read back from the uploaded buffers and compared with
 * hand-worked geometry. Draws go through a view on a recording display, which reveals the
 * primitive call and the world translation in the shader constants. The handle is tested by
 * casting rays at its pick spheres, and it keeps the last picked axis from one ray to the next.
 */
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "DonutMesh.h"
#include "DrwMeshNode.h"
#include "DspIndices.h"
#include "DspShaderTestKit.h"
#include "DspStdMaterials.h"
#include "DspVertices.h"
#include "DspView.h"
#include "QuadMesh.h"
#include "SphereMesh.h"
#include "SplinePickingNode.h"

// The overlay meshes over the recording display: their vertex and index lists as uploaded, boxes and draws.
namespace {

// Supplies the readback helpers shared by the tests. They copy buffer contents out, so nothing
// stays locked while a test compares values.
class HelperMeshTest : public ::testing::Test {
protected:
    // Copies count elements of type T from a locked buffer. The caller must keep count within the
    // buffer, as it is not checked here. A failed lock records a test failure and returns an empty
    // vector, so callers should assert the size before indexing.
    template <typename T>
    static std::vector<T> Read(CDspBufferList& list, std::size_t count) {
        T* data = nullptr;
        EXPECT_TRUE(list.LockAll(data));
        if (!data) return {};
        std::vector<T> out(data, data + count);
        list.Unlock();
        return out;
    }
    // Suits meshes whose vertices are just three floats, like the box and the sphere. The donut's
    // 32 byte vertices need Read with their own struct.
    static std::vector<CMatVector3> Positions(CDspMesh& mesh) {
        const auto floats = Read<float>(*mesh.GetVertices(0), mesh.GetVertexCount() * 3);
        std::vector<CMatVector3> out;
        for (std::size_t i = 0; i + 2 < floats.size(); i += 3) out.push_back({floats[i], floats[i + 1], floats[i + 2]});
        return out;
    }
    static std::vector<std::uint16_t> Indices(CDspMesh& mesh) {
        return Read<std::uint16_t>(*mesh.GetIndices(), mesh.GetIndexCount());
    }
    static void ExpectNear(const CMatVector3& a, const CMatVector3& b, const char* what) {
        EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
        EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
        EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
    }
    // Reads the translation from the last component of the first three constant registers, so it
    // is meaningful after a draw has set them.
    CMatVector3 WorldTranslation() {
        float c[12] = {};
        display.Device().GetVertexShaderConstantF(0, c, 3);
        return {c[3], c[7], c[11]};
    }

    CTestRecordingDisplay display{0x300, 0x300};
};

TEST_F(HelperMeshTest, DonutRingVerticesAndTriangles) {
    // Ring radius 2 and tube radius 1, with 4 rings of 4 sides: 16 vertices, and 16 quads of two
    // triangles, hence 96 indices.
    CDonutMesh donut(2.0f, 1.0f, 4, 4, false);
    EXPECT_EQ(donut.GetVertexCount(), 16u);
    EXPECT_EQ(donut.GetIndexCount(), 96u);
    EXPECT_EQ(donut.GetPrimitiveKind(), static_cast<std::uint32_t>(DSP_PRIM_TRIANGLELIST));
    ASSERT_EQ(donut.GetVertices(0)->GetStride(), 32u);
    const auto vertices = Read<CDonutMesh::SVertex>(*donut.GetVertices(0), 16);
    ASSERT_EQ(vertices.size(), 16u);
    struct Case {
        int index;
        CMatVector3 position, normal;
    };
    // i = ring (θ = i·90°), j = side (φ = j·90°).
    const Case cases[] = {
        {0, {0, 0, 3}, {0, 0, 1}},         // θ 0, φ 0: outer edge
        {1, {0, 0.1f, 2}, {0, 0.1f, 0}},   // φ 90°: top of the flattened tube
        {2, {0, 0, 1}, {0, 0, -1}},        // φ 180°: inner edge
        {5, {-2, 0.1f, 0}, {0, 0.1f, 0}},  // θ 90°
        {8, {0, 0, -3}, {0, 0, -1}},       // θ 180°
    };
    for (const Case& c : cases) {
        const auto& v = vertices[c.index];
        ExpectNear({v.x, v.y, v.z}, c.position, "position");
        ExpectNear({v.nx, v.ny, v.nz}, c.normal, "normal");
        EXPECT_EQ(v.u, 0.0f);
        EXPECT_EQ(v.v, 0.0f);
    }
    const auto indices = Indices(donut);
    ASSERT_EQ(indices.size(), 96u);
    // A quad joins side j and j + 1 of one ring with the same sides of the next: corners 0, 1, 4
    // and 5, split along the diagonal from 1 to 4.
    EXPECT_EQ(std::vector<std::uint16_t>(indices.begin(), indices.begin() + 6),
              (std::vector<std::uint16_t>{0, 1, 4, 1, 5, 4}));
    // The last quad wraps around both the ring and the tube.
    EXPECT_EQ(std::vector<std::uint16_t>(indices.end() - 6, indices.end()),
              (std::vector<std::uint16_t>{15, 12, 3, 12, 0, 3}));
    EXPECT_NEAR(donut.GetBox().max.z, 3.0f, 1e-5f);
    EXPECT_NEAR(donut.GetBox().min.x, -3.0f, 1e-5f);
}

TEST_F(HelperMeshTest, QuadBoxCornersEdgesAndFaces) {
    CQuadMesh wire(true);
    EXPECT_EQ(wire.GetPrimitiveKind(), static_cast<std::uint32_t>(DSP_PRIM_LINELIST));
    EXPECT_EQ(wire.GetIndexCount(), 24u);
    EXPECT_EQ(wire.GetColor()[1], 1.0f);  // green
    EXPECT_EQ(wire.GetColor()[0], 0.0f);
    // Until SetSize is called, the box is collapsed to the origin.
    for (const CMatVector3& p : Positions(wire)) ExpectNear(p, {0, 0, 0}, "before SetSize");

    // Three different, non-zero extents, so a swapped axis would show and no two corners coincide.
    wire.SetSize({0, 0, 0}, {1, 2, 3});
    EXPECT_EQ(wire.GetBox(), CGeoAABox(0, 0, 0, 1, 2, 3));
    const auto corners = Positions(wire);
    ASSERT_EQ(corners.size(), 8u);
    ExpectNear(corners[0], {0, 2, 0}, "corner 0");
    ExpectNear(corners[6], {1, 0, 3}, "corner 6");
    // Every edge runs along one axis between corners of the box, and together they are the box's 12 edges.
    const auto indices = Indices(wire);
    std::set<std::pair<std::uint16_t, std::uint16_t>> edges;
    for (std::size_t i = 0; i < indices.size(); i += 2) {
        const CMatVector3 a = corners[indices[i]], b = corners[indices[i + 1]];
        // Each comparison adds 1 for an axis on which the ends differ. A face diagonal would give
        // 2 and a space diagonal 3.
        const int differing = (a.x != b.x) + (a.y != b.y) + (a.z != b.z);
        EXPECT_EQ(differing, 1) << "edge " << i / 2;
        // Ordering the pair makes an edge and its reverse equal, so a repeated edge would leave
        // fewer than 12 in the set.
        edges.insert(std::minmax(indices[i], indices[i + 1]));
    }
    EXPECT_EQ(edges.size(), 12u);

    // The solid box: 12 triangles, each on one face of the box.
    CQuadMesh solid(false);
    solid.SetSize({-1, -1, -1}, {1, 1, 1});
    EXPECT_EQ(solid.GetPrimitiveKind(), static_cast<std::uint32_t>(DSP_PRIM_TRIANGLELIST));
    const auto solidCorners = Positions(solid);
    const auto triangles = Indices(solid);
    ASSERT_EQ(triangles.size(), 36u);
    std::set<std::string> faces;
    // A triangle lies on a face when its three corners share a coordinate. The axis and that
    // coordinate name the face, for example x-1 or y1, and six distinct names mean that no face is
    // left open. Winding is not examined.
    for (std::size_t i = 0; i < triangles.size(); i += 3) {
        const CMatVector3 p[3] = {solidCorners[triangles[i]], solidCorners[triangles[i + 1]],
                                  solidCorners[triangles[i + 2]]};
        std::string face;
        if (p[0].x == p[1].x && p[1].x == p[2].x) face = "x" + std::to_string(int(p[0].x));
        if (p[0].y == p[1].y && p[1].y == p[2].y) face = "y" + std::to_string(int(p[0].y));
        if (p[0].z == p[1].z && p[1].z == p[2].z) face = "z" + std::to_string(int(p[0].z));
        EXPECT_FALSE(face.empty()) << "triangle " << i / 3;
        faces.insert(face);
    }
    EXPECT_EQ(faces.size(), 6u);

    const float red[3] = {1, 0, 0};
    solid.SetColor(red);
    EXPECT_EQ(solid.GetMaterial().monoColor[0], 1.0f);
    EXPECT_EQ(solid.GetMaterial().monoColor[1], 0.0f);
}

TEST_F(HelperMeshTest, SphereCirclesAndDrawOffset) {
    CSphereMesh sphere;
    // Three circles of 36 points, 10 degrees apart. Every point starts one line, so there are 108
    // lines and 216 indices.
    EXPECT_EQ(sphere.GetVertexCount(), 108u);
    EXPECT_EQ(sphere.GetIndexCount(), 216u);
    EXPECT_EQ(sphere.GetColor()[0], 1.0f);  // magenta
    EXPECT_EQ(sphere.GetColor()[2], 1.0f);
    sphere.SetSize(0.2f);
    const auto points = Positions(sphere);
    ASSERT_EQ(points.size(), 108u);
    // Circles begin at points 0, 36 and 72, and nine points further on is a quarter turn.
    ExpectNear(points[0], {0, 0, 0.2f}, "circle 1");
    ExpectNear(points[36], {0, 0.2f, 0}, "circle 2");
    ExpectNear(points[72], {0, 0.2f, 0}, "circle 3");
    ExpectNear(points[9], {-0.2f, 0, 0}, "circle 1 at 90 degrees");
    ExpectNear(points[45], {0.2f, 0, 0}, "circle 2 at 90 degrees");
    ExpectNear(points[81], {0, 0, -0.2f}, "circle 3 at 90 degrees");
    // The squared radius is 0.2 × 0.2 = 0.04.
    for (const CMatVector3& p : points) EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 0.04f, 1e-5f);
    const auto indices = Indices(sphere);
    ASSERT_EQ(indices.size(), 216u);
    for (std::size_t line = 0; line < 108; ++line) {
        const std::size_t circle = line / 36, k = line % 36;
        EXPECT_EQ(indices[2 * line], circle * 36 + k);
        EXPECT_EQ(indices[2 * line + 1], circle * 36 + (k + 1) % 36);
    }
    EXPECT_EQ(sphere.GetBox(), CGeoAABox(-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f));

    // Drawn with its centre turned by the transform's rotation and added to the translation.
    sphere.SetCentre({1, 0, 0});
    sphere.SetSize(0.5f);
    // The box includes the centre: 1 - 0.5 to 1 + 0.5 on x.
    EXPECT_EQ(sphere.GetBox(), CGeoAABox(0.5f, -0.5f, -0.5f, 1.5f, 0.5f, 0.5f));
    CDspView* view = display.display->CreateView("Helper", -1, 0);
    ASSERT_TRUE(view->Begin(1));
    CMatMatrix43 transform;
    transform.SetRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});  // x maps to y
    transform.t = {10, 20, 30};
    display.Device().ClearCalls();
    EXPECT_TRUE(sphere.Draw(*view, transform));
    // The rotation turns the centre (1, 0, 0) into (0, 1, 0), which added to (10, 20, 30) gives y
    // = 21. Adding it unrotated would give (11, 20, 30).
    ExpectNear(WorldTranslation(), {10, 21, 30}, "world translation");
    EXPECT_EQ(display.Device().CallsStartingWith("DrawIndexed"),
              std::vector<std::string>{"DrawIndexedPrimitive(2,0,0,108,0,108)"});

    CQuadMesh quad(true);
    display.Device().ClearCalls();
    EXPECT_TRUE(quad.Draw(*view, transform));
    // The box mesh has no centre to add, so the translation passes through unchanged.
    ExpectNear(WorldTranslation(), {10, 20, 30}, "quad translation");
    EXPECT_EQ(display.Device().CallsStartingWith("DrawIndexed"),
              std::vector<std::string>{"DrawIndexedPrimitive(2,0,0,8,0,12)"});
    view->End();
    view->Release();
}

TEST_F(HelperMeshTest, SplineHandlePicksTheAxisItsRayHits) {
    CSplinePickingNode handle(nullptr);
    EXPECT_EQ(handle.GetFlags() & 0xAu, 0u);
    ASSERT_EQ(handle.GetChildren().size(), 3u);
    const CMatVector3 offsets[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        auto* child = dynamic_cast<CDrwMeshNode*>(handle.GetChildren()[i]);
        ASSERT_NE(child, nullptr);
        // The three children share one sphere mesh and differ in their link offset and their
        // material colour: red on x, green on y, blue on z.
        EXPECT_EQ(child->GetMesh(), &handle.GetSphereMesh());
        EXPECT_NE(dynamic_cast<CDrwNodeLinkDefault*>(child->GetLink()), nullptr);
        EXPECT_EQ(child->GetLink()->GetOffset(), offsets[i]);
        auto* material = dynamic_cast<CDspMonoColorMaterial*>(child->GetMaterial());
        ASSERT_NE(material, nullptr);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(material->monoColor[c], colours[i][c]);
    }
    EXPECT_EQ(handle.GetSphereMesh().GetBox(), CGeoAABox(-0.2f, -0.2f, -0.2f, 0.2f, 0.2f, 0.2f));

    struct Case {
        const char* name;
        CGeoRay ray;
        bool hit;
        int axis;  // after the test
    };
    // The order matters, because the cases run on one handle: the miss expects the y left by the
    // case before it. The ray of the last case reaches (1, 0, 0) after one length of its direction
    // and (0, 0, 1) after two.
    const Case cases[] = {
        {"through (1, 0, 0)", {{1, 0, -5}, {0, 0, 10}}, true, CSplinePickingNode::AxisX},
        {"through (0, 1, 0)", {{-5, 1, 0}, {10, 0, 0}}, true, CSplinePickingNode::AxisY},
        {"miss keeps y", {{5, 5, 5}, {1, 0, 0}}, false, CSplinePickingNode::AxisY},
        {"through (0, 0, 1)", {{0, -5, 1}, {0, 10, 0}}, true, CSplinePickingNode::AxisZ},
        // Through both the x and the z sphere: x is tested first.
        {"x before z", {{2, 0, -1}, {-1, 0, 1}}, true, CSplinePickingNode::AxisX},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(handle.IntersectRay(c.ray, 0.0f).hit != 0, c.hit) << c.name;
        EXPECT_EQ(handle.GetPickedAxis(), c.axis) << c.name;
    }

    // The pick spheres follow the translation only.
    CMatMatrix43 moved;
    moved.SetRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1});
    moved.t = {5, 0, 0};
    handle.SetTransform(moved);
    // The offset (1, 0, 0) plus the translation (5, 0, 0) gives (6, 0, 0). Had the rotation
    // applied, the centre would be (5, 1, 0).
    EXPECT_EQ(handle.GetPickSpheres()[0].centre, (CMatVector3{6, 0, 0}));
    EXPECT_EQ(handle.GetLocalTransform(), moved);
    EXPECT_TRUE(handle.IntersectRay({{6, 0, -5}, {0, 0, 10}}, 0.0f).hit);
    EXPECT_EQ(handle.GetPickedAxis(), CSplinePickingNode::AxisX);
    // The place where the x sphere stood before the move no longer registers a hit.
    EXPECT_FALSE(handle.IntersectRay({{1, 0, -5}, {0, 0, 10}}, 0.0f).hit);
}

}  // namespace
