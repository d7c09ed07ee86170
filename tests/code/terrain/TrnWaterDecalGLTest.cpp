#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DspGLTestKit.h"
#include "DspMesh.h"
#include "GeoHeightField.h"
#include "TestDdsFile.h"
#include "TestLookFrom.h"
#include "TestTempDir.h"
#include "TrnWaterDecalNode.h"
#include "TrnWaterDecalShaders.h"

// The water decal shaders on Mesa: every variant compiles and links, and the volume texture's third coordinate
// is the effect's time under the time address chosen.
namespace {

constexpr std::uint32_t kWidth = 32, kHeight = 32;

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
    ASSERT_NO_FATAL_FAILURE(glView.Open(kWidth, kHeight));
    TestTempDir dir;
    const TestDdsDescription d{2, 2, 2, 0, false, TestDds::A8R8G8B8()};
    std::string texels;
    for (int i = 0; i < 4; ++i) texels += std::string("\x00\x00\xff\xff", 4);  // red (B, G, R, A)
    for (int i = 0; i < 4; ++i) texels += std::string("\x00\xff\x00\xff", 4);  // green
    dir.WriteFile("ripple.dds", TestWriteDds(d, texels));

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
        const auto p = glView.Pixel(kWidth / 2, kHeight / 2);
        const float expected[3] = {c.colour == 0 ? 1.0f : 0.0f, c.colour == 1 ? 1.0f : 0.0f, 0.0f};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(p[i], expected[i], 2.0f / 255.0f) << i;
    }
}
