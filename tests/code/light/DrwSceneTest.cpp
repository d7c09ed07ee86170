#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrwAtmosphere.h"
#include "DrwNode.h"
#include "DrwRenderQueue.h"
#include "DrwScene.h"
#include "DspShaderTestKit.h"
#include "DspView.h"
#include "GeoAABox.h"
#include "MatMatrix44.h"
#include "SceDAQ.h"

namespace {

// A node with a box of its own (kind 0 in world space), counting its per-frame updates and its deletion.
class CBoxNode : public CDrwNode {
public:
    CBoxNode(IDrwScene* scene, const CGeoAABox& box, int* deaths = nullptr, std::unique_ptr<CDrwNodeLink> link = nullptr)
        : CDrwNode(scene, std::move(link)), m_Box(box), m_Deaths(deaths) {
        SetFlags(GetFlags() | FlagOwnEntry);
        UpdateWorldTransform();
    }
    ~CBoxNode() override {
        if (m_Deaths) ++*m_Deaths;
        if (leaveIndex) leaveIndex->DeleteElement(this, 0);
    }
    void UpdateVolumes() override {
        m_Volumes.Clear();
        if (!hidden) m_Volumes.SetBBox(CDrwVolumes::Draw, m_Box.Transform(GetWorldTransform()));
    }
    bool Update(CDspView&) override {
        ++updates;
        return keep;
    }
    int updates = 0;
    bool keep = true;
    bool hidden = false;
    // Set for nodes that take themselves out of the index when they go.
    CSceDAQ* leaveIndex = nullptr;

private:
    CGeoAABox m_Box;
    int* m_Deaths;
};

// Looks along +z from the origin with extents 1 (90°), no far plane: clip w is the depth.
CMatMatrix43 LookAlongZ(const CMatVector3& eye) {
    CMatMatrix43 camera;
    camera.t = eye;
    return camera;
}

// 90° both ways, near 0.1, far 1000.
CMatMatrix44 FiniteProjection() {
    CMatMatrix44 p;
    const float n = 0.1f, f = 1000.0f;
    p.m[2][2] = f / (f - n);
    p.m[2][3] = 1.0f;
    p.m[3][2] = -n * f / (f - n);
    p.m[3][3] = 0.0f;
    return p;
}

CGeoAABox Around(const CMatVector3& c, float half) {
    return CGeoAABox(c.x - half, c.y - half, c.z - half, c.x + half, c.y + half, c.z + half);
}

class DrwSceneTest : public testing::Test {
protected:
    CTestRecordingDisplay display{0x300, 0x300};
};

}  // namespace

TEST(DrwScene, VisualisationLayoutAndAtmosphere) {
    const CDrwSceneConfig config = CDrwSceneConfig::ForVisualisation();
    EXPECT_EQ(config.boundsMin, CMatVector3(-100, -100, -100));
    EXPECT_EQ(config.boundsMax, CMatVector3(1124, 60000, 1124));
    EXPECT_TRUE(config.envMaps && config.fogEnvMaps && config.depthMap);
    EXPECT_EQ(config.cubeSize, 256);
    EXPECT_EQ(config.reflectionSize, 512);
    EXPECT_EQ(config.luminanceSourceSize, 512);
    EXPECT_EQ(config.readbackSize, 64);

    // Without a display: the index and the atmosphere, no device objects, no views.
    CDrwScene scene(config);
    CSceDAQ& index = scene.GetDAQ();
    EXPECT_EQ(index.GetLevelCount(), 6u);
    const CGeoAABox finest = index.GetCellBox({6, 0, 0});
    EXPECT_FLOAT_EQ(finest.max.x - finest.min.x, 38.25f);
    EXPECT_FLOAT_EQ(finest.max.z - finest.min.z, 38.25f);
    const CGeoAABox last = index.GetCellBox({6, 31, 31});
    EXPECT_FLOAT_EQ(last.max.x, 1124.0f);
    EXPECT_EQ(index.GetCellBox({1, 0, 0}).min.x, -100.0f);
    ASSERT_NE(scene.GetAtmosphere(), nullptr);
    EXPECT_EQ(scene.GetAtmosphere(), &scene.GetSkyAtmosphere());
    scene.GetSkyAtmosphere().SetLinearColour(true);
    EXPECT_TRUE(scene.GetAtmosphereSettings().linearColor);
    EXPECT_EQ(scene.GetTerrain(), nullptr);
    EXPECT_NE(scene.GetLightingEnvironment(), nullptr);
    EXPECT_EQ(scene.GetTargets().GetEnvironmentView(0), nullptr);
    EXPECT_EQ(scene.GetTargets().GetDepthMap(), nullptr);
    EXPECT_EQ(scene.GetTargets().MeasureLuminance(), 0.0f);
}

TEST(DrwScene, ProjectedBoxExtent) {
    const CMatMatrix44 projection = DspPerspectiveProjection(1.0f, 1.0f, 100, 100);
    // A 2 × 2 face at depth 9 covers (2/9)² of the 2 × 2 screen.
    const SDrwProjectedExtent front = DrwProjectedBoxExtent(CGeoAABox(-1, -1, 9, 1, 1, 11), projection);
    EXPECT_GT(front.denominator, 0.0f);
    EXPECT_NEAR(front.numerator / front.denominator, (2.0 / 9.0) * (2.0 / 9.0) / 4.0, 1e-6);
    EXPECT_FLOAT_EQ(front.nearW, 9.0f);
    EXPECT_TRUE(front.IsSmallerThan(0.02f));
    EXPECT_FALSE(front.IsSmallerThan(0.01f));
    // Off centre the extent is the same; a box behind the eye plane (corners with w ≤ 0) is never small.
    const SDrwProjectedExtent side = DrwProjectedBoxExtent(CGeoAABox(3, 4, 9, 5, 6, 11), projection);
    EXPECT_NEAR(side.numerator / side.denominator, (5.0 / 9 - 3.0 / 11) * (6.0 / 9 - 4.0 / 11) / 4.0, 1e-6);
    for (const CGeoAABox& straddling : {CGeoAABox(-1, -1, -1, 1, 1, 1), CGeoAABox(100, 100, -0.5f, 101, 101, 200),
                                        CGeoAABox(-1, -1, -5, 1, 1, -3)}) {
        const SDrwProjectedExtent e = DrwProjectedBoxExtent(straddling, projection);
        EXPECT_FALSE(e.IsSmallerThan(1e9f));
        EXPECT_LE(e.nearW, 0.0f);
    }
}

TEST_F(DrwSceneTest, GatherCullsByFrustumFarDistanceAndScreenSize) {
    CDrwScene scene(CDrwSceneConfig::ForVisualisation());
    CDspView* view = display.display->CreateView("Main", -1, 0);
    view->SetMatrices(LookAlongZ({500, 10, 100}), FiniteProjection());
    CDrwRenderQueue queue(view);

    struct SCase {
        const char* name;
        CMatVector3 centre;
        float half;
        bool smallCulled;
    };
    const SCase cases[] = {
        {"big", {500, 10, 150}, 5.0f, true},                // 50 ahead, covers much of the screen
        {"tiny far", {500, 10, 250}, 0.05f, true},          // 150 ahead
        {"tiny far, not small-culled", {505, 10, 250}, 0.05f, false},
        {"tiny near", {500.5f, 10, 103}, 0.01f, true},      // 3 ahead: within the near distance
        {"around the eye", {500, 10, 100}, 1.0f, true},     // straddles the camera plane
        {"behind", {500, 10, 50}, 1.0f, true},
        {"beyond the far filter", {500, 10, 400}, 5.0f, true},
    };
    std::vector<CBoxNode*> nodes;
    for (const SCase& c : cases) {
        nodes.push_back(new CBoxNode(&scene, Around(c.centre, c.half)));
        if (!c.smallCulled) nodes.back()->SetFlags(nodes.back()->GetFlags() & ~uint32_t(CDrwNode::FlagSmallCulling));
        scene.GetDAQ().AddElement(nodes.back(), 0, Around(c.centre, c.half));
    }
    auto queued = [&] {
        std::vector<std::string> names;
        for (const CDrwQueueEntry& e : queue.GetEntries())
            for (size_t i = 0; i < nodes.size(); ++i)
                if (e.node == nodes[i]) names.push_back(cases[i].name);
        std::sort(names.begin(), names.end());  // in the index's order otherwise
        return names;
    };

    // Far 200, minimum area 1e-4, near 5.
    scene.GatherVisible(queue, 1, {200.0f, 1e-4f, 5.0f});
    EXPECT_EQ(queued(), (std::vector<std::string>{"around the eye", "big", "tiny far, not small-culled", "tiny near"}));
    EXPECT_EQ(queue.GetPassKind(), 1u);
    EXPECT_EQ(queue.GetScene(), &scene);
    EXPECT_EQ(scene.GetVisibleNodes().size(), 5u);  // the index found the tiny far one too

    // Minimum area 0 keeps every node in the frustum; far 0 keeps the view's own far plane.
    scene.GatherVisible(queue, 1, {0.0f, 0.0f, 0.0f});
    EXPECT_EQ(queued(), (std::vector<std::string>{"around the eye", "beyond the far filter", "big", "tiny far",
                                                  "tiny far, not small-culled", "tiny near"}));
    view->Release();
}

TEST_F(DrwSceneTest, GatherUpdatesEachNodeOncePerFrameAndSkipsWhatCannotDraw) {
    CDrwScene scene(CDrwSceneConfig::ForVisualisation());
    CDspView* view = display.display->CreateView("Main", -1, 0);
    view->SetMatrices(LookAlongZ({500, 10, 100}), FiniteProjection());
    CDrwRenderQueue queue(view);
    auto* drawn = new CBoxNode(&scene, Around({500, 10, 120}, 1));
    auto* refusing = new CBoxNode(&scene, Around({502, 10, 120}, 1));
    auto* empty = new CBoxNode(&scene, Around({498, 10, 120}, 1));
    refusing->keep = false;
    empty->hidden = true;
    empty->UpdateWorldTransform();
    for (CBoxNode* node : {drawn, refusing, empty}) scene.GetDAQ().AddElement(node, 0, Around({500, 10, 120}, 3));

    scene.GatherVisible(queue, 1, {});
    ASSERT_EQ(queue.GetEntries().size(), 1u);
    EXPECT_EQ(queue.GetEntries()[0].node, drawn);
    EXPECT_EQ(queue.GetState(), 2u);  // sorted, ready to draw
    // Its context links the scene's targets (the water reads its reflection and cubes there).
    ASSERT_LT(queue.GetEntries()[0].contextIndex, queue.GetContexts().size());
    EXPECT_EQ(queue.GetContexts()[queue.GetEntries()[0].contextIndex].sceneTargets, &scene.GetTargets());
    EXPECT_EQ(empty->updates, 0);     // no valid draw box: not even updated
    scene.GatherVisible(queue, 8, {});  // a second pass of the same frame
    EXPECT_EQ(drawn->updates, 1);
    display.display->EndFrame();
    scene.GatherVisible(queue, 1, {});
    EXPECT_EQ(drawn->updates, 2);
    view->Release();
}

TEST(DrwScene, TeardownDeletesTheRegisteredRootsWithTheirChildren) {
    int deaths = 0, unregisteredDeaths = 0;
    auto* loose = new CBoxNode(nullptr, Around({0, 0, 0}, 1), &unregisteredDeaths);
    {
        CDrwScene scene(CDrwSceneConfig::ForVisualisation());
        auto* root = new CBoxNode(&scene, Around({10, 0, 10}, 1), &deaths);
        // A registered child goes with its root and is not deleted again.
        auto* child = new CBoxNode(&scene, Around({0, 0, 0}, 1), &deaths,
                                   std::make_unique<CDrwNodeLinkDefault>(root, CMatVector3()));
        new CBoxNode(&scene, Around({0, 0, 0}, 1), &deaths, std::make_unique<CDrwNodeLinkDefault>(root, CMatVector3()));
        auto* other = new CBoxNode(&scene, Around({700, 0, 700}, 1), &deaths);
        scene.GetDAQ().AddElement(child, 0, Around({10, 0, 10}, 1));
        scene.GetDAQ().AddElement(root, 0, Around({10, 0, 10}, 1));
        scene.GetDAQ().AddElement(other, 1, Around({700, 0, 700}, 1));
        // Nodes that leave the index in their destructors, as a root and as a registered child.
        auto* leaving = new CBoxNode(&scene, Around({300, 0, 300}, 1), &deaths);
        auto* leavingChild = new CBoxNode(&scene, Around({0, 0, 0}, 1), &deaths,
                                          std::make_unique<CDrwNodeLinkDefault>(leaving, CMatVector3()));
        for (CBoxNode* node : {leaving, leavingChild}) {
            node->leaveIndex = &scene.GetDAQ();
            scene.GetDAQ().AddElement(node, 0, Around({300, 0, 300}, 1));
        }
        // The loose node's parent is not registered: it is not the scene's.
        auto* orphan = new CBoxNode(&scene, Around({5, 0, 5}, 1), &unregisteredDeaths,
                                    std::make_unique<CDrwNodeLinkDefault>(loose, CMatVector3()));
        scene.GetDAQ().AddElement(orphan, 2, Around({5, 0, 5}, 1));
    }
    EXPECT_EQ(deaths, 6);
    EXPECT_EQ(unregisteredDeaths, 0);
    delete loose;
    EXPECT_EQ(unregisteredDeaths, 2);
}
