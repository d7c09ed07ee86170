/*
 * Draws a full-target quad with the lava material through OpenGL and compares the centre pixel
 * with the lighting formula worked out on the CPU. The drawing tests fill the render context and
 * the material by hand, so the factors of the formula are known constants. The first two tests use
 * the view that the fixture opens, while the last opens its own to get the two-pass path, where
 * the second pass has to be drawn over the first without a clear in between.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "DrwRenderContext.h"
#include "DspGeneratedShader.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "DspRenderState.h"
#include "MtlGLTestKit.h"
#include "MtlLava.h"

// The lava programs on Mesa: every variant compiles and links, the single pass lights, tints and heats a quad as
// the formulas say, and on a pixel-shader-1.4 device the glow pass adds to the lit pass.
namespace {

using MtlLavaGLTest = MtlGLTest;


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
    const auto quad = MtlTestQuad(normal);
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
        // Colour and depth are cleared on both turns, so the pixel read below holds this turn's
        // quad alone.
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        ASSERT_TRUE(quad->Render(*gl.view, context, lava, withTint ? &data : nullptr, 0));
        // The alpha 0.75 is stored as 191 of 255, so T = 2 · 191 / 255 - 1, about 0.498; the mask
        // 0.5 is stored as 128, so Sa is about 0.502.
        const float Sa = 128.0f / 255.0f, T = 2.0f * 191.0f / 255.0f - 1.0f;
        std::array<float, 3> expected{};
        for (int c = 0; c < 3; ++c) {
            // With the tint, e = 0.498 · 0.36 = 0.179, so red is 1 · 0.779 + 0.099 = 0.878 before
            // encoding, and green, whose tint is 0, is 0.502 · 0.779 = 0.391.
            const float t = withTint ? tint[c] * tint[c] : 0.0f, e = withTint ? (1 - Sa) * tint[3] * tint[3] : 0.0f;
            const float k = (1 - Sa) * t + Sa;
            expected[c] = k * (0.6f + e) + (c == 0 ? 0.8f * T * T * 0.5f : 0.0f);
        }
        // One normal and one uv cover the whole target, so the centre pixel stands for the rest.
        // The tolerance is two steps of an 8-bit channel.
        const std::array<float, 4> pixel = gl.Pixel(32, 32);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(pixel[c], TestSrgbEncode(std::clamp(expected[c], 0.0f, 1.0f)), 2.0f / 255.0f)
                << (withTint ? "tint" : "no tint") << " channel " << c;
    }
}

// Opens its own view because the fixture passes 0 where this test needs 0x104, the version for
// which the material splits into a lit and a glow pass.
TEST(MtlLavaOldDeviceGLTest, GlowPassAddsToTheLitPass) {
    CTestGLView gl;
    ASSERT_NO_FATAL_FAILURE(gl.Open(64, 64, 0x104));
    {
        // The inner block destroys the quad and the material before the view is closed below.
        const float normal[3] = {0.0f, 0.6f, 0.8f};
        const auto quad = MtlTestQuad(normal);
        CDrwRenderContext context;
        context.objectBlock[0][1] = 1.0f;  // N·L = 0.6
        context.objectBlock[1][0] = context.objectBlock[1][1] = context.objectBlock[1][2] = 1.0f;
        // Specular mask 0.5 without a tint: k = 0.5, so the lit pass gives 0.3. Glow: cold = hot = (1, 0, 0) at
        // radiance 4 → cold' / 16 = 0.125, times T and heat 0.5.
        CMtlLava lava;
        lava.diffuseMap = TestTexelTexture({1.0f, 1.0f, 1.0f, 0.75f}).release();
        lava.specularMap = TestTexelTexture({0.0f, 0.0f, 0.0f, 0.5f}).release();
        for (float* c : {lava.coldColor, lava.hotColor}) {
            c[0] = 1.0f;
            c[1] = c[2] = 0.0f;
        }
        lava.coldRadiance = lava.hotRadiance = 4.0f;
        lava.noiseHardness = 0.0f;
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        // The two-pass path leaves the colour space as it finds it, so it is set here; the
        // expected values below are therefore compared without sRGB encoding.
        DspGetRenderState()->SetColorSpace(DSP_COLORSPACE_RGB);
        ASSERT_TRUE(quad->Render(*gl.view, context, lava, nullptr, 0));
        const std::array<float, 4> lit = gl.Pixel(32, 32);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(lit[c], 0.3f, 2.0f / 255.0f) << "lit " << c;
        // No clear comes before pass 1: it adds to the lit pixel, and its less-equal depth test
        // lets the same quad through at the same depth.
        ASSERT_TRUE(quad->Render(*gl.view, context, lava, nullptr, 1));
        const float T = 2.0f * 191.0f / 255.0f - 1.0f;
        const std::array<float, 4> glowing = gl.Pixel(32, 32);
        // 0.125 · 0.498 · 0.5 = 0.031, so red rises from 0.3 to about 0.331 while green and blue
        // stay as the lit pass left them.
        EXPECT_NEAR(glowing[0], 0.3f + 0.125f * T * 0.5f, 2.0f / 255.0f);
        EXPECT_NEAR(glowing[1], 0.3f, 2.0f / 255.0f);
        EXPECT_NEAR(glowing[2], 0.3f, 2.0f / 255.0f);
    }
    gl.Close();
}
