/*
 * Tests the editor's scene nodes for no-build areas, defense areas, script zones and portal
 * points, first built by hand and then by CVisMain. With the first fixture a test creates an
 * entity, attaches a node to it, edits or moves the entity, and reads the effect from the node's
 * meshes, its pick ball or the scene's spatial tree. The entity owns the node, so a node reference
 * is dead once its entity is deleted. With the second fixture CVisMain makes the nodes, and the
 * test finds them in CVisManager's map under the entity's key.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "DrwMeshNode.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FmtDrsFile.h"
#include "FsFileSystem.h"
#include "GdEntityArea.h"
#include "GdEntityZone.h"
#include "GdPortalPoint.h"
#include "GdWorldTestKit.h"
#include "QuadMesh.h"
#include "SceDAQ.h"
#include "SphereMesh.h"
#include "TestDrwScene.h"
#include "TestTempDir.h"
#include "VisEditorZone.h"
#include "VisMainTestKit.h"
#include "VisManager.h"
#include "VisRegistrationKit.h"

namespace {

// Gives each test its own scene, world and manager, without CVisMain. Members are destroyed in
// reverse order, so the world goes before the scene that its entities' nodes were entered in, and
// the temporary folder goes last.
class VisEditorZoneTest : public ::testing::Test {
protected:
    // Runs after the members are built, so home is already in force when the old file system
    // instance is dropped. An instance kept from an earlier test could still refer to that test's
    // folder.
    void SetUp() override {
        // A file system over this test's working folder.
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
        world = &game.NewWorld(64, 64);
        manager = CVisManager::CreateInstance();
        view = display.display->CreateView("Vis", -1, 0);
        ASSERT_NE(view, nullptr);
    }
    // The view is released while display, which created it, still exists: the members are
    // destroyed only after this returns. The file system is dropped again so that this test's
    // folder does not carry over into the next one.
    void TearDown() override {
        view->Release();
        CVisManager::DestroyInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }
    // The node that the entity owns from here (it goes with the entity).
    template <class TNode, class TEntity>
    TNode& NodeFor(TEntity* entity) {
        return *new TNode(&scene, entity);
    }
    // Draw nodes in the spatial tree within the box.
    std::vector<CDrwNode*> ZoneTreeNodes(const CGeoAABox& box) {
        std::vector<CDrwNode*> nodes;
        scene.tree.QueryBox(box, 1, 0, nodes);
        return nodes;
    }

    // The box the spatial tree keeps for the node; none when it is not in the tree.
    std::optional<CGeoAABox> ZoneTreeBoxOf(const CDrwNode& node) const {
        // Level n has 2^(n-1) cells along each side, so level 3 is walked as 4 by 4. GetCell can
        // give null, and such a cell is skipped. Only list 0 of a cell is searched, and the first
        // entry for the node ends the walk.
        for (std::uint32_t level = 1; level <= scene.tree.GetLevelCount(); ++level)
            for (std::uint32_t x = 0; x < (1u << (level - 1)); ++x)
                for (std::uint32_t z = 0; z < (1u << (level - 1)); ++z)
                    if (const CSceDAQNode* cell = scene.tree.GetCell({level, x, z}))
                        for (const CSceDAQNode::SElement& e : cell->GetList(0))
                            if (e.node == &node) return e.box;
        return std::nullopt;
    }

    TestTempDir dir;
    // Takes its path from dir, so it has to be declared after it.
    TestScopedHome home{dir.Path()};
    CTestRecordingDisplay display{0x300, 0x300};
    CTestDrwScene scene;
    WorldGameData game;
    CGdWorld* world = nullptr;
    CVisManager* manager = nullptr;
    CDspView* view = nullptr;
};

// Measures along x only. For a sphere this is the diameter: radius 5 gives 10.
float ZoneMeshWidth(const CDspMesh& mesh) { return mesh.GetBox().max.x - mesh.GetBox().min.x; }

}  // namespace

// Three circular kinds go through the same steps: built with radius 5, edited to 8 through the
// entity, updated, then measured. The shape's width goes from 10 to 16 while the pick ball's stays
// at 2.
TEST_F(VisEditorZoneTest, ARadiusEditShowsAtTheNextFrameAndThePickBallKeepsRadiusOne) {
    struct SCase {
        const char* name;
        std::function<CVisEditorVisualisationNode&(float radius)> make;
        std::function<void(float radius)> edit;
    };
    // The lambdas capture these by reference: make fills its pointer and edit uses it afterwards,
    // so edit must not run before make. They also keep the entities reachable for the deletes at
    // the end.
    CGdEntityAreaNoBuild* noBuild = nullptr;
    CGdEntityAreaDefense* defense = nullptr;
    CGdEntityScriptZone* circle = nullptr;
    const SCase cases[] = {
        {"no-build area",
         [&](float r) -> CVisEditorVisualisationNode& {
             noBuild = CreateNoBuildArea({20, 0, 20}, r);
             return NodeFor<CVisEditorNoBuildArea>(noBuild);
         },
         [&](float r) { noBuild->SetRadius(r); }},
        {"defense area",
         [&](float r) -> CVisEditorVisualisationNode& {
             defense = CreateDefenseArea({20, 0, 20}, r, "north");
             return NodeFor<CVisEditorDefenseArea>(defense);
         },
         [&](float r) { defense->SetRadius(r); }},
        {"circular script zone",
         [&](float r) -> CVisEditorVisualisationNode& {
             circle = CreateScriptZone(CGeoSphere(r, {20, 0, 20}));
             return NodeFor<CVisEditorScriptZone>(circle);
         },
         [&](float r) { circle->SetRadius(r); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CVisEditorVisualisationNode& node = c.make(5.0f);
        EXPECT_EQ(node.GetShapeKind(), CVisEditorVisualisationNode::SHAPE_SPHERE);
        EXPECT_EQ(node.GetRectangleMesh(), nullptr);
        ASSERT_NE(node.GetSphereMesh(), nullptr);
        EXPECT_FLOAT_EQ(ZoneMeshWidth(*node.GetSphereMesh()), 10.0f);
        EXPECT_EQ(node.GetShapeNode()->GetParent(), &node);
        EXPECT_EQ(node.GetShapeNode()->GetMesh(), node.GetSphereMesh());
        // The edit goes to the entity alone. The node's mesh is measured again only after Update
        // has run, as it would in a frame.
        c.edit(8.0f);
        EXPECT_TRUE(node.Update(*view));
        EXPECT_FLOAT_EQ(ZoneMeshWidth(*node.GetSphereMesh()), 16.0f);
        EXPECT_FLOAT_EQ(ZoneMeshWidth(*node.GetPickBall().GetMesh()), 2.0f);
        EXPECT_FLOAT_EQ(node.GetPickBall().GetSphere().radius, 1.0f);
        // The ball: translucent red, one unit above the zone, hung under it.
        const CDspSingleColorMaterial& ball = node.GetPickBall().GetMaterial();
        EXPECT_FLOAT_EQ(ball.alpha, 0.5f);
        EXPECT_EQ(ball.flags, 5120u);
        // Wires shown in their own colours, unlit: the ball red, the shape white.
        const auto& shape = *static_cast<const CDspSingleColorMaterial*>(node.GetShapeNode()->GetMaterial());
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(ball.third[k], k == 0 ? 1.0f : 0.0f) << k;
            EXPECT_EQ(shape.third[k], 1.0f) << k;
            // One sum covers diffuse and specular of both materials in this channel. With no
            // negative colours it is 0 only if all four terms are 0.
            EXPECT_EQ(ball.diffuse[k] + ball.specular[k] + shape.diffuse[k] + shape.specular[k], 0.0f) << k;
        }
        EXPECT_EQ(node.GetPickBall().GetNode()->GetParent(), &node);
        EXPECT_FLOAT_EQ(node.GetPickBall().GetNode()->GetWorldTransform().t.y, node.GetWorldTransform().t.y + 1.0f);
        EXPECT_EQ(node.GetVisualKind(), 2);
    }
    // Deleted only after the loop, because each entity takes its node with it and the loop body
    // reads the node to its last line.
    delete noBuild;
    delete defense;
    delete circle;
}

// In x and z the mesh is centred on the node: widths of 10 and 20 give -5 to 5 and -10 to 10. The
// heights are not centred, so 0 to 2 stays 0 to 2.
TEST_F(VisEditorZoneTest, ARectangleZoneLiesAroundTheNodeInXAndZWithTheBoxsHeights) {
    CGdEntityScriptZone* zone = CreateScriptZone({5, 0, 10}, CGeoAABox(0, 0, 0, 10, 2, 20));
    CVisEditorVisualisationNode& node = NodeFor<CVisEditorScriptZone>(zone);
    EXPECT_EQ(node.GetShapeKind(), CVisEditorVisualisationNode::SHAPE_RECTANGLE);
    EXPECT_EQ(node.GetSphereMesh(), nullptr);
    ASSERT_NE(node.GetRectangleMesh(), nullptr);
    EXPECT_TRUE(node.GetRectangleMesh()->IsWire());
    EXPECT_TRUE(node.Update(*view));
    const CGeoAABox& box = node.GetRectangleMesh()->GetBox();
    EXPECT_FLOAT_EQ(box.min.x, -5.0f);
    EXPECT_FLOAT_EQ(box.min.y, 0.0f);
    EXPECT_FLOAT_EQ(box.min.z, -10.0f);
    EXPECT_FLOAT_EQ(box.max.x, 5.0f);
    EXPECT_FLOAT_EQ(box.max.y, 2.0f);
    EXPECT_FLOAT_EQ(box.max.z, 10.0f);
    // A box edited in the property page shows at the next frame.
    zone->SetBox({0, 0, 0}, {4, 3, 6});
    // The new box is 4 wide, so min.x becomes -4 / 2 = -2, while max.y is the new height of 3, not
    // halved.
    node.Update(*view);
    EXPECT_FLOAT_EQ(node.GetRectangleMesh()->GetBox().min.x, -2.0f);
    EXPECT_FLOAT_EQ(node.GetRectangleMesh()->GetBox().max.y, 3.0f);
    delete zone;
}

// The ball has radius 1 and its centre one unit above the node, so it fills y to y + 2 around x =
// z = 20. Both missing rays still cross the zone's own sphere of radius 6: one passes 4 beside the
// centre, the other 2 below it. The shape that is drawn therefore must not count as a hit.
TEST_F(VisEditorZoneTest, OnlyARayThroughThePickBallPicksTheZone) {
    CGdEntityAreaNoBuild* area = CreateNoBuildArea({20, 0, 20}, 6.0f);
    // Read back from the entity instead of taken as the 0 passed in, so the rays stay right if
    // creation changes the height.
    const float y = area->GetTransform().t.y;
    CVisEditorVisualisationNode& node = NodeFor<CVisEditorNoBuildArea>(area);
    const struct {
        CGeoRay ray;
        bool hit;
    } cases[] = {
        {CGeoRay({20, y + 50, 20}, {0, -100, 0}), true},       // down through the ball
        {CGeoRay({0, y + 1, 20}, {40, 0, 0}), true},          // sideways through the ball
        {CGeoRay({24, y + 50, 20}, {0, -100, 0}), false},      // through the sphere of radius 6 only
        {CGeoRay({0, y - 2, 20}, {40, 0, 0}), false},         // below the ball, through the sphere
    };
    for (const auto& c : cases) EXPECT_EQ(node.IntersectRay(c.ray, 1.0f).hit != 0, c.hit) << c.ray.origin.x;
    delete area;
}

// Node and ball follow the entity to negative heights, but the box kept in the tree starts at 0.
// Unclamped, a zone of radius 3 at -20 would span -23 to -17, and a query from the ground up would
// miss it.
TEST_F(VisEditorZoneTest, AZoneMovedBelowTheGroundStaysInTheTreeFromHeightZeroUp) {
    CGdEntityAreaNoBuild* area = CreateNoBuildArea({20, 0, 20}, 3.0f);
    CVisEditorVisualisationNode& node = NodeFor<CVisEditorNoBuildArea>(area);
    area->SetPosition({40, -20, 40});
    EXPECT_FLOAT_EQ(node.GetWorldTransform().t.x, 40.0f);
    // The entity's -20 plus the ball's lift of 1.
    EXPECT_FLOAT_EQ(node.GetPickBall().GetSphere().centre.y, -19.0f);
    EXPECT_FLOAT_EQ(node.GetPickBall().GetSphere().centre.z, 40.0f);
    const std::optional<CGeoAABox> box = ZoneTreeBoxOf(node);
    ASSERT_TRUE(box.has_value());
    EXPECT_FLOAT_EQ(box->min.y, 0.0f) << "the lower y raised to 0";
    // Position less radius, 40 - 3; only the height is clamped.
    EXPECT_FLOAT_EQ(box->min.x, 37.0f);
    // The list must hold the node alone, so its shape node and ball node may not turn up as
    // entries of their own.
    EXPECT_EQ(ZoneTreeNodes(CGeoAABox(38, -40, 38, 42, 1, 42)), std::vector<CDrwNode*>{&node});
    EXPECT_TRUE(ZoneTreeNodes(CGeoAABox(18, -40, 18, 22, 40, 22)).empty()) << "left its old place";
    delete area;
    // Asks the tree and not the node, which went with the area and may no longer be touched.
    EXPECT_TRUE(ZoneTreeNodes(CGeoAABox(38, -40, 38, 42, 1, 42)).empty());
}

// Flags, visual kind, movement and tree entry must be the same in both passes; only the model node
// depends on the mesh file.
TEST_F(VisEditorZoneTest, APortalPointShowsTheDummyMeshAndFollowsItsEntityWithOrWithoutIt) {
    for (bool withMesh : {true, false}) {
        SCOPED_TRACE(withMesh);
        manager = CVisManager::CreateInstance();  // an empty mesh cache
        // Below the working folder, where the file system looks (the fixture's members move it).
        const std::filesystem::path mesh = std::filesystem::current_path() / "base/gfx/dummy_mesh_portal.drs";
        // The second pass has to get rid of the file that the first one wrote. If there is no
        // file, remove just returns false.
        std::filesystem::remove(mesh);
        if (withMesh) {
            std::filesystem::create_directories(mesh.parent_path());
            const std::string bytes = FmtWriteTaggedDrs({});
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the node is built.
            std::ofstream(mesh, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
        }
        CGdPortalPoint* point = CreatePortalPoint({20, 0, 30});
        auto& node = NodeFor<CVisEditorPortalPoint>(point);
        // A missing mesh is not an error: the node is still built, with a null model node.
        EXPECT_EQ(node.GetModelNode() != nullptr, withMesh);
        EXPECT_EQ(node.GetFlags() & (CDrwNode::FlagOwnEntry | CDrwNode::FlagHideInFog), 0u);
        EXPECT_EQ(node.GetVisualKind(), 2);
        point->SetPosition({50, 0, 60});
        EXPECT_FLOAT_EQ(node.GetWorldTransform().t.x, 50.0f);
        // The query box reaches one unit to each side of the new place, x 50 and z 60. The node
        // needs its tree entry even when there is no mesh to take a size from.
        EXPECT_EQ(ZoneTreeNodes(CGeoAABox(49, -10, 59, 51, 10, 61)), std::vector<CDrwNode*>{&node});
        delete point;  // takes the node with it (the sanitizer sees any use after)
        EXPECT_TRUE(ZoneTreeNodes(CGeoAABox(49, -10, 59, 51, 10, 61)).empty());
    }
}

// The zone visuals and the portal point listen to their entity and enter the scene's tree while they build
// their shapes and pick balls: a step failing after either leaves neither behind.
TEST_F(VisEditorZoneTest, ZoneAndPortalPointVisualsTakeBackEveryRegistrationWhenALaterStepFails) {
    CGdEntityScriptZone* box = CreateScriptZone({5, 0, 10}, CGeoAABox(0, 0, 0, 10, 2, 20));
    CGdEntityAreaNoBuild* area = CreateNoBuildArea({20, 0, 20}, 5.0f);
    CGdPortalPoint* point = CreatePortalPoint({20, 0, 30});
    struct SCase {
        const char* name;
        CGdEntity* entity;
        std::function<void()> make;
    };
    // A finished node is deleted at once by the unique_ptr, ahead of its entity, unlike in the
    // tests above. If a constructor throws, no pointer is handed over and the destructor of the
    // class being built does not run, so whatever it registered has to be undone during
    // construction.
    const SCase cases[] = {
        {"script zone", box, [&] { std::unique_ptr<CDrwNode> node(new CVisEditorScriptZone(&scene, box)); }},
        {"no-build area", area,
         [&] { std::unique_ptr<CDrwNode> node(new CVisEditorNoBuildArea(&scene, area)); }},
        {"portal point", point,
         [&] { std::unique_ptr<CDrwNode> node(new CVisEditorPortalPoint(&scene, point)); }},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestExpectEveryRegistrationTakenBack(
            c.make,
            VisEntityAndTree(*c.entity, scene.tree),
            2);
    }
    delete box;
    delete area;
    delete point;
}

// The factory side: the root's editor-only rows.
class VisEditorZoneRootTest : public ::testing::Test {
protected:
    // Looks up with find, so asking for an entity without a node gives null and adds no entry to
    // the map. The manager instance must exist, so it is called only while root is alive.
    static CVisNode* ZoneNodeOf(const CGdEntity* entity) {
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        const auto it = nodes.find({entity->GetCategory(), entity->GetSubCategory(), entity->GetID()});
        return it == nodes.end() ? nullptr : it->second;
    }

    CTestLog log;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    VisTestTrigger trigger;
    CTestRecordingDisplay display{0x300, 0x300};
};

// Five of the entities exist before CVisMain is built and one is created after it, so both taking
// over an existing world and reacting to a new entity are covered.
TEST_F(VisEditorZoneRootTest, TheEditorGivesEachZoneAreaAndPortalPointOneNodeAndTheGameNone) {
    for (bool editor : {true, false}) {
        SCOPED_TRACE(editor);
        auto logic = std::make_unique<VisTestLogType>(&trigger, editor);
        std::vector<CGdEntity*> before = {CreateNoBuildArea({20, 0, 20}, 4.0f),
                                          CreateDefenseArea({30, 0, 20}, 4.0f, "west"),
                                          CreateScriptZone(CGeoSphere(3.0f, {40, 0, 20})),
                                          CreateScriptZone({50, 0, 20}, CGeoAABox(0, 0, 0, 4, 2, 4)),
                                          CreatePortalPoint({60, 0, 20})};
        VisTestPlaced* notAZone = VisNewPlaced(21, 70.0f, 20.0f);  // the category without the class
        auto root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        CGdEntity* later = CreateNoBuildArea({80, 0, 20}, 2.0f);
        before.push_back(later);
        // Bound by reference so that the checks in the delete loop see the map as it changes.
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        // Five earlier entities and the later one make 6. It would be 7 if notAZone got a node for
        // its category alone.
        EXPECT_EQ(nodes.size(), editor ? 6u : 0u);
        if (editor) {
            // A dynamic_cast of null gives null, so these checks fail for a missing node as well
            // as for one of the wrong class.
            EXPECT_NE(dynamic_cast<CVisEditorNoBuildArea*>(ZoneNodeOf(before[0])), nullptr);
            EXPECT_NE(dynamic_cast<CVisEditorDefenseArea*>(ZoneNodeOf(before[1])), nullptr);
            EXPECT_NE(dynamic_cast<CVisEditorScriptZone*>(ZoneNodeOf(before[2])), nullptr);
            EXPECT_NE(dynamic_cast<CVisEditorScriptZone*>(ZoneNodeOf(before[3])), nullptr);
            EXPECT_NE(dynamic_cast<CVisEditorPortalPoint*>(ZoneNodeOf(before[4])), nullptr);
            EXPECT_NE(dynamic_cast<CVisEditorNoBuildArea*>(ZoneNodeOf(later)), nullptr);
            EXPECT_EQ(ZoneNodeOf(notAZone), nullptr);
        }
        // Deleting an entity takes its node out of the manager's map.
        for (CGdEntity* entity : before) {
            // Built before the delete, because the entity cannot be asked for its ids afterwards.
            const CVisManager::SEntityKey key{entity->GetCategory(), entity->GetSubCategory(), entity->GetID()};
            delete entity;
            EXPECT_EQ(nodes.count(key), 0u);
        }
        EXPECT_TRUE(nodes.empty());
        // root was given logic as a raw pointer, so it goes first.
        root.reset();
        logic.reset();
    }
}
