#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "DrwAtmosphere.h"
#include "DrwNode.h"
#include "DrwRenderQueue.h"
#include "DrwScene.h"
#include "DspBaseTexturesDX9.h"
#include "DspShaderTestKit.h"
#include "DspTexture.h"
#include "DspView.h"
#include "DspViewDX9.h"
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

TEST_F(DrwSceneTest, TargetsWithEveryMap) {
    CDrwSceneConfig config = CDrwSceneConfig::ForVisualisation();
    config.cubeSize = 16;
    config.reflectionSize = 32;
    config.luminanceSourceSize = 32;
    config.readbackSize = 8;
    CDrwScene scene(config);
    CDrwSceneTargets& t = scene.GetTargets();
    CDspBaseTexturesDX9& textures = *CDspBaseTexturesDX9::GetInstance();

    struct SExpected {
        const char* name;
        CDspTexture* texture;
        std::uint32_t kind, size, format;
        bool mipMaps;
    };
    ASSERT_NE(t.GetEnvironmentCube(), nullptr);
    ASSERT_NE(t.GetFogEnvironmentCube(), nullptr);
    EXPECT_NE(t.GetFogEnvironmentCube(), t.GetEnvironmentCube());
    const SExpected expected[] = {
        {"environment", t.GetEnvironmentCube(), DSP_TEXKIND_CUBE, 16, 1, true},
        {"fog environment", t.GetFogEnvironmentCube(), DSP_TEXKIND_CUBE, 16, 1, true},
        {"reflection", t.GetReflectionMap(), DSP_TEXKIND_2D, 32, 1, true},
        {"luminance", t.GetLuminanceSource(), DSP_TEXKIND_2D, 32, 1, true},
        {"read-back target", t.GetReadbackTarget(), DSP_TEXKIND_2D, 8, 1, false},
        {"read-back copy", t.GetReadbackCopy(), DSP_TEXKIND_PIXELBUFFER, 8, 1, false},
    };
    for (const SExpected& e : expected) {
        ASSERT_NE(e.texture, nullptr) << e.name;
        const SDspTextureEntry* entry = textures.GetEntry(e.texture->GetHandle());
        ASSERT_NE(entry, nullptr) << e.name;
        if (e.kind != DSP_TEXKIND_PIXELBUFFER) {
            EXPECT_EQ(entry->kind, e.kind) << e.name;
        }
        EXPECT_EQ(entry->info.width, e.size) << e.name;
        EXPECT_EQ(entry->info.format, e.format) << e.name;
        EXPECT_EQ((e.texture->GetFlags() & 0x40u) != 0, e.mipMaps) << e.name;
    }
    // Own sampler states: linear everywhere; the reflection without mip filter and mirrored; the luminance
    // source mirrored with projected coordinates.
    const SDspTextureEntry& env = *textures.GetEntry(t.GetEnvironmentCube()->GetHandle());
    EXPECT_TRUE(env.useOwnSamplerStates);
    EXPECT_EQ(env.samplerStates.minFilter, 0x603u);
    const SDspTextureEntry& reflection = *textures.GetEntry(t.GetReflectionMap()->GetHandle());
    EXPECT_TRUE(reflection.useOwnSamplerStates);
    EXPECT_EQ(reflection.samplerStates.magFilter, 0x603u);
    EXPECT_EQ(reflection.samplerStates.mipFilter, 0x601u);
    EXPECT_EQ(reflection.samplerStates.addressU, 0x504u);
    const SDspTextureEntry& luminance = *textures.GetEntry(t.GetLuminanceSource()->GetHandle());
    EXPECT_EQ(luminance.samplerStates.addressV, 0x504u);
    EXPECT_EQ(luminance.samplerStates.projected, 1u);
    EXPECT_FALSE(textures.GetEntry(t.GetReadbackTarget()->GetHandle())->useOwnSamplerStates);

    // The depth map: R32F at the back buffer's size (the display grants shadows at pixel shader 3.0).
    ASSERT_NE(t.GetDepthMap(), nullptr);
    EXPECT_TRUE(t.OwnsDepthMap());
    const SDspTextureInfo& depth = textures.GetEntry(t.GetDepthMap()->GetHandle())->info;
    EXPECT_EQ(depth.width, 640u);
    EXPECT_EQ(depth.height, 480u);
    EXPECT_EQ(depth.format, 29u);

    // Views named and bound to their faces.
    for (std::uint32_t face = 0; face < 6; ++face) {
        auto* envView = static_cast<CDspViewDX9*>(t.GetEnvironmentView(face));
        auto* fogView = static_cast<CDspViewDX9*>(t.GetFogEnvironmentView(face));
        ASSERT_NE(envView, nullptr);
        ASSERT_NE(fogView, nullptr);
        EXPECT_EQ(envView->GetName(), "Envmap " + std::to_string(face));
        EXPECT_EQ(fogView->GetName(), "FogEnvmap " + std::to_string(face));
        EXPECT_EQ(envView->GetTargetWidth(), 16u);
    }
    EXPECT_EQ(static_cast<CDspViewDX9*>(t.GetReflectionView())->GetName(), "Reflectionmap");
    EXPECT_EQ(t.GetReflectionView()->GetTargetWidth(), 32u);
    EXPECT_EQ(static_cast<CDspViewDX9*>(t.GetDepthView())->GetName(), "Depthmap");
    EXPECT_EQ(t.GetDepthView()->GetTargetWidth(), 640u);

    // Another depth target: the owned map goes, the view follows, the new one stays the caller's.
    const std::int32_t before = textures.GetCount();
    auto replacement = std::make_unique<CDspRendertargetTexture>(100, 50, 29u);
    t.SetDepthTarget(replacement.get());
    EXPECT_EQ(textures.GetCount(), before);  // one made, one deleted
    EXPECT_EQ(t.GetDepthMap(), replacement.get());
    EXPECT_FALSE(t.OwnsDepthMap());
    EXPECT_EQ(t.GetDepthView()->GetTargetWidth(), 100u);

    // The copies: a filtered stretch into the read-back target, then its read-back into system memory.
    display.Device().ClearCalls();
    t.DownsampleLuminance();
    t.ReadLuminance();
    EXPECT_EQ(display.Device().CallsStartingWith("StretchRect").size(), 1u);
    EXPECT_EQ(display.Device().CallsStartingWith("GetRenderTargetData").size(), 1u);
    t.SetDepthTarget(nullptr);
}

TEST(DrwSceneTargets, WithoutEnvironmentMapsOrShadowsOnlyTheViewsExist) {
    CTestRecordingDisplay display(0x104, 0x104);  // below pixel shader 2.0: no shadow feature
    CDrwSceneConfig config = CDrwSceneConfig::ForVisualisation();
    config.envMaps = false;
    CDrwScene scene(config);
    CDrwSceneTargets& t = scene.GetTargets();
    EXPECT_EQ(t.GetEnvironmentCube(), nullptr);
    EXPECT_EQ(t.GetFogEnvironmentCube(), nullptr);
    EXPECT_EQ(t.GetReflectionMap(), nullptr);
    EXPECT_EQ(t.GetLuminanceSource(), nullptr);
    EXPECT_EQ(t.GetDepthMap(), nullptr);
    EXPECT_EQ(t.GetReadbackCopy(), nullptr);
    EXPECT_TRUE(t.GetPixels().empty());
    EXPECT_NE(t.GetEnvironmentView(5), nullptr);
    EXPECT_NE(t.GetReflectionView(), nullptr);
    EXPECT_NE(t.GetDepthView(), nullptr);
    t.DownsampleLuminance();
    t.ReadLuminance();
    EXPECT_EQ(t.MeasureLuminance(), 0.0f);

    // Environment maps without the fog cube: the fog slot shows the environment cube.
    config.envMaps = true;
    config.fogEnvMaps = false;
    CDrwScene withEnv(config);
    EXPECT_NE(withEnv.GetTargets().GetEnvironmentCube(), nullptr);
    EXPECT_EQ(withEnv.GetTargets().GetFogEnvironmentCube(), withEnv.GetTargets().GetEnvironmentCube());
}

TEST_F(DrwSceneTest, CubeFaceCamerasLookAlongTheFaceAxes) {
    CDrwScene scene(CDrwSceneConfig::ForVisualisation());
    CDrwSceneTargets& t = scene.GetTargets();
    CMatMatrix43 camera;
    camera.SetRows({0, 0, 1}, {0, 1, 0}, {-1, 0, 0});  // the camera's own turn does not matter
    camera.t = {100, 20, 300};
    t.SetCubeFaceCameras(camera);
    struct SFace {
        CMatVector3 look, up, right;
    };
    const SFace faces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}, {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                            {{0, 1, 0}, {0, 0, -1}, {1, 0, 0}}, {{0, -1, 0}, {0, 0, 1}, {1, 0, 0}},
                            {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}},  {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}}};
    for (std::uint32_t f = 0; f < 6; ++f) {
        // 5 along the look axis, 1 up, 2 right: screen (0.4, 0.2), depth 1 − 0.1/5.
        const CMatVector3 p = camera.t + faces[f].look * 5.0f + faces[f].up * 1.0f + faces[f].right * 2.0f;
        for (CDspView* view : {t.GetEnvironmentView(f), t.GetFogEnvironmentView(f)}) {
            EXPECT_EQ(view->GetCamera().GetCameraMatrix().GetRow(2), CMatVector3(0, 0, 1)) << f;
            const CMatVector4 c = view->GetCamera().GetViewProjectionMatrix().Transform({p.x, p.y, p.z, 1.0f});
            EXPECT_NEAR(c.w, 5.0f, 1e-4f) << f;
            EXPECT_NEAR(c.x / c.w, 0.4f, 1e-5f) << f;
            EXPECT_NEAR(c.y / c.w, 0.2f, 1e-5f) << f;
            EXPECT_NEAR(c.z / c.w, 0.98f, 1e-5f) << f;
        }
    }
}

TEST_F(DrwSceneTest, ReflectionAndDepthCameras) {
    CDrwScene scene(CDrwSceneConfig::ForVisualisation());
    CDrwSceneTargets& t = scene.GetTargets();
    CMatMatrix43 camera;
    camera.SetRows({1, 0, 0}, {0, 0.8f, 0.6f}, {0, -0.6f, 0.8f});  // looking down and ahead
    camera.t = {3, 15, 4};
    const CMatMatrix44 projection = DspPerspectiveProjection(1.5f, 2.0f, 640, 480);

    // The plane y = 10 mirrors the eye at 15 to 5 and clips 0.3 above the plane.
    t.SetReflectionCamera({0, 1, 0, -10}, camera, projection);
    CDspView& reflection = *t.GetReflectionView();
    const CMatMatrix43& mirrored = reflection.GetCamera().GetCameraMatrix();
    EXPECT_NEAR(mirrored.t.x, 3.0f, 1e-5f);
    EXPECT_NEAR(mirrored.t.y, 5.0f, 1e-5f);
    EXPECT_NEAR(mirrored.t.z, 4.0f, 1e-5f);
    EXPECT_NEAR(mirrored.GetRow(2).y, 0.6f, 1e-6f);  // now looking up
    EXPECT_TRUE(reflection.IsClipPlaneEnabled());
    EXPECT_EQ(reflection.GetClipPlane(), CMatVector4(0, 1, 0, -9.7f));
    const CMatMatrix44 p = reflection.GetCamera().GetProjectionMatrix();
    EXPECT_FLOAT_EQ(p.m[0][0], 1.5f * 0.875f);
    EXPECT_FLOAT_EQ(p.m[1][1], -2.0f * 0.875f);
    EXPECT_EQ(p.GetColumn(2), projection.GetColumn(2));
    EXPECT_EQ(p.GetColumn(3), projection.GetColumn(3));
    EXPECT_FLOAT_EQ(t.GetReflectionScaleX(), 1.5f * 0.875f);
    EXPECT_FLOAT_EQ(t.GetReflectionScaleY(), 2.0f * 0.875f);
    // A tilted plane through the origin mirrors a point on its normal to the other side.
    t.SetReflectionCamera({2, 0, 0, -4}, LookAlongZ({5, 1, 1}), projection);  // x = 2
    EXPECT_NEAR(reflection.GetCamera().GetCameraMatrix().t.x, -1.0f, 1e-5f);
    EXPECT_EQ(reflection.GetClipPlane(), CMatVector4(2, 0, 0, -3.7f));
    reflection.SetClipPlane(CMatVector4());
    EXPECT_FALSE(reflection.IsClipPlaneEnabled());

    // Linear depth over 50..650: the depth row gives (325 − 50) / 600 at 325 along the forward axis.
    const float scale = 1.0f / 600.0f, offset = -50.0f * scale;
    t.SetDepthCamera(camera, 1.2f, -1.0f, scale, offset);
    CDspView& depthView = *t.GetDepthView();
    CDspShadowMapData& data = depthView.GetShadowMapData();
    const CMatVector3 point = camera.t + camera.GetRow(2) * 325.0f + camera.GetRow(0) * 40.0f;
    const CMatVector4& row = data.rows[2];
    EXPECT_NEAR(row.x * point.x + row.y * point.y + row.z * point.z + row.w, 275.0f / 600.0f, 1e-5f);
    EXPECT_EQ(data.rows[3], CMatVector4(0, 0, 0, 1));
    EXPECT_EQ(data.rows[0], CMatVector4());
    EXPECT_EQ(data.rows[1], CMatVector4());
    EXPECT_EQ(data.bias, CMatVector4());
    EXPECT_FLOAT_EQ(data.values[0], scale);
    EXPECT_FLOAT_EQ(data.values[1], offset);
    EXPECT_EQ(depthView.GetCamera().GetCameraMatrix(), camera);
    const CMatMatrix44 dp = depthView.GetCamera().GetProjectionMatrix();
    EXPECT_FLOAT_EQ(dp.m[0][0], 1.2f);
    EXPECT_FLOAT_EQ(dp.m[1][1], 1.2f * 640.0f / 480.0f);  // derived from x and the aspect
    EXPECT_FLOAT_EQ(dp.m[3][2], -0.1f);
}

TEST_F(DrwSceneTest, LuminanceMeasure) {
    CDrwSceneConfig config = CDrwSceneConfig::ForVisualisation();
    config.readbackSize = 8;
    CDrwScene scene(config);
    CDrwSceneTargets& t = scene.GetTargets();
    const std::uint32_t n = 8;
    auto fill = [&](const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pixels) {
        SDspTextureLock lock;
        ASSERT_TRUE(t.GetReadbackCopy()->Lock(lock, DSP_LOCK_DEFAULT));
        for (std::uint32_t y = 0; y < n; ++y)
            std::memset(static_cast<std::uint8_t*>(lock.bits) + y * lock.pitch, 0, n * 4);
        for (const auto& [index, value] : pixels)
            std::memcpy(static_cast<std::uint8_t*>(lock.bits) + (index / n) * lock.pitch + (index % n) * 4, &value, 4);
        t.GetReadbackCopy()->Unlock();
    };
    // The measure computed in double precision from the formula.
    const double lo = std::exp2(-0.005), hi = std::exp2(-8.0);
    auto expect = [&](const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pixels) {
        double s = 0.0, w = 0.0;
        for (const auto& [index, value] : pixels) {
            const double r = ((value >> 16) & 0xFF) / 255.0, g = ((value >> 8) & 0xFF) / 255.0, b = (value & 0xFF) / 255.0;
            if (r + g + b == 0.0) continue;
            s -= std::log2(lo + (0.3 * r * r + 0.5 * g * g + 0.2 * b * b) * (hi - lo));
            w += 1.0 - 2.0 * std::fabs(((index % n) + 0.5) / n - 0.5);
        }
        return w > 0.0 ? std::log(2.0) * s / w : 0.0;
    };
    std::vector<std::pair<std::uint32_t, std::uint32_t>> white, black;
    for (std::uint32_t i = 0; i < n * n; ++i) {
        white.push_back({i, 0xFFFFFFFFu});
        black.push_back({i, 0xFF000000u});  // alpha does not count
    }
    struct SCase {
        const char* name;
        std::vector<std::pair<std::uint32_t, std::uint32_t>> pixels;
        double expected;
    };
    const SCase cases[] = {
        {"black", black, 0.0},
        {"white: 8 N / (N / 2) · ln 2", white, 16.0 * std::log(2.0)},
        {"one grey pixel", {{3 * n + 2, 0x00808080u}}, -1.0},
        {"two colours at the edges", {{0, 0x00FF0000u}, {n * n - 1, 0x000040FFu}}, -1.0},
    };
    for (const SCase& c : cases) {
        fill(c.pixels);
        const double expected = c.expected >= 0.0 ? c.expected : expect(c.pixels);
        EXPECT_NEAR(t.MeasureLuminance(), expected, 1e-3 * std::max(1.0, expected)) << c.name;
    }
    EXPECT_NEAR(16.0 * std::log(2.0), 11.09, 0.01);

    // A lock that fails (another texture holds the one lock) measures 0 and keeps the last pixels.
    fill(white);
    EXPECT_GT(t.MeasureLuminance(), 11.0f);
    fill(black);
    CDspStdTexture holder(4, 4, 1);
    SDspTextureLock other;
    ASSERT_TRUE(holder.Lock(other, DSP_LOCK_DEFAULT));
    EXPECT_EQ(t.MeasureLuminance(), 0.0f);
    EXPECT_EQ(t.GetPixels()[0], 0xFFFFFFFFu);
    holder.Unlock();
}
