#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "BaseMemoryStream.h"
#include "DrwRenderContext.h"
#include "DrwScene.h"
#include "DrwSceneTargets.h"
#include "DspBaseMain.h"
#include "DspBaseTexturesDX9.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "FmtDdsFile.h"
#include "FmtMaterialRecord.h"
#include "MtlFrame.h"
#include "MtlGLTestKit.h"
#include "MtlVolumetricFog.h"
#include "TestTempDir.h"

// The volumetric-fog programs on Mesa: every variant compiles and links, and the 2.0 program turns the thickness
// between the quad and the depth map into the opacity a CPU evaluation of the extinction law gives.
namespace {

// Format 0x08028001: position, 16-bit normal, colour, texture coordinates.
struct SVolumetricFogVertex {
    float x, y, z;
    std::int16_t nx, ny, nz, nw;
    std::uint32_t color;
    float u, v;
};
static_assert(sizeof(SVolumetricFogVertex) == 32);
using CVolumetricFogQuadMesh = CTestStreamMesh<SVolumetricFogVertex, 0x08028001>;

using MtlVolumetricFogGLTest = MtlGLTest;

}  // namespace

TEST_F(MtlVolumetricFogGLTest, EveryVariantCompilesAndLinks) {
    namespace s = MtlVolumetricFogShaderClasses;
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(),
                                               {
                                                   {"CShdVS_VOLFOG", s::VS_VOLFOG(), true, 2},
                                                   {"CShdPS_VOLFOG", s::PS_VOLFOG(), false, 3},
                                               }));
    // Reading back finishes the draws, so a program that faults the driver fails here and not in a later test.
    gl.Pixel(0, 0);
}

TEST_F(MtlVolumetricFogGLTest, TheThicknessToTheDepthMapSetsTheOpacity) {
    MtlRegisterMaterialKinds();
    CDspDisplayParameters parameters = gl.display->GetDisplayParameters();
    parameters.secondOptions = CDspDisplayParameters::kVolumetricFogOn;
    gl.display->ValidateDisplayParameters(parameters);
    ASSERT_TRUE(CMtlVolumetricFog::IsEnabled());

    // A density map of full red: weight 0.7 + 0.3 = 1 wherever it scrolls.
    TestTempDir dir;
    std::string texels;
    for (int i = 0; i < 16; ++i) texels += {'\x20', '\x40', '\xFF', '\xFF'};
    dir.WriteFile("density.dds", FmtWriteDds({4, 4, 0, 0, false, FmtDds::A8R8G8B8()}, texels));
    FmtMaterialRecord record;
    record.typeCode = CMtlVolumetricFog::kType;
    record.textures = {{DspTag("dffs"), (dir / "density.dds").string(), 0}};
    const float fog[3] = {0.2f, 0.6f, 1.0f};
    record.colors = {{0, fog[0], fog[1], fog[2]}};
    const float extinction = 2.0f;
    record.floats = {{0, extinction}, {0, 0.5f}};
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    const std::unique_ptr<CDspMaterial> material = CDspMaterial::CreateFromStream(in);
    ASSERT_NE(material, nullptr);

    // The depth map holds its value in red; the depth camera at the origin looks along +z, so the linear depth of
    // a point is its z × the scale.
    targets = std::make_unique<CDrwSceneTargets>(CDrwSceneConfig{});
    CDspRendertargetTexture depthMap(64, 64, DSP_FMT_A8R8G8B8);
    targets->SetDepthTarget(&depthMap);
    const float scale = 0.5f;
    targets->SetDepthCamera(CMatMatrix43(), 1.0f, -1.0f, scale, 0.0f);
    CDrwRenderContext context;
    context.sceneTargets = targets.get();

    struct Case {
        std::uint8_t depth;  // red byte of the depth map
        float opacity;
    };
    for (const Case& c : {Case{204, 0.5f}, Case{255, 1.0f}, Case{64, 1.0f}}) {
        const std::string what = "depth " + std::to_string(c.depth) + " opacity " + std::to_string(c.opacity);
        gpu::IDspDevice& device = *gl.display->GetDevice();
        device.SetRenderTarget(0, CDspBaseTexturesDX9::GetInstance()->GetSurface(depthMap.GetHandle(), 0, 0));
        device.Clear({}, gpu::kClearTarget, 0xFF000000u | std::uint32_t{c.depth} << 16, 1.0f, 0);

        CVolumetricFogQuadMesh mesh;
        for (const auto& corner : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
            mesh.vertices.push_back({corner[0], corner[1], 0.5f, 0, 0, 32767, 0, 0xFFFFFFFFu, 0.25f, 0.75f});
        mesh.Indices() = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
        mesh.SetCounts(4, 12);
        mesh.SetDirty(true);
        gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
        context.opacity = c.opacity;
        EXPECT_TRUE(mesh.Render(*gl.view, context, *material, nullptr, 0)) << what;

        // The quad at z = 0.5 lies 0.5 · scale deep; behind the depth map's surface it shows no fog.
        const float thickness = static_cast<float>(c.depth) / 255.0f - 0.5f * scale;
        const float a = std::clamp(1.0f - std::exp(-1.0f * extinction / scale * c.opacity * thickness), 0.0f, 1.0f);
        for (const std::array<std::uint32_t, 2> xy : {std::array<std::uint32_t, 2>{32, 32}, {5, 60}}) {
            const std::array<float, 4> pixel = gl.Pixel(xy[0], xy[1]);
            // BLENDFACTOR (1) × the premultiplied fog + INVSRCALPHA × the cleared black frame; sRGB writes off.
            for (int ch = 0; ch < 3; ++ch) EXPECT_NEAR(pixel[ch], fog[ch] * a, 2.0f / 255.0f) << what << " ch " << ch;
            EXPECT_NEAR(pixel[3], a, 2.0f / 255.0f) << what << " alpha";
        }
    }
    targets->SetDepthTarget(nullptr);
}
