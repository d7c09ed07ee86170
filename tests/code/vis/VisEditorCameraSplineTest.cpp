/*
 * Checks the editor's picture of a camera spline: one sphere per key, a line strip through the
 * curve and a handle that can be dragged from a key. The node reads a spline it is lent, and
 * Rebuild brings spheres and line in step with it, optionally placing the keys relative to a
 * tagged entity. Picking goes through IntersectRay, which leaves the part, index and handle offset
 * of the last ray in the node for the getters. The splines are declared before the nodes in each
 * test, so they outlive them.
 */
#include <gtest/gtest.h>

#include <memory>

#include "DrwMeshNode.h"
#include "DspShaderTestKit.h"
#include "GdEntityTestKit.h"
#include "MatKeyPointSpline.h"
#include "SplinePickingNode.h"
#include "TestDrwScene.h"
#include "VisEditorCameraSpline.h"
#include "VisMainTestKit.h"
#include "VisManager.h"

namespace {

void ExpectSplineNear(const CMatVector3& a, const CMatVector3& b, float tol = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

class VisEditorCameraSplineTest : public ::testing::Test {
protected:
    // One test creates the manager; the call is made after the others too, where there is none to
    // destroy.
    void TearDown() override { CVisManager::DestroyInstance(); }
    // A spline of the keys at the resolution.
    static std::unique_ptr<CMatKeyPointSpline> Spline(std::initializer_list<CMatVector3> keys, int resolution = 10) {
        auto spline = std::make_unique<CMatKeyPointSpline>(CMatKeyPointSpline::KIND_ARC_LENGTH);
        spline->SetResolution(resolution);
        for (const CMatVector3& k : keys) spline->AddKey(k);
        return spline;
    }

    // Declared ahead of the scene, so the display exists before the scene is built and until after
    // it is gone.
    CTestRecordingDisplay display{0x300, 0x300};
    CTestDrwScene scene;
    TestGameData game;
};

}  // namespace

TEST_F(VisEditorCameraSplineTest, KeySpheresAndTheLineFollowTheSpline) {
    auto three = Spline({{10, 0, 10}, {20, 0, 10}, {30, 5, 20}});
    CVisEditorCameraSpline node(&scene, three.get());
    EXPECT_GE(scene.tree.FindCellIndex(&node), 0);  // in the scene's index
    ASSERT_EQ(node.GetKeySpheres().size(), 3u);
    // Two segments of 10 steps each plus the closing end point: 2 × 10 + 1 = 21.
    EXPECT_EQ(node.GetLineMesh().Vertices().size(), 21u);
    EXPECT_EQ(node.GetLineMesh().GetPrimitiveKind(), std::uint32_t(DSP_PRIM_LINESTRIP));
    ExpectSplineNear({node.GetLineMesh().Vertices().front().x, 0, node.GetLineMesh().Vertices().front().z},
                     {10, 0, 10});
    ExpectSplineNear({node.GetLineMesh().Vertices().back().x, node.GetLineMesh().Vertices().back().y,
                      node.GetLineMesh().Vertices().back().z},
                     {30, 5, 20});
    for (int i = 0; i < 3; ++i) {
        const auto& sphere = node.GetKeySpheres()[i];
        EXPECT_EQ(sphere.radius, 0.1f);
        EXPECT_EQ(*node.GetKeySpherePosition(i), three->GetKeys()[i].point);
        // The spheres share one mesh and one material held by the node; what differs per key is
        // the mesh node and its position.
        EXPECT_EQ(sphere.node->GetMesh(), &node.GetSphereMesh());
        EXPECT_EQ(sphere.node->GetMaterial(), &node.GetSphereMaterial());
        EXPECT_EQ(sphere.node->GetParent(), &node);
        EXPECT_EQ(sphere.node->GetWorldTransform().t, sphere.position);
    }
    // An index past the last key gives null instead of a position.
    EXPECT_EQ(node.GetKeySpherePosition(3), nullptr);
    ASSERT_NE(node.GetLineNode(), nullptr);
    EXPECT_EQ(node.GetLineNode()->GetMaterial(), &node.GetLineMaterial());

    // Fewer keys: the last spheres go; a single key draws no line.
    CDrwMeshNode* first = node.GetKeySpheres()[0].node;
    // Going from three keys to one checks that sphere nodes are reused: the node at index 0 must
    // be the same object afterwards, just moved to the new key.
    auto one = Spline({{1, 2, 3}});
    node.SetSpline(one.get());
    node.Rebuild("", 0);
    ASSERT_EQ(node.GetKeySpheres().size(), 1u);
    EXPECT_EQ(node.GetKeySpheres()[0].node, first);
    EXPECT_EQ(node.GetKeySpheres()[0].position, CMatVector3(1, 2, 3));
    EXPECT_TRUE(node.GetLineMesh().Vertices().empty());
    // The line node stays a child even when its mesh has no vertices, hence two children for one
    // key.
    EXPECT_EQ(node.GetChildren().size(), 2u);  // one sphere and the line

    // Growing again must create the missing spheres anew.
    node.SetSpline(three.get());
    node.Rebuild("", 0);
    EXPECT_EQ(node.GetKeySpheres().size(), 3u);
}

TEST_F(VisEditorCameraSplineTest, TheHandleIsPickedBeforeTheKeySpheres) {
    auto spline = Spline({{10, 0, 10}, {20, 0, 10}, {30, 0, 10}});
    CVisEditorCameraSpline node(&scene, spline.get());
    // The handle is a member of the node but joins its children just while it is shown, so a
    // hidden handle has no parent.
    EXPECT_EQ(node.GetPickingNode().GetParent(), nullptr);
    node.ShowHandleAtKeySphere(0);
    EXPECT_EQ(node.GetPickingNode().GetParent(), &node);
    EXPECT_EQ(node.GetPickingNode().GetWorldTransform().t, CMatVector3(10, 0, 10));

    // Part 1 is a key sphere, with the key as index; 2 and 4 are the handle's x and z spheres,
    // with the axis as index. The handle sits at key 0, (10, 0, 10), and its spheres lie 1 away
    // along the axes, so the upward ray at (10, -5, 11) meets the z sphere at y = 0. The miss
    // comes after hits to show that the old part and index are cleared.
    struct Case {
        const char* name;
        CGeoRay ray;
        bool hit;
        int part, index;
    } cases[] = {
        // Along x through the handle's x sphere (11, 0, 10) and key sphere 0.
        {"handle over key", {{15, 0, 10}, {-10, 0, 0}}, true, 2, 0},
        {"key 2", {{30, -5, 10}, {0, 10, 0}}, true, 1, 2},
        {"handle z", {{10, -5, 11}, {0, 10, 0}}, true, 4, 2},
        {"miss", {{50, 50, 50}, {1, 0, 0}}, false, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(node.IntersectRay(c.ray, 0.0f).hit != 0, c.hit) << c.name;
        EXPECT_EQ(node.GetPickedPart(), c.part) << c.name;
        EXPECT_EQ(node.GetPickedIndex(), c.index) << c.name;
    }
    // The offset runs from the handle's centre to the picked sphere. The key pick that follows
    // must reset it to zero rather than leave the last handle's value.
    node.IntersectRay({{10, -5, 11}, {0, 10, 0}}, 0.0f);
    EXPECT_EQ(node.GetPickedHandleOffset(), CMatVector3(0, 0, 1));
    node.IntersectRay({{30, -5, 10}, {0, 10, 0}}, 0.0f);
    EXPECT_EQ(node.GetPickedHandleOffset(), CMatVector3());

    node.HideHandle();
    EXPECT_EQ(node.GetPickingNode().GetParent(), nullptr);
    // The handle can also stand at a free position that belongs to no key.
    node.ShowHandleAt({5, 6, 7});
    EXPECT_EQ(node.GetPickingNode().GetWorldTransform().t, CMatVector3(5, 6, 7));
    // Destroyed while shown: the handle is not deleted twice.
}

TEST_F(VisEditorCameraSplineTest, TaggedKeysAreOffsetsFromTheTaggedEntity) {
    auto spline = Spline({{1, 2, 3}, {0, 0, 0}});
    CVisEditorCameraSpline node(&scene, spline.get());
    // No entity carries this tag, so the keys are taken as they are, even with relative rotation
    // asked for.
    node.Rebuild("nobody", 1);
    EXPECT_EQ(node.GetKeySpheres()[0].position, CMatVector3(1, 2, 3));

    VisTestPlaced* entity = VisNewPlaced(CGdEntity::CATEGORY_OBJECT, 100.0f, 200.0f);
    game.Admin().AddTag("cam", entity->GetID());
    node.Rebuild("cam", 0);
    // Keys are subtracted from the entity's position: (100, 0, 200) - (1, 2, 3) = (99, -2, 197).
    ExpectSplineNear(node.GetKeySpheres()[0].position, CMatVector3(99, -2, 197));

    // Created this late on purpose for the steps above: until now there was no visual node, and
    // the entity's own transform had to serve.
    CVisManager* manager = CVisManager::CreateInstance();
    auto* visual = new CVisNode(nullptr, nullptr);
    CMatMatrix43 world;
    world.SetRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0});
    world.t = {10, 20, 30};
    visual->SetTransform(world);
    // The lookup key is category, subcategory and ID together; with the entry in place, the node's
    // world transform takes over from the entity's.
    manager->GetEntityNodes()[{entity->GetCategory(), entity->GetSubCategory(), entity->GetID()}] = visual;
    node.Rebuild("cam", 1);
    // The key is turned, negated and moved: (1, 2, 3) through the rows gives (3, 2, -1), and (10,
    // 20, 30) minus that is (7, 18, 31). A zero key lands on the translation itself.
    ExpectSplineNear(node.GetKeySpheres()[0].position, {10 - 3, 20 - 2, 30 + 1});
    ExpectSplineNear(node.GetKeySpheres()[1].position, {10, 20, 30});
    // The line must pass through the same transform as the spheres, or it would miss them.
    ExpectSplineNear({node.GetLineMesh().Vertices().front().x, node.GetLineMesh().Vertices().front().y,
                      node.GetLineMesh().Vertices().front().z},
                     {7, 18, 31});
}
