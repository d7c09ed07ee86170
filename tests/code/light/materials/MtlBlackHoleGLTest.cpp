#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BaseMemoryStream.h"
#include "DrwRenderContext.h"
#include "DspBaseTexturesDX9.h"
#include "DspMaterial.h"
#include "DspMesh.h"
#include "FmtDdsFile.h"
#include "FmtMaterialRecord.h"
#include "MtlBlackHole.h"
#include "MtlFrame.h"
#include "MtlGLTestKit.h"
#include "MtlLava.h"
#include "TestTempDir.h"

// The black-hole programs on Mesa: every variant compiles and links, and the 2.0 program shows the inner
// environment through its lens, scaled, offset and faded as a CPU evaluation of the same formulas says.
namespace {

// Format 0x08028001: position, 16-bit normal, colour, texture coordinates.
struct SBlackHoleVertex {
    float x, y, z;
    std::int16_t nx, ny, nz, nw;
    std::uint32_t color;
    float u, v;
};
static_assert(sizeof(SBlackHoleVertex) == 32);
using CBlackHoleQuadMesh = CTestStreamMesh<SBlackHoleVertex, 0x08028001>;

// One colour per cube face (+X, −X, +Y, −Y, +Z, −Z).
constexpr std::array<std::array<std::uint8_t, 3>, 6> kFaces = {
    {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {200, 200, 40}, {160, 120, 80}, {40, 200, 200}}};

// A black hole read from a version-1 record with a cube of kFaces (4 × 4 texels a face, read as sRGB) and the
// five numbers.
std::unique_ptr<CDspMaterial> ReadBlackHole(TestTempDir& dir, const std::array<float, 5>& numbers) {
    std::string texels;
    for (const auto& rgb : kFaces)
        for (int i = 0; i < 16; ++i) texels += {static_cast<char>(rgb[2]), static_cast<char>(rgb[1]),
                                                static_cast<char>(rgb[0]), static_cast<char>(255)};
    dir.WriteFile("swirl.dds", FmtWriteDds({4, 4, 0, 0, true, FmtDds::A8R8G8B8()}, texels));
    FmtMaterialRecord record;
    record.typeCode = CMtlBlackHole::kType;
    record.subKind = 1;
    record.textures = {{DspTag("dffs"), (dir / "swirl.dds").string(), 0}};
    for (const float v : numbers) record.floats.push_back({0, v});
    const std::string bytes = FmtWriteMaterialRecord(record);
    CBaseMemoryStreamInput in(bytes.data(), static_cast<std::uint32_t>(bytes.size()), false);
    return CDspMaterial::CreateFromStream(in);
}

// The face a direction looks into, and by how much its axis beats the next one (relative).
int Face(const std::array<float, 3>& d, float& margin) {
    std::array<float, 3> m = {std::fabs(d[0]), std::fabs(d[1]), std::fabs(d[2])};
    const int axis = static_cast<int>(std::max_element(m.begin(), m.end()) - m.begin());
    const float top = m[static_cast<std::size_t>(axis)];
    m[static_cast<std::size_t>(axis)] = 0.0f;
    margin = (top - *std::max_element(m.begin(), m.end())) / top;
    return 2 * axis + (d[static_cast<std::size_t>(axis)] < 0.0f ? 1 : 0);
}

// The clip (= world = object) position of the centre of pixel (x, y), y counted from the top, on the quad at
// z = 0.5.
std::array<float, 3> PixelPoint(std::uint32_t x, std::uint32_t y) {
    return {-1.0f + (static_cast<float>(x) + 0.5f) / 32.0f, 1.0f - (static_cast<float>(y) + 0.5f) / 32.0f, 0.5f};
}

// The lookup direction of the vertex program for an eye at the origin looking along +z.
std::array<float, 3> LookupDirection(const std::array<float, 3>& p) { return {p[0], p[1], 0.25f * p[2]}; }

// Draws the quad (vertex alpha 0xCC, both windings) over a cleared black frame.
void DrawQuad(CTestGLView& gl, const CDrwRenderContext& context, CDspMaterial& material) {
    CBlackHoleQuadMesh mesh;
    for (const auto& corner : {std::array<float, 2>{-1, -1}, {1, -1}, {1, 1}, {-1, 1}})
        mesh.vertices.push_back({corner[0], corner[1], 0.5f, 0, 0, 32767, 0, 0xCCFFFFFFu, 0.0f, 0.0f});
    mesh.Indices() = {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2};
    mesh.SetCounts(4, 12);
    mesh.SetDirty(true);
    gl.Clear(gpu::kClearTarget | gpu::kClearZBuffer);
    EXPECT_TRUE(mesh.Render(*gl.view, context, material, nullptr, 0));
}

// The lava handler's noise volume read back (bytes B, G, R, A; x fastest), sampled as the device does: linear
// filtering, wrap addressing.
class CNoiseVolume {
public:
    bool Read() {
        std::shared_ptr<gpu::IDspTexture> volume;
        if (!CDspBaseTexturesDX9::GetInstance()->GetVolumeTexture(CMtlLavaHandler::GetNoiseTexture()->GetHandle(),
                                                                   volume))
            return false;
        gpu::LockedBox box;
        if (volume->LockBox(0, box, gpu::kLockReadOnly) != gpu::kOk) return false;
        m_Bytes.clear();
        for (std::uint32_t z = 0; z < kSize; ++z)
            for (std::uint32_t y = 0; y < kSize; ++y) {
                const auto* row = static_cast<const std::uint8_t*>(box.bits) + z * box.slicePitch + y * box.rowPitch;
                m_Bytes.insert(m_Bytes.end(), row, row + 4 * kSize);
            }
        volume->UnlockBox(0);
        return true;
    }
    // r, g, b, a at (u, v, w).
    std::array<float, 4> Sample(const std::array<float, 3>& uvw) const {
        int i0[3];
        float fr[3];
        for (int k = 0; k < 3; ++k) {
            const float t = uvw[static_cast<std::size_t>(k)] * static_cast<float>(kSize) - 0.5f;
            i0[k] = static_cast<int>(std::floor(t));
            fr[k] = t - std::floor(t);
        }
        std::array<float, 4> out = {0, 0, 0, 0};
        for (int corner = 0; corner < 8; ++corner) {
            float weight = 1.0f;
            std::size_t index = 0;
            for (int k = 2; k >= 0; --k) {
                const int bit = (corner >> k) & 1;
                weight *= bit ? fr[k] : 1.0f - fr[k];
                const int n = static_cast<int>(kSize);
                index = index * kSize + static_cast<std::size_t>(((i0[k] + bit) % n + n) % n);
            }
            const std::uint8_t* texel = &m_Bytes[index * 4];
            for (int c = 0; c < 4; ++c) out[static_cast<std::size_t>(c)] += weight * texel[c < 3 ? 2 - c : 3] / 255.0f;
        }
        return out;
    }

private:
    static constexpr std::uint32_t kSize = 32;
    std::vector<std::uint8_t> m_Bytes;
};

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
    // Hardness 0 and warp mass 0: the noise leaves colour and alpha alone.
    TestTempDir dir;
    const std::unique_ptr<CDspMaterial> material = ReadBlackHole(dir, {1.0f, 0.5f, 0.7f, 0.0f, 0.0f});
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
    ASSERT_NO_FATAL_FAILURE(DrawQuad(gl, context, *material));
    const float a = std::clamp(va * context.opacity, 0.0f, 1.0f);
    struct Case {
        std::uint32_t x;
        int face;
    };
    for (const Case& c : {Case{32, 4}, Case{41, 0}, Case{22, 1}}) {
        const std::array<float, 4> pixel = gl.Pixel(c.x, 32);
        for (int ch = 0; ch < 3; ++ch) {
            const float e = TestSrgbDecode(kFaces[c.face][ch] / 255.0f);
            // BLENDFACTOR (1) × source + INVSRCALPHA × the cleared black frame.
            const float expected = TestSrgbEncode((e * scale[ch] + offset[ch]) * a * a);
            EXPECT_NEAR(pixel[ch], expected, 2.0f / 255.0f) << "x " << c.x << " channel " << ch;
        }
        EXPECT_NEAR(pixel[3], a, 2.0f / 255.0f) << "x " << c.x << " alpha";
    }
}

TEST_F(MtlBlackHoleGLTest, TheNoiseFraysTheAlphaAndWarpsTheLookup) {
    MtlRegisterMaterialKinds();
    CNoiseVolume noise;
    ASSERT_TRUE(noise.Read());
    CDrwRenderContext context;
    context.opacity = 0.75f;
    const float va = 204.0f / 255.0f;
    // Size 1 (f = 1/64), speed 0 (the pattern stands still), turbulence 0.6, hardness 1.
    struct Case {
        float warpMass;
        std::uint32_t x, y;
    };
    for (const Case& c : {Case{0.0f, 32, 32}, Case{0.0f, 30, 40}, Case{2000.0f, 32, 32}, Case{2000.0f, 50, 10}}) {
        const std::string what = "warp " + std::to_string(c.warpMass) + " at " + std::to_string(c.x) + ", " +
                                 std::to_string(c.y);
        TestTempDir dir;
        const std::unique_ptr<CDspMaterial> material = ReadBlackHole(dir, {1.0f, 0.0f, 0.6f, 1.0f, c.warpMass});
        ASSERT_NE(material, nullptr);
        ASSERT_NO_FATAL_FAILURE(DrawQuad(gl, context, *material));

        // The CPU evaluation of the 2.0 programs.
        const std::array<float, 3> p = PixelPoint(c.x, c.y);
        const float f = 1.0f / 64.0f, g = 3.0f / 64.0f;
        const std::array<float, 4> na = noise.Sample({p[0] * g, p[1] * g, p[2] * g});
        const std::array<float, 4> nb =
            noise.Sample({p[0] * f + 0.3f * na[0], p[1] * f + 0.3f * na[1], p[2] * f + 0.3f * na[2]});
        const float warp = c.warpMass / 16.0f;
        std::array<float, 3> d = LookupDirection(p);
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (float& component : d) component /= length;
        d[0] += (nb[0] - 0.5f) * warp;  // right axis (1, 0, 0)
        d[1] += (nb[1] - 0.5f) * warp;  // up axis (0, 1, 0)
        float margin = 0.0f;
        const int face = Face(d, margin);
        ASSERT_GT(margin, 0.1f) << what << ": the fixture must not look along a cube edge";
        const float a = std::clamp(((nb[0] + va - 1.0f) * 0.5f + va) * context.opacity, 0.0f, 1.0f);

        const std::array<float, 4> pixel = gl.Pixel(c.x, c.y);
        for (int ch = 0; ch < 3; ++ch) {
            const float expected = TestSrgbEncode(TestSrgbDecode(kFaces[face][ch] / 255.0f) * a * a);
            EXPECT_NEAR(pixel[ch], expected, 2.0f / 255.0f) << what << " channel " << ch << " face " << face;
        }
        EXPECT_NEAR(pixel[3], a, 2.0f / 255.0f) << what << " alpha";
    }
}
