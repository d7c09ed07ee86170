/*
 * Checks the debug shapes that make atmosphere and music zones visible, from the colour, mesh and
 * box of one node up to the root that creates such nodes in the editor. A node is built on a scene
 * and a zone, and the zone then drives it through a listener: tests change or move the zone and
 * read the result from the node, its mesh and the scene's spatial tree. Deleting the zone destroys
 * its node too, so tests that make nodes with plain new never delete them. Drawing also depends on
 * the visualisation sound, which the first fixture owns.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "DrwRenderQueue.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "FsFileSystem.h"
#include "GdEntitySoundZones.h"
#include "GdWorldTestKit.h"
#include "QuadMesh.h"
#include "SceDAQ.h"
#include "SphereMesh.h"
#include "TestDrwScene.h"
#include "TestTempDir.h"
#include "VisMainTestKit.h"
#include "VisManager.h"
#include "VisRegistrationKit.h"
#include "VisSoundDebugNode.h"
#include "VisSoundMain.h"

namespace {

// A world for the zones, the manager, a view for the frame updates and the visualisation sound (without a
// sound root) whose debug display the shapes follow.
class VisSoundDebugNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
        game.NewWorld(64, 64);
        CVisManager::CreateInstance();
        sound = CVisSound::Create(nullptr, nullptr, nullptr, nullptr, nullptr);
        view = display.display->CreateView("Vis", -1, 0);
        ASSERT_NE(view, nullptr);
    }
    void TearDown() override {
        view->Release();
        sound.reset();
        CVisManager::DestroyInstance();
        CFsFileSystem::DestroyTheInstance();
        CFsFileSystem::ResetProcessState();
    }

    // The box the spatial tree keeps for the node in its draw list; none when it is not there.
    std::optional<CGeoAABox> SoundDebugTreeBox(const CDrwNode& node) const {
        // Level 1 is a single cell and each further level doubles the cells per side, so level 3
        // is searched as 4 by 4. GetCell may give null for a cell, which is skipped. The first
        // match is returned as a copy, so the box stays valid after the tree changes.
        for (std::uint32_t level = 1; level <= scene.tree.GetLevelCount(); ++level)
            for (std::uint32_t x = 0; x < (1u << (level - 1)); ++x)
                for (std::uint32_t z = 0; z < (1u << (level - 1)); ++z)
                    if (const CSceDAQNode* cell = scene.tree.GetCell({level, x, z}))
                        for (const CSceDAQNode::SElement& e : cell->GetList(0))
                            if (e.node == &node) return e.box;
        return std::nullopt;
    }
    // What the shape puts into a render queue.
    std::size_t SoundDebugRecords(CVisSoundDebugNode& node) {
        // A fresh queue for each call keeps the count to this one shape: 0 when the shape declines
        // to draw, 1 when it does.
        CDrwRenderQueue queue(view);
        queue.Begin(nullptr, 1);
        queue.AddEntry(*node.GetShapeNode());
        queue.Sort(1000.0f);
        return queue.GetRecords().size();
    }

    // The home takes its path from the directory, so the directory has to be declared first; it is
    // then also destroyed last.
    TestTempDir dir;
    TestScopedHome home{dir.Path()};
    CTestRecordingDisplay display{0x300, 0x300};
    CTestDrwScene scene;
    WorldGameData game;
    std::unique_ptr<CVisSound> sound;
    CDspView* view = nullptr;
};

// The extent along x only: twice the radius for a sphere, the x side for a box.
float SoundDebugMeshWidth(const CDspMesh& mesh) { return mesh.GetBox().max.x - mesh.GetBox().min.x; }

}  // namespace

TEST_F(VisSoundDebugNodeTest, AtmosphereZonesShowGreenAndMusicZonesHalfTransparentMagenta) {
    CGdEntityAtmoZone* atmo = CreateAtmoZone(CGeoSphere(5.0f, {20, 0, 20}), "forest.xml");
    CGdEntityMusicZone* music = CreateMusicZone({40, 0, 20}, CGeoAABox(-3, 0, -2, 3, 4, 2), "open.mp3", "loop.mp3");
    auto* green = new CVisSoundDebugNode(&scene, atmo);
    auto* magenta = new CVisSoundDebugNode(&scene, music);
    const struct {
        CVisSoundDebugNode* node;
        CGdEntityZone* zone;
        float rgb[3];
        float alpha;
        bool sphere;
        // The widths follow from the zones above: radius 5 gives 10, and a box from -3 to 3 gives
        // 6.
        float width;
    } cases[] = {{green, atmo, {0, 1, 0}, 1.0f, true, 10.0f}, {magenta, music, {1, 0, 1}, 0.5f, false, 6.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        const CDspSingleColorMaterial& material = c.node->GetMaterial();
        for (int k = 0; k < 3; ++k) EXPECT_EQ(material.third[k], c.rgb[k]) << k;
        EXPECT_EQ(material.alpha, c.alpha);
        EXPECT_EQ(c.node->GetShapeNode()->GetMaterial(), &material);
        EXPECT_EQ(c.node->GetShapeNode()->GetParent(), c.node);
        // A node has exactly one of the two meshes, chosen by the form of its zone; the other
        // getter gives null.
        ASSERT_EQ(c.node->GetSphereMesh() != nullptr, c.sphere);
        EXPECT_EQ(c.node->GetBoxMesh() == nullptr, c.sphere);
        const CDspMesh* mesh = c.node->GetShapeNode()->GetMesh();
        // The cast gives both branches of the conditional the common base pointer type.
        EXPECT_EQ(mesh, c.sphere ? static_cast<CDspMesh*>(c.node->GetSphereMesh()) : c.node->GetBoxMesh());
        EXPECT_FLOAT_EQ(SoundDebugMeshWidth(*mesh), c.width);
        EXPECT_FLOAT_EQ(c.node->GetWorldTransform().t.x, c.zone->GetTransform().t.x);
        ASSERT_TRUE(SoundDebugTreeBox(*c.node).has_value());
        const auto& entries = c.zone->GetPositionedListeners().GetEntries();
        // The node registers once with its zone; the size is asserted because the next line reads
        // the first entry.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_STREQ(entries[0].description, "CVisSoundDebugNode::CVisSoundDebugNode");
    }
    EXPECT_EQ(green->GetAtmoZone(), atmo);
    EXPECT_EQ(magenta->GetMusicZone(), music);

    // The shapes follow the zone's radius and box at the next frame.
    atmo->SetRadius(8.0f);
    // This box is off centre: x runs from 0 to 10 and z from 0 to 4, so the centred mesh has to
    // span -5 to 5 and -2 to 2.
    music->SetBox({0, 0, 0}, {10, 4, 4});
    EXPECT_TRUE(green->Update(*view));
    EXPECT_TRUE(magenta->Update(*view));
    EXPECT_FLOAT_EQ(SoundDebugMeshWidth(*green->GetSphereMesh()), 16.0f);
    EXPECT_FLOAT_EQ(magenta->GetBoxMesh()->GetBox().min.x, -5.0f) << "centred in x and z";
    EXPECT_FLOAT_EQ(magenta->GetBoxMesh()->GetBox().max.z, 2.0f);
    // The tree has to hold the new extent as well, twice the radius of 8, not just the mesh.
    EXPECT_FLOAT_EQ(SoundDebugTreeBox(*green)->max.x - SoundDebugTreeBox(*green)->min.x, 16.0f);

    // A zone that goes takes its node along, out of the tree.
    delete atmo;
    delete music;
    // Both node pointers dangle from here on, so only the tree is asked what is left.
    std::vector<CDrwNode*> left;
    scene.tree.CollectSubtree(CSceDAQNodeData(), 1, left);
    EXPECT_TRUE(left.empty());
}

// The zone's box reaches from -3 to 1 in height. The tree's copy is cut off at 0 while the node's
// own box keeps the part below.
TEST_F(VisSoundDebugNodeTest, ABoxBelowTheGroundStaysInTheTreeFromHeightZeroUp) {
    CGdEntityAtmoZone* zone = CreateAtmoZone({20, 0, 20}, CGeoAABox(-2, -3, -2, 2, 1, 2), "cave.xml");
    auto* node = new CVisSoundDebugNode(&scene, zone);
    EXPECT_TRUE(node->Refresh());
    ASSERT_TRUE(SoundDebugTreeBox(*node).has_value());
    EXPECT_FLOAT_EQ(SoundDebugTreeBox(*node)->min.y, 0.0f);
    EXPECT_LT(node->GetBox().min.y, 0.0f) << "the node keeps its own box";

    // No Refresh or Update follows: the move alone has to carry node and tree entry along. The
    // expected edges are 40 - 2 = 38 in x, 60 + 2 = 62 in z and -20 - 3 = -23 in height. The whole
    // box now lies below zero, its top at -19, and the node must still be found in the tree.
    zone->SetPosition({40, -20, 60});
    EXPECT_FLOAT_EQ(node->GetWorldTransform().t.z, 60.0f);
    const std::optional<CGeoAABox> box = SoundDebugTreeBox(*node);
    ASSERT_TRUE(box.has_value());
    EXPECT_FLOAT_EQ(box->min.y, 0.0f);
    EXPECT_FLOAT_EQ(box->min.x, 38.0f);
    EXPECT_FLOAT_EQ(box->max.z, 62.0f);
    EXPECT_FLOAT_EQ(node->GetBox().min.y, -23.0f);
    delete zone;
}

TEST_F(VisSoundDebugNodeTest, TheShapeDrawsOnlyWhileTheDebugDisplayIsOn) {
    CGdEntityMusicZone* zone = CreateMusicZone(CGeoSphere(4.0f, {20, 0, 20}), "open.mp3", "loop.mp3");
    auto* node = new CVisSoundDebugNode(&scene, zone);
    sound->SetDebugDisplay(false);
    EXPECT_EQ(SoundDebugRecords(*node), 0u);
    sound->SetDebugDisplay(true);
    EXPECT_EQ(SoundDebugRecords(*node), 1u);
    // TearDown resets the same pointer again, which does nothing once it is empty.
    sound.reset();
    EXPECT_EQ(SoundDebugRecords(*node), 0u) << "without the visualisation sound";
    delete zone;
}

// The root's node factory.
// A zone's debug node enters the scene's tree and listens to its zone: the step after either failing leaves
// neither behind.
TEST_F(VisSoundDebugNodeTest, ADebugNodeTakesBackEveryRegistrationWhenALaterStepFails) {
    CGdEntityAtmoZone* zone = CreateAtmoZone(CGeoSphere(5.0f, {20, 0, 20}), "forest.xml");
    // The node is held by a unique_ptr, so a run that gets through the constructor also removes
    // its registrations when the lambda ends. The two registrations are the tree entry and the
    // zone's listener.
    TestExpectEveryRegistrationTakenBack(
        [&] { std::unique_ptr<CVisSoundDebugNode> node(new CVisSoundDebugNode(&scene, zone)); },
        VisEntityAndTree(*zone, scene.tree),
        2);
    delete zone;
}

// For tests that build the whole visualisation root themselves instead of a single node; the
// trigger is handed to the logic object that the root works on.
class VisSoundDebugRootTest : public ::testing::Test {
protected:
    CTestLog log;
    TestMessageBoxRecorder boxes;
    VisWorldGuard guard;
    VisTestTrigger trigger;
    CTestRecordingDisplay display{0x300, 0x300};
};

TEST_F(VisSoundDebugRootTest, TheEditorShowsAtmosphereAndMusicZonesAndTheGameNot) {
    for (bool editor : {true, false}) {
        SCOPED_TRACE(editor);
        auto logic = std::make_unique<VisTestLogType>(&trigger, editor);
        CGdEntity* atmo = CreateAtmoZone(CGeoSphere(3.0f, {40, 0, 20}), "forest.xml");
        CGdEntity* music = CreateMusicZone({50, 0, 20}, CGeoAABox(-2, 0, -2, 2, 2, 2), "open.mp3", "loop.mp3");
        // The zones exist before the root does, so its construction has to pick up entities
        // already in the world.
        auto root = std::make_unique<CVisMain>(logic.get(), nullptr, nullptr, nullptr, nullptr);
        const auto& nodes = CVisManager::GetInstance()->GetEntityNodes();
        EXPECT_EQ(nodes.size(), editor ? 2u : 0u);
        for (CGdEntity* zone : {atmo, music}) {
            const auto it = nodes.find({zone->GetCategory(), zone->GetSubCategory(), zone->GetID()});
            // The end check comes first, so a missing entry is never dereferenced; the cast makes
            // sure that the entry is a sound debug node and not some other kind.
            EXPECT_EQ(it != nodes.end() && dynamic_cast<CVisSoundDebugNode*>(it->second), editor);
            delete zone;
        }
        // Deleting the zones alone has to clear their entries, while the root is still alive.
        EXPECT_TRUE(nodes.empty());
        // The root was given a raw pointer to the logic object, so it goes first.
        root.reset();
        logic.reset();
    }
}
