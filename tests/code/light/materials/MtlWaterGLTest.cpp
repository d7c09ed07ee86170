#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspGeneratedShader.h"
#include "DspMaterialHandlerKit.h"
#include "MtlGLTestKit.h"
#include "DspMesh.h"
#include "DspRenderState.h"
#include "MtlWater.h"
#include "MtlWaterParameters.h"

// The water programs on Mesa: every variant compiles and links, and the multiply pass darkens the frame as
// the optics say.
namespace {

// The water node's grid vertex: two 16-bit grid coordinates, then texture set 6 = (d, w) (its third float
// unused).
struct SGridVertex {
    std::int16_t gx, gz;
    float d, w, unused;
};
static_assert(sizeof(SGridVertex) == 16);

using CGridMesh = CTestStreamMesh<SGridVertex, 0x2800000>;

using MtlWaterGLTest = MtlGLTest;

}  // namespace

TEST_F(MtlWaterGLTest, EveryVariantCompilesAndLinks) {
    namespace s = MtlWaterShaderClasses;
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(
        *gl.display->GetDevice(), gl.target->GetHandle(),
        {
            {"CShdVS_Water_MUL", s::VS_Water_MUL(), true, 2},
            {"CShdVS_Water_ADD", s::VS_Water_ADD(), true, 2},
            {"CShdPS_Water_MUL", s::PS_Water_MUL(), false, 3},
            {"CShdPS_Water_ADD", s::PS_Water_ADD(), false, 3},
            {"CShdVS_Water_Bump_Reflection_MUL", s::VS_Water_Bump_Reflection_MUL(), true, 1},
            {"CShdVS_Water_Bump_Reflection_ADD", s::VS_Water_Bump_Reflection_ADD(), true, 1},
            {"CShdPS_Water_Bump_Reflection_MUL", s::PS_Water_Bump_Reflection_MUL(), false, 1},
            {"CShdPS_Water_Bump_Reflection_ADD", s::PS_Water_Bump_Reflection_ADD(), false, 1},
            {"CShdVS_Water_SINGLE", s::VS_Water_SINGLE(), true, 2},
            {"CShdPS_Water_SINGLE", s::PS_Water_SINGLE(), false, 3},
            {"CShdPS_Water_Lava", s::PS_Water_Lava(), false, 1},
            {"CShdVS_Water_Lava", s::VS_Water_Lava(), true, 1},
            {"CShdPS_Water_Lava_DC", s::PS_Water_Lava_DC(), false, 2},
            {"CShdPS_Water_Lava_NS", s::PS_Water_Lava_NS(), false, 2},
            {"CShdVS_Water_Lava_DC", s::VS_Water_Lava_DC(), true, 1},
            {"CShdVS_Water_Lava_NS", s::VS_Water_Lava_NS(), true, 1},
        }));
}

TEST_F(MtlWaterGLTest, MultiplyPassDimsTheFrameByTransmittanceAndFresnel) {
    targets = std::make_unique<CDrwSceneTargets>(CDrwSceneConfig{});
    CDrwRenderContext context;
    context.sceneTargets = targets.get();

    // Flat water at level 0 under a camera 10 units straight above, looking down (right x, up z).
    CMtlWater water;
    water.waveConstants = {};
    water.waterLevel = 0.0f;
    CMatMatrix43 camera;
    camera.SetRows({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
    camera.t = {0.0f, 10.0f, 0.0f};
    gl.view->SetProjection(camera, 1.0f, 1.0f);
    gl.view->UpdateMatrices();

    const float* half = water.optics.halfExtinction;
    gpu::IDspDevice& device = *gl.display->GetDevice();
    for (const std::int32_t quality : {0, 2}) {
        CDspDisplayParameters p = gl.display->GetDisplayParameters();
        p.waterQuality = quality;
        gl.display->ValidateDisplayParameters(p);
        ASSERT_EQ(gl.display->GetDisplayParameters().waterQuality, quality);
        for (const float depth : {-2.0f, 0.0f}) {
            CGridMesh mesh;
            // A small quad: the plain path evaluates Fresnel per vertex, so its corners must see the camera
            // almost straight above too.
            for (const auto& corner : {std::array<int, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
                mesh.vertices.push_back(
                    {std::int16_t(corner[0]), std::int16_t(corner[1]), depth, 1.0f, 0.0f});
            mesh.Indices() = {0, 1, 2, 0, 2, 3};
            mesh.SetCounts(4, 6);
            mesh.SetDirty(true);

            gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
            device.SetRenderTarget(
                0, CDspBaseTexturesDX9::GetInstance()->GetSurface(gl.target->GetHandle(), 0, 0));
            device.Clear({}, gpu::kClearTarget, 0xFFFFFFFFu, 1.0f, 0);
            DspGetRenderState()->SetCullMode(DSP_CULL_NONE);
            ASSERT_TRUE(mesh.Render(*gl.view, context, water, nullptr, 0));
            const std::array<float, 4> pixel = gl.Pixel(32, 32);
            for (int c = 0; c < 3; ++c) {
                const float t = depth < 0.0f ? std::exp(depth * half[c]) : 1.0f;
                EXPECT_NEAR(pixel[c], t * 0.95f, 2.0f / 255.0f)
                    << "quality " << quality << " depth " << depth << " channel " << c;
            }
        }
    }
}

namespace {

// A flat lava pool at level 0 seen from 10 units above, lit from straight above. A white lava texture whose alpha
// is 1 (fully molten), hardness 0 and equal hot and cold colours make the glow independent of the noise: the
// glow is the cold colour times k = 0.5.
class CLavaScene {
public:
    explicit CLavaScene(CTestGLView& view) : gl(view) {
        context.sceneTargets = targets.get();
        const float light[3][3] = {{0.0f, 1.0f, 0.0f}, {0.16f, 0.04f, 0.01f}, {0.01f, 0.04f, 0.09f}};
        std::copy(&light[0][0], &light[0][0] + 9, &context.objectBlock[0][0]);
        const float scale[4] = {0.25f, 0.25f, 0.0f, 0.0f}, offset[4] = {0.5f, 0.5f, 0.0f, 0.0f};
        targets->SetTerrainLightMap(lightMap.get(), scale, offset);
        water.waveConstants = {};
        water.waterLevel = 0.0f;
        CMtlWaterParameters::SLavaParameters& l = water.lava;
        const float colour[3] = {0.5f, 0.25f, 0.75f};
        std::copy(colour, colour + 3, l.coldColor);
        std::copy(colour, colour + 3, l.hotColor);
        l.coldRadiance = l.hotRadiance = 0.64f;
        l.noiseSize = 4.0f;
        l.noiseSpeed = 1.0f;
        l.noiseTurbulence = 0.5f;
        l.temperaturePerturb = 0.3f;
        l.hdrExponent = 1.0f;
        water.lavaTexture = TestTexelTexture({1.0f, 1.0f, 1.0f, 1.0f});
        water.SetSurfaceMode(3);
        CMatMatrix43 camera;
        camera.SetRows({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
        camera.t = {0.0f, 10.0f, 0.0f};
        gl.view->SetProjection(camera, 1.0f, 1.0f);
        gl.view->UpdateMatrices();
    }
    // Draws every queued pass of the quad over a black frame (RGB writes until a pass says otherwise) → the
    // centre pixel.
    std::array<float, 4> Draw() {
        CGridMesh mesh;
        for (const auto& corner : {std::array<int, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
            mesh.vertices.push_back({std::int16_t(corner[0]), std::int16_t(corner[1]), -1.0f, 1.0f, 0.0f});
        mesh.Indices() = {0, 1, 2, 0, 2, 3};
        mesh.SetCounts(4, 6);
        mesh.SetDirty(true);
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        CDspRenderState& rs = *DspGetRenderState();
        rs.SetCullMode(DSP_CULL_NONE);
        rs.SetColorSpace(DSP_COLORSPACE_RGB);
        for (std::uint32_t pass = 0; pass < water.passCount; ++pass)
            EXPECT_TRUE(mesh.Render(*gl.view, context, water, nullptr, pass)) << pass;
        return gl.Pixel(32, 32);
    }

    CTestGLView& gl;
    std::unique_ptr<CDrwSceneTargets> targets = std::make_unique<CDrwSceneTargets>(CDrwSceneConfig{});
    std::unique_ptr<CDspStdTexture> lightMap = TestTexelTexture({0.0f, 0.0f, 0.0f, 1.0f});
    CDrwRenderContext context;
    CMtlWater water;
};

class MtlWaterLavaTwoPassGLTest : public MtlGLTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(gl.Open(64, 64, 0x104)); }
};

}  // namespace

// Pixel shader 2.0: lit texture plus glow in linear colours, written as sRGB.
TEST_F(MtlWaterGLTest, LavaSinglePassLightsTheTextureAndAddsTheGlow) {
    CLavaScene scene(gl);
    ASSERT_EQ(scene.water.passCount, 1u);
    const CMtlWaterParameters::SLavaParameters& l = scene.water.lava;
    const std::array<float, 4> pixel = scene.Draw();
    for (int c = 0; c < 3; ++c) {
        const float lit = scene.context.objectBlock[1][c] + scene.context.objectBlock[2][c];
        const float glow = l.coldColor[c] * l.coldColor[c] * l.coldRadiance * 0.5f;
        EXPECT_NEAR(pixel[c], TestSrgbEncode(lit + glow), 2.0f / 255.0f) << "channel " << c;
    }
}

// Below pixel shader 2.0: the base lit by the square-rooted light, then the glow added at a sixteenth.
TEST_F(MtlWaterLavaTwoPassGLTest, LavaBaseAndGlowPassesAddUp) {
    CLavaScene scene(gl);
    ASSERT_EQ(scene.water.passCount, 2u);
    const CMtlWaterParameters::SLavaParameters& l = scene.water.lava;
    const std::array<float, 4> pixel = scene.Draw();
    for (int c = 0; c < 3; ++c) {
        const float lit = std::sqrt(scene.context.objectBlock[1][c]) + std::sqrt(scene.context.objectBlock[2][c]);
        const float glow = l.coldColor[c] * std::sqrt(l.coldRadiance) / 16.0f * 0.5f;
        EXPECT_NEAR(pixel[c], lit + glow, 2.0f / 255.0f) << "channel " << c;
    }
}
