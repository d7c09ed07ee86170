#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "BaseTimer.h"
#include "DrwRenderContext.h"
#include "DspGLTestKit.h"
#include "DspMesh.h"
#include "FmtDdsFile.h"
#include "GeoHeightField.h"
#include "TestLookFrom.h"
#include "TestTempDir.h"
#include "TrnWaterDecalNode.h"
#include "TrnWaterDecalShaders.h"

// The water decal shaders on Mesa: every variant compiles and links, and the volume texture's third coordinate
// is the effect's time under the time address chosen.
namespace {

constexpr std::uint32_t kWaterDecalViewWidth = 32, kWaterDecalViewHeight = 32;

class TrnWaterDecalGLTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (glView.display) glView.Close();
    }
    CTestGLView glView;
};

// Registers a vertex variant's constants take: two for each light record, one for the rest.
std::vector<std::int32_t> UsedRegisters(const CDspGeneratedShader& shader, std::uint32_t variant) {
    const std::vector<std::int32_t>& map = *shader.GetVariantRegisterMap(variant);
    const std::vector<std::string>& names = shader.GetParameterNames();
    const std::int32_t lights = map.back();
    std::vector<std::int32_t> used;
    for (std::size_t k = 0; k + 1 < map.size(); ++k) {
        if (map[k] < 0) continue;
        const std::int32_t count = names[k] == "PointLights"                                 ? 2 * lights
                                   : names[k] == "Ambient" || names[k] == "Directional" ? 2
                                                                                        : 1;
        for (std::int32_t r = 0; r < count; ++r) used.push_back(map[k] + r);
    }
    return used;
}

}  // namespace

TEST_F(TrnWaterDecalGLTest, EveryVariantCompilesAndLinks) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(8, 8));
    gpu::IDspDevice& device = *glView.display->GetDevice();
    SDspTestPartners partners;
    ASSERT_NO_FATAL_FAILURE(DspTestCreatePartners(device, partners));
    CTrnWaterDecalMaterialHandler& h = CTrnWaterDecalMaterialHandler::GetInstance();
    EXPECT_EQ(h.GetName(), "TrnDecalDynamicWater");
    const struct {
        const char* name;
        const CDspGeneratedShader* shader;
        bool vertex;
        std::uint32_t variants;
    } classes[] = {{"CShdVS_TDW", &h.vsTDW, true, 20},
                   {"CShdVS_TDW_Rtsm", &h.vsTDWRtsm, true, 1},
                   {"CShdPS_TDW", &h.psTDW, false, 3},
                   {"CShdPS_TDW_Shadowmap1x1", &h.psShadowmap1x1, false, 1},
                   {"CShdPS_TDW_ShadowmapIrregular", &h.psShadowmapIrregular, false, 1}};
    for (const auto& c : classes) {
        ASSERT_EQ(c.shader->GetVariantCount(), c.variants) << c.name;
        for (std::uint32_t i = 0; i < c.variants; ++i) {
            if (c.vertex) {
                // Constants stay clear of the shared rows and of each other.
                std::vector<std::int32_t> used = UsedRegisters(*c.shader, i);
                for (const std::int32_t r : used) {
                    EXPECT_GT(r, 8) << c.name << " " << i;
                    EXPECT_LT(r, 256) << c.name << " " << i;
                }
                std::sort(used.begin(), used.end());
                EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end()) << c.name << " " << i;
            }
            DspTestLinkVariant(device, c.shader->GetVariantSource(i), c.vertex, partners.vs, partners.ps,
                               std::string(c.name) + " " + std::to_string(i));
        }
    }
    // Directional light always, with or without skinning, and 0, 1, 2, 4 or 8 point lights, each in 1.1 and 2.0.
    std::vector<std::uint32_t> keys;
    SDspShaderVariantDesc desc;
    for (std::uint32_t i = 0; h.vsTDW.GetVariantDesc(i, desc); ++i) keys.push_back(desc.key);
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(keys, (std::vector<std::uint32_t>{0x2, 0x3, 0x6, 0x7, 0xE, 0xF, 0x1E, 0x1F, 0x3E, 0x3F}));
}

// A volume of two slices, red then green, on a decal over flat dry land lit by a white hemisphere alone: the time
// picks the slice; past the end it repeats, or vanishes when clamped to transparency.
TEST_F(TrnWaterDecalGLTest, TimeSelectsTheSliceUnderItsAddress) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(kWaterDecalViewWidth, kWaterDecalViewHeight));
    TestTempDir dir;
    const FmtDdsDescription d{2, 2, 2, 0, false, FmtDds::A8R8G8B8()};
    std::string texels;
    for (int i = 0; i < 4; ++i) texels += std::string("\x00\x00\xff\xff", 4);  // red (B, G, R, A)
    for (int i = 0; i < 4; ++i) texels += std::string("\x00\xff\x00\xff", 4);  // green
    dir.WriteFile("ripple.dds", FmtWriteDds(d, texels));

    CGeoHeightField field(64, 64);
    CTrnWaterDecalNode node(&field, (dir.Path() / "ripple.dds").string(), 8.0f, nullptr, nullptr);
    CMatMatrix43 at;
    at.t = {32.0f, 0.0f, 32.0f};
    node.SetTransform(at);
    CTrnWaterDecalMaterial& m = node.GetMaterial();
    ASSERT_NE(m.GetTexture()->GetHandle(), -1);
    ASSERT_FLOAT_EQ(m.waterLevel, 0.25f);

    CDrwRenderContext context;
    context.opacity = 1.0f;
    for (int c = 0; c < 3; ++c) context.objectBlock[2][c] = context.objectBlock[3][c] = 1.0f;

    const struct {
        float time;
        std::uint32_t address;
        int colour;  // 0 red, 1 green, −1 nothing drawn
    } cases[] = {{0.25f, CTrnWaterDecalMaterial::kTimeRepeat, 0},
                 {0.75f, CTrnWaterDecalMaterial::kTimeRepeat, 1},
                 {1.25f, CTrnWaterDecalMaterial::kTimeRepeat, 0},
                 {1.75f, CTrnWaterDecalMaterial::kTimeClamp, 1},
                 {0.75f, CTrnWaterDecalMaterial::kTimeClampToTransparency, 1},
                 {1.75f, CTrnWaterDecalMaterial::kTimeClampToTransparency, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.time << " " << std::hex << c.address);
        m.SetTime(c.time);
        m.SetTimeAddress(c.address);
        glView.view->End();
        TestLookFrom(*glView.view, {32.0f, 10.0f, 31.0f}, {32.0f, 0.25f, 32.0f}, 1.0f, 1.0f);
        ASSERT_TRUE(glView.view->Begin(1));
        glView.view->UpdateMatrices();
        glView.view->SetWorldMatrix(CMatMatrix43());
        glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        ASSERT_NE(node.GetCurrentMesh(), nullptr);
        node.GetCurrentMesh()->Render(*glView.view, context, m, nullptr, 0);
        const auto p = glView.Pixel(kWaterDecalViewWidth / 2, kWaterDecalViewHeight / 2);
        const float expected[3] = {c.colour == 0 ? 1.0f : 0.0f, c.colour == 1 ? 1.0f : 0.0f, 0.0f};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], expected[i], 2.0f / 255.0f) << i;
    }
}

// The shadow pass writes depth = 10 y − 4 with a plain shadow-map pixel program (the texture is missing): at a grid
// vertex under the camera y is the water level + d² − S², d the sum of the waves' polynomial terms, as the water
// surface computes them.
TEST_F(TrnWaterDecalGLTest, TheGridRidesTheWaterWaves) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(kWaterDecalViewWidth, kWaterDecalViewHeight));
    CGeoHeightField field(64, 64);
    CTrnWaterDecalNode node(&field, "missing.dds", 8.0f, nullptr, nullptr);
    CMatMatrix43 at;
    at.t = {32.0f, 0.0f, 32.0f};
    node.SetTransform(at);
    CTrnWaterDecalMaterial& m = node.GetMaterial();
    m.waterLevel = 0.5f;
    const float waves[4][4] = {{0.11f, 0.0f, 0.05f, 0.3f}, {-0.07f, 0.0f, 0.13f, 0.2f},
                               {0.02f, 0.0f, -0.09f, 0.45f}, {0.31f, 0.0f, 0.17f, 0.1f}};
    const float amplitudes[4] = {0.06f, 0.04f, 0.03f, 0.02f};
    for (int i = 0; i < 4; ++i) {
        for (int k = 0; k < 4; ++k) m.waveParameters.waveVector[i][k] = waves[i][k];
        m.waveParameters.waveAmplitude[i] = amplitudes[i];
    }
    CDrwRenderContext context;
    context.opacity = 1.0f;
    CBaseTimer& timer = CBaseTimer::GetInstance();
    timer.SetFixedDelta(0.25f);
    for (int frame = 0; frame < 3; ++frame) {
        timer.Update();
        const float t = timer.GetTotalTime();
        SCOPED_TRACE(t);
        float d = 0.0f, S = 0.0f;
        for (int i = 0; i < 4; ++i) {
            const float phi = 32.0f * waves[i][0] + 0.5f * waves[i][1] + 32.0f * waves[i][2] + t * waves[i][3];
            const float x = phi - std::floor(phi) - 0.5f, u = x * x;
            const float half = 0.5f * phi - std::floor(0.5f * phi);
            const float sign = half < 0.5f ? 1.0f : -1.0f;
            d += amplitudes[i] * sign * (1.0f - 4.86f * u + 3.44f * u * u);
            S += amplitudes[i];
        }
        const float y = 0.5f + d * d - S * S;

        glView.view->End();
        CMatMatrix43 camera;
        camera.SetRows({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
        camera.t = {32.0f, 10.0f, 32.0f};
        glView.view->SetProjection(camera, 1.0f, 1.0f);
        // The centre pixel samples half a pixel right of and below the axis: move the camera so that it samples
        // the grid vertex (32, 32) at the surface 9.5 below.
        const CMatMatrix44& projection = glView.view->GetCamera().GetProjectionMatrix();
        camera.t.x -= 9.5f / (projection.m[0][0] * float(kWaterDecalViewWidth));
        camera.t.z += 9.5f / (projection.m[1][1] * float(kWaterDecalViewHeight));
        glView.view->SetProjection(camera, 1.0f, 1.0f);
        ASSERT_TRUE(glView.view->Begin(2));
        glView.view->UpdateMatrices();
        glView.view->SetWorldMatrix(CMatMatrix43());
        CDspShadowMapData& data = glView.view->GetShadowMapData();
        data.rows[2] = CMatVector4(0.0f, 10.0f, 0.0f, -4.0f);
        data.bias = CMatVector4(0.0f, 0.0f, 0.0f, 0.0f);
        glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        ASSERT_TRUE(node.GetCurrentMesh()->Render(*glView.view, context, m, nullptr, 0));
        EXPECT_NEAR(glView.Pixel(kWaterDecalViewWidth / 2, kWaterDecalViewHeight / 2)[0], 10.0f * y - 4.0f,
                    1.0f / 255.0f);
    }
    timer.ClearFixedDelta();
}
