#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DspBaseTextures.h"
#include "DspGLTestKit.h"
#include "DspMaterialHandlerKit.h"
#include "DspTemplateMesh.h"
#include "FmtImageFile.h"
#include "GeoHeightField.h"
#include "MatMatrix44.h"
#include "TestTempDir.h"
#include "TrnDecalNodeDynamic.h"
#include "TrnDecalNodeStatic.h"
#include "TrnDecalShaders.h"

// The decal shaders on Mesa: every variant compiles and links; a dynamic decal lands its texture on its square,
// and a static decal's colour is the one its formulas give.
namespace {

constexpr std::uint32_t kDecalViewWidth = 64, kDecalViewHeight = 64;

class TrnDecalGLTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (glView.display) glView.Close();
    }
    // Straight down onto (x, z) from the given height; a square view.
    void LookDown(float x, float z, float height) {
        glView.view->End();
        CMatMatrix43 camera;
        camera.SetRows({1, 0, 0}, {0, 0, 1}, {0, -1, 0});
        camera.t = {x, height, z};
        glView.view->SetProjection(camera, 1.0f, 1.0f);
        ASSERT_TRUE(glView.view->Begin(1));
        glView.view->UpdateMatrices();
        glView.view->SetWorldMatrix(CMatMatrix43());
        glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    }
    std::array<float, 2> ToScreen(float x, float y, float z) const {
        const CMatMatrix44 vp = glView.view->GetCamera().GetViewProjectionMatrix();
        float c[4];
        for (int j = 0; j < 4; ++j) c[j] = x * vp.m[0][j] + y * vp.m[1][j] + z * vp.m[2][j] + vp.m[3][j];
        return {(c[0] / c[3] + 1.0f) * 0.5f * float(kDecalViewWidth),
                (1.0f - c[1] / c[3]) * 0.5f * float(kDecalViewHeight)};
    }

    CTestGLView glView;
};

}  // namespace

TEST_F(TrnDecalGLTest, EveryVariantCompilesAndLinks) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(8, 8));
    gpu::IDspDevice& device = *glView.display->GetDevice();
    SDspTestPartners partners;
    ASSERT_NO_FATAL_FAILURE(DspTestCreatePartners(device, partners));
    CTrnDecalMaterialHandler& s = CTrnDecalMaterialHandler::GetInstance();
    CTrnDecalDynamicMaterialHandler& d = CTrnDecalDynamicMaterialHandler::GetInstance();
    EXPECT_EQ(s.GetName(), "TrnDecal");
    EXPECT_EQ(d.GetName(), "TrnDecalDynamic");
    const struct {
        const char* name;
        const CDspGeneratedShader* shader;
        bool vertex;
    } classes[] = {{"CShdVS_TerrainDecal", &s.vsTerrainDecal, true},
                   {"CShdPS_TerrainDecal", &s.psTerrainDecal, false},
                   {"CShdPS_TerrainDecal_Shadowmap_1x1", &s.psShadowmap1x1, false},
                   {"CShdPS_TerrainDecal_Shadowmap_12irregular", &s.psShadowmap12Irregular, false},
                   {"CShdVS_TerrainDecalDynamic", &d.vsTerrainDecalDynamic, true},
                   {"CShdPS_TDD", &d.psTDD, false},
                   {"CShdPS_TDDP", &d.psTDDP, false},
                   {"CShdPS_TDDPPF", &d.psTDDPPF, false},
                   {"CShdPS_TDDPPA", &d.psTDDPPA, false},
                   {"CShdPS_TDDIP", &d.psTDDIP, false},
                   {"CShdPS_TDDSA", &d.psTDDSA, false},
                   {"CShdPS_TDDSB", &d.psTDDSB, false}};
    std::uint32_t variants = 0;
    for (const auto& c : classes) {
        for (std::uint32_t i = 0; i < c.shader->GetVariantCount(); ++i, ++variants) {
            if (c.vertex) {
                // Constants (the 64 height registers among them) stay clear of the shared rows and of each other.
                const auto* map = c.shader->GetVariantRegisterMap(i);
                ASSERT_NE(map, nullptr);
                std::vector<std::int32_t> used;
                const std::vector<std::string>& names = c.shader->GetParameterNames();
                for (std::size_t k = 0; k + 1 < map->size(); ++k) {
                    if ((*map)[k] < 0) continue;
                    const std::int32_t count = names[k] == "Heights" ? 64 : 1;
                    for (std::int32_t r = 0; r < count; ++r) used.push_back((*map)[k] + r);
                }
                for (const std::int32_t r : used) {
                    EXPECT_GT(r, 8) << c.name;
                    EXPECT_LT(r, 256) << c.name;
                }
                std::sort(used.begin(), used.end());
                EXPECT_EQ(std::adjacent_find(used.begin(), used.end()), used.end()) << c.name;
            }
            DspTestLinkVariant(device, c.shader->GetVariantSource(i), c.vertex, partners.vs, partners.ps,
                               std::string(c.name) + " " + std::to_string(i));
        }
    }
    EXPECT_EQ(variants, 16u);
}

TEST_F(TrnDecalGLTest, DynamicDecalLandsItsTextureOnItsSquare) {
    ASSERT_NO_FATAL_FAILURE(glView.Open(kDecalViewWidth, kDecalViewHeight));
    TestTempDir dir;
    FmtImage image;
    // Fine enough that the filtered rim (half a texel) stays within a pixel.
    image.width = image.height = 64;
    for (int i = 0; i < 64 * 64; ++i) image.rgba.insert(image.rgba.end(), {255, 255, 255, 255});
    dir.WriteFile("ring.tga", FmtWriteTga(image, true));

    CGeoHeightField field(64, 64);
    for (std::uint32_t j = 0; j < 64; ++j)
        for (std::uint32_t i = 0; i < 64; ++i) field.SetSample(i, j, 2.0f);
    field.UpdateLevels();
    CTrnDecalNodeDynamic node(&field, (dir.Path() / "ring.tga").string(), 8.0f, nullptr, nullptr);
    ASSERT_TRUE(node.GetMaterial().OwnsTexture());
    CMatMatrix43 at;
    at.t = {32.3f, 0.0f, 31.6f};
    node.SetTransform(at);
    CTrnDecalDynamicMaterial& m = node.GetMaterial();
    m.textureDisplay = 0;  // CShdPS_TDD
    m.blendMode = 780;     // premultiplied over the background
    m.colorRGB = {0.0f, 1.0f, 0.0f};

    ASSERT_NO_FATAL_FAILURE(LookDown(32.0f, 32.0f, 10.0f));
    CDrwRenderContext context;
    ASSERT_NE(node.GetCurrentMesh(), nullptr);
    ASSERT_TRUE(node.GetCurrentMesh()->Render(*glView.view, context, m, nullptr, 0));

    // The square x 28.3..36.3, z 27.6..35.6 at height 2, on the screen.
    const auto a = ToScreen(28.3f, 2.0f, 27.6f), b = ToScreen(36.3f, 2.0f, 35.6f);
    const float left = std::min(a[0], b[0]), right = std::max(a[0], b[0]);
    const float top = std::min(a[1], b[1]), bottom = std::max(a[1], b[1]);
    ASSERT_GT(right - left, 10.0f);

    const std::vector<std::uint32_t> pixels = glView.ReadPixels();
    std::uint32_t inside = 0, wrong = 0;
    for (std::uint32_t y = 0; y < kDecalViewHeight; ++y)
        for (std::uint32_t x = 0; x < kDecalViewWidth; ++x) {
            const auto c = DspTestUnpackColor(pixels[y * kDecalViewWidth + x]);
            const bool green = c[1] > 0.9f && c[0] < 0.1f && c[2] < 0.1f;
            const float px = float(x) + 0.5f, py = float(y) + 0.5f;
            const bool surely = px > left + 1.0f && px < right - 1.0f && py > top + 1.0f && py < bottom - 1.0f;
            const bool maybe = px > left - 1.0f && px < right + 1.0f && py > top - 1.0f && py < bottom + 1.0f;
            if (surely) {
                inside += green ? 1 : 0;
                wrong += green ? 0 : 1;
            } else if (!maybe) {
                wrong += (c[0] + c[1] + c[2]) > 0.0f ? 1 : 0;
            }
        }
    EXPECT_GT(inside, 100u);
    EXPECT_EQ(wrong, 0u);
}

// Level 1 (RGB colour space) and level 2 (linear), the light converted and the terrain's textures read as the
// static pass's formulas say.
TEST_F(TrnDecalGLTest, StaticDecalColourFollowsItsFormulas) {
    for (std::uint32_t limit : {0x104u, 0u}) {
        SCOPED_TRACE(limit);
        ASSERT_NO_FATAL_FAILURE(glView.Open(kDecalViewWidth, kDecalViewHeight, limit));
        const bool level2 = limit == 0;
        ASSERT_EQ(glView.display->GetColorSpace(), level2 ? 2050u : 2049u);
        // Texels of 0 and 1 read the same with or without sRGB decoding.
        auto decal = TestTexelTexture({1, 1, 1, 1});
        auto gloss = TestTexelTexture({1, 0, 0, 1});
        auto light = TestTexelTexture({0, 0, 0, 1});
        auto shadow = TestTexelTexture({0, 0, 1, 0});  // previous .a 0, current .b 1
        CGeoHeightField field(64, 64);
        CMatMatrix43 box;
        box.SetRows({4, 0, 0}, {0, 0, 0}, {0, 0, 4});
        box.t = {32, 0, 32};
        CTrnDecalNodeStatic node(&field, nullptr, decal.get(), box, nullptr, nullptr);
        const CTrnDecalMaterial& m = node.GetMaterial();
        ASSERT_EQ(node.GetMesh().GetIndexCount(), 8u * 8u * 6u);

        // The node's projection with a gloss texture and the terrain's textures as known texels.
        CTrnDecalMaterial material(nullptr, decal.get(), gloss.get());
        material.uRow = m.uRow;
        material.vRow = m.vRow;
        material.ground.lightTexture = light.get();
        material.ground.shadowTexture = shadow.get();
        material.ground.shadowBlend = 0.5f;

        CDrwRenderContext context;
        context.opacity = 1.0f;
        context.objectBlock[0][1] = 1.0f;
        const float c[3] = {0.0016f, 0.0009f, 0.0004f}, ambient[3] = {0.04f, 0.04f, 0.04f};
        for (int i = 0; i < 3; ++i) context.objectBlock[1][i] = c[i], context.objectBlock[2][i] = ambient[i];

        ASSERT_NO_FATAL_FAILURE(LookDown(32.0f, 32.0f, 10.0f));
        auto& mesh = const_cast<CDspTemplateMesh<CTrnDecalNodeStatic::SDecalVertex>&>(node.GetMesh());
        ASSERT_TRUE(mesh.Render(*glView.view, context, material, nullptr, 0));

        const float s = 0.5f;  // 0 + 0.5 × (1 − 0)
        float expected[3];
        for (int i = 0; i < 3; ++i) {
            const float cl = level2 ? c[i] : std::sqrt(c[i]);
            const float al = level2 ? ambient[i] : std::sqrt(ambient[i] + c[i]) - std::sqrt(c[i]);
            const float g = i == 0 ? 1.0f : 0.0f;
            if (level2) {
                // Diffuse and specular straight up under the eye: both dot products 1.
                const float l = s * cl;
                expected[i] = (l + al) + g * (8.5f * l + al);
            } else {
                // Halved on the CPU, doubled in the shader.
                expected[i] = 2.0f * (s * cl * 0.5f + al * 0.5f);
            }
        }
        const auto p = glView.Pixel(kDecalViewWidth / 2, kDecalViewHeight / 2);
        // A linear display writes sRGB; an RGB one writes the value as it is.
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], level2 ? TestSrgbEncode(expected[i]) : expected[i], 2.0f / 255.0f) << i;

        // With a shadow map whose w is not 1 (as the warped projection gives near the camera): the map is
        // read at (x, y) / w and the undivided depth 0.6 lies in front of its 1.0, so the decal stays lit
        // with either filter (0.6 / w would be behind it).
        if (level2) {
            auto depth = TestTexelTexture({1, 1, 1, 1});
            CDspDisplayParameters parameters = glView.display->GetDisplayParameters();
            parameters.features |= 0x4;
            const float rows[16] = {0, 0, 0, 0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 0.6f, 0, 0, 0, 0.5f};
            std::copy(rows, rows + 16, context.shadowMatrix);
            context.shadowTexture = depth.get();
            for (std::int32_t filter : {0, 1}) {
                parameters.shadowMapQuality = filter;
                ASSERT_TRUE(glView.display->ValidateDisplayParameters(parameters));
                glView.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
                ASSERT_TRUE(mesh.Render(*glView.view, context, material, nullptr, 0));
                const auto shadowed = glView.Pixel(kDecalViewWidth / 2, kDecalViewHeight / 2);
                for (int i = 0; i < 3; ++i)
                    EXPECT_NEAR(shadowed[i], p[i], 2.0f / 255.0f) << filter << " " << i;
            }
        }
        glView.Close();
    }
}
