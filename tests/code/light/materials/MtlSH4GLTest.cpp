#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DspBaseTexturesDX9.h"
#include "DspMesh.h"
#include "DspRenderState.h"
#include "FmtDdsFile.h"
#include "MtlGLTestKit.h"
#include "MtlSH4.h"
#include "TestTempDir.h"

// The SH4 programs on Mesa: every variant compiles and links, and the 2.0 program lights the colour map by the
// stored terms, mixes in the fog environment and cuts the image out by the vertex alpha as a CPU evaluation of
// the same formulas says.
namespace {

// Format 0x20008002: 16-bit position, colour, 16-bit texture coordinates (the impostors' slices).
struct SSH4Vertex {
    std::int16_t x, y, z, w;
    std::uint32_t color;
    std::int16_t u, v;
};
static_assert(sizeof(SSH4Vertex) == 16);
using CSliceMesh = CTestStreamMesh<SSH4Vertex, 0x20008002>;

// A 4 × 4 image of one texel value (r, g, b, a bytes).
std::string ImageFile(TestTempDir& dir, const std::string& name, const std::array<std::uint8_t, 4>& rgba) {
    std::string texels;
    for (int i = 0; i < 16; ++i)
        texels += {static_cast<char>(rgba[2]), static_cast<char>(rgba[1]), static_cast<char>(rgba[0]),
                   static_cast<char>(rgba[3])};
    dir.WriteFile(name, FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, texels));
    return (dir / name).string();
}

// The whole target covered by one slice (both windings) with the vertex alpha byte `alpha`.
void DrawSlice(CTestGLView& gl, const CDrwRenderContext& context, CDspMaterial& material, std::uint8_t alpha) {
    CSliceMesh mesh;
    const std::uint32_t colour = static_cast<std::uint32_t>(alpha) << 24;
    constexpr std::int16_t e = 32767;
    for (const auto& c : {std::array<std::int16_t, 2>{-e, -e}, {e, -e}, {e, e}, {-e, e}})
        mesh.vertices.push_back({c[0], c[1], 0, 1, colour, 0, 0});
    mesh.Indices() = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    mesh.SetCounts(4, 12);
    mesh.SetDirty(true);
    gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    EXPECT_TRUE(mesh.Render(*gl.view, context, material, nullptr, 0));
}

using MtlSH4GLTest = MtlGLTest;

}  // namespace

TEST_F(MtlSH4GLTest, EveryVariantCompilesAndLinks) {
    namespace s = MtlSH4ShaderClasses;
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(),
                                               {
                                                   {"CShdVS_SH4", s::VS_SH4(), true, 2},
                                                   {"CShdPS_SH4", s::PS_SH4(), false, 3},
                                               }));
    gl.Pixel(0, 0);
}

TEST_F(MtlSH4GLTest, TheStoredTermsLightTheImageOverTheFogEnvironment) {
    const std::array<std::uint8_t, 4> colourTexel = {200, 100, 50, 64};
    const std::array<std::uint8_t, 4> parameterTexel = {128, 160, 144, 136};
    const float weights[4] = {0.5f, 1.0f, 0.25f, 1.0f};
    const float light[3] = {0.0f, 0.6f, 0.8f}, lightColour[3] = {0.5f, 0.4f, 0.3f}, ambient[3] = {0.2f, 0.3f, 0.4f};
    const std::array<float, 3> cube = {96.0f / 255, 128.0f / 255, 64.0f / 255};

    // Level 2 on the device's own versions, then the 1.4 program.
    for (const std::uint32_t limit : {0u, 0x104u}) {
        const std::string what = limit ? "1.4" : "2.0";
        if (limit) {
            targets.reset();
            gl.Close();
            ASSERT_NO_FATAL_FAILURE(gl.Open(64, 64, limit));
        }
        CDrwSceneConfig config;
        config.envMaps = true;
        config.fogEnvMaps = true;
        config.cubeSize = 4;
        targets = std::make_unique<CDrwSceneTargets>(config);
        ASSERT_NE(targets->GetFogEnvironmentCube(), nullptr);
        // Every face of the fog environment holds (96, 128, 64).
        gpu::IDspDevice& device = *gl.display->GetDevice();
        const std::int32_t cubeHandle = targets->GetFogEnvironmentCube()->GetHandle();
        for (std::uint32_t face = 0; face < 6; ++face) {
            device.SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(cubeHandle, 0, face));
            device.Clear({}, gpu::kClearTarget, 0xFF608040u, 1.0f, 0);
        }

        TestTempDir dir;
        CMtlSH4 material(ImageFile(dir, "a_color_depth.dds", colourTexel),
                         ImageFile(dir, "a_sh4.dds", parameterTexel));
        std::copy(weights, weights + 4, material.colorWeights);
        CDrwRenderContext context;
        context.sceneTargets = targets.get();
        std::copy(light, light + 3, context.objectBlock[0]);
        std::copy(lightColour, lightColour + 3, context.objectBlock[1]);
        std::copy(ambient, ambient + 3, context.objectBlock[2]);

        // The identity world: the sun and up directions are the world's. Level 1 reads the terms at a quarter of
        // the range and the cube as stored.
        std::array<float, 4> k{};
        for (int i = 0; i < 4; ++i)
            k[i] = limit ? parameterTexel[i] / 255.0f * 2.0f - 1.0f : parameterTexel[i] / 255.0f * 8.0f - 4.0f;
        const float sun = std::clamp(0.4886025f * (k[1] * 0.6f + k[2] * 0.8f) + 0.2880948f * k[3], 0.0f, 1.0f);
        const float sky = std::clamp(0.4886025f * k[1] + 0.5641906f * k[3], 0.0f, 1.0f);

        ASSERT_NO_FATAL_FAILURE(DrawSlice(gl, context, material, 204));
        const std::array<float, 4> pixel = gl.Pixel(32, 32);
        // Below level 2 the device neither reads nor writes sRGB.
        for (int c = 0; c < 3; ++c) {
            const float stored = colourTexel[c] / 255.0f;
            const float lit =
                (limit ? stored : TestSrgbDecode(stored)) * (sky * ambient[c] + sun * lightColour[c]);
            const float e = limit ? cube[c] : cube[c] * cube[c];
            const float colour = e + weights[c] * (lit - e);
            EXPECT_NEAR(pixel[c], limit ? colour : TestSrgbEncode(colour), 2.0f / 255.0f) << what << " " << c;
        }
        // The cut-out: vertex alpha − colour map alpha, at level 2 times 16 and at most 1.
        const float cut = (204.0f - 64.0f) / 255.0f;
        EXPECT_NEAR(pixel[3], limit ? cut : std::min(1.0f, 16.0f * cut), 2.0f / 255.0f) << what;

        // A vertex alpha not above the colour map's: the alpha test drops the pixel.
        for (const std::uint8_t alpha : {std::uint8_t{64}, std::uint8_t{32}}) {
            ASSERT_NO_FATAL_FAILURE(DrawSlice(gl, context, material, alpha));
            EXPECT_EQ(gl.Pixel(32, 32), (std::array<float, 4>{0.0f, 0.0f, 0.0f, 0.0f})) << what << " " << int(alpha);
        }
    }
}
