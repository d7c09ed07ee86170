/*
 * Runs the cloud shaders on a live 64 × 64 GL target that is opened and closed around each test.
 * One test creates vertex and pixel programs of matching level, binds them and draws a single
 * point, so an error in a pair surfaces together with the shader log. The other sends six
 * hand-built vertices through the batch renderer, whose Flush draws them with the material, and
 * compares the centre pixel with a value worked out on the CPU.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "CldMaterial.h"
#include "DrwBatchRenderer.h"
#include "DrwRenderContext.h"
#include "DspGLTestKit.h"
#include "DspGeneratedShader.h"
#include "DspMaterialHandlerKit.h"
#include "DspTexture.h"

// The cloud programs on Mesa: every variant compiles and links, and one puff over black comes out with the
// opacity the level-2 formula gives.
namespace {

class CldMaterialGLTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(gl.Open(64, 64, 0)); }
    void TearDown() override { gl.Close(); }

    CTestGLView gl;
};

// One corner of the cloud vertex layout (format 0x38801).
struct SCloudVertex {
    float x, y, z;
    float lightAbove, density, unused;
    std::uint32_t colour0, colour1;
    float u, v, pad[2];
};
// sizeof(SCloudVertex) is handed to the batch as the stride, so the layout must stay free of
// padding: twelve 4-byte values make 48.
static_assert(sizeof(SCloudVertex) == 48);

}  // namespace

TEST_F(CldMaterialGLTest, EveryVariantCompilesAndLinks) {
    gpu::IDspDevice& device = *gl.display->GetDevice();
    std::uint32_t variants = 0;
    CDspTableVertexShader vs(CldShaderClasses::VS_Clouds(), 0);
    CDspTablePixelShader ps(CldShaderClasses::PS_Clouds(), 0);
    for (std::uint32_t v = 0; v < vs.GetVariantCount(); ++v) {
        // The counter rises in the loop header, so it also counts the mixed-level pairs that the
        // continue skips: 2 vertex × 3 pixel variants give the 6 expected at the end.
        for (std::uint32_t p = 0; p < ps.GetVariantCount(); ++p, ++variants) {
            SDspShaderVariantDesc vd, pd;
            ASSERT_TRUE(vs.GetVariantDesc(v, vd));
            ASSERT_TRUE(ps.GetVariantDesc(p, pd));
            // Level 1 and level 2 programs pair with their own kind.
            if ((vd.version >= 0x200) != (pd.version >= 0x200)) continue;
            std::shared_ptr<gpu::IDspVertexShader> vertex;
            std::shared_ptr<gpu::IDspPixelShader> pixel;
            ASSERT_EQ(device.CreateVertexShader(vs.GetVariantSource(v), vertex), gpu::kOk) << v << "\n"
                                                                                          << device.GetLastShaderLog();
            ASSERT_EQ(device.CreatePixelShader(ps.GetVariantSource(p), pixel), gpu::kOk) << p << "\n"
                                                                                         << device.GetLastShaderLog();
            device.SetVertexShader(vertex);
            device.SetPixelShader(pixel);
            const SDspTestPointStream point = DspTestBindPointStream(device);
            EXPECT_EQ(device.DrawPrimitive(gpu::PrimitiveType::PointList, 0, 1), gpu::kOk)
                << v << " " << p << "\n" << device.GetLastShaderLog();
        }
    }
    EXPECT_EQ(variants, 6u);
}

TEST_F(CldMaterialGLTest, APuffOverBlackHasTheLevelTwoOpacity) {
    CCldMaterial material;
    // release() gives up the unique_ptr's ownership, so from here on this test no longer frees the
    // texture itself.
    material.texture = TestTexelTexture({0.2f, 0.4f, 0.6f, 0.5f}).release();
    const std::uint32_t white = CDspRenderState::ToColor(0.0f, 0.0f, 0.0f, 1.0f);  // dark, fully shown
    const std::uint32_t tint = CDspRenderState::ToColor(0.0f, 0.0f, 0.0f, 1.0f);
    // Clockwise on screen, so the counter-clockwise culling keeps it.
    const float corners[4][2] = {{-1, -1}, {-1, 1}, {1, 1}, {1, -1}};
    SCloudVertex quad[4];
    for (int i = 0; i < 4; ++i)
        quad[i] = {corners[i][0], corners[i][1], 0.5f, 1.0f, 1.0f, 0.0f, white, tint, 0.5f, 0.5f, {0.0f, 0.0f}};
    const SCloudVertex list[6] = {quad[0], quad[1], quad[2], quad[3], quad[0], quad[2]};
    CDrwBatchRenderer batch;
    batch.AddVertices(4, &material, 0x38801, sizeof(SCloudVertex), 6, list, DSP_PRIM_TRIANGLELIST);
    CDrwRenderContext context;  // no light direction: no highlight
    gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    batch.Flush(*gl.view, context, false);
    // An alpha of 0.5 is 127.5 in bytes and is stored as 128, about 0.502. The opacity is then 1 −
    // 2^−0.502 ≈ 0.294, and the tolerance allows two 8-bit steps either way.
    const float density = 128.0f / 255.0f;  // the texel's stored alpha
    const float expected = 1.0f - std::exp2(-density);
    const std::array<float, 4> centre = gl.Pixel(32, 32);
    EXPECT_NEAR(centre[3], expected, 2.0f / 255.0f);
    // The texel's red is 0.2, yet the black vertex colours must leave this channel at 0.
    EXPECT_NEAR(centre[0], 0.0f, 2.0f / 255.0f);
}
