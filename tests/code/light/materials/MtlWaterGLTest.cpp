#include <gtest/gtest.h>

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
