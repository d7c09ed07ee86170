#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>

#include "BaseMemoryStream.h"
#include "DrwRenderContext.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "MtlBlackHole.h"
#include "MtlFrame.h"
#include "MtlGLTestKit.h"
#include "TestDdsFile.h"
#include "TestMaterialRecord.h"
#include "TestTempDir.h"

// The black-hole programs on Mesa: every variant compiles and links, and the 2.0 program shows the inner
// environment through its lens, scaled, offset and faded as a CPU evaluation of the same formulas says.
namespace {

// Format 0x08028001: position, 16-bit normal, colour, texture coordinates.
struct SVertex {
    float x, y, z;
    std::int16_t nx, ny, nz, nw;
    std::uint32_t color;
    float u, v;
};
static_assert(sizeof(SVertex) == 32);
using CQuadMesh = CTestStreamMesh<SVertex, 0x08028001>;

float SrgbDecode(float c) { return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f); }

using MtlBlackHoleGLTest = MtlGLTest;

}  // namespace

TEST_F(MtlBlackHoleGLTest, EveryVariantCompilesAndLinks) {
    namespace s = MtlBlackHoleShaderClasses;
    ASSERT_NO_FATAL_FAILURE(DspTestLinkClasses(*gl.display->GetDevice(), gl.target->GetHandle(),
                                               {
                                                   {"CShdVS_BH", s::VS_BH(), true, 4},
                                                   {"CShdPS_BH", s::PS_BH(), false, 3},
                                               }));
    // Reading back finishes the draws, so a program that faults the driver fails here and not in a later test.
    gl.Pixel(0, 0);
}

TEST_F(MtlBlackHoleGLTest, TheLensShowsTheEnvironmentScaledOffsetAndFaded) {
    MtlRegisterMaterialKinds();
    // A cube of one colour per face (+X, −X, +Y, −Y, +Z, −Z), 4 × 4 texels each, read as sRGB.
    const std::array<std::array<std::uint8_t, 3>, 6> faces = {
        {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {160, 120, 80}, {40, 200, 200}}};
    std::string texels;
    for (const auto& rgb : faces)
        for (int i = 0; i < 16; ++i) texels += {static_cast<char>(rgb[2]), static_cast<char>(rgb[1]),
                                                static_cast<char>(rgb[0]), static_cast<char>(255)};
    TestTempDir dir;
    dir.WriteFile("swirl.dds", TestWriteDds({4, 4, 0, 0, true, TestDds::A8R8G8B8()}, texels));
    TestMaterialRecord record;
    record.typeCode = CMtlBlackHole::kType;
    record.subKind = 1;
    record.textures = {{DspTag("dffs"), (dir / "swirl.dds").string(), 0}};
    // Hardness 0 and warp mass 0: the noise leaves colour and alpha alone.
    record.floats = {{0, 1.0f}, {0, 0.5f}, {0, 0.7f}, {0, 0.0f}, {0, 0.0f}};
    const std::string bytes = TestWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    std::unique_ptr<CDspMaterial> material = CDspMaterial::CreateFromStream(in);
    ASSERT_NE(material, nullptr);

    CDrwRenderContext context;
    context.opacity = 0.75f;
    const float scale[3] = {0.8f, 1.0f, 0.5f};
    const float offset[3] = {0.05f, 0.0f, 0.1f};
    std::copy(scale, scale + 3, context.colorFactor);
    for (int c = 0; c < 3; ++c) context.inScattering[c] = std::bit_cast<std::uint32_t>(offset[c]);
    const float va = 204.0f / 255.0f;

    // Clip space is world space; the eye sits at the origin looking along +z at the quad at z = 0.5. The lens
    // squashes that depth to 0.125, so a point at x ≈ ±0.3 already looks into the ±X faces.
    CQuadMesh mesh;
    for (const auto& corner : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
        mesh.vertices.push_back({corner[0], corner[1], 0.5f, 0, 0, 32767, 0, 0xCCFFFFFFu, 0.0f, 0.0f});
    mesh.Indices() = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    mesh.SetCounts(4, 12);
    mesh.SetDirty(true);
    gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    ASSERT_TRUE(mesh.Render(*gl.view, context, *material, nullptr, 0));

    const float a = std::clamp(va * context.opacity, 0.0f, 1.0f);
    struct Case {
        std::uint32_t x;
        int face;
    };
    for (const Case& c : {Case{32, 4}, Case{41, 0}, Case{22, 1}}) {
        const std::array<float, 4> pixel = gl.Pixel(c.x, 32);
        for (int ch = 0; ch < 3; ++ch) {
            const float e = SrgbDecode(faces[c.face][ch] / 255.0f);
            // BLENDFACTOR (1) × source + INVSRCALPHA × the cleared black frame.
            const float expected = TestSrgbEncode((e * scale[ch] + offset[ch]) * a * a);
            EXPECT_NEAR(pixel[ch], expected, 2.0f / 255.0f) << "x " << c.x << " channel " << ch;
        }
        EXPECT_NEAR(pixel[3], a, 2.0f / 255.0f) << "x " << c.x << " alpha";
    }
}
