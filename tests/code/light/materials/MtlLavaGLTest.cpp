#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "DrwRenderContext.h"
#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "MtlGLTestKit.h"
#include "MtlLava.h"

// The lava programs on Mesa: every variant compiles and links, and the single pass lights, tints and heats a quad
// as the formulas say.
namespace {

using MtlLavaGLTest = MtlGLTest;

// A quad over the whole target with one normal and uv (0.5, 0.5).
std::unique_ptr<CDspStdMesh> Quad(const float normal[3]) {
    auto mesh = std::make_unique<CDspStdMesh>(4, 6, 0);
    void* data = nullptr;
    EXPECT_TRUE(mesh->LockVertices(data));
    float* v = static_cast<float*>(data);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (int i = 0; i < 4; ++i) {
        float* vertex = v + i * 8;
        vertex[0] = corners[i][0];
        vertex[1] = corners[i][1];
        vertex[2] = 0.5f;
        for (int k = 0; k < 3; ++k) vertex[3 + k] = normal[k];
        vertex[6] = vertex[7] = 0.5f;
    }
    mesh->UnlockVertices();
    std::uint16_t* indices = nullptr;
    EXPECT_TRUE(mesh->LockIndices(indices));
    const std::uint16_t order[6] = {0, 2, 1, 0, 3, 2};
    std::copy(order, order + 6, indices);
    mesh->UnlockIndices();
    return mesh;
}

}  // namespace

TEST_F(MtlLavaGLTest, EveryVariantCompilesAndLinks) {
    namespace s = MtlLavaShaderClasses;
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(),
                                               {
                                                   {"CShdVS_Lava", s::VS_Lava(), true, 10},
                                                   {"CShdPS_Lava", s::PS_Lava(), false, 1},
                                                   {"CShdPS_Lava_Shadowmap", s::PS_Lava_Shadowmap(), false, 1},
                                                   {"CShdVS_Lava_MC", s::VS_Lava_MC(), true, 10},
                                                   {"CShdVS_Lava_NS", s::VS_Lava_NS(), true, 2},
                                                   {"CShdPS_Lava_MC", s::PS_Lava_MC(), false, 2},
                                                   {"CShdPS_Lava_NS", s::PS_Lava_NS(), false, 2},
                                               }));
}

TEST_F(MtlLavaGLTest, SinglePassLightsTintsAndHeats) {
    const float normal[3] = {0.0f, 0.6f, 0.8f};
    const auto quad = Quad(normal);
    CDrwRenderContext context;
    context.objectBlock[0][1] = 1.0f;  // sun from above: N·L = 0.6
    context.objectBlock[1][0] = context.objectBlock[1][1] = context.objectBlock[1][2] = 1.0f;

    // Diffuse white with temperature alpha 191/255, specular black with mask 0.5; cold = hot = (0.8, 0, 0) and
    // hardness 0, so the glow does not depend on the noise; no perturbation.
    CMtlLava lava;
    lava.diffuseMap = TestTexelTexture({1.0f, 1.0f, 1.0f, 0.75f}).release();
    lava.specularMap = TestTexelTexture({0.0f, 0.0f, 0.0f, 0.5f}).release();
    for (float* c : {lava.coldColor, lava.hotColor}) {
        c[0] = 1.0f;
        c[1] = c[2] = 0.0f;
    }
    lava.coldRadiance = lava.hotRadiance = 0.8f;
    lava.temperaturePerturb = lava.colorPerturb = lava.noiseHardness = 0.0f;
    CDspMaterialDynamicData data(1);
    const float tint[4] = {1.0f, 0.0f, 1.0f, 0.6f};
    data.SetVector0(tint);

    for (const bool withTint : {true, false}) {
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        ASSERT_TRUE(quad->Render(*gl.view, context, lava, withTint ? &data : nullptr, 0));
        const float Sa = 128.0f / 255.0f, T = 2.0f * 191.0f / 255.0f - 1.0f;
        std::array<float, 3> expected{};
        for (int c = 0; c < 3; ++c) {
            const float t = withTint ? tint[c] * tint[c] : 0.0f, e = withTint ? (1 - Sa) * tint[3] * tint[3] : 0.0f;
            const float k = (1 - Sa) * t + Sa;
            expected[c] = k * (0.6f + e) + (c == 0 ? 0.8f * T * T * 0.5f : 0.0f);
        }
        const std::array<float, 4> pixel = gl.Pixel(32, 32);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], TestSrgbEncode(std::clamp(expected[c], 0.0f, 1.0f)), 2.0f / 255.0f)
                << (withTint ? "tint" : "no tint") << " channel " << c;
    }
}
