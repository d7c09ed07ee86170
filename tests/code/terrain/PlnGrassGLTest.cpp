#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DspGLTestKit.h"
#include "DspMaterialHandlerKit.h"
#include "FmtImageFile.h"
#include "GeoHeightField.h"
#include "MatMatrix44.h"
#include "PlnGrassNode.h"
#include "PlnGrassShaders.h"
#include "TestDrwScene.h"
#include "TestTempDir.h"
#include "TrnDisplay.h"
#include "TrnMain.h"
#include "TrnTestWorld.h"

// Grass on Mesa: every variant of the five classes compiles and links, and blades reach the screen only where the
// density map lets them grow.
namespace {

constexpr std::uint32_t kGrassMapSize = 256;
constexpr std::uint32_t kGrassViewWidth = 160, kGrassViewHeight = 120;

class PlnGrassGLTest : public ::testing::Test {
protected:
    void TearDown() override {
        node.reset();
        main.reset();
        world.reset();
        dir.reset();
        if (glView.display) glView.Close();
    }

    // Blades of one colour over the flat map's density column 32 only (sectors 64 and 65, x 128 to 132), seen
    // from 25 units straight above (129, 130).
    void PlantGrass() {
        ASSERT_NO_FATAL_FAILURE(glView.Open(kGrassViewWidth, kGrassViewHeight, 0x200));
        dir = std::make_unique<TestTempDir>();
        FmtImage blade;
        blade.width = blade.height = 8;
        for (int i = 0; i < 64; ++i) blade.rgba.insert(blade.rgba.end(), {200, 220, 180, 255});
        dir->WriteFile("blade.tga", FmtWriteTga(blade, true));

        world = std::make_unique<TrnTestWorld>(kGrassMapSize, kGrassMapSize);  // flat
        main = std::make_unique<CTrnMain>();
        main->Create(&world->heights, world->Grid());
        std::vector<std::uint8_t> density(64 * 64, 0);
        for (std::uint32_t z = 0; z < 64; ++z) density[z * 64 + 32] = 100;
        mask.assign(kGrassMapSize * kGrassMapSize / 32, 0xFFFFFFFFu);
        node = std::make_unique<CPlnGrassNode>(
            main.get(), dir->Path().string() + "/blade.tga", SPlnDensityMap{density.data(), 64, 64},
            SPlnGrassMask{mask.data(), kGrassMapSize, kGrassMapSize}, nullptr, nullptr);
        SPlnGrassParameters& p = node->GetMaterial().Parameters();
        p.fadeStart = 95.0f;  // fully visible up to 70
        p.fadeEnd = 120.0f;
        p.windAmplitude = 0.0f;
        // The blades' own colour, not the (black) terrain colour of the test world.
        p.tipBladeShare = p.footBladeShare = 1.0f;
        node->RebuildTemplates();
        CMatMatrix43 camera;
        camera.SetRows({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
        camera.t = {130.0f, 25.0f, 129.0f};
        node->Update(camera);

        glView.view->End();
        glView.view->SetProjection(camera, 1.0f, -1.0f);
        main->RecomputeSunShadows({0.0f, 1.0f, 0.0f});
        main->CollectVisibleSectors(glView.view->GetFrustum());
        CTestDrwScene scene;
        main->RenderLightMap(CGeoAABox(0, -1, 0, float(kGrassMapSize), 1, float(kGrassMapSize)), scene);
        ASSERT_TRUE(glView.view->Begin(1));
        glView.view->UpdateMatrices();
        context.objectBlock[0][1] = 1.0f;
        context.objectBlock[1][0] = context.objectBlock[1][1] = context.objectBlock[1][2] = 1.0f;
        context.objectBlock[2][0] = context.objectBlock[2][1] = context.objectBlock[2][2] = 0.5f;
    }
    // Every sector on magenta; the number of sectors drawn.
    std::uint32_t DrawGrass() {
        glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        const float magenta[3] = {1.0f, 0.0f, 1.0f};
        glView.display->ClearColor(magenta, 1.0f);
        glView.view->SetWorldMatrix(CMatMatrix43());
        std::uint32_t drawn = 0;
        for (const auto& sector : node->GetSectors())
            drawn += sector->GetMesh().Render(*glView.view, context, node->GetMaterial(),
                                              &sector->GetDynamicData(), 0)
                         ? 1
                         : 0;
        return drawn;
    }
    static bool IsBackground(const std::array<float, 4>& c) {
        return c[0] > 0.95f && c[1] < 0.05f && c[2] > 0.95f;
    }

    CTestGLView glView;
    CDrwRenderContext context;
    std::vector<std::uint32_t> mask;
    std::unique_ptr<TestTempDir> dir;
    std::unique_ptr<TrnTestWorld> world;
    std::unique_ptr<CTrnMain> main;
    std::unique_ptr<CPlnGrassNode> node;
};

}  // namespace

TEST_F(PlnGrassGLTest, EveryVariantCompilesAndLinks) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(8, 8));
    gpu::IDspDevice& device = *glView.display->GetDevice();
    SDspTestPartners partners;
    ASSERT_NO_FATAL_FAILURE(DspTestCreatePartners(device, partners));
    CPlnGrassMaterialHandler& h = CPlnGrassMaterialHandler::GetInstance();
    const struct {
        const char* name;
        const CDspGeneratedShader* shader;
        bool vertex;
    } classes[] = {{"CShdVS_Grass", &h.vsGrass, true},
                   {"CShdPS_Grass", &h.psGrass, false},
                   {"CShdVS_GrassNoShadow", &h.vsGrassNoShadow, true},
                   {"CShdPS_GrassNoShadow", &h.psGrassNoShadow, false},
                   {"CShdPS_GrassHiShadow", &h.psGrassHiShadow, false}};
    std::uint32_t variants = 0;
    for (const auto& c : classes) {
        EXPECT_EQ(c.shader->GetFeatureFlags(), 0u) << c.name;
        for (std::uint32_t i = 0; i < c.shader->GetVariantCount(); ++i, ++variants) {
            if (c.vertex) {
                // Constants stay clear of the shared rows (vc0 to vc8) and of each other.
                const auto* map = c.shader->GetVariantRegisterMap(i);
                ASSERT_NE(map, nullptr);
                std::vector<std::int32_t> constants;
                for (auto r = map->begin(); r + 1 != map->end(); ++r)
                    if (*r >= 0) constants.push_back(*r);
                for (const std::int32_t r : constants) EXPECT_GT(r, 8) << c.name;
                std::sort(constants.begin(), constants.end());
                EXPECT_EQ(std::adjacent_find(constants.begin(), constants.end()), constants.end()) << c.name;
            }
            DspTestLinkVariant(device, c.shader->GetVariantSource(i), c.vertex, partners.vs, partners.ps,
                               std::string(c.name) + " " + std::to_string(i));
        }
    }
    EXPECT_EQ(variants, 13u);
}

TEST_F(PlnGrassGLTest, BladesAppearOnlyOverSectorsWithDensity) {
    ASSERT_NO_FATAL_FAILURE(PlantGrass());
    const std::uint32_t drawn = DrawGrass();
    std::uint32_t dense = 0;
    for (const auto& sector : node->GetSectors())
        if (sector->GetBladeCount() > 0) ++dense;
    ASSERT_GT(dense, 0u);
    EXPECT_EQ(drawn, dense);
    for (const auto& sector : node->GetSectors()) {
        if (sector->GetBladeCount() > 0) {
            EXPECT_TRUE(sector->GetColumn() == 64 || sector->GetColumn() == 65);
        }
    }

    // Screen rectangle of the region blades may cover: feet in x 128..132, blades a unit either side and up to
    // 2 × 2 × 0.575 along the camera's up axis (+z); a little margin for rasterisation.
    const CMatMatrix44 vp = glView.view->GetCamera().GetViewProjectionMatrix();
    auto toScreen = [&](float x, float z) {
        const float cx = x * vp.m[0][0] + z * vp.m[2][0] + vp.m[3][0];
        const float cy = x * vp.m[0][1] + z * vp.m[2][1] + vp.m[3][1];
        const float cw = x * vp.m[0][3] + z * vp.m[2][3] + vp.m[3][3];
        return std::array<float, 2>{(cx / cw + 1.0f) * 0.5f * kGrassViewWidth,
                                    (1.0f - cy / cw) * 0.5f * kGrassViewHeight};
    };
    const auto a = toScreen(126.5f, 0.0f), b = toScreen(133.5f, 0.0f);
    const float left = std::min(a[0], b[0]), right = std::max(a[0], b[0]);
    std::uint32_t inside = 0, outside = 0;
    for (std::uint32_t y = 0; y < kGrassViewHeight; ++y)
        for (std::uint32_t x = 0; x < kGrassViewWidth; ++x) {
            if (IsBackground(glView.Pixel(x, y))) continue;
            if (float(x) + 0.5f >= left && float(x) + 0.5f <= right)
                ++inside;
            else
                ++outside;
        }
    EXPECT_GT(inside, 50u);
    EXPECT_EQ(outside, 0u);
}

// A shadow map whose w is not 1 (as the warped projection gives near the camera) is read at (x, y) / w and
// compared with the undivided depth: 0.6 lies in front of the map's 1.0, so the blades look as they do
// without shadows, with the one-tap and the twelve-tap filter (0.6 / w would be behind it).
TEST_F(PlnGrassGLTest, ShadowedBladesCompareTheUndividedDepthAtTheProjectedPoint) {
    ASSERT_NO_FATAL_FAILURE(PlantGrass());
    // A light map of alpha 1 (no fog of war here), so the blades show their light.
    CTrnDisplay& ground = *main->GetDisplay();
    glView.view->End();
    CDspView* lightMap = glView.display->CreateView("LightMap", ground.GetLightMap()->GetHandle(), 0);
    ASSERT_TRUE(lightMap->Begin(1));
    const float black[3] = {0.0f, 0.0f, 0.0f};
    DspGetRenderState()->SetColorWriteMask(0x90F);
    glView.display->ClearColor(black, 1.0f);
    lightMap->End();
    lightMap->Release();
    ASSERT_TRUE(glView.view->Begin(1));
    ASSERT_GT(DrawGrass(), 0u);
    const std::vector<std::uint32_t> plain = glView.ReadPixels();
    const std::size_t blades = std::count_if(
        plain.begin(), plain.end(), [](std::uint32_t c) { return !IsBackground(DspTestUnpackColor(c)); });
    ASSERT_GT(blades, 50u);

    auto depth = TestTexelTexture({1, 1, 1, 1});
    const float rows[16] = {0, 0, 0, 0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 0.6f, 0, 0, 0, 0.5f};
    std::copy(rows, rows + 16, context.shadowMatrix);
    context.shadowTexture = depth.get();
    CDspDisplayParameters parameters = glView.display->GetDisplayParameters();
    parameters.features |= 0x4;
    // The pixels that differ from the picture without shadows.
    auto differing = [&] {
        EXPECT_GT(DrawGrass(), 0u);
        const std::vector<std::uint32_t> shadowed = glView.ReadPixels();
        std::size_t differ = 0;
        for (std::size_t i = 0; i < plain.size(); ++i) {
            const auto a = DspTestUnpackColor(plain[i]), b = DspTestUnpackColor(shadowed[i]);
            bool same = true;
            for (int c = 0; c < 3; ++c) same = same && std::abs(a[c] - b[c]) <= 2.0f / 255.0f;
            differ += same ? 0 : 1;
        }
        return differ;
    };
    for (std::int32_t filter : {0, 2}) {
        parameters.shadowMapQuality = filter;
        ASSERT_TRUE(glView.display->ValidateDisplayParameters(parameters));
        context.shadowMatrix[11] = 0.6f;
        EXPECT_EQ(differing(), 0u) << filter;
        // Behind the map's depth the blades are in shadow.
        context.shadowMatrix[11] = 1.2f;
        EXPECT_GT(differing(), blades / 2) << filter;
    }
}
