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
#include "MtlRushwater.h"
#include "MtlRushwater2.h"

// The rushing-water programs on Mesa: every variant compiles and links, and the multiply pass of the second kind
// replaces or attenuates the frame as the vertex colour says.
namespace {

// Format 0x2800C001: position, 16-bit normal, water depth (the PSize element), colour, 16-bit texture coordinates.
struct SRushVertex {
    float x, y, z;
    std::int16_t nx, ny, nz, nw;
    float depth;
    std::uint32_t color;
    std::int16_t u, v;
};
static_assert(sizeof(SRushVertex) == 32);
using CRushMesh = CTestStreamMesh<SRushVertex, 0x2800C001>;

// Format 0x08028001: position, 16-bit normal, colour, texture coordinates.
struct SFoamVertex {
    float x, y, z;
    std::int16_t nx, ny, nz, nw;
    std::uint32_t color;
    float u, v;
};
static_assert(sizeof(SFoamVertex) == 32);
using CFoamMesh = CTestStreamMesh<SFoamVertex, 0x08028001>;

// Flat ground at height 0 under a camera 10 units straight above, looking down (right x, up z).
void LookDownOnRushwater(CDspView& view) {
    CMatMatrix43 camera;
    camera.SetRows({1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, -1.0f, 0.0f});
    camera.t = {0.0f, 10.0f, 0.0f};
    view.SetProjection(camera, 1.0f, 1.0f);
    view.UpdateMatrices();
}

// Draws the quad (−1..1 in x and z at height 0, both windings: a pass culls one) of `Mesh` with a pass of the
// material over a frame of one colour (A8R8G8B8); `vertex`(x, z) makes a corner. → the centre pixel.
template <typename Mesh, typename MakeVertex>
std::array<float, 4> DrawRushwaterQuad(CTestGLView& gl, const CDrwRenderContext& context,
                                       CDspMaterial& material, std::uint32_t pass, std::uint32_t frame,
                                       MakeVertex vertex) {
    Mesh mesh;
    for (const auto& corner : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
        mesh.vertices.push_back(vertex(corner[0], corner[1]));
    mesh.Indices() = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    mesh.SetCounts(4, 12);
    mesh.SetDirty(true);
    gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    gpu::IDspDevice& device = *gl.display->GetDevice();
    device.SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(gl.target->GetHandle(), 0, 0));
    device.Clear({}, gpu::kClearTarget, frame, 1.0f, 0);
    EXPECT_TRUE(mesh.Render(*gl.view, context, material, nullptr, pass));
    return gl.Pixel(32, 32);
}

using MtlRushwaterGLTest = MtlGLTest;

}  // namespace

TEST_F(MtlRushwaterGLTest, EveryVariantCompilesAndLinks) {
    namespace r = MtlRushwaterShaderClasses;
    namespace r2 = MtlRushwater2ShaderClasses;
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(),
                                               {
                                                   {"CShdVS_Rushwater", r::VS_Rushwater(), true, 1},
                                                   {"CShdPS_Rushwater", r::PS_Rushwater(), false, 1},
                                                   {"CShdVS_RushWater2_MUL", r2::VS_RushWater2_MUL(), true, 1},
                                                   {"CShdPS_RushWater2_MUL", r2::PS_RushWater2_MUL(), false, 1},
                                                   {"CShdVS_RushWater2_ADD", r2::VS_RushWater2_ADD(), true, 1},
                                                   {"CShdPS_RushWater2_ADD", r2::PS_RushWater2_ADD(), false, 1},
                                                   {"CShdVS_RushWater2_Simple_MUL", r2::VS_RushWater2_Simple_MUL(),
                                                    true, 2},
                                                   {"CShdVS_RushWater2_Simple_ADD", r2::VS_RushWater2_Simple_ADD(),
                                                    true, 2},
                                               }));
    // Reading back finishes the draws, so a program that faults the driver fails here and not in a later test.
    gl.Pixel(0, 0);
}

TEST_F(MtlRushwaterGLTest, MultiplyPassReplacesTheFrameUnderOpaqueFoamAndAttenuatesItElsewhere) {
    targets = std::make_unique<CDrwSceneTargets>(CDrwSceneConfig{});
    CDrwRenderContext context;
    context.sceneTargets = targets.get();

    CMtlRushwater2 water;
    water.waveConstants = {};
    water.optics.halfExtinction[0] = 0.1f;
    water.optics.halfExtinction[1] = 0.2f;
    water.optics.halfExtinction[2] = 0.3f;
    LookDownOnRushwater(*gl.view);
    CDspDisplayParameters p = gl.display->GetDisplayParameters();
    p.waterQuality = 2;
    gl.display->ValidateDisplayParameters(p);
    ASSERT_EQ(gl.display->GetDisplayParameters().waterQuality, 2);

    const float depth = 2.0f;
    const float* half = water.optics.halfExtinction;
    struct Case {
        std::uint32_t color;
        bool replaced;
    };
    for (const Case& c : {Case{0xFFFFFFFFu, true}, Case{0x00FFFFFFu, false}}) {
        const std::array<float, 4> pixel = DrawRushwaterQuad<CRushMesh>(
            gl, context, water, 0, 0xFFFFFFFFu,
            [&](float x, float z) { return SRushVertex{x, 0.0f, z, 0, 32767, 0, 0, depth, c.color, 0, 0}; });
        for (int ch = 0; ch < 3; ++ch) {
            const float t = c.replaced ? 0.0f : std::exp(-depth * half[ch]);
            EXPECT_NEAR(pixel[ch], t, 2.0f / 255.0f) << std::hex << c.color << " channel " << ch;
        }
    }
}

TEST_F(MtlRushwaterGLTest, AddPassAddsLitFoamOnlyWhereTheVertexAlphaAllowsIt) {
    targets = std::make_unique<CDrwSceneTargets>(CDrwSceneConfig{});
    CDrwRenderContext context;
    context.sceneTargets = targets.get();
    // No direct light; an upper hemisphere colour of 0.25 (stored squared): the foam is lit by 0.5.
    for (int c = 0; c < 3; ++c) context.objectBlock[2][c] = 0.25f;
    LookDownOnRushwater(*gl.view);
    CDspDisplayParameters p = gl.display->GetDisplayParameters();
    p.waterQuality = 2;
    gl.display->ValidateDisplayParameters(p);

    CMtlRushwater2 water;
    water.waveConstants = {};
    water.rushwaterMap = TestTexelTexture({1.0f, 1.0f, 1.0f, 1.0f}).release();
    struct Case {
        std::uint32_t color;
        float added;
    };
    for (const Case& c : {Case{0xFFFFFFFFu, 0.5f}, Case{0x00FFFFFFu, 0.0f}}) {
        const std::array<float, 4> pixel = DrawRushwaterQuad<CRushMesh>(
            gl, context, water, 1, 0xFF000000u,
            [&](float x, float z) { return SRushVertex{x, 0.0f, z, 0, 32767, 0, 0, 1.0f, c.color, 0, 0}; });
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(pixel[ch], c.added, 2.0f / 255.0f) << std::hex << c.color << " channel " << ch;
    }
}

TEST_F(MtlRushwaterGLTest, TheRushValueChoosesBetweenFoamAndTransparency) {
    targets = std::make_unique<CDrwSceneTargets>(CDrwSceneConfig{});
    CDrwRenderContext context;
    context.sceneTargets = targets.get();
    // No direct light; the hemisphere colours are stored squared: an average ambient of 0.5.
    for (int c = 0; c < 3; ++c) context.objectBlock[2][c] = context.objectBlock[3][c] = 0.25f;
    LookDownOnRushwater(*gl.view);

    // A flat rush map (bump 0, blue 0) and a white water map; an R-threshold of 1 makes every rush value below
    // 0.5 full foam.
    CMtlRushwater rush;
    rush.rushMap = TestTexelTexture({0.5f, 0.5f, 0.0f, 1.0f}).release();
    rush.waterMap = TestTexelTexture({1.0f, 1.0f, 1.0f, 1.0f}).release();
    rush.rThreshold = 1.0f;
    struct Case {
        std::uint32_t color;
        float expected;  // r = blue − 0.5: −0.5 is transparent, 0.5 opaque foam lit by the ambient
    };
    for (const Case& c : {Case{0xFF000000u, 1.0f}, Case{0xFF0000FFu, 0.5f}}) {
        const std::array<float, 4> pixel = DrawRushwaterQuad<CFoamMesh>(
            gl, context, rush, 0, 0xFFFFFFFFu,
            [&](float x, float z) { return SFoamVertex{x, 0.0f, z, 0, 32767, 0, 0, c.color, 0.5f, 0.5f}; });
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_NEAR(pixel[ch], c.expected, 2.0f / 255.0f) << std::hex << c.color << " channel " << ch;
    }
}
